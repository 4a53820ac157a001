// The tunnel: building rings, moving it on as the plane flies, drawing it, and the plane's place in it:
// collisions, points and lives.
#include <cmath>

#include "src/engine/Engine.h"
#include "src/game/FlightState.h"
#include "common/support/Random.h"

namespace {
constexpr float kFullTurn = 6.2831855f;  // 2 pi as a 32-bit float

// -n to n: the first draw counts up, the second down.
int32_t Spread(int32_t n) {
    int32_t up = R(n);
    return up - R(n);
}

// -5.00 to 5.00 in steps of 0.01.
float Jitter() {
    float up = float(R(500)) / 100.0f;
    float down = float(R(500)) / 100.0f;
    return up - down;
}
}  // namespace

// Moves the camera the given share of the way towards the tunnel's axis; Z stays.
void PullTowardsAxis(FlightState& s, float keep, float pull) {
    float x = I3D_EntityX(s.Camera);
    float y = I3D_EntityY(s.Camera);
    float z = I3D_EntityZ(s.Camera);
    I3D_SetEntityPosition(s.Camera, x * keep + s.TunnelCentreX * pull, y * keep + s.TunnelCentreY * pull, z);
}

void BuildRing(FlightState& s, int32_t index, int32_t phase, int32_t depth, int32_t textureIndex) {
    TunnelRing& ring = s.Rings[index];

    // The radius swells and narrows along the tunnel and varies by up to 50 from ring to ring.
    double cameraZ = I3D_EntityZ(s.Camera);
    double swell = std::sin((double(phase) + cameraZ) / 100.0) * 20.0;
    double radius = std::nearbyint(swell + double(Spread(50)) + 100.0);  // halves go to even
    if (radius < 10.0) radius = 10.0;
    float r = float(radius);

    s.RingWalkX += Spread(50);
    s.RingWalkY += Spread(50);

    // 21 points at 0.3 radian steps; the last lies just past a full turn.
    float a = 0.0f;
    int32_t j = 0;
    do {
        a += 0.3f;
        float jitterX = Jitter();
        float jitterY = Jitter();
        float jitterZ = Jitter();
        ring.Outline[j].X = float(s.RingWalkX) + std::cos(a) * r + jitterX;
        ring.Outline[j].Y = float(s.RingWalkY) + std::sin(a) * r + jitterY;
        ring.Outline[j].Z = float(depth * kRingSpacing) + jitterZ;
        ++j;
    } while (!(a > kFullTurn) && j < kOutlinePoints);
    ring.Outline[kOutlinePoints] = ring.Outline[0];

    ring.Radius = r;
    ring.CentreX = float(s.RingWalkX);
    ring.CentreY = float(s.RingWalkY);
    ring.Texture = s.TunnelTextures[textureIndex];
}

// A crash stops the plane, pulls it a tenth of the way back to the axis and restarts the ramp. During the
// protection after a lost life it costs nothing more.
void RespondToCrash(FlightState& s) {
    PullTowardsAxis(s, 0.9f, 0.1f);
    if (s.BlinkTimer < 2) {
        s.Lives -= 1;
        s.BlinkTimer = 100;
    }
    s.RecoverTimer = 50;
    s.RampDrag = 80;
    s.RampDivisor = 10;
}

// For 49 passes after the last crashed pass the camera is pulled a twentieth of the way back.
void PullAfterCrash(FlightState& s) {
    if (s.RecoverTimer > 1) {
        PullTowardsAxis(s, 0.95f, 0.05f);
        s.RecoverTimer -= 1;
    }
}

// After a lost life the plane is hidden in three passes out of five; then it is shown for good.
void BlinkPlane(FlightState& s) {
    if (s.BlinkTimer > 0) {
        s.BlinkTimer -= 1;
        if (s.BlinkTimer % 5 == 1) I3D_EnableEntity(s.PlaneMesh, 0);
        if (s.BlinkTimer % 5 == 3) I3D_EnableEntity(s.PlaneMesh, 1);
    } else if (s.BlinkTimer > -10) {
        I3D_EnableEntity(s.PlaneMesh, 1);
        s.BlinkTimer = -100;
    }
}

int32_t RingTextureIndex(int32_t points) { return (points / 100) % kTunnelTextureCount; }

// Once ring 0 is more than 150 units behind the camera, the whole tunnel moves one ring down the array
// and a new ring is added at the far end: that ring passed is a point. At most one ring per pass.
void AdvanceTunnel(FlightState& s) {
    if (!(s.Rings[0].Outline[0].Z < I3D_EntityZ(s.Camera) - 150.0f)) return;
    for (int32_t i = 1; i <= kLastRing; ++i) s.Rings[i - 1] = s.Rings[i];
    s.Points += 1;
    BuildRing(s, kLastRing, s.Points, kLastRing + s.Points, RingTextureIndex(s.Points));
}

// 49 bands of 21 quads from ring 1 to ring 50; each band takes the texture of its nearer ring.
void DrawTunnel(const FlightState& s) {
    I3D_StartDrawQuad3D();
    I3D_SetDynamicMaterialFlag(10, 1);
    for (int32_t i = 1; i <= 49; ++i) {
        const TunnelRing& nearRing = s.Rings[i];
        const TunnelRing& farRing = s.Rings[i + 1];
        for (int32_t j = 0; j < kOutlinePoints; ++j) {
            const Vertex& v1 = farRing.Outline[j];
            const Vertex& v2 = farRing.Outline[j + 1];
            const Vertex& v3 = nearRing.Outline[j];
            const Vertex& v4 = nearRing.Outline[j + 1];
            I3D_DrawQuad3D(nearRing.Texture, v1.X, v1.Y, v1.Z, v2.X, v2.Y, v2.Z, v3.X, v3.Y, v3.Z, v4.X, v4.Y, v4.Z);
        }
    }
    I3D_StopDrawQuad3D();
}

// Only rings 1 to 19 are searched, from the far end: at speeds above 30 units per pass the camera can
// run ahead of the tunnel's upkeep.
int32_t FindCurrentRing(const std::vector<TunnelRing>& rings, int32_t previous, float cameraZ) {
    for (int32_t i = 19; i >= 1; --i)
        if (rings[i].Outline[0].Z < cameraZ) return i + 1;
    return previous;
}

// A circle interpolated linearly between the two rings around depth; the outline's jitter plays no part.
TunnelCircle CircleAtDepth(const FlightState& s, float depth) {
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
void CheckPosition(FlightState& s) {
    float cameraZ = I3D_EntityZ(s.Camera);
    s.CurrentRing = FindCurrentRing(s.Rings, s.CurrentRing, cameraZ);
    TunnelCircle circle = CircleAtDepth(s, cameraZ + 30.0f);
    s.TunnelCentreX = circle.CentreX;
    s.TunnelCentreY = circle.CentreY;
    float dx = I3D_EntityX(s.Camera) - circle.CentreX;
    float dy = I3D_EntityY(s.Camera) - circle.CentreY;
    float d = std::sqrt(dx * dx + dy * dy);
    s.Crashed = circle.Radius < d;
}
