/*
 * Wraps one Xlib connection, opened with retries in the constructor, and ignores X errors so that
 * a window vanishing mid-call just makes calls return nothing. Windows are found by walking the
 * whole tree from the root and matching titles; Grab turns an XImage into an Image using the
 * image's channel masks. Pointer, button and key input goes through XTest, with an XSync after
 * each request. AddKeys writes keysyms onto unused keycodes and records them in added_, which
 * Press looks at before the connection's own keymap; RemoveKeys clears them again.
 */
#include "tests/common/Screen.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdint>

#include "tests/common/Wait.h"

namespace kit {

// display_ is stored as void* so the header needs no Xlib; this casts it back.
#define DPY static_cast<Display*>(display_)

namespace {

// A window that vanishes while we look at it is no reason to end the test program.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Reads up to 1024 32-bit units (4096 bytes) of the named property of the given type; empty when
// it is not set.
std::string Property(Display* display, Window window, const char* name, const char* type) {
    std::string value;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           XInternAtom(display, type, False), &actual, &format, &count, &after, &data) == Success &&
        data) {
        value.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return value;
}

// WM_NAME, for windows that set no _NET_WM_NAME.
std::string WmName(Display* display, Window window) {
    std::string title;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Depth first, each window before its children; XQueryTree lists children bottom to top, so later
// entries in found lie higher in the stacking order. Children of unmatched or unmapped windows are
// searched too.
void Collect(Display* display, Window window, const std::string& title, std::vector<Window>& found) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        (Property(display, window, "_NET_WM_NAME", "UTF8_STRING").find(title) != std::string::npos ||
         WmName(display, window).find(title) != std::string::npos))
        found.push_back(window);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) Collect(display, children[i], title, found);
    if (children) XFree(children);
}

// Number of trailing zero bits, e.g. 16 for 0xff0000; 0 for an empty mask.
int Shift(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
}

}  // namespace

Screen::Screen() {
    // Up to ten attempts with pauses of 50, 100, ... 450 ms, about 2.25 s in all.
    for (int attempt = 0; attempt < 10 && !display_; ++attempt) {
        if (attempt) Sleep(std::chrono::milliseconds(50 * attempt));
        display_ = XOpenDisplay(nullptr);
    }
    // Xlib's error handler is process-wide, so it covers every connection of the test program.
    if (display_) XSetErrorHandler(IgnoreErrors);
}

Screen::~Screen() {
    if (display_) XCloseDisplay(DPY);
}

unsigned long Screen::FindWindow(const std::string& title) {
    if (!display_) return 0;
    std::vector<Window> found;
    Collect(DPY, DefaultRootWindow(DPY), title, found);
    // Stacking order: the last one is the newest on top.
    return found.empty() ? 0 : found.back();
}

unsigned long Screen::WaitForWindow(const std::string& title, std::chrono::milliseconds limit,
                                    const std::function<bool()>& keepWaiting) {
    unsigned long window = 0;
    // The window is assigned inside the predicate so the one found is returned; when keepWaiting
    // turns false first, the result is 0.
    WaitUntil([&] { return (window = FindWindow(title)) != 0 || !keepWaiting(); }, limit);
    return window;
}

std::string Screen::NetWmName(unsigned long window) {
    return display_ ? Property(DPY, window, "_NET_WM_NAME", "UTF8_STRING") : "";
}

Image Screen::Grab(unsigned long window) {
    if (!display_ || !window) return {};
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(DPY, window, &attributes)) return {};
    // The whole window from its origin at its current size.
    return Grab(window, {0, 0, attributes.width, attributes.height});
}

Image Screen::Grab(unsigned long window, Rect area) {
    // An area outside the window makes XGetImage fail; the ignored error leaves shot null and an
    // empty Image is returned.
    if (!display_ || !window || area.Empty()) return {};
    XImage* shot = XGetImage(DPY, window, area.x0, area.y0, unsigned(area.Width()), unsigned(area.Height()),
                             AllPlanes, ZPixmap);
    if (!shot) return {};
    Image image(area.Width(), area.Height());
    // Each channel is masked and shifted down to bit 0: with red mask 0xff0000, shift 16, pixel
    // 0x336699 gives red 0x33.
    const int rs = Shift(shot->red_mask), gs = Shift(shot->green_mask), bs = Shift(shot->blue_mask);
    // The fast path is taken only for 32 bits per pixel in LSBFirst order; every other layout goes
    // through XGetPixel.
    const bool direct = shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst;
    for (int y = 0; y < image.Height(); ++y) {
        // Rows are found through bytes_per_line, since a line may be padded beyond width times
        // pixel size.
        const auto* row = reinterpret_cast<const uint32_t*>(shot->data + size_t(y) * shot->bytes_per_line);
        for (int x = 0; x < image.Width(); ++x) {
            // Reading the 32-bit pixels directly is many times quicker than XGetPixel: polls stay light.
            const unsigned long p = direct ? row[x] : XGetPixel(shot, x, y);
            image.Set(x, y, {int((p & shot->red_mask) >> rs), int((p & shot->green_mask) >> gs),
                             int((p & shot->blue_mask) >> bs)});
        }
    }
    XDestroyImage(shot);
    return image;
}

void Screen::MovePointer(unsigned long window, int x, int y) {
    if (!display_) return;
    int rootX = x, rootY = y;
    Window child = 0;
    // XTestFakeMotionEvent with screen -1 takes coordinates on the current screen's root, hence
    // the translation; if it fails, x and y are used as root coordinates.
    XTranslateCoordinates(DPY, window, DefaultRootWindow(DPY), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(DPY, -1, rootX, rootY, CurrentTime);
    XSync(DPY, False);
}

void Screen::MovePointerBy(int dx, int dy) {
    if (!display_) return;
    XTestFakeRelativeMotionEvent(DPY, dx, dy, CurrentTime);
    XSync(DPY, False);
}

void Screen::Button(int button, bool down) {
    if (!display_) return;
    // Button numbers are X's: 1 left, 2 middle, 3 right.
    XTestFakeButtonEvent(DPY, unsigned(button), down ? True : False, CurrentTime);
    XSync(DPY, False);
}

void Screen::Click(int button) {
    Button(button, true);
    Button(button, false);
}

void Screen::Press(const std::string& keysym, bool down) {
    if (!display_) return;
    const KeySym sym = XStringToKeysym(keysym.c_str());
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(DPY, sym);
    // Shift is needed when the keysym is not on the key's plain level but on level 1, e.g. "A" on
    // the key of "a".
    bool shifted = code && XkbKeycodeToKeysym(DPY, code, 0, 0) != sym && XkbKeycodeToKeysym(DPY, code, 0, 1) == sym;
    // Keys from AddKeys override the lookup above; the last matching entry wins.
    for (const AddedKey& key : added_)
        if (key.keysym == sym) code = KeyCode(key.key), shifted = key.shifted;
    if (!code) return;
    const KeyCode shift = XKeysymToKeycode(DPY, XK_Shift_L);
    // Shift goes down before the key and up after it, so a KeyDown/KeyUp pair keeps it held around
    // the key.
    if (shifted && down) XTestFakeKeyEvent(DPY, shift, True, CurrentTime);
    XTestFakeKeyEvent(DPY, code, down ? True : False, CurrentTime);
    if (shifted && !down) XTestFakeKeyEvent(DPY, shift, False, CurrentTime);
    XSync(DPY, False);
}

void Screen::KeyDown(const std::string& keysym) { Press(keysym, true); }
void Screen::KeyUp(const std::string& keysym) { Press(keysym, false); }

void Screen::Key(const std::string& keysym) {
    Press(keysym, true);
    Press(keysym, false);
}

void Screen::Type(const std::string& text) {
    // Each character serves as its own keysym name, which holds for letters and digits; a space
    // needs the name "space".
    for (char c : text) Key(c == ' ' ? "space" : std::string(1, c));
}

bool Screen::Close(unsigned long window) {
    if (!display_ || !window) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(DPY, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // With no event mask, XSendEvent delivers to the client that created the window, which decides
    // whether to close.
    event.xclient.data.l[0] = long(XInternAtom(DPY, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(DPY, window, False, NoEventMask, &event) != 0;
    XSync(DPY, False);
    return sent;
}

void Screen::Destroy(unsigned long window) {
    if (!display_ || !window) return;
    XDestroyWindow(DPY, window);
    XSync(DPY, False);
}

void Screen::Resize(unsigned long window, int width, int height) {
    if (!display_ || !window) return;
    XResizeWindow(DPY, window, unsigned(width), unsigned(height));
    XSync(DPY, False);
}

std::pair<int, int> Screen::SizeOf(unsigned long window) {
    XWindowAttributes attributes{};
    if (!display_ || !window || !XGetWindowAttributes(DPY, window, &attributes)) return {0, 0};
    return {attributes.width, attributes.height};
}

namespace {

// Reads up to 64 items of format 32; Xlib hands such data back as an array of C long whatever
// long's size, hence the cast.
std::vector<long> Longs(Display* display, Window window, const char* name, Atom type) {
    std::vector<long> values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 32) values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        XFree(data);
    }
    return values;
}

}  // namespace

bool Screen::WindowManagerRuns() {
    if (!display_) return false;
    const std::vector<long> check = Longs(DPY, DefaultRootWindow(DPY), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    // The root's _NET_SUPPORTING_WM_CHECK names a window that must name itself in the same
    // property; a value left by a window manager that has gone fails the second read.
    return !check.empty() && Longs(DPY, Window(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check;
}

bool Screen::HasState(unsigned long window, const std::string& state) {
    if (!display_ || !window) return false;
    // The state name is interned, creating the atom if absent, and compared as long because Longs
    // returns longs.
    const long wanted = long(XInternAtom(DPY, state.c_str(), False));
    for (long atom : Longs(DPY, window, "_NET_WM_STATE", XA_ATOM))
        if (atom == wanted) return true;
    return false;
}

std::vector<int> Screen::AddKeys(const std::vector<std::pair<unsigned long, unsigned long>>& keysyms) {
    std::vector<int> used;
    if (!display_) return used;
    int first = 0, last = 0, width = 0;
    XDisplayKeycodes(DPY, &first, &last);
    // map holds width keysyms per keycode, with row (code - first).
    KeySym* map = XGetKeyboardMapping(DPY, KeyCode(first), last - first + 1, &width);
    // Stops when every pair is placed or the keycodes run out, so fewer keys than pairs may be
    // returned.
    for (int code = first; code <= last && used.size() < keysyms.size(); ++code) {
        bool empty = true;
        for (int i = 0; i < width; ++i) empty = empty && map[(code - first) * width + i] == NoSymbol;
        if (!empty) continue;
        KeySym pair[2] = {keysyms[used.size()].first, keysyms[used.size()].second};
        // Two keysyms for one keycode: the plain one on level 0, the shifted one on level 1.
        XChangeKeyboardMapping(DPY, code, 2, pair, 1);
        added_.push_back({pair[0], code, false});
        // A pair with the same keysym twice is recorded once, as unshifted.
        if (pair[1] != pair[0]) added_.push_back({pair[1], code, true});
        used.push_back(code);
    }
    XFree(map);
    XSync(DPY, False);
    return used;
}

void Screen::RemoveKeys(const std::vector<int>& keys) {
    if (!display_) return;
    for (int code : keys) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(DPY, code, 2, none, 1);
        // Drops both entries recorded for that key.
        std::erase_if(added_, [code](const AddedKey& key) { return key.key == code; });
    }
    XSync(DPY, False);
}

#undef DPY

}  // namespace kit
