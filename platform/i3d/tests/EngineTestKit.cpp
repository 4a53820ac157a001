// The X11 side of the test kit, apart from the header so that X11's macros stay out of the tests.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace kit {
namespace {

// The window of this process with the given title.
Window FindWindowByTitle(Display* d, Window root, const std::string& title) {
    // Searches depth-first from root: each child's title is compared before its own subtree is
    // searched, then the next sibling; children is allocated by XQueryTree and freed once the loop
    // ends.
    Window r = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    // A failed query counts as no match, and 0 (None) is what every caller treats as not found.
    if (!XQueryTree(d, root, &r, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        // The name is allocated by Xlib only when the call succeeds, so it is freed here, before
        // the descent into the child.
        if (XFetchName(d, children[i], &name) && name) {
            if (title == name) found = children[i];
            XFree(name);
        }
        // Descends only while nothing matched, so the first window found in this order wins.
        if (!found) found = FindWindowByTitle(d, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

// What a window manager sends when the user closes the window.
}  // namespace

// Asks the program to close the window, as a window manager's close does, so the program can still
// react; it returns whether a window was found, not whether it closed.
bool SendDeleteWindow(const std::string& title) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const Window w = FindWindowByTitle(d, DefaultRootWindow(d), title);
    if (w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        // Format 32 makes data.l hold the protocol atom and a timestamp.
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the event goes to the client that created the window.
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
    XCloseDisplay(d);
    return w != 0;
}

// XSync waits until the server has handled the destruction, so the window is gone on return.
bool DestroyWindow(const std::string& title) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const Window w = FindWindowByTitle(d, DefaultRootWindow(d), title);
    if (w) XDestroyWindow(d, w);
    XSync(d, False);
    XCloseDisplay(d);
    return w != 0;
}

// Finds the window by its plain title, then reads its UTF8_STRING _NET_WM_NAME, up to 1024 32-bit
// units; no display, window or property gives an empty string.
std::string NetWmName(const std::string& latin1Title) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return {};
    std::string result;
    if (Window w = FindWindowByTitle(d, DefaultRootWindow(d), latin1Title)) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
            data) {
            result.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
    }
    XCloseDisplay(d);
    return result;
}

void MovePointer(const std::string& title, int x, int y) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    // A source window of None moves the pointer to x,y in the window's coordinates wherever it
    // was; XSync makes the move happen before return.
    if (Window w = FindWindowByTitle(d, DefaultRootWindow(d), title)) XWarpPointer(d, 0, w, 0, 0, 0, 0, x, y);
    XSync(d, False);
    XCloseDisplay(d);
}

}  // namespace kit
