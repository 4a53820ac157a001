// How closely the engine's arithmetic and the flight's rules agree: the scripted pilot's flights are flown
// once more on the real engine's camera (Irrlicht's transforms: I3D_MoveEntity, I3D_SetEntityPosition, the
// angles read back), with the rules taking every other step, and the engine's positions become the
// checkpoints of a new record. The replay of that record on the rules' own camera then reports the largest
// gap at any checkpoint: the figure the checkpoint tolerance is chosen from. Needs an X display (the engine
// opens its window); nothing is drawn.
#include <cstdio>
#include <cstdlib>

#include "common/engine/EngineExports.h"
#include "common/record/FlightReplay.h"
#include "common/record/SimulatedFlight.h"
#include "common/rules/FlightRules.h"

namespace {

class EngineCameraWorld final : public rules::FlightWorld {
public:
    EngineCameraWorld(const record::FlightRecord& inputs, rules::FlightRules& s, record::FlightRecord& out)
        : in_(inputs), s_(s), out_(out), random_(inputs.Random) {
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
        out_.Passes.push_back(In());
        return In().FramesPerSecond;
    }
    // The player's turn, as the mouse would have given it.
    void TurnByPlayer() override { SetCameraRotation(In().Pitch, In().Yaw, In().Roll); }
    bool ThrottleUpHeld() override { return In().ThrottleUp; }
    bool ThrottleDownHeld() override { return In().ThrottleDown; }
    void PauseStep() override {}
    void CheatStep() override {}
    void BeforePositionCheck() override {}
    void AfterPositionCheck() override {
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
    Handle camera_ = 0;
};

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
    std::printf("largest gap over %zu passes: %.7f units (tolerance %.3f units plus 2^-20 of the largest "
                "coordinate); flights whose replay came to other points: %d\n",
                totalPasses, double(largest), double(record::kCheckpointTolerance), differing);
    return 0;
}
