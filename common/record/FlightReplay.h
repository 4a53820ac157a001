// Flies a recorded flight again with the flight's rules: the camera's turn of every pass comes from the
// record, everything else is computed. At every checkpoint the computed camera must lie within the
// tolerance of the recorded one, and the flight goes on from the recorded position; this bounds the
// difference between the engine's arithmetic and the rules' own.
#pragma once
#include <cstdint>

#include "common/record/FlightRecord.h"

namespace record {

// The largest gap allowed between the recorded camera and the rules' camera at a checkpoint: this many
// units (the tunnel is about 200 units across) plus a share of the camera's largest coordinate, since a
// single-precision position far down the tunnel is only that exact (2^-20 is 8 units in the last place).
// Measured (bench/record/engine_agreement): 0 on the engine's camera over 38,000 passes, 1.5e-5 on the test
// double's; one last place (0.0078 at 65,536 units) when the rules took their sines in double precision.
inline constexpr float kCheckpointTolerance = 0.05f;
inline constexpr float kCheckpointToleranceShare = 1.0f / 1048576.0f;

enum class ReplayProblem {
    None,
    CheckpointOff,    // the computed camera is not where the recorded one was
    CrashDiffers,     // the record says crashed (or not) where the rules clearly say otherwise
    Cheated,          // a cheat code was typed
    PassesAfterEnd,   // the last life was lost before the record ends
    LivesLeft,        // the record ends with lives left
    LowFrameRate,     // more than 200 passes under 28 frames per second
    PointsDiffer,     // the flight does not come to the points claimed
};

struct ReplayResult {
    ReplayProblem problem = ReplayProblem::None;
    int32_t points = 0;
    int32_t livesLost = 0;
    uint32_t passes = 0;  // passes flown until the end or the first problem
    int32_t lowFpsFrames = 0;
    float largestGap = 0.0f;  // at any checkpoint
    bool Valid() const { return problem == ReplayProblem::None; }
};

// The tolerance at a position.
float ToleranceAt(float x, float y, float z, float units = kCheckpointTolerance);

// Flies the record to its end and reports what came out; tolerance is the fixed part of the bound.
ReplayResult ReplayFlight(const FlightRecord& record, float tolerance = kCheckpointTolerance);
// The replay, and the points must be those claimed.
ReplayResult VerifyFlight(const FlightRecord& record, int32_t claimedPoints);

// The flight's length at the game's pace of 30 passes a second.
inline int64_t FlightSeconds(uint32_t passes) { return (int64_t(passes) + 15) / 30; }

}  // namespace record
