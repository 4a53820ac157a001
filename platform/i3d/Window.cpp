// The window and its renderer: opened with OpenGL, else Irrlicht's software renderer, at the size the
// screen allows (or the program's own size, or fullscreen, as asked); whether its back buffer survives a
// swap; the frame open on it; its events pumped; its close; the mouse cursor.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/engine/EngineExports.h"
#include "common/engine/EngineValues.h"
#include "platform/i3d/EngineInternal.h"

using namespace irr;

namespace i3d {
namespace {

// Room kept free around a window that opens larger than the program's size: on a desktop whose work area
// is known, for the window's own frame and title bar; on a bare screen, for whatever panels it may have.
constexpr int kFrameRoomX = 16, kFrameRoomY = 48;
constexpr int kScreenMarginX = 64, kScreenMarginY = 64;
// The player may make the window smaller than the program's size, but not to nothing.
constexpr int kSmallestWidth = 400, kSmallestHeight = 300;

struct WindowState {
    IrrlichtDevice* device = nullptr;
    bool closed = false;
    int mode = kWindowAsScreenAllows;
    bool opengl = false;
    bool keptByCopy = false;  // the back buffer is undefined after a swap: frames are kept by a copy
    bool frameOpen = false;   // between OpenFrame and SwapFrame
};
WindowState g;

void MarkClosed() {
    if (g.closed) return;
    g.closed = true;
    g.frameOpen = false;
    x11::HideWindow();
}

// Whether the back buffer still holds the frame just shown: two frames of barely different colours.
bool BackBufferSurvivesSwap() {
    if (const char* forced = std::getenv("I3D_KEEP_FRAME")) {
        if (std::string(forced) == "copy") return false;
    }
    video::IVideoDriver* driver = Driver();
    driver->beginScene(true, true, video::SColor(255, 1, 2, 3));
    driver->endScene();
    driver->beginScene(true, true, video::SColor(255, 4, 5, 6));
    driver->endScene();
    uint8_t px[4] = {};
    return gl::ReadBackPixel(ScreenWidth() / 2, ScreenHeight() / 2, ScreenHeight(), px) && px[0] == 4 && px[1] == 5 &&
           px[2] == 6;
}

// The size a resizable window opens at: a whole multiple of the program's size that leaves the desktop's
// panels free. Fullscreen starts from it too, so that leaving fullscreen gives that window.
core::dimension2du OpeningSizeFor(int gameWidth, int gameHeight) {
    const x11::DesktopRoom room = x11::Room();
    if (room.screenWidth <= 0 || g.mode == kWindowPlain) return core::dimension2du(gameWidth, gameHeight);
    const int roomWidth = room.width - (room.hasWorkArea ? kFrameRoomX : kScreenMarginX);
    const int roomHeight = room.height - (room.hasWorkArea ? kFrameRoomY : kScreenMarginY);
    const Size size = OpeningSize(roomWidth, roomHeight, gameWidth, gameHeight);
    return core::dimension2du(size.width, size.height);
}

void NoteWindowSize() {
    if (video::IVideoDriver* driver = Driver())
        SetRealWindowSize(int(driver->getScreenSize().Width), int(driver->getScreenSize().Height));
}

bool CreateDevice(int width, int height, const std::u16string& title) {
    if (g.device) return true;
    const int gameWidth = width > 0 ? width : 800, gameHeight = height > 0 ? height : 600;
    SetGameSize(gameWidth, gameHeight);
    SIrrlichtCreationParameters params;
    params.Bits = 32;
    params.ZBufferBits = 24;
    params.Fullscreen = false;
    params.Vsync = false;
    params.Doublebuffer = true;
    params.EventReceiver = &InputEvents();
    params.LoggingLevel = ELL_ERROR;
    // Without an X server every renderer would fail alike, each with its own complaint: one line instead.
    if (!x11::Connect()) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "I3DEngine: cannot open a window: %s\n",
                     display && *display ? ("no X display at " + std::string(display)).c_str()
                                         : "no X display (DISPLAY is not set)");
        return false;
    }
    const char* forced = std::getenv("I3D_DRIVER");
    const bool softwareOnly = forced && std::string(forced) == "software";
    // An X server may drop a new connection now and then (Xvfb does when another client leaves at the same
    // moment); such a refusal must not leave the whole run on the software renderer, so OpenGL gets a few
    // tries, and so does the fallback.
    for (int attempt = 0; attempt < 5 && !softwareOnly && !g.device; ++attempt) {
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        params.DriverType = video::EDT_OPENGL;
        params.WindowSize = OpeningSizeFor(gameWidth, gameHeight);
        g.device = createDeviceEx(params);
    }
    for (int attempt = 0; attempt < 3 && !g.device; ++attempt) {
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        params.DriverType = video::EDT_BURNINGSVIDEO;
        // The software renderer keeps the program's own size: it cannot follow a resized window.
        params.WindowSize = core::dimension2du(gameWidth, gameHeight);
        g.device = createDeviceEx(params);
    }
    if (!g.device) {
        std::fprintf(stderr, "I3DEngine: cannot open a window (neither OpenGL nor the software renderer)\n");
        return false;
    }
    video::IVideoDriver* driver = g.device->getVideoDriver();
    g.opengl = driver->getDriverType() == video::EDT_OPENGL;
    NoteWindowSize();
    driver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, true);
    driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, true);
    // Mipmaps are averaged by Textures.cpp: Mesa would compile shaders at start-up to make its own.
    driver->disableFeature(video::EVDF_MIP_MAP_AUTO_UPDATE);

    unsigned long windowId = 0;
    std::string searchName;
    if (g.opengl) {
        windowId = driver->getExposedVideoData().OpenGLLinux.X11Window;
    } else {
        searchName = "i3d-window-" + std::to_string(::getpid());
        const std::wstring wide(searchName.begin(), searchName.end());
        g.device->setWindowCaption(wide.c_str());
        g.device->run();  // sends the renderer's pending requests, the name among them
    }
    if (!x11::Attach(windowId, searchName))
        std::fprintf(stderr, "I3DEngine: no direct access to the window; keys and mouse will read as idle\n");
    ReadKeyboardMap();
    x11::SetTitle(title);
    if (g.opengl && g.mode != kWindowPlain) {
        x11::AllowResize(kSmallestWidth, kSmallestHeight);
        if (g.mode == kWindowFullscreen) x11::SetFullscreen(true);
    }

    if (g.opengl) g.keptByCopy = !BackBufferSurvivesSwap();
    driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
    driver->endScene();
    ResetPointer();
    return true;
}

}  // namespace

IrrlichtDevice* Device() { return g.device; }
video::IVideoDriver* Driver() { return g.device ? g.device->getVideoDriver() : nullptr; }
scene::ISceneManager* Scene() { return g.device ? g.device->getSceneManager() : nullptr; }
bool WindowClosed() { return g.closed; }
int ScreenWidth() { return Driver() ? int(Driver()->getScreenSize().Width) : CurrentPicture().gameWidth; }
int ScreenHeight() { return Driver() ? int(Driver()->getScreenSize().Height) : CurrentPicture().gameHeight; }
bool UsesOpenGL() { return g.opengl; }
bool FramesKeptByCopy() { return g.opengl && g.keptByCopy; }

bool OpenFrame(bool clearColour, bool clearDepth, video::SColor colour) {
    video::IVideoDriver* driver = Driver();
    if (!driver || g.closed) return false;
    NoteWindowSize();
    driver->beginScene(clearColour, clearDepth, colour);
    g.frameOpen = true;
    return true;
}

void SwapFrame() {
    Driver()->endScene();
    g.frameOpen = false;
}

bool InFrame() { return g.frameOpen && !g.closed; }

bool PumpWindow() {
    RestartKeyPolls();
    if (!g.device || g.closed) return false;
    if (!g.device->run() || x11::WindowLost()) MarkClosed();
    NoteWindowSize();
    return !g.closed;
}

}  // namespace i3d

using namespace i3d;

int I3D_CreateContext(int width, int height, int, const char16_t* title) {
    std::u16string text;
    if (title)
        for (const char16_t* c = title; *c; ++c) text += *c;
    return CreateDevice(width, height, text) ? 1 : 0;
}

void I3D_SetWindowMode(int mode) {
    if (mode == kWindowAsScreenAllows || mode == kWindowPlain || mode == kWindowFullscreen) g.mode = mode;
}

int I3D_WindowEvent() {
    // Without a window there is nothing to wait for: loops end as if it had been closed.
    if (!Device()) return kEventWindowClosed;
    return PumpWindow() ? 0 : kEventWindowClosed;
}

void I3D_ShowCursor(int visible) {
    if (!g.device) return;
    g.device->getCursorControl()->setVisible(visible != 0);
    ResetPointer();
}
