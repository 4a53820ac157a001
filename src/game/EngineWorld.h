// The flight's rules flown on the engine: the camera is the engine's first-person camera, the inputs are
// the player's, and the world's own share of a pass is the pause, the cheat box and the drawing. When the
// flight is recorded, every input the rules take is written down as it is taken.
#pragma once
#include "common/record/FlightRecord.h"
#include "common/rules/FlightRules.h"
#include "src/game/FlightState.h"

class EngineWorld final : public rules::FlightWorld {
public:
    explicit EngineWorld(FlightState& s) : s_(s) {}

    float CameraX() override;
    float CameraY() override;
    float CameraZ() override;
    float CameraPitch() override;
    float CameraYaw() override;
    float CameraRoll() override;
    void SetCameraPosition(float x, float y, float z) override;
    void SetCameraRotation(float pitch, float yaw, float roll) override;
    void MoveCameraForward(float distance) override;
    void ShowPlane(bool shown) override;
    int32_t RingTexture(int32_t textureIndex) override;
    RandomStream& Random() override;

    int32_t FramesPerSecond() override;
    void TurnByPlayer() override;
    bool ThrottleUpHeld() override;
    bool ThrottleDownHeld() override;
    void PauseStep() override;
    void CheatStep() override;
    void BeforePositionCheck() override;
    void AfterPositionCheck() override;

private:
    record::PassInput* Recording();

    FlightState& s_;
};
