// Direct queries to the X server on a connection of our own: key and button state at the moment of the
// call, the pointer, the window's title. Kept apart from Irrlicht so that X11's macros stay in one file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace i3d::x11 {

// Opens our own connection and finds the engine's window: by its id when the renderer exposes it,
// otherwise by a unique name the caller has just given the window (renamed afterwards). False if either
// fails; all other calls then answer "nothing held", (0, 0) and do nothing.
bool Attach(unsigned long windowId, const std::string& searchName);
bool Attached();
unsigned long WindowId();

// Sets the window title from UTF-16 text (window managers read _NET_WM_NAME, older ones WM_NAME).
void SetTitle(const std::u16string& title);

// Windows virtual-key code -> held now. 1, 2 and 4 are the left, right and middle mouse buttons.
bool IsVirtualKeyHeld(int vk);
// Every virtual-key code that is held now.
std::vector<int> HeldVirtualKeys();

struct Pointer {
    int x = 0, y = 0;          // relative to the window
    bool sameScreen = false;   // on the window's screen: x and y are meaningful
    bool inside = false;       // and within the window
};
Pointer QueryPointer(int windowWidth, int windowHeight);
void WarpPointer(int x, int y);

// False while another window holds the keyboard focus (the player switched away); true with no focus
// model at all (a bare X server, where keys go to the window under the pointer).
bool MayTakePointer();

// True once the window was destroyed by another program (as `xdotool windowclose` does): the window is
// gone for good, which the engine takes as its close.
bool WindowLost();
// The same after a round trip to the server: for a moment when a lost window must not be touched.
bool WindowLostNow();

// Takes the window off the screen after it was closed.
void HideWindow();

}  // namespace i3d::x11
