// Pause with P, the cheat box with C, the cheats in force and the fading "Cheater" banner.
#include "src/engine/Engine.h"
#include "src/game/FlightState.h"
#include "common/support/Text.h"

// Any code also marks the flight as cheated and starts the banner (see HandleCheatKey). The frame limit
// stays as set until the flight ends.
const std::array<CheatCode, 10> kCheatCodes = {{
    {"ZEST", [](FlightState& s) { s.InfiniteLives = true; }},
    {"GLOWWORMS", [](FlightState& s) { I3D_SetLightOuterCone(s.HeadLight, 50.0f); }},
    {"VYB", [](FlightState& s) { s.SlowFlight = true; }},
    {"QUICK", [](FlightState& s) { s.FastFlight = true; }},
    {"HANDSFREE", [](FlightState& s) { s.Autopilot = true; }},
    {"OPENTHROTTLE", [](FlightState&) { I3D_SetFrameLimit(30000); }},
    {"47KVX", [](FlightState&) { I3D_SetFrameLimit(30); }},
    {"58KVX", [](FlightState&) { I3D_SetFrameLimit(60); }},
    {"69KVX", [](FlightState&) { I3D_SetFrameLimit(90); }},
    {"36KVX", [](FlightState&) { I3D_SetFrameLimit(15); }},
}};

const CheatCode* FindCheatCode(std::string_view text) {
    for (const CheatCode& code : kCheatCodes)
        if (code.Code == text) return &code;
    return nullptr;
}

// The pause holds the flight still and draws "Pause" over the last image. P must be released and pressed
// again to end it, and the flight goes on only once that second press is released, so holding P does
// not flicker the pause on and off.
void HandlePauseKey(FlightState& s) {
    if (!I3D_IsKeyPressed(kKeyP)) return;
    s.PauseKeyHeld = true;
    do {
        if (!I3D_IsKeyPressed(kKeyP)) s.PauseKeyHeld = false;
        int32_t event = I3D_WindowEvent();
        I3D_BeginSceneEx(0, 0, kFogColour);
        I3D_RenderScene();
        I3D_DrawText2D(s.LargeFont, 225.0f, 262.5f, "Pause", MakeColour(255, 0, 0, 128));
        I3D_EndScene();
        // A closed window can take no more keys; the pass's own event check then ends the flight.
        if (event == kEventWindowClosed) return;
    } while (!(I3D_IsKeyPressed(kKeyP) && !s.PauseKeyHeld));
    while (I3D_IsKeyPressed(kKeyP)) {
    }
}

void HandleCheatKey(FlightState& s) {
    if (!I3D_IsKeyPressed(kKeyC)) return;
    s.CheatText = UpperCase(I3D_InputBox("Cheats", "Hier kannst du Cheats eingeben", ""));
    const CheatCode* code = FindCheatCode(s.CheatText);
    if (!code) return;
    code->Apply(s);
    s.CheaterBanner = 255;
    s.Cheated = true;
}

// Applied after the throttle has settled, so the forced trims lie outside the player's range; with both
// flight cheats the fast one wins. Lives come back before the pass's end test: no end by lives.
void ApplyCheats(FlightState& s) {
    if (s.InfiniteLives) s.Lives = 10;
    if (s.SlowFlight) s.Throttle = -60;
    if (s.FastFlight) s.Throttle = 160;
    if (s.Autopilot) PullTowardsAxis(s, 0.5f, 0.5f);
}

// The red word fades from alpha 254 to 0 over 255 passes.
void DrawCheaterBanner(FlightState& s) {
    if (s.CheaterBanner <= 0) return;
    s.CheaterBanner -= 1;
    I3D_DrawText2D(s.LargeFont, 225.0f, 262.5f, "Cheater", MakeColour(255, 0, 0, s.CheaterBanner));
}
