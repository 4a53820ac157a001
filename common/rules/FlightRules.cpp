#include "common/rules/FlightRules.h"

#include <cmath>

namespace rules {
namespace {
constexpr float kFullTurn = 6.2831855f;  // 2 pi as a 32-bit float
constexpr float kTurnLimit = 45.0f;      // degrees of pitch and of yaw either way

// -n to n: the first draw counts up, the second down.
int32_t Spread(RandomStream& random, int32_t n) {
    int32_t up = random.Next(n);
    return up - random.Next(n);
}

// -5.00 to 5.00 in steps of 0.01.
float Jitter(RandomStream& random) {
    float up = float(random.Next(500)) / 100.0f;
    float down = float(random.Next(500)) / 100.0f;
    return up - down;
}
}  // namespace

// Any code also marks the flight as cheated and starts the banner (see EnterCheat).
const std::array<CheatCode, 10> kCheatCodes = {{
    {"ZEST", CheatEffect::InfiniteLives},
    {"GLOWWORMS", CheatEffect::WideLight},
    {"VYB", CheatEffect::SlowFlight},
    {"QUICK", CheatEffect::FastFlight},
    {"HANDSFREE", CheatEffect::Autopilot},
    {"OPENTHROTTLE", CheatEffect::FrameLimit, 30000},
    {"47KVX", CheatEffect::FrameLimit, 30},
    {"58KVX", CheatEffect::FrameLimit, 60},
    {"69KVX", CheatEffect::FrameLimit, 90},
    {"36KVX", CheatEffect::FrameLimit, 15},
}};

const CheatCode* FindCheatCode(std::string_view text) {
    for (const CheatCode& code : kCheatCodes)
        if (code.Code == text) return &code;
    return nullptr;
}

void BuildFirstTunnel(FlightRules& s, FlightWorld& w) {
    s.Rings.assign(kLastRing + 1, TunnelRing{});
    for (int32_t i = 0; i <= kLastRing; ++i) BuildRing(s, w, i, i, i, 0);
}

void BuildRing(FlightRules& s, FlightWorld& w, int32_t index, int32_t phase, int32_t depth, int32_t textureIndex) {
    TunnelRing& ring = s.Rings[index];
    RandomStream& random = w.Random();

    // The radius swells and narrows along the tunnel and varies by up to 50 from ring to ring.
    double cameraZ = w.CameraZ();
    double swell = std::sin((double(phase) + cameraZ) / 100.0) * 20.0;
    double radius = std::nearbyint(swell + double(Spread(random, 50)) + 100.0);  // halves go to even
    if (radius < 10.0) radius = 10.0;
    float r = float(radius);

    s.RingWalkX += Spread(random, 50);
    s.RingWalkY += Spread(random, 50);

    // 21 points at 0.3 radian steps; the last lies just past a full turn.
    float a = 0.0f;
    int32_t j = 0;
    do {
        a += 0.3f;
        float jitterX = Jitter(random);
        float jitterY = Jitter(random);
        float jitterZ = Jitter(random);
        ring.Outline[j].X = float(s.RingWalkX) + std::cos(a) * r + jitterX;
        ring.Outline[j].Y = float(s.RingWalkY) + std::sin(a) * r + jitterY;
        ring.Outline[j].Z = float(depth * kRingSpacing) + jitterZ;
        ++j;
    } while (!(a > kFullTurn) && j < kOutlinePoints);
    ring.Outline[kOutlinePoints] = ring.Outline[0];

    ring.Radius = r;
    ring.CentreX = float(s.RingWalkX);
    ring.CentreY = float(s.RingWalkY);
    ring.Texture = w.RingTexture(textureIndex);
}

void RunPassRules(FlightRules& s, FlightWorld& w) {
    SampleFrameRate(s, w);
    w.TurnByPlayer();
    if (!s.Crashed)
        MoveForward(s, w);
    else
        RespondToCrash(s, w);
    PullAfterCrash(s, w);
    BlinkPlane(s, w);
    DriftTowardsAxis(s, w);
    LimitTurn(w);
    AdvanceTunnel(s, w);
    ReadThrottleKeys(s, w);
    w.PauseStep();
    SettleThrottle(s);
    w.CheatStep();
    ApplyCheats(s, w);
    w.BeforePositionCheck();
    // Checked after the move: a crash found here is answered at the start of the next pass.
    CheckPosition(s, w);
    w.AfterPositionCheck();
}

void SampleFrameRate(FlightRules& s, FlightWorld& w) {
    if (w.FramesPerSecond() < kLowFrameRate) s.LowFpsFrames += 1;
}

// Cruising speed is 8 + Points / 150 + Throttle / 9 units per pass. At the start and after a crash the
// drag term cancels the 0.8 and the divisor counts down from 10, so the plane starts again from rest.
float ForwardSpeed(const FlightRules& s) {
    return ((float(s.Points) / 1500.0f + float(s.Throttle) / 90.0f - float(s.RampDrag) / 100.0f) + 0.8f) *
           10.0f / float(s.RampDivisor);
}

void MoveForward(FlightRules& s, FlightWorld& w) {
    // Along the camera's own axis: the plane flies where the mouse has turned it.
    w.MoveCameraForward(ForwardSpeed(s));
    if (s.RampDrag > 0) s.RampDrag -= 1;
    if (s.RampDivisor > 1) s.RampDivisor -= 1;
}

// Moves the camera the given share of the way towards the tunnel's axis; Z stays.
void PullTowardsAxis(FlightRules& s, FlightWorld& w, float keep, float pull) {
    float x = w.CameraX();
    float y = w.CameraY();
    float z = w.CameraZ();
    w.SetCameraPosition(x * keep + s.TunnelCentreX * pull, y * keep + s.TunnelCentreY * pull, z);
}

// A crash stops the plane, pulls it a tenth of the way back to the axis and restarts the ramp. During the
// protection after a lost life it costs nothing more.
void RespondToCrash(FlightRules& s, FlightWorld& w) {
    PullTowardsAxis(s, w, 0.9f, 0.1f);
    if (s.BlinkTimer < 2) {
        s.Lives -= 1;
        s.BlinkTimer = 100;
    }
    s.RecoverTimer = 50;
    s.RampDrag = 80;
    s.RampDivisor = 10;
}

// For 49 passes after the last crashed pass the camera is pulled a twentieth of the way back.
void PullAfterCrash(FlightRules& s, FlightWorld& w) {
    if (s.RecoverTimer > 1) {
        PullTowardsAxis(s, w, 0.95f, 0.05f);
        s.RecoverTimer -= 1;
    }
}

// After a lost life the plane is hidden in three passes out of five; then it is shown for good.
void BlinkPlane(FlightRules& s, FlightWorld& w) {
    if (s.BlinkTimer > 0) {
        s.BlinkTimer -= 1;
        if (s.BlinkTimer % 5 == 1) w.ShowPlane(false);
        if (s.BlinkTimer % 5 == 3) w.ShowPlane(true);
    } else if (s.BlinkTimer > -10) {
        w.ShowPlane(true);
        s.BlinkTimer = -100;
    }
}

// A gentle pull towards the axis in every pass.
void DriftTowardsAxis(FlightRules& s, FlightWorld& w) { PullTowardsAxis(s, w, 0.998f, 0.002f); }

// Once per pass the camera is brought back to within 45 degrees of the tunnel's direction; roll is free.
void LimitTurn(FlightWorld& w) {
    if (w.CameraPitch() > kTurnLimit) w.SetCameraRotation(kTurnLimit, w.CameraYaw(), w.CameraRoll());
    if (w.CameraPitch() < -kTurnLimit) w.SetCameraRotation(-kTurnLimit, w.CameraYaw(), w.CameraRoll());
    if (w.CameraYaw() > kTurnLimit) w.SetCameraRotation(w.CameraPitch(), kTurnLimit, w.CameraRoll());
    if (w.CameraYaw() < -kTurnLimit) w.SetCameraRotation(w.CameraPitch(), -kTurnLimit, w.CameraRoll());
}

int32_t RingTextureIndex(int32_t points) { return (points / 100) % kTunnelTextureCount; }

// Once ring 0 is more than 150 units behind the camera, the whole tunnel moves one ring down the array
// and a new ring is added at the far end: that ring passed is a point. At most one ring per pass.
void AdvanceTunnel(FlightRules& s, FlightWorld& w) {
    if (!(s.Rings[0].Outline[0].Z < w.CameraZ() - 150.0f)) return;
    for (int32_t i = 1; i <= kLastRing; ++i) s.Rings[i - 1] = s.Rings[i];
    s.Points += 1;
    BuildRing(s, w, kLastRing, s.Points, kLastRing + s.Points, RingTextureIndex(s.Points));
}

// Keys count once per pass while held; both arrows together cancel.
void ReadThrottleKeys(FlightRules& s, FlightWorld& w) {
    if (w.ThrottleUpHeld()) s.Throttle += 2;
    if (w.ThrottleDownHeld()) s.Throttle -= 2;
}

int32_t SettledThrottle(int32_t throttle) {
    if (throttle > 0) throttle -= 1;
    if (throttle < 0) throttle += 1;
    if (throttle < -50) throttle = -50;
    if (throttle > 100) throttle = 100;
    return throttle;
}

// Without a key the trim falls back by one per pass towards 0.
void SettleThrottle(FlightRules& s) { s.Throttle = SettledThrottle(s.Throttle); }

const CheatCode* EnterCheat(FlightRules& s, std::string_view text) {
    const CheatCode* code = FindCheatCode(text);
    if (!code) return nullptr;
    switch (code->Effect) {
        case CheatEffect::InfiniteLives: s.InfiniteLives = true; break;
        case CheatEffect::SlowFlight: s.SlowFlight = true; break;
        case CheatEffect::FastFlight: s.FastFlight = true; break;
        case CheatEffect::Autopilot: s.Autopilot = true; break;
        case CheatEffect::WideLight:
        case CheatEffect::FrameLimit: break;  // the world's own
    }
    s.CheaterBanner = 255;
    s.Cheated = true;
    return code;
}

// Applied after the throttle has settled, so the forced trims lie outside the player's range; with both
// flight cheats the fast one wins. Lives come back before the pass's end test: no end by lives.
void ApplyCheats(FlightRules& s, FlightWorld& w) {
    if (s.InfiniteLives) s.Lives = kStartLives;
    if (s.SlowFlight) s.Throttle = -60;
    if (s.FastFlight) s.Throttle = 160;
    if (s.Autopilot) PullTowardsAxis(s, w, 0.5f, 0.5f);
}

// Only rings 1 to 19 are searched, from the far end: at speeds above 30 units per pass the camera can
// run ahead of the tunnel's upkeep.
int32_t FindCurrentRing(const std::vector<TunnelRing>& rings, int32_t previous, float cameraZ) {
    for (int32_t i = 19; i >= 1; --i)
        if (rings[i].Outline[0].Z < cameraZ) return i + 1;
    return previous;
}

// A circle interpolated linearly between the two rings around depth; the outline's jitter plays no part.
TunnelCircle CircleAtDepth(const FlightRules& s, float depth) {
    float f = depth - float(kRingSpacing) * std::trunc(depth / float(kRingSpacing));
    float t = f / float(kRingSpacing);
    float u = (float(kRingSpacing) - f) / float(kRingSpacing);
    const TunnelRing& nearRing = s.Rings[s.CurrentRing];
    const TunnelRing& farRing = s.Rings[s.CurrentRing + 1];
    return {farRing.Radius * t + nearRing.Radius * u, farRing.CentreX * t + nearRing.CentreX * u,
            farRing.CentreY * t + nearRing.CentreY * u};
}

// The tunnel is measured where the plane is when it flies straight ahead, 30 units in front of the
// camera, but against the camera's own X and Y.
void CheckPosition(FlightRules& s, FlightWorld& w) {
    float cameraZ = w.CameraZ();
    s.CurrentRing = FindCurrentRing(s.Rings, s.CurrentRing, cameraZ);
    TunnelCircle circle = CircleAtDepth(s, cameraZ + 30.0f);
    s.TunnelCentreX = circle.CentreX;
    s.TunnelCentreY = circle.CentreY;
    float dx = w.CameraX() - circle.CentreX;
    float dy = w.CameraY() - circle.CentreY;
    float d = std::sqrt(dx * dx + dy * dy);
    s.Crashed = circle.Radius < d;
}

}  // namespace rules
