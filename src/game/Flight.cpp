// One flight: set-up of the world, the frame pass, the flight model and the 2D display.
#include "src/game/Flight.h"

#include "src/engine/Engine.h"
#include "src/game/EngineWorld.h"
#include "src/game/FlightState.h"
#include "common/record/FlightRecord.h"
#include "common/support/Random.h"
#include "src/game/GameEnd.h"
#include "src/sound/Sound.h"
#include "common/support/Text.h"

namespace {
constexpr const char* kTunnelTextureFiles[kTunnelTextureCount] = {
    "Data\\Tex1.bmp", "Data\\Tex2.bmp", "Data\\Tex3.bmp", "Data\\Tex4.bmp", "Data\\Tex5.bmp",
};
}  // namespace

void RunFlight() {
    record::FlightRecord record;
    FlightState s;
    s.Record = &record;
    SetUpWorld(s);
    while (RunPass(s)) {
    }
    RunGameEnd({s.Points, s.Lives, s.LowFpsFrames, s.Cheated}, &record);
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

    EngineWorld w(s);
    if (s.Record) s.Record->Random = GameRandom().State();
    rules::BuildFirstTunnel(s, w);

    I3D_SetFog(kFogColour, 20.0f, 800.0f);
    // The game state starts from FlightState's initialisers.
}

bool RunPass(FlightState& s) {
    EngineWorld w(s);
    rules::RunPassRules(s, w);
    I3D_RenderScene();
    DrawDisplay(s);
    DrawCheaterBanner(s);
    I3D_EndScene();

    bool over = s.EventCode == kEventWindowClosed || I3D_IsKeyPressed(kKeyEscape) != 0 || rules::OutOfLives(s);
    return !over;
}

void SampleFrameRate(FlightState& s) {
    EngineWorld w(s);
    rules::SampleFrameRate(s, w);
}

void MoveForward(FlightState& s) {
    EngineWorld w(s);
    rules::MoveForward(s, w);
}

void DriftTowardsAxis(FlightState& s) {
    EngineWorld w(s);
    rules::DriftTowardsAxis(s, w);
}

void LimitTurn(FlightState& s) {
    EngineWorld w(s);
    rules::LimitTurn(w);
}

void ReadThrottleKeys(FlightState& s) {
    EngineWorld w(s);
    rules::ReadThrottleKeys(s, w);
}

void SettleThrottle(FlightState& s) { rules::SettleThrottle(s); }

void DrawDisplay(const FlightState& s) {
    for (int32_t n = 0; n < s.Lives; ++n) I3D_DrawSprite2D(s.LifeSprite, float(10 + 21 * n), 10.0f);
    I3D_DrawText2D(s.SmallFont, 10.0f, 30.0f, "Points: " + IntToText(s.Points), MakeColour(128, 128, 128, 178));
}
