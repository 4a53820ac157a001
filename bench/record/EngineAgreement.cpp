// How closely the engine's arithmetic and the flight's rules agree: the scripted pilot's flights are flown
// once more on the real engine's camera (Irrlicht's transforms: I3D_MoveEntity, I3D_SetEntityPosition, the
// angles read back), with the rules taking every other step, and the engine's positions become the
// checkpoints of a new record. The replay of that record on the rules' own camera then reports the largest
// gap at any checkpoint: the figure the checkpoint tolerance is chosen from. Needs an X display (the engine
// opens its window); nothing is drawn. It also times what recording adds to a pass.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "common/engine/EngineExports.h"
#include "common/record/FlightReplay.h"
#include "common/record/SimulatedFlight.h"
#include "common/rules/FlightRules.h"

namespace {

class EngineCameraWorld final : public rules::FlightWorld {
public:
    EngineCameraWorld(const record::FlightRecord& inputs, rules::FlightRules& s, record::FlightRecord& out,
                      bool recording = true)
        : in_(inputs), s_(s), out_(out), random_(inputs.Random), recording_(recording) {
        camera_ = I3D_CreateFPSCameraEx(100.0f, 0, 0, 0, 0);
    }
    size_t pass = 0;

    float CameraX() override { return I3D_EntityX(camera_); }
    float CameraY() override { return I3D_EntityY(camera_); }
    float CameraZ() override { return I3D_EntityZ(camera_); }
    float CameraPitch() override { return I3D_EntityPitch(camera_); }
    float CameraYaw() override { return I3D_EntityYaw(camera_); }
    float CameraRoll() override { return I3D_EntityRoll(camera_); }
    void SetCameraPosition(float x, float y, float z) override { I3D_SetEntityPosition(camera_, x, y, z); }
    void SetCameraRotation(float p, float y, float r) override { I3D_SetEntityRotation(camera_, p, y, r); }
    void MoveCameraForward(float distance) override { I3D_MoveEntity(camera_, 0.0f, 0.0f, distance); }
    void ShowPlane(bool) override {}
    int32_t RingTexture(int32_t textureIndex) override { return textureIndex; }
    RandomStream& Random() override { return random_; }

    int32_t FramesPerSecond() override {
        if (recording_) out_.Passes.push_back(In());
        return In().FramesPerSecond;
    }
    // The player's turn, as the mouse would have given it; recorded as the game does, read back.
    void TurnByPlayer() override {
        SetCameraRotation(In().Pitch, In().Yaw, In().Roll);
        if (!recording_) return;
        out_.Passes.back().Pitch = CameraPitch();
        out_.Passes.back().Yaw = CameraYaw();
        out_.Passes.back().Roll = CameraRoll();
    }
    bool ThrottleUpHeld() override { return In().ThrottleUp; }
    bool ThrottleDownHeld() override { return In().ThrottleDown; }
    void PauseStep() override {}
    void CheatStep() override {}
    void BeforePositionCheck() override {}
    void AfterPositionCheck() override {
        if (!recording_) return;
        out_.Passes.back().Crashed = s_.Crashed;
        if (out_.Passes.size() % record::kCheckpointInterval == 0)
            out_.Checkpoints.push_back({CameraX(), CameraY(), CameraZ()});
    }

private:
    const record::PassInput& In() const { return in_.Passes[pass]; }
    const record::FlightRecord& in_;
    rules::FlightRules& s_;
    record::FlightRecord& out_;
    RandomStream random_;
    bool recording_;
    Handle camera_ = 0;
};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU seconds to fly the pilot's inputs on the engine's camera, with or without recording them.
double TimeOnEngine(const record::FlightRecord& inputs, bool recording) {
    record::FlightRecord out;
    rules::FlightRules s;
    I3D_FreeAllEntities();
    EngineCameraWorld w(inputs, s, out, recording);
    double start = CpuSeconds();
    rules::BuildFirstTunnel(s, w);
    for (; w.pass < inputs.Passes.size() && !rules::OutOfLives(s); ++w.pass) rules::RunPassRules(s, w);
    return CpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    const int flights = argc > 1 ? std::atoi(argv[1]) : 6;
    if (I3D_CreateContext(800, 600, 0, u"flight agreement") != 1) {
        std::fprintf(stderr, "engine_agreement: no window (needs an X display)\n");
        return 77;
    }
    float largest = 0.0f;
    size_t totalPasses = 0;
    int differing = 0;
    for (int i = 0; i < flights; ++i) {
        record::PilotScript script;
        script.seed = uint64_t(100 + i);
        script.fullThrottle = i % 2 == 1;
        script.intoTheWallFrom = record::kMaxPasses;
        record::SimulatedFlight pilot = record::FlySimulatedFlight(script);

        // The same inputs on the engine's camera; the flight may go otherwise there, and ends with its lives.
        record::FlightRecord onEngine;
        onEngine.Random = pilot.record.Random;
        rules::FlightRules s;
        I3D_FreeAllEntities();
        EngineCameraWorld w(pilot.record, s, onEngine);
        rules::BuildFirstTunnel(s, w);
        for (; w.pass < pilot.record.Passes.size() && !rules::OutOfLives(s); ++w.pass) rules::RunPassRules(s, w);

        record::ReplayResult replay = record::ReplayFlight(onEngine, 1e9f);
        std::printf("flight %d: %zu passes on the engine (%zu by the pilot), %d points; largest checkpoint gap "
                    "%.7f units; replay %s\n",
                    i, onEngine.Passes.size(), pilot.record.Passes.size(), s.Points, double(replay.largestGap),
                    replay.problem == record::ReplayProblem::None ? "valid" : "refused");
        if (replay.largestGap > largest) largest = replay.largestGap;
        differing += replay.points != s.Points;
        totalPasses += onEngine.Passes.size();
    }
    // What recording adds to a pass: the frame loop's share of the work without the drawing, which is most
    // of a frame.
    record::PilotScript script;
    script.seed = 100;
    script.intoTheWallFrom = record::kMaxPasses;
    record::SimulatedFlight pilot = record::FlySimulatedFlight(script);
    double bare = 1e9, recorded = 1e9;
    for (int round = 0; round < 5; ++round) {
        bare = std::min(bare, TimeOnEngine(pilot.record, false));
        recorded = std::min(recorded, TimeOnEngine(pilot.record, true));
    }
    const double passes = double(pilot.record.Passes.size());
    std::printf("recording: %.3f us per pass with it, %.3f us without (the rules and the engine's camera, no "
                "drawing): %.3f us more, %.4f%% of a 33.3 ms frame\n",
                recorded / passes * 1e6, bare / passes * 1e6, (recorded - bare) / passes * 1e6,
                (recorded - bare) / passes / 0.0333 * 100.0);
    std::printf("largest gap over %zu passes: %.7f units (tolerance %.3f units plus 2^-20 of the largest "
                "coordinate); flights whose replay came to other points: %d\n",
                totalPasses, double(largest), double(record::kCheckpointTolerance), differing);
    return 0;
}
