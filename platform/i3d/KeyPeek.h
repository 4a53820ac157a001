// The key presses waiting for the window, read without taking them from the queue: the renderer's own
// key events carry only Latin-1 characters, these give the keysym, so every character the keyboard types
// can be told. Kept apart so that X11's macros stay out of the files that use Irrlicht.
#pragma once
#include <vector>

namespace i3d::x11 {

struct TypedKey {
    unsigned long keysym = 0;  // with the modifiers of the press applied (shift, AltGr)
};

// Oldest first. Empty when there is no X display (a renderer that exposes none).
std::vector<TypedKey> PeekKeyPresses(void* display, unsigned long window);

}  // namespace i3d::x11
