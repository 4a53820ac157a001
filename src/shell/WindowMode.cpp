/*
 * Turns the command line into a window mode, help request or error, and keeps the mode in a
 * file-level value. HandWindowModeToEngine later passes that value to the engine, if the engine
 * has the optional entry point.
 */
#include "src/shell/WindowMode.h"

#include <cstring>

#include "common/engine/EngineValues.h"
#include "src/engine/Engine.h"

const char* const kUsage = "usage: skarvel3d [--window | --fullscreen]";

namespace {
// Used when no option was given or KeepWindowMode was never called.
int g_keptMode = kWindowAsScreenAllows;
}

WindowChoice ChooseWindow(int argc, const char* const* argv) {
    WindowChoice choice;
    bool chosen = false;
    for (int i = 1; i < argc; ++i) {
        // A null argument counts as empty and is reported as unknown.
        const char* argument = argv[i] ? argv[i] : "";
        int mode = -1;
        if (std::strcmp(argument, "--window") == 0) mode = kWindowPlain;
        if (std::strcmp(argument, "--fullscreen") == 0) mode = kWindowFullscreen;
        // Help does not stop the scan, so an unknown or conflicting option still returns its
        // error.
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            choice.help = true;
            continue;
        }
        if (mode < 0) {
            choice.error = std::string("unknown option ") + argument + " (" + kUsage + ")";
            return choice;
        }
        // The same option given twice is accepted; only two different modes conflict.
        if (chosen && mode != choice.mode) {
            choice.error = std::string("--window and --fullscreen exclude each other (") + kUsage + ")";
            return choice;
        }
        choice.mode = mode;
        chosen = true;
    }
    return choice;
}

void KeepWindowMode(int mode) { g_keptMode = mode; }

void HandWindowModeToEngine() {
    using SetWindowMode = void(int32_t);
    // Without the entry point nothing is passed.
    if (auto* entry = reinterpret_cast<SetWindowMode*>(OptionalEngineEntry("I3D_SetWindowMode"))) entry(g_keptMode);
}
