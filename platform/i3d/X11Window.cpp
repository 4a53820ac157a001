// Our own connection to the X server, beside the renderer's: the window found on it, its title, the
// pointer and the keyboard focus, asked at the moment of the call.
#include "platform/i3d/EngineInternal.h"

// X11 after Irrlicht: its macros (None, Bool, Status, ...) must not reach Irrlicht's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace i3d::x11 {
namespace {

Display* g_display = nullptr;
Window g_window = 0;

bool g_windowLost = false;

struct Sizing {
    bool resizable = false;
    bool fullscreen = false;
    int savedX = 0, savedY = 0, savedWidth = 0, savedHeight = 0;  // before fullscreen, on a bare server
};
Sizing g_sizing;

// A bad window id or a vanished window must not end the process, as Xlib's default handler would. The
// handler serves every connection of the process, the renderer's too: an error that names our window as
// gone (another program destroyed it) is the window's loss.
int NoteXError(Display*, XErrorEvent* error) {
    const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code >= 128;
    if (g_window && error->resourceid == g_window && gone) g_windowLost = true;
    return 0;
}

Window FindByName(Window root, const std::string& name) {
    Window rootRet = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(g_display, root, &rootRet, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* winName = nullptr;
        if (XFetchName(g_display, children[i], &winName) && winName) {
            if (name == winName) found = children[i];
            XFree(winName);
        }
        if (!found) found = FindByName(children[i], name);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

bool Connect() {
    if (g_display) return true;
    // The server may drop a new connection now and then (see CreateDevice): a few tries.
    for (int attempt = 0; attempt < 5 && !g_display; ++attempt) {
        if (attempt) {
            timespec pause{0, 20 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        g_display = XOpenDisplay(nullptr);
    }
    if (!g_display) return false;
    XSetErrorHandler(NoteXError);
    return true;
}

bool Attach(unsigned long windowId, const std::string& searchName) {
    if (!Connect()) return false;
    // Again: the renderer, opened since we connected, may have put in a handler of its own.
    XSetErrorHandler(NoteXError);
    g_window = windowId;
    if (!g_window && !searchName.empty()) {
        // The window may take a moment to reach the server from the renderer's own connection.
        for (int attempt = 0; attempt < 50 && !g_window; ++attempt) {
            XSync(g_display, False);
            g_window = FindByName(DefaultRootWindow(g_display), searchName);
            if (!g_window) {
                timespec pause{0, 10 * 1000 * 1000};
                nanosleep(&pause, nullptr);
            }
        }
    }
    // Structure events tell us when another program destroys the window.
    if (g_window) XSelectInput(g_display, g_window, StructureNotifyMask);
    return g_window != 0;
}

bool WindowLost() {
    if (!Attached()) return false;
    // Drains every structure event (moves, resizes), so that none piles up on this connection.
    XEvent event;
    while (XCheckWindowEvent(g_display, g_window, StructureNotifyMask, &event))
        if (event.type == DestroyNotify) g_windowLost = true;
    return g_windowLost;
}

bool WindowLostNow() {
    if (!Attached()) return false;
    XSync(g_display, False);
    return WindowLost();
}

bool Attached() { return g_display && g_window; }
Display* Connection() { return g_display; }
unsigned long WindowId() { return g_window; }

void SetTitle(const std::u16string& title) {
    if (!Attached()) return;
    // UTF-16 -> UTF-8 for _NET_WM_NAME; Latin-1 for WM_NAME (characters beyond it become '?').
    std::string utf8, latin1;
    for (size_t i = 0; i < title.size(); ++i) {
        uint32_t c = title[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < title.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (title[i + 1] - 0xDC00);
            ++i;
        }
        latin1 += c < 256 ? char(c) : '?';
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xF0 | (c >> 18));
            utf8 += char(0x80 | ((c >> 12) & 0x3F));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    const Atom utf8String = XInternAtom(g_display, "UTF8_STRING", False);
    for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
        XChangeProperty(g_display, g_window, XInternAtom(g_display, name, False), utf8String, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
    }
    for (Atom property : {Atom(XA_WM_NAME), Atom(XA_WM_ICON_NAME)}) {
        XChangeProperty(g_display, g_window, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
    }
    XFlush(g_display);
}

Pointer QueryPointer() {
    Pointer p;
    if (!Attached()) return p;
    Window root = 0, child = 0;
    int rx = 0, ry = 0;
    unsigned state = 0;
    p.sameScreen = XQueryPointer(g_display, g_window, &root, &child, &rx, &ry, &p.x, &p.y, &state);
    return p;
}

void WarpPointer(int x, int y) {
    if (!Attached()) return;
    XWarpPointer(g_display, 0, g_window, 0, 0, 0, 0, x, y);
    XFlush(g_display);
}

static bool FocusAllowsPointer();

bool MayTakePointer() {
    if (!Attached()) return false;
    // The focus changes only at the player's hand: asking the server a few times a second is enough.
    static bool lastAnswer = true;
    static timespec lastAsked{};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long sinceMs = (now.tv_sec - lastAsked.tv_sec) * 1000 + (now.tv_nsec - lastAsked.tv_nsec) / 1000000;
    if (lastAsked.tv_sec != 0 && sinceMs < 200) return lastAnswer;
    lastAsked = now;
    lastAnswer = FocusAllowsPointer();
    return lastAnswer;
}

static bool FocusAllowsPointer() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(g_display, &focus, &revert);
    if (focus == PointerRoot || focus == 0) return true;
    // Our window, a window inside it, or the frame a window manager put around it.
    for (Window w = focus; w;) {
        if (w == g_window) return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(g_display, w, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root) break;
        w = parent;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    for (Window w = g_window; w && XQueryTree(g_display, w, &root, &parent, &children, &count);) {
        if (children) XFree(children);
        children = nullptr;
        if (parent == focus) return true;
        if (parent == root) break;
        w = parent;
    }
    return false;
}

void HideWindow() {
    if (!Attached() || g_windowLost) return;
    XUnmapWindow(g_display, g_window);
    XFlush(g_display);
}

}  // namespace i3d::x11

namespace i3d::x11 {
namespace {

Atom AtomNamed(const char* name) { return XInternAtom(g_display, name, False); }

// Up to `count` longs of a 32-bit property; fewer when the property is shorter or missing.
std::vector<long> LongsOf(Window window, const char* property, Atom type, long count) {
    std::vector<long> values;
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(g_display, window, AtomNamed(property), 0, count, False, type, &actualType, &format,
                           &items, &after, &data) == Success &&
        data) {
        if (format == 32) {
            const long* longs = reinterpret_cast<const long*>(data);
            values.assign(longs, longs + items);
        }
        XFree(data);
    }
    return values;
}

// A window manager that follows the desktop conventions names its own check window on the root, and the
// check window names itself.
bool WindowManagerRuns() {
    const Window root = DefaultRootWindow(g_display);
    const std::vector<long> check = LongsOf(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    if (check.empty()) return false;
    const std::vector<long> self = LongsOf(Window(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    return !self.empty() && self[0] == check[0];
}

void AskWindowManager(bool fullscreen) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = g_window;
    event.xclient.message_type = AtomNamed("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullscreen ? 1 : 0;  // add or remove
    event.xclient.data.l[1] = long(AtomNamed("_NET_WM_STATE_FULLSCREEN"));
    event.xclient.data.l[3] = 1;  // asked by a normal application
    XSendEvent(g_display, DefaultRootWindow(g_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

void SizeToScreenOurselves(bool fullscreen) {
    Sizing& s = g_sizing;
    if (fullscreen) {
        Window root = 0, child = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        int x = 0, y = 0;
        XGetGeometry(g_display, g_window, &root, &x, &y, &width, &height, &border, &depth);
        XTranslateCoordinates(g_display, g_window, root, 0, 0, &s.savedX, &s.savedY, &child);
        s.savedWidth = int(width);
        s.savedHeight = int(height);
        Screen* screen = DefaultScreenOfDisplay(g_display);
        XMoveResizeWindow(g_display, g_window, 0, 0, unsigned(WidthOfScreen(screen)), unsigned(HeightOfScreen(screen)));
    } else if (s.savedWidth > 0 && s.savedHeight > 0) {
        XMoveResizeWindow(g_display, g_window, s.savedX, s.savedY, unsigned(s.savedWidth), unsigned(s.savedHeight));
    }
}

}  // namespace

DesktopRoom Room() {
    DesktopRoom room;
    if (!g_display) return room;
    Screen* screen = DefaultScreenOfDisplay(g_display);
    room.screenWidth = room.width = WidthOfScreen(screen);
    room.screenHeight = room.height = HeightOfScreen(screen);
    // x, y, width, height of the current desktop's work area (the first one's is enough here).
    const std::vector<long> area = LongsOf(DefaultRootWindow(g_display), "_NET_WORKAREA", XA_CARDINAL, 4);
    if (area.size() == 4 && area[2] > 0 && area[3] > 0 && area[2] <= room.screenWidth &&
        area[3] <= room.screenHeight) {
        room.width = int(area[2]);
        room.height = int(area[3]);
        room.hasWorkArea = true;
    }
    return room;
}

void AllowResize(int minWidth, int minHeight) {
    if (!Attached()) return;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    hints->flags = PMinSize;
    hints->min_width = minWidth;
    hints->min_height = minHeight;
    XSetWMNormalHints(g_display, g_window, hints);
    XFree(hints);
    XFlush(g_display);
    g_sizing.resizable = true;
}

void SetFullscreen(bool on) {
    if (!Attached() || !g_sizing.resizable || g_windowLost || on == g_sizing.fullscreen) return;
    g_sizing.fullscreen = on;
    if (WindowManagerRuns())
        AskWindowManager(on);
    else
        SizeToScreenOurselves(on);
    XFlush(g_display);
}

void ToggleFullscreen() {
    if (!Attached() || !g_sizing.resizable || g_windowLost) return;
    // The window manager may have changed it meanwhile (its own key, a menu): its word counts.
    if (WindowManagerRuns()) {
        const Atom fullscreen = AtomNamed("_NET_WM_STATE_FULLSCREEN");
        const std::vector<long> states = LongsOf(g_window, "_NET_WM_STATE", XA_ATOM, 32);
        g_sizing.fullscreen = std::find(states.begin(), states.end(), long(fullscreen)) != states.end();
    }
    SetFullscreen(!g_sizing.fullscreen);
}

}  // namespace i3d::x11
