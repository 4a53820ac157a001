// A sanitizer report of a program a test starts fails that test, however the program ends: the sanitizer
// run is honest only when no report can get lost in a child.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/common/Process.h"
#include "tests/common/Wait.h"
#include "tests/harness/GameRun.h"

namespace {

// Only the sanitizer run (scripts/sanitize/run-suite.sh) sends reports to files for the kit to claim.
bool ReportsGoToFiles() {
#ifdef __SANITIZE_ADDRESS__
    const char* options = std::getenv("ASAN_OPTIONS");
    return options && std::strstr(options, "log_path=");
#else
    return false;
#endif
}

void OverflowTheHeap() {
    volatile char* bytes = new char[8];
    const volatile int index = 8;
    bytes[index] = 1;
    delete[] bytes;
}

TEST(SanitizerReports, AProgramStartedThroughTheKitFailsTheTest) {
    if (!ReportsGoToFiles()) GTEST_SKIP() << "only in the sanitizer run";
    EXPECT_NONFATAL_FAILURE(
        {
            kit::Process program(std::filesystem::temp_directory_path() / "heap-overflow.log");
            if (program.Start(".", HEAP_OVERFLOW_PATH, {})) program.WaitForExit(kit::kPatience);
        },
        "heap-buffer-overflow");
}

TEST(SanitizerReports, AChildRunByTheHarnessFailsTheTest) {
    if (!ReportsGoToFiles()) GTEST_SKIP() << "only in the sanitizer run";
    EXPECT_NONFATAL_FAILURE(
        {
            GameRun run;
            run.RunHere(OverflowTheHeap);
        },
        "heap-buffer-overflow");
}

}  // namespace
