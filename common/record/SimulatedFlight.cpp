/*
 * Flies a scripted pilot through the flight rules on an engineless world and records each pass as
 * the replay reads it. FramesPerSecond, the first hook the rules call in a pass, appends that
 * pass's entry, and later hooks fill it in and add pause, cheat and checkpoint entries. Steering
 * picks a target angle and turns towards it in whole mouse steps.
 */
#include "common/record/SimulatedFlight.h"

#include <algorithm>
#include <cmath>

#include "common/rules/CameraMotion.h"
#include "common/rules/EnginelessWorld.h"
#include "common/rules/FlightRules.h"

namespace record {
namespace {

// The engine's mouse turns the camera by 100 degrees across an 800 by 600 window.
constexpr float kYawStep = 100.0f / 800.0f;
constexpr float kPitchStep = 100.0f / 600.0f;
// 24 steps are 3 degrees of yaw or 4 of pitch in one pass, which caps how fast the pilot turns.
constexpr int kMostSteps = 24;  // a quick flick of the mouse in one frame

class PilotWorld final : public rules::EnginelessWorld {
public:
    PilotWorld(const PilotScript& script, rules::FlightRules& s, FlightRecord& record)
        : EnginelessWorld(RandomState{script.seed, 0}), script_(script), s_(s), record_(record) {}

    uint32_t pass = 0;

    int32_t FramesPerSecond() override {
        record_.Passes.push_back({.FramesPerSecond = script_.framesPerSecond});
        return script_.framesPerSecond;
    }
    void TurnByPlayer() override {
        if (!s_.Rings.empty()) Steer();
        PassInput& in = record_.Passes.back();
        in.Pitch = CameraPitch();
        in.Yaw = CameraYaw();
        in.Roll = CameraRoll();
    }
    // Outside full throttle, up is held for 90 passes in every 990 (passes 450 to 539, 1440 to
    // 1529 and so on) and down is held for all the others.
    bool ThrottleUpHeld() override { return Record(script_.fullThrottle || (pass / 90) % 11 == 5, record_.Passes.back().ThrottleUp); }
    bool ThrottleDownHeld() override { return Record(!script_.fullThrottle && (pass / 90) % 11 != 5, record_.Passes.back().ThrottleDown); }
    void PauseStep() override {
        // A pass listed more than once still gives a single pause event.
        if (std::count(script_.pausesAt.begin(), script_.pausesAt.end(), pass))
            record_.Events.push_back({pass, EventKind::Pause, 0});
    }
    void CheatStep() override {
        // An unknown code gives no event; a known one already takes effect in this flight and is
        // stored as its index in kCheatCodes.
        for (const PilotScript::Cheat& c : script_.cheats) {
            if (c.pass != pass) continue;
            if (const rules::CheatCode* code = rules::EnterCheat(s_, c.code))
                record_.Events.push_back({pass, EventKind::Cheat, uint8_t(code - rules::kCheatCodes.data())});
        }
    }
    void BeforePositionCheck() override {}
    void AfterPositionCheck() override {
        record_.Passes.back().Crashed = s_.Crashed;
        // Passes.size() already counts the current pass here, which matches the replay's (pass +
        // 1) test.
        if (record_.Passes.size() % kCheckpointInterval == 0) record_.Checkpoints.push_back({pose_.X, pose_.Y, pose_.Z});
    }

private:
    static bool Record(bool held, bool& into) { return into = held; }

    // Towards the centre of a ring ahead, or hard to the side once the script says so.
    void Steer() {
        float yawWanted = 45.0f, pitchWanted = 0.0f;
        if (pass < script_.intoTheWallFrom) {
            // Where the axis will be ten passes on, reached in those ten passes.
            float speed = std::max(rules::ForwardSpeed(s_), 1.0f);
            // The target is the plane's point 30 units ahead plus ten passes of travel; speed is
            // at least 1, so the divisions below stay finite.
            float depth = pose_.Z + 30.0f + 10.0f * speed;
            int32_t i = std::max(s_.CurrentRing, 1);
            while (i < rules::kLastRing && s_.Rings[i].Outline[0].Z < depth) ++i;
            const rules::TunnelRing& ahead = s_.Rings[i];
            // The sideways share of ten passes' travel is clamped to 0.7 so that asin stays
            // defined and the angle stays under about 44.4 degrees. For example, 20 units off at
            // speed 8 gives 0.25, about 14.5 degrees.
            float across = std::clamp((ahead.CentreX - pose_.X) / (10.0f * speed), -0.7f, 0.7f);
            float up = std::clamp((ahead.CentreY - pose_.Y) / (10.0f * speed), -0.7f, 0.7f);
            yawWanted = float(std::asin(across) * 180.0 / M_PI);
            // Negated because a positive pitch turns the forward axis towards negative Y.
            pitchWanted = float(-std::asin(up) * 180.0 / M_PI);
        }
        // For example, turning from yaw 0 to 14.5 takes 116 steps, clamped to 24, so the camera
        // turns 3 degrees this pass.
        int yawSteps = std::clamp(int(std::lround((yawWanted - CameraYaw()) / kYawStep)), -kMostSteps, kMostSteps);
        int pitchSteps =
            std::clamp(int(std::lround((pitchWanted - CameraPitch()) / kPitchStep)), -kMostSteps, kMostSteps);
        // The engine's own order of operations for a mouse turn.
        pose_.Yaw = rules::NormalisedAngle(pose_.Yaw + float(yawSteps) * 100.0f / 800.0f);
        pose_.Pitch = rules::NormalisedAngle(pose_.Pitch) + float(pitchSteps) * 100.0f / 600.0f;
    }

    const PilotScript& script_;
    rules::FlightRules& s_;
    FlightRecord& record_;
};

}  // namespace

SimulatedFlight FlySimulatedFlight(const PilotScript& script) {
    SimulatedFlight flight;
    // This is the state the world starts from, so a replay draws the same numbers.
    flight.record.Random = RandomState{script.seed, 0};
    rules::FlightRules s;
    PilotWorld w(script, s, flight.record);
    rules::BuildFirstTunnel(s, w);
    // Lives are tested before each pass, so the pass that loses the last life is the record's
    // last, as the replay requires.
    for (; w.pass < script.maxPasses && !rules::OutOfLives(s); ++w.pass) rules::RunPassRules(s, w);
    flight.points = s.Points;
    flight.lives = s.Lives;
    return flight;
}

}  // namespace record
