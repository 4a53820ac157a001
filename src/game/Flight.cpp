// One flight: set-up of the world, the frame pass, the flight model and the 2D display.
#include "src/game/Flight.h"

#include "src/engine/Engine.h"
#include "src/game/FlightState.h"
#include "src/game/GameEnd.h"
#include "src/sound/Sound.h"
#include "common/support/Text.h"

namespace {
constexpr const char* kTunnelTextureFiles[kTunnelTextureCount] = {
    "Data\\Tex1.bmp", "Data\\Tex2.bmp", "Data\\Tex3.bmp", "Data\\Tex4.bmp", "Data\\Tex5.bmp",
};
}  // namespace

void RunFlight() {
    FlightState s;
    SetUpWorld(s);
    while (RunPass(s)) {
    }
    RunGameEnd({s.Points, s.Lives, s.LowFpsFrames, s.Cheated});
    // The rings and the cheat text go with the state. The scene's objects stay: the menu clears the
    // scene when it builds its own.
}

void SetUpWorld(FlightState& s) {
    // The menu song gives way to the flight's, repeated without end.
    StopSoundNumber(1);
    LoadSoundFile(2, "Data\\4.ogg");
    PlaySoundNumber(2, 1);

    I3D_FreeAllEntities();

    // The mouse turns this camera; the flight itself turns it only to keep it within the turn limits.
    s.Camera = I3D_CreateFPSCameraEx(100.0f, 0, 0, 0, 0);
    I3D_SetCamera(s.Camera);

    for (int32_t i = 0; i < kTunnelTextureCount; ++i) s.TunnelTextures[i] = I3D_LoadTexture(kTunnelTextureFiles[i], 0);

    // The plane rides 30 units ahead of the camera, a quarter turn about the vertical axis.
    s.PlaneMesh = I3D_LoadMesh("Data\\Chip.x", 0);
    I3D_ScaleEntity(s.PlaneMesh, 0.1f, 0.1f, 0.1f);
    I3D_MoveEntity(s.PlaneMesh, 0.0f, 0.0f, 30.0f);
    I3D_RotateEntity(s.PlaneMesh, 0.0f, 90.0f, 0.0f);
    I3D_SetEntityParent(s.Camera, s.PlaneMesh);

    s.LifeSprite = I3D_LoadSprite("Data\\1.bmp", 0);
    I3D_MakeSpriteTransparent(s.LifeSprite, MakeColour(0, 0, 0, 255));

    s.SmallFont = I3D_CreateFont("Arial", 20, 1, 0);
    s.LargeFont = I3D_CreateFont("Arial", 70, 1, 0);

    // A narrow cone 100 units behind the camera lights a patch of the tunnel ahead.
    s.HeadLight = I3D_CreateSpotLight(0.0f, 0.0f, 0.0f, 1000.0f, MakeColour(128, 128, 128, 255));
    I3D_SetLightInnerCone(s.HeadLight, 10.0f);
    I3D_SetLightOuterCone(s.HeadLight, 20.0f);
    I3D_SetLightAmbientColor(s.HeadLight, MakeColour(64, 64, 64, 255));
    I3D_MoveEntity(s.HeadLight, 0.0f, 0.0f, -100.0f);
    I3D_SetEntityParent(s.Camera, s.HeadLight);

    s.Rings.assign(kLastRing + 1, TunnelRing{});
    for (int32_t i = 0; i <= kLastRing; ++i) BuildRing(s, i, i, i, 0);

    I3D_SetFog(kFogColour, 20.0f, 800.0f);
    // The game state starts from FlightState's initialisers.
}

bool RunPass(FlightState& s) {
    SampleFrameRate(s);
    if (!s.Crashed)
        MoveForward(s);
    else
        RespondToCrash(s);
    PullAfterCrash(s);
    BlinkPlane(s);
    DriftTowardsAxis(s);
    LimitTurn(s);
    AdvanceTunnel(s);
    ReadThrottleKeys(s);
    HandlePauseKey(s);
    SettleThrottle(s);
    HandleCheatKey(s);
    ApplyCheats(s);

    s.EventCode = I3D_WindowEvent();
    I3D_BeginSceneEx(1, 1, kFogColour);
    DrawTunnel(s);
    // Checked after the move: a crash found here is answered at the start of the next pass.
    CheckPosition(s);
    I3D_RenderScene();
    DrawDisplay(s);
    DrawCheaterBanner(s);
    I3D_EndScene();

    bool over = s.EventCode == kEventWindowClosed || I3D_IsKeyPressed(kKeyEscape) != 0 || s.Lives <= 0;
    return !over;
}

void SampleFrameRate(FlightState& s) {
    if (I3D_GetFPS() < 28) s.LowFpsFrames += 1;
}

// Cruising speed is 8 + Points / 150 + Throttle / 9 units per pass. At the start and after a crash the
// drag term cancels the 0.8 and the divisor counts down from 10, so the plane starts again from rest.
float ForwardSpeed(const FlightState& s) {
    return ((float(s.Points) / 1500.0f + float(s.Throttle) / 90.0f - float(s.RampDrag) / 100.0f) + 0.8f) *
           10.0f / float(s.RampDivisor);
}

void MoveForward(FlightState& s) {
    // Along the camera's own axis: the plane flies where the mouse has turned it.
    I3D_MoveEntity(s.Camera, 0.0f, 0.0f, ForwardSpeed(s));
    if (s.RampDrag > 0) s.RampDrag -= 1;
    if (s.RampDivisor > 1) s.RampDivisor -= 1;
}

// A gentle pull towards the axis in every pass.
void DriftTowardsAxis(FlightState& s) { PullTowardsAxis(s, 0.998f, 0.002f); }

// Once per pass the camera is brought back to within 45 degrees of the tunnel's direction; roll is free.
void LimitTurn(FlightState& s) {
    if (I3D_EntityPitch(s.Camera) > 45.0f)
        I3D_SetEntityRotation(s.Camera, 45.0f, I3D_EntityYaw(s.Camera), I3D_EntityRoll(s.Camera));
    if (I3D_EntityPitch(s.Camera) < -45.0f)
        I3D_SetEntityRotation(s.Camera, -45.0f, I3D_EntityYaw(s.Camera), I3D_EntityRoll(s.Camera));
    if (I3D_EntityYaw(s.Camera) > 45.0f)
        I3D_SetEntityRotation(s.Camera, I3D_EntityPitch(s.Camera), 45.0f, I3D_EntityRoll(s.Camera));
    if (I3D_EntityYaw(s.Camera) < -45.0f)
        I3D_SetEntityRotation(s.Camera, I3D_EntityPitch(s.Camera), -45.0f, I3D_EntityRoll(s.Camera));
}

// Keys count once per pass while held; both arrows together cancel.
void ReadThrottleKeys(FlightState& s) {
    if (I3D_IsKeyPressed(kKeyArrowUp)) s.Throttle += 2;
    if (I3D_IsKeyPressed(kKeyArrowDown)) s.Throttle -= 2;
}

int32_t SettledThrottle(int32_t throttle) {
    if (throttle > 0) throttle -= 1;
    if (throttle < 0) throttle += 1;
    if (throttle < -50) throttle = -50;
    if (throttle > 100) throttle = 100;
    return throttle;
}

// Without a key the trim falls back by one per pass towards 0.
void SettleThrottle(FlightState& s) { s.Throttle = SettledThrottle(s.Throttle); }

void DrawDisplay(const FlightState& s) {
    for (int32_t n = 0; n < s.Lives; ++n) I3D_DrawSprite2D(s.LifeSprite, float(10 + 21 * n), 10.0f);
    I3D_DrawText2D(s.SmallFont, 10.0f, 30.0f, "Points: " + IntToText(s.Points), MakeColour(128, 128, 128, 178));
}
