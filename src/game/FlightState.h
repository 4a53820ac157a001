// The state of one flight and the procedures of its frame pass, in the order the pass runs them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/engine/Engine.h"

// Fog and the clear colour of every frame are the same light blue, so the far tunnel fades into it.
inline constexpr Colour kFogColour = MakeColour(128, 128, 255, 0);

inline constexpr int32_t kLastRing = 100;       // rings 0 (just behind the camera) to 100 (farthest ahead)
inline constexpr int32_t kRingSpacing = 30;     // units along Z from one ring to the next
inline constexpr int32_t kOutlinePoints = 21;   // points around a ring; one more entry closes it
inline constexpr int32_t kTunnelTextureCount = 5;

struct Vertex {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
};

struct TunnelRing {
    float Radius = 0.0f;   // a whole number, at least 10
    float CentreX = 0.0f;  // the axis at this ring, whole numbers
    float CentreY = 0.0f;
    Handle Texture = 0;    // for the band of quads from this ring to the next
    std::array<Vertex, kOutlinePoints + 1> Outline{};  // the last entry repeats the first
};

// Everything one flight knows; it lives for one call of RunFlight. The initialisers are the starting
// values of every flight.
struct FlightState {
    // This flight's scene objects. The menu clears the scene when it builds its own.
    Handle Camera = 0;  // its position is the flight position; the mouse turns it
    std::array<Handle, kTunnelTextureCount> TunnelTextures{};
    Handle PlaneMesh = 0;
    Handle LifeSprite = 0;
    Handle SmallFont = 0;
    Handle LargeFont = 0;
    Handle HeadLight = 0;

    std::vector<TunnelRing> Rings;  // kLastRing + 1 rings, built at set-up
    int32_t RingWalkX = 0;          // the axis's random walk goes on from ring to ring
    int32_t RingWalkY = 0;

    int32_t Points = 0;
    int32_t Lives = 10;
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

    bool PauseKeyHeld = false;  // the P that started the pause is still down
    std::string CheatText;      // the last text typed into the cheat box, upper-cased
    int32_t EventCode = 0;      // this pass's window event
};

// Set-up: music, scene objects, the first tunnel and the fog.
void SetUpWorld(FlightState& s);
// Fills Rings[index] around the axis's next step. phase bends the radius along the tunnel, depth is the
// ring's place in 30-unit steps along Z, textureIndex picks one of TunnelTextures.
void BuildRing(FlightState& s, int32_t index, int32_t phase, int32_t depth, int32_t textureIndex);

// One frame of the flight; false once the flight is over.
bool RunPass(FlightState& s);

// The steps of a pass.
void SampleFrameRate(FlightState& s);
void MoveForward(FlightState& s);
void RespondToCrash(FlightState& s);
void PullAfterCrash(FlightState& s);
void BlinkPlane(FlightState& s);
void DriftTowardsAxis(FlightState& s);
void LimitTurn(FlightState& s);
void AdvanceTunnel(FlightState& s);
void ReadThrottleKeys(FlightState& s);
void HandlePauseKey(FlightState& s);
void SettleThrottle(FlightState& s);
void HandleCheatKey(FlightState& s);
void ApplyCheats(FlightState& s);
void DrawTunnel(const FlightState& s);
void CheckPosition(FlightState& s);
void DrawDisplay(const FlightState& s);
void DrawCheaterBanner(FlightState& s);

// Moves the camera part of the way towards the tunnel's axis: X and Y become X * keep + centre * pull.
void PullTowardsAxis(FlightState& s, float keep, float pull);

// The rules behind the steps, on plain numbers.
float ForwardSpeed(const FlightState& s);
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
TunnelCircle CircleAtDepth(const FlightState& s, float depth);

struct CheatCode {
    std::string_view Code;              // upper-case letters and digits
    void (*Apply)(FlightState& s);      // the immediate effect
};
// The codes in the order they are compared.
extern const std::array<CheatCode, 10> kCheatCodes;
// The code that text (already upper-cased) names exactly, or nullptr.
const CheatCode* FindCheatCode(std::string_view text);
