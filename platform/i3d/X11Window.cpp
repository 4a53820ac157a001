#include "platform/i3d/X11Window.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace i3d::x11 {
namespace {

Display* g_display = nullptr;
Window g_window = 0;
// Key codes per virtual key; a virtual key may sit on several physical keys (left and right Shift).
std::array<std::vector<KeyCode>, 256> g_keycodes;

bool g_windowLost = false;

// A bad window id or a vanished window must not end the process, as Xlib's default handler would. The
// handler serves every connection of the process, the renderer's too: an error that names our window as
// gone (another program destroyed it) is the window's loss.
int NoteXError(Display*, XErrorEvent* error) {
    const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code >= 128;
    if (g_window && error->resourceid == g_window && gone) g_windowLost = true;
    return 0;
}

std::vector<KeySym> KeySymsOf(int vk) {
    if (vk >= 'A' && vk <= 'Z') return {KeySym(XK_a + (vk - 'A'))};
    if (vk >= '0' && vk <= '9') return {KeySym(XK_0 + (vk - '0'))};
    if (vk >= 0x60 && vk <= 0x69) return {KeySym(XK_KP_0 + (vk - 0x60)), KeySym(XK_KP_Insert)};
    if (vk >= 0x70 && vk <= 0x87) return {KeySym(XK_F1 + (vk - 0x70))};
    switch (vk) {
    case 0x08: return {XK_BackSpace};
    case 0x09: return {XK_Tab, XK_ISO_Left_Tab};
    case 0x0D: return {XK_Return, XK_KP_Enter};
    case 0x10: return {XK_Shift_L, XK_Shift_R};
    case 0x11: return {XK_Control_L, XK_Control_R};
    case 0x12: return {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_ISO_Level3_Shift};
    case 0x13: return {XK_Pause};
    case 0x14: return {XK_Caps_Lock};
    case 0x1B: return {XK_Escape};
    case 0x20: return {XK_space};
    case 0x21: return {XK_Prior, XK_KP_Prior};
    case 0x22: return {XK_Next, XK_KP_Next};
    case 0x23: return {XK_End, XK_KP_End};
    case 0x24: return {XK_Home, XK_KP_Home};
    case 0x25: return {XK_Left, XK_KP_Left};
    case 0x26: return {XK_Up, XK_KP_Up};
    case 0x27: return {XK_Right, XK_KP_Right};
    case 0x28: return {XK_Down, XK_KP_Down};
    case 0x2C: return {XK_Print};
    case 0x2D: return {XK_Insert, XK_KP_Insert};
    case 0x2E: return {XK_Delete, XK_KP_Delete};
    case 0x5B: return {XK_Super_L};
    case 0x5C: return {XK_Super_R};
    case 0x6A: return {XK_KP_Multiply};
    case 0x6B: return {XK_KP_Add};
    case 0x6D: return {XK_KP_Subtract};
    case 0x6E: return {XK_KP_Decimal, XK_KP_Separator};
    case 0x6F: return {XK_KP_Divide};
    case 0x90: return {XK_Num_Lock};
    case 0x91: return {XK_Scroll_Lock};
    case 0xA0: return {XK_Shift_L};
    case 0xA1: return {XK_Shift_R};
    case 0xA2: return {XK_Control_L};
    case 0xA3: return {XK_Control_R};
    case 0xA4: return {XK_Alt_L};
    case 0xA5: return {XK_Alt_R, XK_ISO_Level3_Shift};
    case 0xBA: return {XK_semicolon, XK_udiaeresis};
    case 0xBB: return {XK_plus, XK_equal};
    case 0xBC: return {XK_comma};
    case 0xBD: return {XK_minus};
    case 0xBE: return {XK_period};
    case 0xBF: return {XK_slash, XK_numbersign};
    case 0xC0: return {XK_grave, XK_odiaeresis};
    case 0xDB: return {XK_bracketleft, XK_ssharp};
    case 0xDC: return {XK_backslash, XK_asciicircum};
    case 0xDD: return {XK_bracketright, XK_acute};
    case 0xDE: return {XK_apostrophe, XK_adiaeresis};
    case 0xE2: return {XK_less};
    default: return {};
    }
}

// Every key code whose map holds one of the key's symbols, on any shift level.
void BuildKeyTable() {
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(g_display, &minCode, &maxCode);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(g_display, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    if (!map) return;
    for (int vk = 0; vk < 256; ++vk) {
        g_keycodes[vk].clear();
        for (KeySym wanted : KeySymsOf(vk)) {
            for (int code = minCode; code <= maxCode; ++code) {
                const KeySym* syms = map + (code - minCode) * perCode;
                for (int level = 0; level < perCode && level < 2; ++level) {
                    if (syms[level] == wanted) {
                        g_keycodes[vk].push_back(KeyCode(code));
                        break;
                    }
                }
            }
        }
    }
    XFree(map);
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

bool ButtonHeld(unsigned mask) {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned state = 0;
    XQueryPointer(g_display, g_window ? g_window : DefaultRootWindow(g_display), &root, &child, &rx, &ry,
                  &wx, &wy, &state);
    return (state & mask) != 0;
}

unsigned ButtonMask(int vk) {
    switch (vk) {
    case 1: return Button1Mask;
    case 2: return Button3Mask;
    case 4: return Button2Mask;
    default: return 0;
    }
}

}  // namespace

bool Attach(unsigned long windowId, const std::string& searchName) {
    if (!g_display) {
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
        BuildKeyTable();
    }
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

bool IsVirtualKeyHeld(int vk) {
    if (!g_display || vk <= 0 || vk > 255) return false;
    if (unsigned mask = ButtonMask(vk)) return ButtonHeld(mask);
    const auto& codes = g_keycodes[vk];
    if (codes.empty()) return false;
    char keys[32];
    XQueryKeymap(g_display, keys);
    for (KeyCode code : codes)
        if (keys[code >> 3] & (1 << (code & 7))) return true;
    return false;
}

std::vector<int> HeldVirtualKeys() {
    std::vector<int> held;
    if (!g_display) return held;
    char keys[32];
    XQueryKeymap(g_display, keys);
    for (int vk = 1; vk < 256; ++vk) {
        if (unsigned mask = ButtonMask(vk)) {
            if (ButtonHeld(mask)) held.push_back(vk);
            continue;
        }
        for (KeyCode code : g_keycodes[vk]) {
            if (keys[code >> 3] & (1 << (code & 7))) {
                held.push_back(vk);
                break;
            }
        }
    }
    return held;
}

Pointer QueryPointer(int windowWidth, int windowHeight) {
    Pointer p;
    if (!Attached()) return p;
    Window root = 0, child = 0;
    int rx = 0, ry = 0;
    unsigned state = 0;
    p.sameScreen = XQueryPointer(g_display, g_window, &root, &child, &rx, &ry, &p.x, &p.y, &state);
    p.inside = p.sameScreen && p.x >= 0 && p.y >= 0 && p.x < windowWidth && p.y < windowHeight;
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
