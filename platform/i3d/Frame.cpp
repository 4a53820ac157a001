// Window, frames and input.
#include <string>

#include "common/engine/EngineExports.h"
#include "common/engine/EngineValues.h"
#include "platform/i3d/EngineInternal.h"
#include "platform/i3d/Scene3D.h"
#include "platform/i3d/X11Window.h"

using namespace irr;
using namespace i3d;

int I3D_CreateContext(int width, int height, int, const char16_t* title) {
    std::u16string text;
    if (title)
        for (const char16_t* c = title; *c; ++c) text += *c;
    return CreateDevice(width, height, text) ? 1 : 0;
}

int I3D_WindowEvent() {
    // Without a window there is nothing to wait for: loops end as if it had been closed.
    if (!Device()) return kEventWindowClosed;
    return PumpWindow() ? 0 : kEventWindowClosed;
}

void I3D_BeginSceneEx(int clearColour, int clearDepth, Colour colour) {
    BeginFrame(clearColour != 0, clearDepth != 0, colour);
}

void I3D_RenderScene() {
    if (!InFrame()) return;
    scene::ISceneManager* smgr = Scene();
    Device()->getTimer()->tick();
    PrepareScene();
    QuadsBeforeRender();
    if (smgr->getActiveCamera()) smgr->drawAll();
    QuadsAfterRender();
}

void I3D_EndScene() {
    QuadsAtFrameEnd();
    EndFrame();
}

void I3D_SetFrameLimit(int framesPerSecond) { SetFrameLimit(framesPerSecond); }

int I3D_GetFPS() { return FramesPerSecond(); }

void I3D_ShowCursor(int visible) { ShowCursor(visible != 0); }

int I3D_IsKeyPressed(int virtualKey) { return KeyHeld(virtualKey) ? 1 : 0; }

int I3D_GetMouseX() { return x11::QueryPointer(ScreenWidth(), ScreenHeight()).x; }

int I3D_GetMouseY() { return x11::QueryPointer(ScreenWidth(), ScreenHeight()).y; }

int I3D_SaveScreenShot(const char* file) { return SaveScreenshot(file) ? 1 : 0; }
