// The end-to-end tests need an X server; without one they are skipped (exit code 77), except when CTest only
// asks for their names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    if (!listing && !std::getenv("DISPLAY")) {
        std::puts("No DISPLAY: the end-to-end tests need an X server (run them under scripts/with-xvfb.sh).");
        return 77;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
