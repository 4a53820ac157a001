// Requests to the X server from a connection of the test's own, kept apart from X11's macros.
#include <X11/Xlib.h>

#include <utility>
#include <vector>

// What a window manager sends when the user closes the window.
bool SendCloseRequest(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XCloseDisplay(display);
    return sent;
}

// Puts keysyms (plain, shifted) on unused keys, as a German keyboard has them, so that xdotool types
// them with their real key and shift state instead of juggling a spare key while the box reads it.
// Returns the keys used, for RemoveKeys.
std::vector<int> AddKeys(const std::vector<std::pair<unsigned long, unsigned long>>& keysyms) {
    std::vector<int> used;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return used;
    int first = 0, last = 0, width = 0;
    XDisplayKeycodes(display, &first, &last);
    KeySym* map = XGetKeyboardMapping(display, KeyCode(first), last - first + 1, &width);
    bool spareLeft = false;  // the first empty key stays free for xdotool's own use
    size_t next = 0;
    for (int code = first; code <= last && next < keysyms.size(); ++code) {
        bool empty = true;
        for (int i = 0; i < width; ++i) empty = empty && map[(code - first) * width + i] == NoSymbol;
        if (!empty) continue;
        if (!spareLeft) {
            spareLeft = true;
            continue;
        }
        KeySym pair[2] = {keysyms[next].first, keysyms[next].second};
        XChangeKeyboardMapping(display, code, 2, pair, 1);
        used.push_back(code);
        ++next;
    }
    XFree(map);
    XSync(display, False);
    XCloseDisplay(display);
    return used;
}

void RemoveKeys(const std::vector<int>& codes) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    for (int code : codes) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(display, code, 2, none, 1);
    }
    XSync(display, False);
    XCloseDisplay(display);
}
