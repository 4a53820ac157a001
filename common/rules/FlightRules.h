// The rules of one flight, with no engine behind them: the tunnel's rings, the flight model, collisions,
// points and lives, the throttle and the cheats' effects. The game flies them on the engine; the
// high-score service flies a recorded flight again with them. Both call the same steps, in the order of
// RunPassRules, through a FlightWorld that holds the camera and the pass's inputs.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/support/Random.h"

namespace rules {

inline constexpr int32_t kLastRing = 100;       // rings 0 (just behind the camera) to 100 (farthest ahead)
inline constexpr int32_t kRingSpacing = 30;     // units along Z from one ring to the next
inline constexpr int32_t kOutlinePoints = 21;   // points around a ring; one more entry closes it
inline constexpr int32_t kTunnelTextureCount = 5;
inline constexpr int32_t kStartLives = 10;
inline constexpr int32_t kLowFrameRate = 28;    // readings below this count towards the frame-rate rule
inline constexpr int32_t kMaxLowFpsFrames = 200;  // more of them keep the flight off the table

struct Vertex {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
};

struct TunnelRing {
    float Radius = 0.0f;   // a whole number, at least 10
    float CentreX = 0.0f;  // the axis at this ring, whole numbers
    float CentreY = 0.0f;
    int32_t Texture = 0;   // what the world gave for the ring's texture index (FlightWorld::RingTexture)
    std::array<Vertex, kOutlinePoints + 1> Outline{};  // the last entry repeats the first
};

// The rules' state of one flight. The initialisers are the starting values of every flight.
struct FlightRules {
    std::vector<TunnelRing> Rings;  // kLastRing + 1 rings, built at set-up
    int32_t RingWalkX = 0;          // the axis's random walk goes on from ring to ring
    int32_t RingWalkY = 0;

    int32_t Points = 0;
    int32_t Lives = kStartLives;
    int32_t Throttle = 0;      // the player's trim, -50 to 100
    int32_t RampDrag = 80;     // start-up ramp: 80 down to 0 ...
    int32_t RampDivisor = 10;  // ... and 10 down to 1
    int32_t LowFpsFrames = 0;  // frames flown below 28 frames per second
    bool Cheated = false;
    bool Crashed = false;       // the camera was outside the tunnel at the last check
    int32_t BlinkTimer = 0;     // passes of protection after a lost life; -100 when idle
    int32_t RecoverTimer = 0;   // passes of pull back to the axis after a crash
    float TunnelCentreX = 0.0f; // the axis at the plane's depth, from the last check
    float TunnelCentreY = 0.0f;
    int32_t CurrentRing = 0;    // the first ring ahead of the camera
    int32_t CheaterBanner = 0;  // alpha of the fading "Cheater" banner

    bool InfiniteLives = false;
    bool SlowFlight = false;
    bool FastFlight = false;
    bool Autopilot = false;
};

enum class CheatEffect { InfiniteLives, WideLight, SlowFlight, FastFlight, Autopilot, FrameLimit };

struct CheatCode {
    std::string_view Code;  // upper-case letters and digits
    CheatEffect Effect;
    int32_t FrameLimit = 0;  // for CheatEffect::FrameLimit
};
// The codes in the order they are compared.
extern const std::array<CheatCode, 10> kCheatCodes;
// The code that text (already upper-cased) names exactly, or nullptr.
const CheatCode* FindCheatCode(std::string_view text);

// What the rules ask of the world they fly in. The game answers from the engine and the player; a replay
// from its record and its own camera.
class FlightWorld {
public:
    virtual ~FlightWorld() = default;

    // The camera: its position is the flight position; angles in degrees, as pitch, yaw and roll.
    virtual float CameraX() = 0;
    virtual float CameraY() = 0;
    virtual float CameraZ() = 0;
    virtual float CameraPitch() = 0;
    virtual float CameraYaw() = 0;
    virtual float CameraRoll() = 0;
    virtual void SetCameraPosition(float x, float y, float z) = 0;
    virtual void SetCameraRotation(float pitch, float yaw, float roll) = 0;
    // Along the camera's own turned forward axis.
    virtual void MoveCameraForward(float distance) = 0;
    virtual void ShowPlane(bool shown) = 0;
    virtual int32_t RingTexture(int32_t textureIndex) = 0;
    virtual RandomStream& Random() = 0;

    // The pass's inputs and the world's own share of the pass, in the order RunPassRules asks for them.
    virtual int32_t FramesPerSecond() = 0;
    virtual void TurnByPlayer() = 0;  // the camera now has the orientation the mouse gave it
    virtual bool ThrottleUpHeld() = 0;
    virtual bool ThrottleDownHeld() = 0;
    virtual void PauseStep() = 0;
    virtual void CheatStep() = 0;  // may call EnterCheat
    virtual void BeforePositionCheck() = 0;
    virtual void AfterPositionCheck() = 0;
};

// Set-up: the first tunnel of 101 rings, all with texture index 0.
void BuildFirstTunnel(FlightRules& s, FlightWorld& w);
// Fills Rings[index] around the axis's next step. phase bends the radius along the tunnel, depth is the
// ring's place in 30-unit steps along Z, textureIndex picks one of the five tunnel textures.
void BuildRing(FlightRules& s, FlightWorld& w, int32_t index, int32_t phase, int32_t depth, int32_t textureIndex);

// One pass of the flight, without its drawing; the world fills in its own share.
void RunPassRules(FlightRules& s, FlightWorld& w);
// The pass's last test, after its frame: no life left.
inline bool OutOfLives(const FlightRules& s) { return s.Lives <= 0; }

// The steps of a pass.
void SampleFrameRate(FlightRules& s, FlightWorld& w);
void MoveForward(FlightRules& s, FlightWorld& w);
void RespondToCrash(FlightRules& s, FlightWorld& w);
void PullAfterCrash(FlightRules& s, FlightWorld& w);
void BlinkPlane(FlightRules& s, FlightWorld& w);
void DriftTowardsAxis(FlightRules& s, FlightWorld& w);
void LimitTurn(FlightWorld& w);
void AdvanceTunnel(FlightRules& s, FlightWorld& w);
void ReadThrottleKeys(FlightRules& s, FlightWorld& w);
void SettleThrottle(FlightRules& s);
// Text typed into the cheat box, upper-cased: the code it names takes effect in the rules and is returned
// (the world adds its own effect), or nullptr and nothing happens.
const CheatCode* EnterCheat(FlightRules& s, std::string_view text);
void ApplyCheats(FlightRules& s, FlightWorld& w);
void CheckPosition(FlightRules& s, FlightWorld& w);

// Moves the camera part of the way towards the tunnel's axis: X and Y become X * keep + centre * pull.
void PullTowardsAxis(FlightRules& s, FlightWorld& w, float keep, float pull);

// The rules behind the steps, on plain numbers.
float ForwardSpeed(const FlightRules& s);
int32_t SettledThrottle(int32_t throttle);
int32_t RingTextureIndex(int32_t points);
// One past the farthest of rings 1 to 19 that lies behind cameraZ, or previous when none of them does.
int32_t FindCurrentRing(const std::vector<TunnelRing>& rings, int32_t previous, float cameraZ);

struct TunnelCircle {
    float Radius = 0.0f;
    float CentreX = 0.0f;
    float CentreY = 0.0f;
};
// The tunnel's cross-section at depth, between rings CurrentRing and CurrentRing + 1.
TunnelCircle CircleAtDepth(const FlightRules& s, float depth);

}  // namespace rules
