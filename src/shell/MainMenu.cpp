#include "Engine.h"
#include "Shell.h"
#include "ShellGlobals.h"

// Interim menu until the menu scene lands: an empty frame loop that ends when the window closes.
void BuildMenuScene() { I3D_FreeAllEntities(); }

void RunMainMenu() {
    do {
        Shell.LastWindowEvent = I3D_WindowEvent();
        I3D_BeginSceneEx(1, 1, MakeColour(100, 100, 255, 0));
        I3D_RenderScene();
        I3D_EndScene();
    } while (Shell.LastWindowEvent != 15);
}
