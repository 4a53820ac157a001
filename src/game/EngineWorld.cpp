/*
 * Implements the rules' view of the world on top of engine calls made on FlightState's handles,
 * mostly on s_.Camera. When s_.Record is set, FramesPerSecond opens a new PassInput for each pass,
 * and the later input methods fill in that last pass. FramesPerSecond therefore has to be the
 * first call in a pass; otherwise the inputs land in the previous pass, or go unrecorded before
 * the first pass. Pause and cheat events are tagged with the index of the open pass. Every
 * kCheckpointInterval-th pass also stores the camera position.
 */
#include "src/game/EngineWorld.h"

#include "src/engine/Engine.h"

// The pass being recorded; the frame-rate reading opens it.
record::PassInput* EngineWorld::Recording() {
    // Before the first frame-rate reading there is no pass to write into, so inputs taken then are
    // not recorded.
    if (!s_.Record || s_.Record->Passes.empty()) return nullptr;
    return &s_.Record->Passes.back();
}

float EngineWorld::CameraX() { return I3D_EntityX(s_.Camera); }
float EngineWorld::CameraY() { return I3D_EntityY(s_.Camera); }
float EngineWorld::CameraZ() { return I3D_EntityZ(s_.Camera); }
float EngineWorld::CameraPitch() { return I3D_EntityPitch(s_.Camera); }
float EngineWorld::CameraYaw() { return I3D_EntityYaw(s_.Camera); }
float EngineWorld::CameraRoll() { return I3D_EntityRoll(s_.Camera); }
void EngineWorld::SetCameraPosition(float x, float y, float z) { I3D_SetEntityPosition(s_.Camera, x, y, z); }
void EngineWorld::SetCameraRotation(float pitch, float yaw, float roll) {
    I3D_SetEntityRotation(s_.Camera, pitch, yaw, roll);
}
void EngineWorld::MoveCameraForward(float distance) { I3D_MoveEntity(s_.Camera, 0.0f, 0.0f, distance); }
void EngineWorld::ShowPlane(bool shown) { I3D_EnableEntity(s_.PlaneMesh, shown ? 1 : 0); }
int32_t EngineWorld::RingTexture(int32_t textureIndex) { return s_.TunnelTextures[textureIndex]; }
// This is the same stream whose state SetUpWorld copies into the record before the first tunnel is
// built.
RandomStream& EngineWorld::Random() { return GameRandom(); }

int32_t EngineWorld::FramesPerSecond() {
    int32_t fps = I3D_GetFPS();
    // Only the frame rate is set here; the other fields keep their defaults until the rest of the
    // pass fills them.
    if (s_.Record) s_.Record->Passes.push_back({.FramesPerSecond = fps});
    return fps;
}

// The engine's camera turns with the mouse by itself; the record takes the turn it now has.
void EngineWorld::TurnByPlayer() {
    if (record::PassInput* pass = Recording()) {
        pass->Pitch = I3D_EntityPitch(s_.Camera);
        pass->Yaw = I3D_EntityYaw(s_.Camera);
        pass->Roll = I3D_EntityRoll(s_.Camera);
    }
}

bool EngineWorld::ThrottleUpHeld() {
    // Any nonzero key state counts as held, and the recorded value is the same as the returned
    // one.
    bool held = I3D_IsKeyPressed(kKeyArrowUp) != 0;
    if (record::PassInput* pass = Recording()) pass->ThrottleUp = held;
    return held;
}

bool EngineWorld::ThrottleDownHeld() {
    bool held = I3D_IsKeyPressed(kKeyArrowDown) != 0;
    if (record::PassInput* pass = Recording()) pass->ThrottleDown = held;
    return held;
}

void EngineWorld::PauseStep() {
    // Recording() being non-null means at least one pass exists, so size() - 1 cannot wrap around.
    if (HandlePauseKey(s_) && Recording())
        s_.Record->Events.push_back({uint32_t(s_.Record->Passes.size() - 1), record::EventKind::Pause, 0});
}

void EngineWorld::CheatStep() {
    const rules::CheatCode* code = HandleCheatKey(s_);
    // The cheat is stored as its position in kCheatCodes, cut down to a byte.
    if (code && Recording())
        s_.Record->Events.push_back({uint32_t(s_.Record->Passes.size() - 1), record::EventKind::Cheat,
                                     uint8_t(code - rules::kCheatCodes.data())});
}

void EngineWorld::BeforePositionCheck() {
    // The event is kept so that RunPass can end the flight on a closed window, and the scene is
    // begun before the tunnel is drawn into it.
    s_.EventCode = I3D_WindowEvent();
    I3D_BeginSceneEx(1, 1, kFogColour);
    DrawTunnel(s_);
}

void EngineWorld::AfterPositionCheck() {
    record::PassInput* pass = Recording();
    if (!pass) return;
    pass->Crashed = s_.Crashed;
    // With an interval of N, passes N, 2N and so on each take a checkpoint of the camera position
    // as it stands after the position check.
    if (s_.Record->Passes.size() % record::kCheckpointInterval == 0)
        s_.Record->Checkpoints.push_back({I3D_EntityX(s_.Camera), I3D_EntityY(s_.Camera), I3D_EntityZ(s_.Camera)});
}
