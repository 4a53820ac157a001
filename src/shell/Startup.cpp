#include <cstdio>
#include <cstdlib>
#include <string>

#include "src/engine/Engine.h"
#include "common/support/Library.h"
#include "src/shell/Shell.h"
#include "src/shell/ShellGlobals.h"
#include "src/shell/StartupErrorBox.h"
#include "src/shell/WindowMode.h"
#include "src/sound/Sound.h"
#include "src/highscore/Top10Calls.h"

ShellGlobals Shell;

void Startup() {
    Shell = ShellGlobals{};

    std::string bindError = BindEngine();
    if (!bindError.empty()) {
        // Without the engine there is no game window to show a message in: stderr, and a box of our own on
        // the desktop for a player who started the game from a menu.
        std::fprintf(stderr, "skarvel3d: %s\n", bindError.c_str());
        ShowStartupErrorBox(bindError);
        CloseAllLibraries();
        std::exit(1);
    }

    OpenTop10Library();
    BuildServiceTexts();

    OpenWindowAndBuildMenu();
    RunMainMenu();
    Shutdown();
}

int OpenWindowAndBuildMenu() {
    DecodeMenuSongAhead();
    HandWindowModeToEngine();
    const int opened = I3D_CreateContext(800, 600, 256, "Tolm\xB4s Skarvel3D  V. 1.2");
    I3D_SetFrameLimit(30);

    StartMenuSound();

    BuildMenuScene();
    Shell.BannerX = 800;
    return opened;
}

void Shutdown() {
    EndSound();
    CloseAllLibraries();
    std::exit(0);
}
