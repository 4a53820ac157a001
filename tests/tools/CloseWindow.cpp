// Asks a window to close the way a window manager's close button does (WM_DELETE_WINDOW), for scripts
// that test how the game ends. Usage: close_window WINDOW-ID (decimal or 0x hex, as xdotool prints it).
#include <cstdio>
#include <cstdlib>

#include "Screen.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: close_window WINDOW-ID\n");
        return 2;
    }
    kit::Screen screen;
    if (!screen.Open()) {
        std::fprintf(stderr, "close_window: cannot open the display\n");
        return 1;
    }
    return screen.Close(std::strtoul(argv[1], nullptr, 0)) ? 0 : 1;
}
