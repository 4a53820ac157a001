// The camera's own motion, as the rules count it: a position and a turn (pitch about X, yaw about Y, roll
// about Z, in degrees), moved along its turned forward axis. Single-precision positions and a
// double-precision turn, as in the engine's scene graph, so that the two stay close enough for a flight's
// checkpoints.
#pragma once

namespace rules {

struct CameraPose {
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    float Pitch = 0.0f, Yaw = 0.0f, Roll = 0.0f;
};

// The unit forward axis (0, 0, 1) turned by pitch, yaw and roll.
struct Direction {
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
};
Direction ForwardAxis(float pitch, float yaw, float roll);

// Moves the pose distance units along its forward axis.
void MoveAlongForwardAxis(CameraPose& pose, float distance);

// An angle brought into (-180, 180], as the camera's angles are read.
float NormalisedAngle(float degrees);

}  // namespace rules
