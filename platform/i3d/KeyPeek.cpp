#include "platform/i3d/KeyPeek.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace i3d::x11 {
namespace {

struct Peek {
    unsigned long window;
    std::vector<XKeyEvent> presses;
};

// Called by Xlib for every queued event while its lock is held: it may only copy, never call Xlib.
Bool CopyKeyPress(Display*, XEvent* event, XPointer arg) {
    auto* peek = reinterpret_cast<Peek*>(arg);
    if (event->type == KeyPress && (peek->window == 0 || event->xkey.window == peek->window))
        peek->presses.push_back(event->xkey);
    return False;  // nothing is taken out
}

}  // namespace

std::vector<TypedKey> PeekKeyPresses(void* display, unsigned long window) {
    std::vector<TypedKey> result;
    if (!display) return result;
    Peek peek{window, {}};
    XEvent unused;
    XCheckIfEvent(static_cast<Display*>(display), &unused, CopyKeyPress, reinterpret_cast<XPointer>(&peek));
    for (XKeyEvent& key : peek.presses) {
        char text[16];
        KeySym keysym = NoSymbol;
        XLookupString(&key, text, sizeof text, &keysym, nullptr);
        result.push_back({keysym});
    }
    return result;
}

}  // namespace i3d::x11
