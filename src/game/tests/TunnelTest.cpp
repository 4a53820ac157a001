/*
 * Checks the flight's tunnel: how BuildRing turns random draws into one ring's radius, axis walk
 * and jittered outline, and how AdvanceTunnel drops the ring behind the camera and adds one at the
 * far end. It also checks how the position check interpolates the circle 30 units ahead and flags
 * a crash, and how a crash costs lives, pulls the camera back and blinks the plane. Each test
 * starts from FlightOnTheDouble and reads the engine's effects through the double's recorded calls
 * and SceneEntity. Where exact draws matter, a test seeds, draws the expected numbers itself, then
 * reseeds so the code under test sees the same stream.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/support/Random.h"
#include "src/game/FlightState.h"
#include "src/game/tests/FlightOnTheDouble.h"

namespace {
// Handles of the camera and plane in the engine double; kPlane is the 2 in the recorded
// "I3D_EnableEntity|2|1".
constexpr Handle kCamera = 1;
constexpr Handle kPlane = 2;

// Ring i gets depth step i, swell input i and texture 0, drawing from whatever random stream is
// current.
void BuildFirstTunnel(FlightState& s) {
    // Because the loop runs i up to kLastRing inclusive, every ring in the array is built.
    for (int32_t i = 0; i <= kLastRing; ++i) BuildRing(s, i, i, i, 0);
}

// Compares the outline up to kOutlinePoints inclusive, so the closing point counts as well.
bool SameRing(const TunnelRing& a, const TunnelRing& b) {
    if (a.Radius != b.Radius || a.CentreX != b.CentreX || a.CentreY != b.CentreY || a.Texture != b.Texture)
        return false;
    for (int j = 0; j <= kOutlinePoints; ++j)
        if (a.Outline[j].X != b.Outline[j].X || a.Outline[j].Y != b.Outline[j].Y || a.Outline[j].Z != b.Outline[j].Z)
            return false;
    return true;
}

// Rings at exact depths 30 * i with no jitter, radius 100 around (0, 0).
FlightState PlainTunnel() {
    FlightState s = FlightOnTheDouble();
    for (int32_t i = 0; i <= kLastRing; ++i) {
        s.Rings[i].Radius = 100.0f;
        for (Vertex& v : s.Rings[i].Outline) v.Z = float(30 * i);
    }
    return s;
}
}  // namespace

// BuildRing(s, 5, 17, 9, 2) fills ring 5 at depth 9 * 30 = 270 with texture slot 2; 17 plus the
// camera Z drives the swell.
TEST(BuildRing, UsesTheRandomDrawsInOrderRadiusAxisThenEachVertexXYZ) {
    FlightState s = FlightOnTheDouble();
    SceneEntity(kCamera).position.z = 1234.5f;
    s.RingWalkX = 7;
    s.RingWalkY = -3;

    // The expected draws are taken here, then the seed is reset, so BuildRing consumes exactly
    // these numbers.
    SeedRandomForTests(42);
    // Six axis draws are two for the radius, two for the X walk and two for the Y walk; each
    // vertex takes six jitter draws, a pair for each of X, Y and Z.
    std::vector<int32_t> axis(6), jitter(6 * kOutlinePoints);
    for (int32_t& v : axis) v = R(50);
    for (int32_t& v : jitter) v = R(500);
    SeedRandomForTests(42);
    BuildRing(s, 5, 17, 9, 2);

    const TunnelRing& ring = s.Rings[5];
    // For example sin(1251.5 / 100) * 20, plus the difference of the first two draws, plus 100,
    // rounded to a whole number.
    double radius = std::nearbyint(std::sin((17 + 1234.5) / 100.0) * 20.0 + (axis[0] - axis[1]) + 100.0);
    EXPECT_EQ(ring.Radius, float(radius));
    EXPECT_EQ(s.RingWalkX, 7 + axis[2] - axis[3]);
    EXPECT_EQ(s.RingWalkY, -3 + axis[4] - axis[5]);
    EXPECT_EQ(ring.CentreX, float(s.RingWalkX));
    EXPECT_EQ(ring.CentreY, float(s.RingWalkY));
    EXPECT_EQ(ring.Texture, s.TunnelTextures[2]);

    float a = 0.0f;
    for (int j = 0; j < kOutlinePoints; ++j) {
        // The angle steps 0.3 before each vertex, so vertex 0 sits at 0.3 rad, not at 0.
        a += 0.3f;
        const int32_t* n = &jitter[6 * j];
        SCOPED_TRACE(j);
        EXPECT_FLOAT_EQ(ring.Outline[j].X, s.RingWalkX + std::cos(a) * ring.Radius + (n[0] / 100.0f - n[1] / 100.0f));
        EXPECT_FLOAT_EQ(ring.Outline[j].Y, s.RingWalkY + std::sin(a) * ring.Radius + (n[2] / 100.0f - n[3] / 100.0f));
        // 270 is the depth step 9 times 30; the jitter is a difference of two draws, each divided
        // by 100.
        EXPECT_FLOAT_EQ(ring.Outline[j].Z, 270.0f + (n[4] / 100.0f - n[5] / 100.0f));
    }
    // Nothing more was drawn: the next number is the one after the last vertex.
    int32_t next = R(500);
    SeedRandomForTests(42);
    // Replays the same 6 + 6 * kOutlinePoints draws to find which number should come next.
    for (int i = 0; i < 6; ++i) R(50);
    for (int i = 0; i < 6 * kOutlinePoints; ++i) R(500);
    EXPECT_EQ(next, R(500));
}

TEST(BuildRing, FirstTunnelHasClosedRingsOfWholeRadiusNearTheirDepth) {
    // Several seeds, so the bounds must hold for differing draws, not for one lucky stream.
    for (uint64_t seed : {1u, 2u, 3u, 99u, 12345u}) {
        FlightState s = FlightOnTheDouble();
        SeedRandomForTests(seed);
        BuildFirstTunnel(s);
        for (int32_t i = 0; i <= kLastRing; ++i) {
            const TunnelRing& ring = s.Rings[i];
            SCOPED_TRACE(i);
            EXPECT_GE(ring.Radius, 10.0f);
            EXPECT_EQ(ring.Radius, std::nearbyint(ring.Radius));
            EXPECT_EQ(ring.CentreX, std::nearbyint(ring.CentreX));
            EXPECT_EQ(ring.Texture, s.TunnelTextures[0]);
            for (int j = 0; j < kOutlinePoints; ++j) {
                // The Z jitter stays within 5 of the depth 30 * i.
                EXPECT_LE(std::fabs(ring.Outline[j].Z - 30.0f * i), 5.0f);
                // Each point lies on the ring, up to the jitter of 5 along X and Y.
                float dx = ring.Outline[j].X - ring.CentreX, dy = ring.Outline[j].Y - ring.CentreY;
                // 7.1 is just above sqrt(5 * 5 + 5 * 5) = 7.07, the farthest that jitter of 5 on
                // both X and Y can move a point.
                EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), ring.Radius, 7.1f);
            }
            // The point at index kOutlinePoints closes the ring by repeating point 0 exactly.
            EXPECT_EQ(ring.Outline[kOutlinePoints].X, ring.Outline[0].X);
            EXPECT_EQ(ring.Outline[kOutlinePoints].Y, ring.Outline[0].Y);
            EXPECT_EQ(ring.Outline[kOutlinePoints].Z, ring.Outline[0].Z);
        }
    }
}

// There is no reseed between the two builds, so the second flight draws later numbers from the
// stream and its ring 50 differs.
TEST(BuildRing, EachFlightGetsADifferentTunnel) {
    FlightState first = FlightOnTheDouble(), second = FlightOnTheDouble();
    BuildFirstTunnel(first);
    BuildFirstTunnel(second);
    EXPECT_FALSE(SameRing(first.Rings[50], second.Rings[50]));
}

TEST(AdvanceTunnel, DropsOneRingOncePointsAreMoreThan150UnitsBehind) {
    FlightState s = FlightOnTheDouble();
    BuildFirstTunnel(s);
    std::vector<TunnelRing> before = s.Rings;

    // Ring 0 is at least 135 behind, short of 150, so the points stay at 0.
    SceneEntity(kCamera).position.z = 140.0f;  // ring 0 (Z at most 5) lies only about 140 behind
    AdvanceTunnel(s);
    EXPECT_EQ(s.Points, 0);

    // However far the camera is ahead, one call moves the tunnel by a single ring.
    SceneEntity(kCamera).position.z = 100000.0f;  // far ahead: still one ring per pass
    AdvanceTunnel(s);
    EXPECT_EQ(s.Points, 1);
    // Every ring moves down one slot unchanged.
    for (int32_t i = 0; i < kLastRing; ++i) EXPECT_TRUE(SameRing(s.Rings[i], before[i + 1])) << i;
    EXPECT_FALSE(SameRing(s.Rings[kLastRing], before[kLastRing]));
    // The new ring's depth step is the points after the move plus 100: 1 + 100 = 101.
    for (int j = 0; j < kOutlinePoints; ++j) EXPECT_NEAR(s.Rings[kLastRing].Outline[j].Z, 101 * 30.0f, 5.0f);
    // The axis walks on from the last ring built.
    EXPECT_EQ(s.Rings[kLastRing].CentreX, float(s.RingWalkX));
    // The walk moves by the difference of two draws, at most 50 from the previous last ring's
    // centre.
    EXPECT_LE(std::fabs(s.RingWalkX - before[kLastRing].CentreX), 50.0f);

    AdvanceTunnel(s);
    EXPECT_EQ(s.Points, 2);
}

// 150 is not enough while 150.5 is, so the distance behind must be strictly over 150.
TEST(AdvanceTunnel, MovesOnOnlyOnceRing0IsMoreThan150UnitsBehindTheCamera) {
    struct Case { float cameraZ; bool advances; } cases[] = {
        {0.0f, false}, {149.0f, false}, {150.0f, false}, {150.5f, true}, {151.0f, true}, {400.0f, true},
    };
    for (const Case& c : cases) {
        FlightState s = PlainTunnel();  // ring 0 lies at Z 0
        SceneEntity(kCamera).position.z = c.cameraZ;
        AdvanceTunnel(s);
        EXPECT_EQ(s.Points, c.advances ? 1 : 0) << c.cameraZ;
    }
}

// Worked: {156, 0} counts as 157 after the ring passes and gives sin(1.57) * 20 ≈ +20, while {300,
// 170} gives 301 + 170 = 471 and so -20.
TEST(AdvanceTunnel, TheNewRingSwellsBy20AlongThePointsAndTheCamerasDepth) {
    // The swell is 20 * sin((points + camera Z) / 100): +20 at 157, 0 at 314, -20 at 471. The points count
    // after the ring passed.
    struct Case { int32_t pointsBefore; float cameraZ; float swell; } cases[] = {
        {156, 0.0f, 20.0f}, {0, 156.0f, 20.0f}, {313, 0.0f, 0.0f}, {470, 0.0f, -20.0f}, {300, 170.0f, -20.0f},
    };
    for (const Case& c : cases) {
        FlightState s = PlainTunnel();
        // Setting only point 0 far behind is enough to make the tunnel advance.
        s.Rings[0].Outline[0].Z = -1000.0f;  // far behind: the tunnel moves on at any camera depth
        s.Points = c.pointsBefore;
        SceneEntity(kCamera).position.z = c.cameraZ;
        // The same seed before AdvanceTunnel, so its first two draws equal up and the one after
        // it.
        SeedRandomForTests(7);
        int32_t up = R(50);
        int32_t spread = up - R(50);  // the ring-to-ring variation, the first two draws
        SeedRandomForTests(7);
        AdvanceTunnel(s);
        // Compared exactly, so the radius must round to a whole number.
        EXPECT_EQ(s.Rings[kLastRing].Radius, 100.0f + float(spread) + c.swell) << c.pointsBefore << " " << c.cameraZ;
    }
}

// The cases fit (points / 100) % 5: 1234 gives 12, and 12 % 5 = 2, while 500 wraps back to 0.
TEST(AdvanceTunnel, NewRingsChangeTextureEvery100Points) {
    struct Case { int32_t points, index; } cases[] = {
        {0, 0}, {99, 0}, {100, 1}, {199, 1}, {200, 2}, {300, 3}, {400, 4}, {499, 4}, {500, 0}, {1234, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(RingTextureIndex(c.points), c.index) << c.points;

    FlightState s = PlainTunnel();
    // Passing the ring makes the points 100, so the new ring takes texture slot 1 and lies at
    // depth step 200.
    s.Points = 99;
    SceneEntity(kCamera).position.z = 1000.0f;
    AdvanceTunnel(s);
    EXPECT_EQ(s.Points, 100);
    EXPECT_EQ(s.Rings[kLastRing].Texture, s.TunnelTextures[1]);
    EXPECT_NEAR(s.Rings[kLastRing].Outline[0].Z, 200 * 30.0f, 5.0f);
}

// The result is one past the last of rings 1 to 19 behind the camera: at 95, rings at 30, 60 and
// 90 are behind, giving 4.
TEST(CheckPosition, FindsTheRingAheadAmongRings1To19Only) {
    FlightState s = PlainTunnel();
    struct Case { float cameraZ; int32_t previous, expected; } cases[] = {
        {0.0f, 0, 0},        // nothing behind the camera yet: the start value stays
        {29.9f, 7, 7},       // ring 1 at 30 is still ahead: the previous value stays
        {30.5f, 0, 2},       // ring 1 behind
        {95.0f, 0, 4},       // rings 1 to 3 behind
        {570.5f, 0, 20},     // ring 19 behind
        {100000.0f, 3, 20},  // far ahead of the upkeep: stops at 20
    };
    for (const Case& c : cases) EXPECT_EQ(FindCurrentRing(s.Rings, c.previous, c.cameraZ), c.expected) << c.cameraZ;
}

// The assignments leave the outlines zeroed; the share between rings 3 and 4 comes from the
// depth's place within a 30-unit step.
TEST(CheckPosition, InterpolatesTheCircleBetweenTheTwoRingsAroundThePlane) {
    FlightState s = PlainTunnel();
    s.Rings[3] = {100.0f, 10.0f, -20.0f, 0, {}};
    s.Rings[4] = {120.0f, 30.0f, 20.0f, 0, {}};
    s.CurrentRing = 3;
    // 7.5 / 30 = 0.25: the radius is 100 + 0.25 * 20 = 105, the centre X 10 + 0.25 * 20 = 15 and
    // the centre Y -20 + 0.25 * 40 = -10.
    TunnelCircle quarter = CircleAtDepth(s, 127.5f);  // 7.5 into a 30-unit step
    EXPECT_FLOAT_EQ(quarter.Radius, 105.0f);
    EXPECT_FLOAT_EQ(quarter.CentreX, 15.0f);
    EXPECT_FLOAT_EQ(quarter.CentreY, -10.0f);
    // 120 is a whole number of steps, so ring 3's own circle comes back.
    TunnelCircle onRing = CircleAtDepth(s, 120.0f);
    EXPECT_FLOAT_EQ(onRing.Radius, 100.0f);
    EXPECT_FLOAT_EQ(onRing.CentreX, 10.0f);
}

TEST(CheckPosition, MeasuresTheTunnel30UnitsAheadOfTheCamera) {
    FlightState s = PlainTunnel();
    s.Rings[0] = {100.0f, 0.0f, 0.0f, 0, {}};
    s.Rings[1] = {130.0f, 30.0f, -15.0f, 0, {}};
    for (int i = 0; i <= 1; ++i)
        for (Vertex& v : s.Rings[i].Outline) v.Z = float(30 * i);
    // Depth 30 lies on ring 0's circle, 40 a third and 20 two thirds of the way on to ring 1's.
    struct Case { float cameraZ, centreX, centreY, radius; } cases[] = {
        {0.0f, 0.0f, 0.0f, 100.0f},
        {10.0f, 10.0f, -5.0f, 110.0f},
        {-10.0f, 20.0f, -10.0f, 120.0f},  // turned back at the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameraZ);
        for (float beyond : {-0.5f, 0.5f}) {
            // The camera is put half a unit inside, then half a unit outside, the expected circle
            // on +X; only the outside run crashes.
            SceneEntity(kCamera).position = {c.centreX + c.radius + beyond, c.centreY, c.cameraZ};
            CheckPosition(s);
            EXPECT_EQ(s.CurrentRing, 0);
            EXPECT_NEAR(s.TunnelCentreX, c.centreX, 1e-4f);
            EXPECT_NEAR(s.TunnelCentreY, c.centreY, 1e-4f);
            EXPECT_EQ(s.Crashed, beyond > 0.0f) << beyond;
        }
    }
}

// The camera at Z 10 is measured at depth 40, where both rings give a circle of radius 100 around
// (20, 0).
TEST(CheckPosition, CrashedOnlyWhenStrictlyFartherOutThanTheRadius) {
    FlightState s = PlainTunnel();
    s.Rings[0].CentreX = s.Rings[1].CentreX = 20.0f;
    struct Case { float x, y; bool crashed; } cases[] = {
        {20.0f, 0.0f, false}, {120.0f, 0.0f, false}, {120.5f, 0.0f, true}, {20.0f, -100.0f, false},
        {20.0f, -101.0f, true}, {-80.5f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SceneEntity(kCamera).position = {c.x, c.y, 10.0f};
        CheckPosition(s);
        EXPECT_EQ(s.Crashed, c.crashed) << c.x << " " << c.y;
        // At the start the check interpolates between rings 0 and 1.
        EXPECT_EQ(s.CurrentRing, 0);
        EXPECT_EQ(s.TunnelCentreX, 20.0f);
    }
}

// Timers of 1 or less lose a life; 2 or more keep it. Either way the recovery timer and the ramp
// values are reset.
TEST(CrashResponse, CostsALifeOnlyOutsideTheProtectionTime) {
    struct Case { int32_t blinkTimer; bool losesLife; } cases[] = {
        {-100, true}, {0, true}, {1, true}, {2, false}, {50, false}, {100, false},
    };
    for (const Case& c : cases) {
        FlightState s = FlightOnTheDouble();
        s.BlinkTimer = c.blinkTimer;
        s.RampDrag = 0;
        s.RampDivisor = 1;
        s.TunnelCentreX = 10.0f;
        s.TunnelCentreY = 20.0f;
        SceneEntity(kCamera).position = {100.0f, 50.0f, 300.0f};
        RespondToCrash(s);
        SCOPED_TRACE(c.blinkTimer);
        // The double starts the flight with 10 lives.
        EXPECT_EQ(s.Lives, c.losesLife ? 9 : 10);
        EXPECT_EQ(s.BlinkTimer, c.losesLife ? 100 : c.blinkTimer);
        EXPECT_EQ(s.RecoverTimer, 50);
        EXPECT_EQ(s.RampDrag, 80);
        EXPECT_EQ(s.RampDivisor, 10);
        // A tenth of the way back to the axis, no forward move.
        EXPECT_FLOAT_EQ(SceneEntity(kCamera).position.x, 91.0f);
        EXPECT_FLOAT_EQ(SceneEntity(kCamera).position.y, 47.0f);
        EXPECT_EQ(SceneEntity(kCamera).position.z, 300.0f);
        // The camera is placed, not moved: no I3D_MoveEntity call is made.
        EXPECT_TRUE(CallsStartingWith("I3D_MoveEntity").empty());
    }
}

// The crash sets the blink timer to 100 and each BlinkPlane takes 1, so the timer first reaches 1
// in pass 100 = 1 + 99.
TEST(CrashResponse, CameraKeptOutsideLosesALifeFirstThenEvery99Passes) {
    FlightState s = FlightOnTheDouble();
    s.BlinkTimer = -100;
    std::vector<int> lifeLostInPass;
    // The 2000 cap stops the loop should lives never run out.
    for (int pass = 1; s.Lives > 0 && pass < 2000; ++pass) {
        int32_t lives = s.Lives;
        RespondToCrash(s);
        PullAfterCrash(s);
        BlinkPlane(s);
        if (s.Lives < lives) lifeLostInPass.push_back(pass);
    }
    ASSERT_EQ(lifeLostInPass.size(), 10u);
    for (size_t n = 0; n < lifeLostInPass.size(); ++n) EXPECT_EQ(lifeLostInPass[n], 1 + 99 * int(n));
}

TEST(RecoveryPull, PullsATwentiethIn49PassesAfterACrash) {
    FlightState s = FlightOnTheDouble();
    SceneEntity(kCamera).position = {100.0f, 0.0f, 0.0f};
    RespondToCrash(s);
    PullAfterCrash(s);
    // 100 * 0.9 = 90 after the crash, then 90 * 0.95 = 85.5 after the first pull.
    EXPECT_FLOAT_EQ(SceneEntity(kCamera).position.x, 85.5f);  // a tenth, then a twentieth
    for (int pass = 0; pass < 60; ++pass) PullAfterCrash(s);
    // One placement from the crash and one from each of 49 pulls: the timer, set to 50, stops at
    // 1, so the last 11 pulls move nothing.
    EXPECT_EQ(CallsStartingWith("I3D_SetEntityPosition").size(), 1u + 49u);
    EXPECT_EQ(s.RecoverTimer, 1);
    EXPECT_NEAR(SceneEntity(kCamera).position.x, 100.0f * 0.9f * std::pow(0.95f, 49.0f), 0.01f);
}

TEST(Blinking, HidesThePlaneThreePassesOutOfFiveThenShowsItForGood) {
    FlightState s = FlightOnTheDouble();
    s.BlinkTimer = 100;
    bool visible = true;
    int hiddenPasses = 0;
    for (int pass = 0; pass < 100; ++pass) {
        engine_double::ClearCalls();
        BlinkPlane(s);
        // The last enable call of a pass decides visibility; a pass with no such call leaves the
        // previous state.
        for (const std::string& call : Effects()) visible = call == "I3D_EnableEntity|2|1";
        hiddenPasses += visible ? 0 : 1;
    }
    EXPECT_EQ(s.BlinkTimer, 0);
    // Hidden at 96, 95, 94, then 91, 90, 89, ... and at 1 and 0, until the next pass shows it.
    EXPECT_EQ(hiddenPasses, 59);
    EXPECT_FALSE(visible);

    engine_double::ClearCalls();
    // Once the timer is 0, one pass shows the plane and parks the timer at -100; later passes make
    // no calls.
    BlinkPlane(s);
    EXPECT_EQ(Effects(), std::vector<std::string>{"I3D_EnableEntity|2|1"});
    EXPECT_EQ(s.BlinkTimer, -100);
    engine_double::ClearCalls();
    BlinkPlane(s);
    EXPECT_TRUE(Effects().empty());
    EXPECT_EQ(s.BlinkTimer, -100);
}

TEST(Blinking, FirstPassOfAFlightShowsThePlaneAndRests) {
    FlightState s = FlightOnTheDouble();
    BlinkPlane(s);
    EXPECT_EQ(Effects(), std::vector<std::string>{"I3D_EnableEntity|" + std::to_string(kPlane) + "|1"});
    EXPECT_EQ(s.BlinkTimer, -100);
}

// 1029 quads = 49 bands × 21, so each band has one quad per outline point.
TEST(DrawTunnel, Draws49BandsOf21QuadsEachWithItsNearerRingsTexture) {
    FlightState s = FlightOnTheDouble();
    for (int32_t i = 0; i <= kLastRing; ++i) {
        s.Rings[i].Texture = 100 + i;
        // Each corner encodes its ring in Y and its point in X, and Z = 1000 * ring + point, so
        // any swap shows.
        for (int j = 0; j <= kOutlinePoints; ++j) s.Rings[i].Outline[j] = {float(j), float(i), float(1000 * i + j)};
    }
    DrawTunnel(s);
    // The batch is opened and fogged, filled with the quads and closed.
    const std::vector<RecordedCall>& calls = engine_double::Calls();
    ASSERT_EQ(calls.size(), 3u + 1029u);
    EXPECT_EQ(DescribeCall(calls[0]), "I3D_StartDrawQuad3D");
    EXPECT_EQ(DescribeCall(calls[1]), "I3D_SetDynamicMaterialFlag|10|1");
    EXPECT_EQ(DescribeCall(calls.back()), "I3D_StopDrawQuad3D");
    for (int32_t i = 1; i <= 49; ++i) {
        for (int j = 0; j < kOutlinePoints; ++j) {
            // Two opening calls come first; band i (from ring 1) takes 21 consecutive slots.
            const RecordedCall& quad = calls[2 + (i - 1) * kOutlinePoints + j];
            ASSERT_EQ(quad.name, "I3D_DrawQuad3D");
            ASSERT_EQ(quad.args.size(), 13u);
            // The quad takes the texture of ring i, the nearer ring of the band; ring 0's texture
            // is never used.
            ASSERT_EQ(quad.args[0], std::to_string(100 + i));
            std::array<float, 12> corners;
            for (int k = 0; k < 12; ++k) corners[k] = std::stof(quad.args[1 + k]);
            // far ring j, far ring j + 1, near ring j, near ring j + 1
            std::array<float, 12> expected = {
                float(j), float(i + 1), float(1000 * (i + 1) + j), float(j + 1), float(i + 1), float(1000 * (i + 1) + j + 1),
                float(j), float(i),     float(1000 * i + j),       float(j + 1), float(i),     float(1000 * i + j + 1)};
            ASSERT_EQ(corners, expected) << i << " " << j;
        }
    }
}
