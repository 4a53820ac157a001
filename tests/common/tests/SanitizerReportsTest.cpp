// A sanitizer report of a program a test starts fails that test, however the program ends and wherever its
// runtime writes the report: the sanitizer run is honest only when no report can get lost in a child.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/Process.h"
#include "tests/common/Wait.h"
#include "tests/harness/GameRun.h"

namespace {

struct FaultCase {
    const char* fault;   // SANITIZER_FAULT for tests/tools/SanitizerFault.cpp
    const char* report;  // what the report says
};

const FaultCase kFaults[] = {
    {"use-after-free", "heap-use-after-free"},
    {"signed-overflow", "signed integer overflow"},
    {"leak", "detected memory leaks"},
};

bool BuiltWithSanitizers() {
#ifdef __SANITIZE_ADDRESS__
    return true;
#else
    return false;
#endif
}

void StartThroughTheKit() {
    kit::Process program(std::filesystem::temp_directory_path() / "sanitizer-fault.log");
    if (program.Start(".", SANITIZER_FAULT_PATH, {})) program.WaitForExit(kit::kPatience);
}

void RunInTheHarness() {
    GameRun run;
    run.RunHere([] {
        execl(SANITIZER_FAULT_PATH, SANITIZER_FAULT_PATH, static_cast<char*>(nullptr));
        _exit(127);
    });
}

TEST(SanitizerReports, AFaultInAProgramStartedThroughTheKitFailsTheTest) {
    if (!BuiltWithSanitizers()) GTEST_SKIP() << "only in the sanitizer build";
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.fault);
        setenv("SANITIZER_FAULT", c.fault, 1);
        EXPECT_NONFATAL_FAILURE(StartThroughTheKit(), c.report);
        EXPECT_NONFATAL_FAILURE(RunInTheHarness(), c.report);
    }
    unsetenv("SANITIZER_FAULT");
}

}  // namespace
