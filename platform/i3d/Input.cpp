// Input: keys, mouse buttons and the pointer as the program reads them. Key state has three sources,
// reconciled here: the X server's keymap (what is held at the moment of the question), the window's
// events (a press shorter than a frame, which the keymap misses) and a peek at the window's X event queue
// (the keysym of each typed key, for the boxes' edit line). A modal box takes the window's events through
// a sink while it is shown.
#include "common/engine/EngineExports.h"
#include "platform/i3d/EngineInternal.h"

// X11 after Irrlicht: its macros (None, Bool, Status, ...) must not reach Irrlicht's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <array>
#include <chrono>
#include <map>
#include <set>
#include <thread>

using namespace irr;
using Clock = std::chrono::steady_clock;

namespace i3d {
namespace {

// --- the X server's keymap: what is held now ---

// Key codes per virtual key; a virtual key may sit on several physical keys (left and right Shift).
std::array<std::vector<KeyCode>, 256> g_keycodes;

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
void ReadKeyTable(Display* display) {
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display, KeyCode(minCode), maxCode - minCode + 1, &perCode);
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

bool ButtonHeld(unsigned mask) {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned state = 0;
    XQueryPointer(x11::Connection(), x11::WindowId() ? x11::WindowId() : DefaultRootWindow(x11::Connection()), &root, &child, &rx, &ry,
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

// Windows virtual-key code -> held now. 1, 2 and 4 are the left, right and middle mouse buttons.
bool IsVirtualKeyHeld(int vk) {
    if (!x11::Connection() || vk <= 0 || vk > 255) return false;
    if (unsigned mask = ButtonMask(vk)) return ButtonHeld(mask);
    const auto& codes = g_keycodes[vk];
    if (codes.empty()) return false;
    char keys[32];
    XQueryKeymap(x11::Connection(), keys);
    for (KeyCode code : codes)
        if (keys[code >> 3] & (1 << (code & 7))) return true;
    return false;
}

// Every virtual-key code that is held now.
std::vector<int> HeldVirtualKeys() {
    std::vector<int> held;
    if (!x11::Connection()) return held;
    char keys[32];
    XQueryKeymap(x11::Connection(), keys);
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

// --- the window's events: presses shorter than a frame ---

// A press seen held this recently is the one the event reports, not a new one.
constexpr auto kSeenWindow = std::chrono::milliseconds(150);
// An unseen press counts for a few frames; one the program never asks about in time is stale.
constexpr auto kUnseenLifetime = std::chrono::milliseconds(250);

struct KeyState {
    std::set<int> suppressed;                      // held since a box: not reported until released
    std::map<int, Clock::time_point> seenHeld;     // when the program last found the key held
    std::map<int, Clock::time_point> unseenPress;  // a press the program has not seen held
    std::set<int> downByEvents;                    // keys the events report down (repeats are not presses)
    int pollsInARow = 0;                           // key queries since the last frame or window event
};
KeyState g_keys;
std::function<bool(const SEvent&)> g_modalSink;
bool g_pointerReset = true;

// A press or release of a key as the window's events report it (they come in once per frame). A press the
// program has not seen held (shorter than a frame) is kept for it to read once.
void NotePress(int vk, bool down) {
    if (!down) {
        g_keys.downByEvents.erase(vk);
        return;
    }
    if (!g_keys.downByEvents.insert(vk).second) return;  // held down: a repeat
    const auto now = Clock::now();
    auto seen = g_keys.seenHeld.find(vk);
    if (seen != g_keys.seenHeld.end() && now - seen->second < kSeenWindow) return;
    g_keys.unseenPress[vk] = now;
}

class Receiver : public IEventReceiver {
public:
    bool OnEvent(const SEvent& event) override {
        // F11 is the window's own key: fullscreen on and off wherever the player is, a box included.
        if (event.EventType == EET_KEY_INPUT_EVENT && event.KeyInput.Key == KEY_F11) {
            if (event.KeyInput.PressedDown && !g_keys.downByEvents.count(KEY_F11)) x11::ToggleFullscreen();
            NotePress(int(event.KeyInput.Key), event.KeyInput.PressedDown);
            return true;
        }
        if (g_modalSink &&
            (event.EventType == EET_KEY_INPUT_EVENT || event.EventType == EET_MOUSE_INPUT_EVENT)) {
            auto sink = g_modalSink;
            sink(event);
            return true;
        }
        if (event.EventType == EET_KEY_INPUT_EVENT) {
            NotePress(int(event.KeyInput.Key), event.KeyInput.PressedDown);
        } else if (event.EventType == EET_MOUSE_INPUT_EVENT) {
            switch (event.MouseInput.Event) {
            case EMIE_LMOUSE_PRESSED_DOWN: NotePress(1, true); break;
            case EMIE_RMOUSE_PRESSED_DOWN: NotePress(2, true); break;
            case EMIE_MMOUSE_PRESSED_DOWN: NotePress(4, true); break;
            case EMIE_LMOUSE_LEFT_UP: NotePress(1, false); break;
            case EMIE_RMOUSE_LEFT_UP: NotePress(2, false); break;
            case EMIE_MMOUSE_LEFT_UP: NotePress(4, false); break;
            default: break;
            }
        }
        return false;
    }
};

// --- the window's X event queue: keysyms of the presses about to be delivered ---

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

IEventReceiver& InputEvents() {
    static Receiver receiver;
    return receiver;
}

void ReadKeyboardMap() {
    if (Display* display = x11::Connection()) ReadKeyTable(display);
}

void SetModalEventSink(std::function<bool(const SEvent&)> sink) { g_modalSink = std::move(sink); }

void RestartKeyPolls() { g_keys.pollsInARow = 0; }

bool KeyHeld(int virtualKey) {
    // A loop that does nothing but wait for a key gets a breath between queries instead of a busy core.
    if (++g_keys.pollsInARow > 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool held = IsVirtualKeyHeld(virtualKey);
    const auto now = Clock::now();
    if (held) g_keys.seenHeld[virtualKey] = now;
    bool pressedMeanwhile = false;
    if (auto press = g_keys.unseenPress.find(virtualKey); press != g_keys.unseenPress.end()) {
        pressedMeanwhile = now - press->second < kUnseenLifetime;
        g_keys.unseenPress.erase(press);
    }
    auto it = g_keys.suppressed.find(virtualKey);
    if (it != g_keys.suppressed.end()) {
        if (!held) g_keys.suppressed.erase(it);
        return false;
    }
    return held || pressedMeanwhile;
}

void SuppressHeldKeysUntilReleased() {
    g_keys.unseenPress.clear();
    for (int vk : HeldVirtualKeys()) g_keys.suppressed.insert(vk);
}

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

void ResetPointer() { g_pointerReset = true; }

bool TakePointerReset() {
    const bool reset = g_pointerReset;
    g_pointerReset = false;
    return reset;
}

}  // namespace i3d

using namespace i3d;

int I3D_IsKeyPressed(int virtualKey) { return KeyHeld(virtualKey) ? 1 : 0; }

// In the program's pixels, wherever its picture lies in the window and however large it is.
int I3D_GetMouseX() { return CurrentPicture().GameX(x11::QueryPointer().x); }

int I3D_GetMouseY() { return CurrentPicture().GameY(x11::QueryPointer().y); }
