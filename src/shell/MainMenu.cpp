#include "src/engine/Engine.h"
#include "src/game/Flight.h"
#include "src/highscore/PointerFlame.h"
#include "src/highscore/Top10Screen.h"
#include "src/shell/Shell.h"
#include "src/shell/ShellGlobals.h"

namespace {
constexpr Colour kSkyColour = MakeColour(100, 100, 255, 0);
constexpr Colour kShadowColour = MakeColour(128, 128, 128, 128);
constexpr Colour kTextColour = MakeColour(255, 0, 0, 200);

struct Offset {
    float x, y;
    Colour colour;
};
// Three grey copies (right, below, both) under the red text, which comes last.
constexpr Offset kTitleCopies[] = {
    {14.0f, -10.0f, kShadowColour},
    {10.0f, -6.0f, kShadowColour},
    {14.0f, -6.0f, kShadowColour},
    {10.0f, -10.0f, kTextColour},
};
constexpr Offset kBannerCopies[] = {
    {4.0f, 0.0f, kShadowColour},
    {0.0f, 4.0f, kShadowColour},
    {4.0f, 4.0f, kShadowColour},
    {0.0f, 0.0f, kTextColour},
};

// Held, not pressed: every frame with the button down picks and acts again. The three tests look at the
// same pick one after the other. A pick that hit nothing never counts as a hit on an object whose mesh
// failed to load (both are 0).
void Click() {
    if (!I3D_IsKeyPressed(kKeyLeftButton)) return;
    Shell.PickedEntity = I3D_PickEntity(Shell.MouseX, Shell.MouseY, 1);
    Handle picked = Shell.PickedEntity;
    if (picked == 0) return;
    // A click in the very first pass, before any frame was shown: the song plays first, as by then it would.
    PlayMenuSongOnce();
    if (picked == Shell.MenuPlane) {
        I3D_ShowCursor(0);
        RunFlight();
        BuildMenuScene();
    }
    if (picked == Shell.MenuExitObject) Shell.QuitRequested = 1;
    if (picked == Shell.MenuTop10Object) {
        I3D_ShowCursor(1);
        ShowTop10Screen();
        BuildMenuScene();
    }
}

// Stretched tall at first, it settles to its normal height after 90 frames and stays there.
void DrawTitle() {
    Shell.TitleShrink = Shell.TitleShrink + 0.1f;
    Shell.TitleStretch = 10.0f - Shell.TitleShrink;
    if (Shell.TitleStretch < 1.0f) Shell.TitleStretch = 1.0f;
    for (const Offset& copy : kTitleCopies)
        I3D_DrawText2DEx(Shell.MenuFont, copy.x, copy.y, 1.0f, Shell.TitleStretch, 0, "Skarvel 3D", copy.colour);
}

// Scrolls 3 pixels left per frame and comes back in from the right edge.
void DrawBanner() {
    Shell.BannerX = Shell.BannerX - 3;
    Shell.BannerY = 550;
    if (Shell.BannerX < -800) Shell.BannerX = 800;
    Shell.BannerText = "Um das Spiel zu starten, klicken Sie auf das Flugzeug!";
    for (const Offset& copy : kBannerCopies)
        I3D_DrawText2DEx(Shell.MenuFont, float(Shell.BannerX) + copy.x, float(Shell.BannerY) + copy.y, 0.3f, 0.3f,
                         0, Shell.BannerText, copy.colour);
}
}  // namespace

void RunMainMenu() {
    for (;;) {
        Shell.MouseX = I3D_GetMouseX();
        Shell.MouseY = I3D_GetMouseY();
        PickUnderPointer(Shell.PointerFlame, Shell.MouseX, Shell.MouseY, Shell.PickCounter, Shell.PickedEntity,
                         Shell.PickPosition);
        Click();

        Shell.LastWindowEvent = I3D_WindowEvent();
        I3D_BeginSceneEx(1, 1, kSkyColour);
        I3D_RenderScene();
        I3D_DrawSprite2D(Shell.MenuLogo, 500.0f, 0.0f);
        DrawTitle();
        DrawBanner();
        I3D_EndScene();
        // The song starts once the first frame is shown: that frame does not wait for the song's decode,
        // which runs on the other core while the scene is built.
        PlayMenuSongOnce();

        // Tested only here, so the frame of the click or the close is always finished.
        if (Shell.LastWindowEvent == kEventWindowClosed || Shell.QuitRequested == 1) break;
    }
}
