#include "common/rules/CameraMotion.h"

#include <cmath>

namespace rules {
namespace {
constexpr float kDegreesToRadians = 3.14159265359f / 180.0f;
}

Direction ForwardAxis(float pitch, float yaw, float roll) {
    // The third column of the rotation roll, then pitch, then yaw; the sines and cosines of single-precision
    // angles, multiplied in double precision.
    const double cr = std::cos(pitch * kDegreesToRadians);
    const double sr = std::sin(pitch * kDegreesToRadians);
    const double cp = std::cos(yaw * kDegreesToRadians);
    const double sp = std::sin(yaw * kDegreesToRadians);
    const double cy = std::cos(roll * kDegreesToRadians);
    const double sy = std::sin(roll * kDegreesToRadians);
    const double crsp = cr * sp;
    return {float(crsp * cy + sr * sy), float(crsp * sy - sr * cy), float(cr * cp)};
}

void MoveAlongForwardAxis(CameraPose& pose, float distance) {
    const Direction f = ForwardAxis(pose.Pitch, pose.Yaw, pose.Roll);
    pose.X = pose.X + distance * f.X;
    pose.Y = pose.Y + distance * f.Y;
    pose.Z = pose.Z + distance * f.Z;
}

float NormalisedAngle(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a <= -180.0f) a += 360.0f;
    return a;
}

}  // namespace rules
