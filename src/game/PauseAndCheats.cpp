// Pause with P, the cheat box with C, the cheats in force and the fading "Cheater" banner.
#include "src/engine/Engine.h"
#include "src/game/EngineWorld.h"
#include "src/game/FlightState.h"
#include "common/support/Text.h"

// The pause holds the flight still and draws "Pause" over the last image. P must be released and pressed
// again to end it, and the flight goes on only once that second press is released, so holding P does
// not flicker the pause on and off.
bool HandlePauseKey(FlightState& s) {
    if (!I3D_IsKeyPressed(kKeyP)) return false;
    s.PauseKeyHeld = true;
    do {
        if (!I3D_IsKeyPressed(kKeyP)) s.PauseKeyHeld = false;
        int32_t event = I3D_WindowEvent();
        I3D_BeginSceneEx(0, 0, kFogColour);
        I3D_RenderScene();
        I3D_DrawText2D(s.LargeFont, 225.0f, 262.5f, "Pause", MakeColour(255, 0, 0, 128));
        I3D_EndScene();
        // A closed window can take no more keys; the pass's own event check then ends the flight.
        if (event == kEventWindowClosed) return true;
    } while (!(I3D_IsKeyPressed(kKeyP) && !s.PauseKeyHeld));
    while (I3D_IsKeyPressed(kKeyP)) {
    }
    return true;
}

// The rules take the code's effect on the flight; the light and the frame limit are the engine's.
const CheatCode* HandleCheatKey(FlightState& s) {
    if (!I3D_IsKeyPressed(kKeyC)) return nullptr;
    s.CheatText = UpperCase(I3D_InputBox("Cheats", "Hier kannst du Cheats eingeben", ""));
    const CheatCode* code = rules::EnterCheat(s, s.CheatText);
    if (!code) return nullptr;
    if (code->Effect == rules::CheatEffect::WideLight) I3D_SetLightOuterCone(s.HeadLight, 50.0f);
    if (code->Effect == rules::CheatEffect::FrameLimit) I3D_SetFrameLimit(code->FrameLimit);
    return code;
}

void ApplyCheats(FlightState& s) {
    EngineWorld w(s);
    rules::ApplyCheats(s, w);
}

// The red word fades from alpha 254 to 0 over 255 passes.
void DrawCheaterBanner(FlightState& s) {
    if (s.CheaterBanner <= 0) return;
    s.CheaterBanner -= 1;
    I3D_DrawText2D(s.LargeFont, 225.0f, 262.5f, "Cheater", MakeColour(255, 0, 0, s.CheaterBanner));
}
