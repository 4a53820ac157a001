// The engine library's internal core, shared by its 3D and 2D parts: the Irrlicht device, handles, file
// lookup, the texture cache, window events and the hooks that modal boxes need.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <irrlicht.h>

namespace i3d {

irr::IrrlichtDevice* Device();              // null before I3D_CreateContext
irr::video::IVideoDriver* Driver();         // null before I3D_CreateContext
irr::scene::ISceneManager* Scene();         // null before I3D_CreateContext

// Sticky: true from the window's close on; drawing then does nothing and boxes return at once.
bool WindowClosed();

// Handles of every object kind come from one counter and are never reused.
int32_t NewHandle();

// Backslashes become '/', and a component that does not exist as written is matched without regard to
// case. Returns "" when nothing matches.
std::string ResolvePath(const char* programPath);

// Loaded once per path and kept for the whole run. A missing file gives null and one line on stderr.
irr::video::ITexture* LoadTextureCached(const char* programPath);

// While a sink is set, key and mouse events of the window go to it and nowhere else.
void SetModalEventSink(std::function<bool(const irr::SEvent&)> sink);

// Processes pending window events; false once the window was closed.
bool PumpWindow();

// After a box: keys typed into it must not read as held until they have been released.
void SuppressHeldKeysUntilReleased();

// After a box or a cursor change the first-person camera re-centres the pointer without turning.
void ResetPointerAfterModal();

// For a box's own loop: begins a frame that shows the last image of the program underneath (call
// before drawing the box), and presents it (call after). The box is drawn between the two.
void BeginModalFrame();
void PresentFrameForModal();

// Window size in pixels (800x600 unless the program asked otherwise).
int ScreenWidth();
int ScreenHeight();

}  // namespace i3d
