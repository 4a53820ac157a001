// What the engine library's files offer each other, one section per file. A file uses only sections above
// its own, so no two files depend on each other. X11's and OpenGL's headers stay in the files that use them;
// nothing here includes them. The entry points themselves (I3D_*) are declared in EngineExports.h and
// defined in the file of their job; the last section names the files that offer nothing else.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <irrlicht.h>

#include "platform/i3d/GlyphAtlas.h"
#include "platform/i3d/Viewport.h"

struct _XDisplay;  // Xlib's Display

// --- X11Window.cpp: our own connection to the X server --------------------------------------------------
// The engine's window found on it, its title, the pointer, the keyboard focus.
namespace i3d::x11 {

// Opens our own connection to the display; false when there is no X server to reach.
bool Connect();
// Opens our own connection and finds the engine's window: by its id when the renderer exposes it,
// otherwise by a unique name the caller has just given the window (renamed afterwards). False if either
// fails; all other calls then answer "nothing held", (0, 0) and do nothing.
bool Attach(unsigned long windowId, const std::string& searchName);
bool Attached();
unsigned long WindowId();
// The connection, for the keymap (Input.cpp); null when it could not be opened.
_XDisplay* Connection();

// Sets the window title from UTF-16 text (window managers read _NET_WM_NAME, older ones WM_NAME).
void SetTitle(const std::u16string& title);

struct Pointer {
    int x = 0, y = 0;          // relative to the window
    bool sameScreen = false;   // on the window's screen: x and y are meaningful
};
Pointer QueryPointer();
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

// The room the desktop leaves a window: the window manager's work area (its panels left out) when it
// names one, else the whole screen (hasWorkArea false). Zero without a connection.
struct DesktopRoom {
    int width = 0, height = 0;
    bool hasWorkArea = false;
    int screenWidth = 0, screenHeight = 0;
};
DesktopRoom Room();

// Lets the player resize and maximise the window, down to a smallest size; until this is called,
// SetFullscreen and ToggleFullscreen do nothing (a renderer that cannot follow a new size).
void AllowResize(int minWidth, int minHeight);
// Fullscreen through the window manager when one runs; on a bare X server the window is sized to the
// screen by us, and put back where it was when fullscreen ends.
void SetFullscreen(bool on);
void ToggleFullscreen();

}  // namespace i3d::x11

// --- FrameBuffer.cpp: the OpenGL back buffer read back, and a copy of the last frame --------------------
// For renderers whose back buffer does not survive the swap. Only for the OpenGL renderer.
namespace i3d::gl {

// RGBA of one pixel of the back buffer (y counted from the top).
bool ReadBackPixel(int x, int y, int height, uint8_t rgba[4]);

// The whole back buffer as rows of RGBA from the top.
bool ReadBackBuffer(int width, int height, std::vector<uint8_t>& rgba);

// A copy of the back buffer in a framebuffer object of our own. Save before the swap; Restore draws its
// area `from` into the back buffer's area `to` (both counted from the top left; stretched when the window
// changed size since); ReadCopy gives all its pixels like ReadBackBuffer, at the size it was saved at.
bool SaveCopy(int width, int height);
bool RestoreCopy(int windowHeight, const Area& from, const Area& to);
bool ReadCopy(std::vector<uint8_t>& rgba, int& width, int& height);
bool HasCopy();
int CopyWidth();
int CopyHeight();

}  // namespace i3d::gl

namespace i3d {

// --- Paths.cpp: the program's file names on this system ---------------------------------------------------

// Backslashes become '/', and a component that does not exist as written is matched without regard to
// case. Returns "" when nothing matches.
std::string ResolvePath(const char* programPath);

// The file's full path without links: the key under which it is loaded once.
std::string AbsolutePath(const std::string& resolvedPath);

// The path with backslashes turned into slashes, for messages and cache keys of missing files.
std::string NormalisedPath(const char* programPath);

// One line on stderr per problem and file, however often the program asks for it.
void ReportOnce(const std::string& what, const std::string& path);

// --- Handles.cpp: handles of every object kind come from one counter and are never reused ----------------

int32_t NewHandle();

// --- WindowPicture.cpp: where the program's picture lies in the window now -----------------------------

// The size the program asked for, which is all it ever sees of the window.
void SetGameSize(int width, int height);
// The window's real size, as the renderer has it (kept up to date by Window.cpp).
void SetRealWindowSize(int width, int height);
// The picture in the window now; Plain() while the window is the program's own size.
const Picture& CurrentPicture();

// --- Input.cpp: keys, mouse buttons and the pointer ------------------------------------------------------
// Key state from the window's events, the X keymap and a peek at the X event queue, reconciled.

// The receiver of the window's events (given to the renderer when the window opens).
irr::IEventReceiver& InputEvents();
// Reads which key codes the keyboard's keys have, from our own X connection once it is open.
void ReadKeyboardMap();

// Key state now, as the program sees it: held now, or pressed and let go since the program last asked
// (a click shorter than a frame). Keys held since a box are not reported until released.
bool KeyHeld(int virtualKey);
// A frame or the window's events went by: key queries since are not a loop waiting for a key.
void RestartKeyPolls();
// After a box: keys typed into it must not read as held until they have been released.
void SuppressHeldKeysUntilReleased();

// While a sink is set, key and mouse events of the window go to it and nowhere else.
void SetModalEventSink(std::function<bool(const irr::SEvent&)> sink);

// The key presses waiting for the window, read without taking them from the queue: the renderer's own key
// events carry only Latin-1 characters, these give the keysym, so every character the keyboard types can be
// told. Oldest first; empty when there is no X display (a renderer that exposes none).
struct TypedKey {
    unsigned long keysym = 0;  // with the modifiers of the press applied (shift, AltGr)
};
std::vector<TypedKey> PeekKeyPresses(void* display, unsigned long window);

// After a box, a cursor change, a new first-person camera or a cleared scene the first-person camera
// re-centres the pointer without turning; TakePointerReset is true once after each ResetPointer.
void ResetPointer();
bool TakePointerReset();

// --- Window.cpp: the window and its renderer ---------------------------------------------------------------

irr::IrrlichtDevice* Device();              // null before I3D_CreateContext
irr::video::IVideoDriver* Driver();         // null before I3D_CreateContext
irr::scene::ISceneManager* Scene();         // null before I3D_CreateContext

// Sticky: true from the window's close on; drawing then does nothing and boxes return at once.
bool WindowClosed();

// The window's real size in pixels, which follows the player's resizing (the program's picture lies in it,
// see CurrentPicture).
int ScreenWidth();
int ScreenHeight();

bool UsesOpenGL();
// The back buffer is undefined after a swap (OpenGL only): the last frame is kept by a copy.
bool FramesKeptByCopy();

// The renderer's frame: opened (cleared as asked; false without a window) and swapped onto the screen.
// InFrame is true in between, while the window is open.
bool OpenFrame(bool clearColour, bool clearDepth, irr::video::SColor colour);
void SwapFrame();
bool InFrame();

// Processes pending window events; false once the window was closed.
bool PumpWindow();

// --- Textures.cpp: each image file loaded once, and the program's texture handles ------------------------

// Loaded once per path and kept for the whole run. A missing file gives null and one line on stderr.
irr::video::ITexture* LoadTextureCached(const char* programPath);

// Handle -> texture. Known handles of missing files give null with *known = true.
irr::video::ITexture* FindTexture(int32_t handle, bool* known);

// Replaces a texture's mipmaps by averaged ones (OpenGL; the software renderer keeps its own). For
// textures the engine did not make itself, such as those a mesh file names.
void AverageMipmaps(irr::video::ITexture* texture);
void AverageMipmapsOfMesh(irr::scene::IAnimatedMesh* mesh);

// --- Screenshot.cpp: the window's image read back ---------------------------------------------------------

// The frame being drawn, or outside a frame the last one shown, as an image of the whole window at its real
// size (the last one shown may be of the size before a resize; the caller drops it); null when it cannot be
// read.
irr::video::IImage* GrabImage();

// --- Quads.cpp: immediate quads, drawn within the scene of this frame (I3D_RenderScene) ------------------
// Dropped at the frame's end.
void QuadsBeforeRender();
void QuadsAfterRender();
void QuadsAtFrameEnd();
void QuadsOnSceneCleared();

// --- Entities.cpp: the 3D scene behind the handles --------------------------------------------------------
// Every entity (mesh, terrain, camera, light, particle system) the program holds a handle of.

enum class EntityKind { Mesh, Terrain, Camera, Light, Particles, Placeholder };

struct Entity {
    EntityKind kind = EntityKind::Placeholder;
    irr::scene::ISceneNode* node = nullptr;
    bool firstPerson = false;   // cameras: turned by the mouse
    float rotateSpeed = 0.0f;   // degrees per window width of mouse travel
    irr::scene::IParticleEmitter* emitter = nullptr;  // particle systems
};

// Registers a node under a new handle (the node's id becomes the handle). The registry holds a reference.
int32_t AddEntity(EntityKind kind, irr::scene::ISceneNode* node);
// Null for unknown handles: callers then do nothing.
Entity* FindEntity(int32_t handle);
// Every entity, by handle.
const std::map<int32_t, Entity>& AllEntities();

// Before drawing: the mouse turns the first-person camera, absolute positions are brought up to date and
// every camera looks where its turn points.
void PrepareScene();
// Brings the absolute positions of the whole scene up to date.
void UpdateAbsolutePositions();
// A camera looks along its own (absolute) turn: moving it moves what it looks at.
void AimCamera(irr::scene::ICameraSceneNode* camera);

// --- Frame.cpp: the program's frames, shown and paced, and the frames of a modal box -----------------------

// For a box's own loop: begins a frame that shows the last image of the program underneath (call
// before drawing the box), and presents it (call after). The box is drawn between the two.
void BeginModalFrame();
void PresentFrameForModal();

// --- Fonts.cpp: faces by name through fontconfig, one atlas per face and size ------------------------------

struct Font {
    FontFile file;
    int pixelSize = 0;
    GlyphAtlas atlas;                           // the coverage is dropped once it is on the renderer
    irr::video::ITexture* texture = nullptr;    // made at the first draw, once a renderer exists
};

// Larger sizes would need atlases beyond what small renderers take; text that big is stretched instead.
constexpr int kMaxFontPixelSize = 160;

// The font of a handle from I3D_CreateFont; null for 0 or an unknown handle.
Font* FindFont(int32_t handle);
// The font of a face at a size, shared by everyone who asks for the same; null when no face exists.
Font* FontOf(const FontFile& file, int pixelSize);
Font* FontOf(const std::string& family, int pixelSize, bool bold = false);

// Texture creation for 2D images: exact pixels, 32 bits, no mipmaps. Restores the driver's flags.
class TextureFlagsFor2D {
public:
    explicit TextureFlagsFor2D(irr::video::IVideoDriver* driver);
    ~TextureFlagsFor2D();
    TextureFlagsFor2D(const TextureFlagsFor2D&) = delete;
    TextureFlagsFor2D& operator=(const TextureFlagsFor2D&) = delete;

private:
    irr::video::IVideoDriver* driver_;
    bool mipMaps_, always32_, always16_, nonPower2_;
};

// --- Text2D.cpp: 2D text from a font's atlas texture ---------------------------------------------------

// Draws Windows-1252 text with its top left corner at (x, y) in the window's real pixels, stretched by sx
// and sy, in an ARGB colour. Stretched text is filtered so that it stays smooth. `clip` limits it to a part
// of the window.
void DrawText(Font& font, std::string_view text, float x, float y, float sx, float sy, uint32_t colour,
              const irr::core::rect<irr::s32>* clip = nullptr);

// --- Files with entry points only ---------------------------------------------------------------------------
// Picking.cpp (the entity under a pixel), Materials.cpp (materials and fog), Lights.cpp, Particles.cpp,
// Sprites.cpp and Boxes.cpp (modal message and input boxes).

}  // namespace i3d
