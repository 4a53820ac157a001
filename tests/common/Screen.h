// The X server of DISPLAY as a player and a window manager use it: finding a window by its title, reading
// what it shows, the pointer, buttons and keys through XTest, and the close request of a window manager.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/Image.h"

namespace kit {

class Screen {
public:
    // Opens DISPLAY; Xvfb refuses a new connection now and then when another client leaves at the same
    // moment, so it tries a few times.
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    bool Open() const { return display_ != nullptr; }

    // The newest mapped window whose title (_NET_WM_NAME or WM_NAME) holds `title`; 0 when there is none.
    unsigned long FindWindow(const std::string& title);
    // Waits for that window while `keepWaiting` holds (e.g. the program still runs); 0 after `limit`.
    unsigned long WaitForWindow(const std::string& title, std::chrono::milliseconds limit,
                                const std::function<bool()>& keepWaiting = [] { return true; });
    // The window's _NET_WM_NAME as it is stored (UTF-8).
    std::string NetWmName(unsigned long window);

    // The window's contents as shown (or a part of them); empty when it cannot be read (e.g. it is gone).
    Image Grab(unsigned long window);
    Image Grab(unsigned long window, Rect area);

    // The pointer in window coordinates, moved in one jump; or moved by (dx, dy) from where it is.
    void MovePointer(unsigned long window, int x, int y);
    void MovePointerBy(int dx, int dy);
    void Button(int button, bool down);
    void Click(int button = 1);
    // Keys by their keysym's name ("Escape", "p", "odiaeresis"); Shift is held for a keysym on the key's
    // shifted level. Every request has reached the server when these return.
    void KeyDown(const std::string& keysym);
    void KeyUp(const std::string& keysym);
    void Key(const std::string& keysym);
    // Presses and lets go each character's key in turn (letters, digits, space).
    void Type(const std::string& text);
    // WM_DELETE_WINDOW, as a window manager's close button sends it.
    bool Close(unsigned long window);
    // Destroys another program's window outright, as `xdotool windowclose` does.
    void Destroy(unsigned long window);
    // Resizes another program's window, as a player dragging its edge does.
    void Resize(unsigned long window, int width, int height);
    // The window's size now; (0, 0) when it is gone.
    std::pair<int, int> SizeOf(unsigned long window);
    // Whether a window manager that follows the desktop conventions runs, and whether it has put a window in
    // a state (_NET_WM_STATE_FULLSCREEN, ...).
    bool WindowManagerRuns();
    bool HasState(unsigned long window, const std::string& state);

    // Puts (plain, shifted) keysym pairs on keys that carry none, as a German keyboard has them, so that
    // they can be typed with their own key; returns the keys used.
    std::vector<int> AddKeys(const std::vector<std::pair<unsigned long, unsigned long>>& keysyms);
    void RemoveKeys(const std::vector<int>& keys);

private:
    void Press(const std::string& keysym, bool down);
    void* display_ = nullptr;
    // Keys of AddKeys: (keysym, key, on the shifted level). This connection's own keymap cache does not
    // know them yet.
    struct AddedKey {
        unsigned long keysym;
        int key;
        bool shifted;
    };
    std::vector<AddedKey> added_;
};

}  // namespace kit
