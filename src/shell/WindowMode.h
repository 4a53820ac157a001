// How the game's window opens, from the command line: as large as the screen allows (no option), the plain
// 800x600 window (--window) or fullscreen (--fullscreen).
#pragma once
#include <string>

struct WindowChoice {
    int mode = 0;       // one of EngineValues.h's kWindow* values
    bool help = false;  // --help: the usage line, nothing else
    std::string error;  // a line for the player when the arguments make no sense
};
WindowChoice ChooseWindow(int argc, const char* const* argv);

// The line --help prints.
extern const char* const kUsage;

// Kept until the window opens (Startup resets the program's other globals).
void KeepWindowMode(int mode);
// Hands the kept mode to the engine before its window opens; an engine without the entry point opens
// its plain window as before.
void HandWindowModeToEngine();
