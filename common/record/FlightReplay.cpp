/*
 * Replays a flight record through the flight rules on an engineless world. In each pass the frame
 * rate, the turn and the throttle keys come from the record, while motion, crashes, points and
 * lives are computed. After each position check, a crash disputed at the wall is settled and the
 * camera is measured against each checkpoint, then moved onto it. The loop stops at the first
 * problem.
 */
#include "common/record/FlightReplay.h"

#include <algorithm>
#include <cmath>

#include "common/rules/CameraMotion.h"
#include "common/rules/EnginelessWorld.h"
#include "common/rules/FlightRules.h"

namespace record {
namespace {

class ReplayWorld final : public rules::EnginelessWorld {
public:
    ReplayWorld(const FlightRecord& record, rules::FlightRules& s, float tolerance)
        : EnginelessWorld(record.Random), record_(record), s_(s), tolerance_(tolerance) {}

    // Set once the flight cannot be the one recorded; the replay stops after the pass.
    ReplayProblem problem = ReplayProblem::None;
    float largestGap = 0.0f;
    size_t pass = 0;

    int32_t FramesPerSecond() override { return Input().FramesPerSecond; }
    void TurnByPlayer() override { SetCameraRotation(Input().Pitch, Input().Yaw, Input().Roll); }
    bool ThrottleUpHeld() override { return Input().ThrottleUp; }
    bool ThrottleDownHeld() override { return Input().ThrottleDown; }
    void PauseStep() override {}
    void CheatStep() override {
        // Consumes events from event_ in pass order, stepping over pause events; any cheat event
        // marks the flight as cheated, after its effect, if any, has been applied.
        for (; event_ < record_.Events.size() && record_.Events[event_].Pass == pass; ++event_) {
            const FlightEvent& e = record_.Events[event_];
            if (e.Kind != EventKind::Cheat) continue;
            if (e.Cheat < rules::kCheatCodes.size()) rules::EnterCheat(s_, rules::kCheatCodes[e.Cheat].Code);
            problem = ReplayProblem::Cheated;
        }
    }
    void BeforePositionCheck() override {}

    void AfterPositionCheck() override {
        const PassInput& in = Input();
        if (s_.Crashed != in.Crashed) {
            // Right at the wall the engine's and the rules' arithmetic may fall on either side.
            rules::TunnelCircle circle = rules::CircleAtDepth(s_, pose_.Z + 30.0f);
            float d = std::hypot(pose_.X - circle.CentreX, pose_.Y - circle.CentreY);
            // The recorded outcome is adopted only when the camera lies within the tolerance of
            // the wall. For example, with radius 100 and distance 100.03 near the start the bound
            // is about 0.05, so the crash is adopted.
            if (std::fabs(d - circle.Radius) <= ToleranceAt(pose_.X, pose_.Y, pose_.Z, tolerance_))
                s_.Crashed = in.Crashed;
            else
                problem = ReplayProblem::CrashDiffers;
        }
        // A checkpoint follows every kCheckpointInterval-th pass, the count at which the pilot
        // stores one, so pass / kCheckpointInterval is the matching checkpoint's index.
        if ((pass + 1) % kCheckpointInterval == 0) {
            const Checkpoint& c = record_.Checkpoints[pass / kCheckpointInterval];
            float gap = std::sqrt((pose_.X - c.X) * (pose_.X - c.X) + (pose_.Y - c.Y) * (pose_.Y - c.Y) +
                                  (pose_.Z - c.Z) * (pose_.Z - c.Z));
            // Negated so that a NaN gap, which fails every comparison, also counts as off.
            if (!(gap <= ToleranceAt(c.X, c.Y, c.Z, tolerance_))) problem = ReplayProblem::CheckpointOff;
            // The isnan test keeps a NaN gap in largestGap, which the comparison alone would never
            // store.
            if (gap > largestGap || std::isnan(gap)) largestGap = gap;
            // Going on from the recorded position keeps the rules' rounding drift from adding up
            // past one checkpoint interval.
            SetCameraPosition(c.X, c.Y, c.Z);
        }
    }

private:
    const PassInput& Input() const { return record_.Passes[pass]; }

    const FlightRecord& record_;
    rules::FlightRules& s_;
    float tolerance_;
    size_t event_ = 0;
};

}  // namespace

float ToleranceAt(float x, float y, float z, float units) {
    float largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
    return units + largest * kCheckpointToleranceShare;
}

ReplayResult ReplayFlight(const FlightRecord& record, float tolerance) {
    rules::FlightRules s;
    ReplayWorld w(record, s, tolerance);
    rules::BuildFirstTunnel(s, w);
    ReplayResult result;
    for (; w.pass < record.Passes.size(); ++w.pass) {
        rules::RunPassRules(s, w);
        if (w.problem != ReplayProblem::None) break;
        // A flight that runs out of lives must end on that pass, so any further recorded pass is
        // refused.
        if (rules::OutOfLives(s) && w.pass + 1 < record.Passes.size()) {
            w.problem = ReplayProblem::PassesAfterEnd;
            break;
        }
    }
    // After a break, pass still indexes the pass flown last, so one is added; after a full run it
    // already equals the count.
    result.passes = uint32_t(w.pass < record.Passes.size() ? w.pass + 1 : w.pass);
    result.points = s.Points;
    result.livesLost = rules::kStartLives - s.Lives;
    result.lowFpsFrames = s.LowFpsFrames;
    result.largestGap = w.largestGap;
    result.problem = w.problem;
    // These end checks come after the problems found in flight, so the first problem found is the
    // one reported.
    if (result.problem == ReplayProblem::None && !rules::OutOfLives(s)) result.problem = ReplayProblem::LivesLeft;
    if (result.problem == ReplayProblem::None && s.LowFpsFrames > rules::kMaxLowFpsFrames)
        result.problem = ReplayProblem::LowFrameRate;
    return result;
}

ReplayResult VerifyFlight(const FlightRecord& record, int32_t claimedPoints) {
    ReplayResult result = ReplayFlight(record);
    if (result.Valid() && result.points != claimedPoints) result.problem = ReplayProblem::PointsDiffer;
    return result;
}

}  // namespace record
