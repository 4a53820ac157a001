// Closes the game's window the way a window manager's close button does (WM_DELETE_WINDOW), once it shows
// its picture, for scripts that test how the game ends.
// Usage: close_window TITLE   waits (up to half a minute) for the newest window whose title holds TITLE to
//                             show more than one colour, then asks it to close
#include <cstdio>

#include "tests/common/Screen.h"
#include "tests/common/Wait.h"

namespace {

bool ShowsAPicture(const kit::Image& shot) {
    if (shot.Empty()) return false;
    const kit::Rgb first = shot.At(0, 0);
    return kit::Count(shot, shot.Whole(), [first](kit::Rgb c) { return !kit::Near(c, first, 0); }) > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: close_window TITLE\n");
        return 2;
    }
    kit::Screen screen;
    if (!screen.Open()) {
        std::fprintf(stderr, "close_window: cannot open the display\n");
        return 1;
    }
    const unsigned long window = screen.WaitForWindow(argv[1], kit::kPatience);
    if (!window || !kit::WaitUntil([&] { return ShowsAPicture(screen.Grab(window)); })) {
        std::fprintf(stderr, "close_window: no window \"%s\" showing a picture\n", argv[1]);
        return 1;
    }
    return screen.Close(window) ? 0 : 1;
}
