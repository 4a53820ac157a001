// A flight world with no engine behind it: the camera is a pose in memory moved by the rules' own motion, no
// plane is drawn and a ring's texture is its index. The service's replay and the scripted pilot fly on it.
#pragma once
#include "common/rules/CameraMotion.h"
#include "common/rules/FlightRules.h"
#include "common/support/Random.h"

namespace rules {

class EnginelessWorld : public FlightWorld {
public:
    explicit EnginelessWorld(RandomState random) : random_(random) {}

    float CameraX() override { return pose_.X; }
    float CameraY() override { return pose_.Y; }
    float CameraZ() override { return pose_.Z; }
    float CameraPitch() override { return NormalisedAngle(pose_.Pitch); }
    float CameraYaw() override { return NormalisedAngle(pose_.Yaw); }
    float CameraRoll() override { return NormalisedAngle(pose_.Roll); }
    void SetCameraPosition(float x, float y, float z) override { pose_.X = x, pose_.Y = y, pose_.Z = z; }
    void SetCameraRotation(float p, float y, float r) override { pose_.Pitch = p, pose_.Yaw = y, pose_.Roll = r; }
    void MoveCameraForward(float distance) override { MoveAlongForwardAxis(pose_, distance); }
    void ShowPlane(bool) override {}
    int32_t RingTexture(int32_t textureIndex) override { return textureIndex; }
    RandomStream& Random() override { return random_; }

protected:
    CameraPose pose_;

private:
    RandomStream random_;
};

}  // namespace rules
