/*
 * Checks the arguments, exits with 2 on an error or 0 after printing usage, and otherwise keeps
 * the mode and hands over to Startup.
 */
#include <cstdio>

#include "src/shell/Shell.h"
#include "src/shell/WindowMode.h"

int main(int argc, char** argv) {
    const WindowChoice choice = ChooseWindow(argc, argv);
    if (!choice.error.empty()) {
        std::fprintf(stderr, "skarvel3d: %s\n", choice.error.c_str());
        return 2;
    }
    if (choice.help) {
        std::printf("%s\n", kUsage);
        return 0;
    }
    KeepWindowMode(choice.mode);
    Startup();
}
