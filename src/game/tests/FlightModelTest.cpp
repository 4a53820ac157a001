/*
 * Checks the flight's per-pass rules on the in-process engine double: the forward speed and its
 * start-up ramp, moving along the camera's facing, throttle keys and settling, turn limits, drift
 * towards the tunnel axis, counting slow frames, and the on-screen display. Most tests build a
 * fresh flight with FlightOnTheDouble, which reinstalls the double and clears its record. They
 * then set the camera through SceneEntity, hold keys or script frame rates, and call one rule.
 * Results come back from the double's scene, or from the record through CallsStartingWith and
 * Effects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/game/FlightState.h"
#include "src/game/tests/FlightOnTheDouble.h"

namespace {
// FlightOnTheDouble creates the camera first, so it gets this handle.
constexpr Handle kCamera = 1;
}

TEST(ForwardSpeed, IsZeroInTheFirstPass) {
    FlightState s;
    EXPECT_EQ(ForwardSpeed(s), 0.0f);
}

// The expected steps fit 8 × (80 − drag) / 80 / divisor. Each pass lowers drag by one from 80, and
// the divisor by one from 10 until it stops at 1. For example, pass 2 gives 8 × 2 / 80 / 8 =
// 0.025.
TEST(ForwardSpeed, RampsUpOverTenDividedAndEightyDraggedPasses) {
    FlightState s = FlightOnTheDouble();
    std::vector<float> moved;
    for (int pass = 0; pass < 90; ++pass) {
        float z = SceneEntity(kCamera).position.z;
        MoveForward(s);
        moved.push_back(SceneEntity(kCamera).position.z - z);
    }
    EXPECT_EQ(moved[0], 0.0f);
    EXPECT_NEAR(moved[1], 0.1f / 9.0f, 1e-5f);   // drag 79, divisor 9
    EXPECT_NEAR(moved[2], 0.2f / 8.0f, 1e-5f);   // drag 78, divisor 8
    EXPECT_NEAR(moved[9], 0.9f, 1e-5f);    // drag 71, divisor 1
    EXPECT_NEAR(moved[40], 4.0f, 1e-5f);    // drag 40
    EXPECT_NEAR(moved[80], 8.0f, 1e-5f);    // the ramp is over
    EXPECT_NEAR(moved[89], 8.0f, 1e-5f);
    // Non-decreasing up to pass 80: the shrinking divisor never makes a step shorter than the one
    // before.
    EXPECT_TRUE(std::is_sorted(moved.begin(), moved.begin() + 81));
    EXPECT_EQ(s.RampDrag, 0);
    EXPECT_EQ(s.RampDivisor, 1);
}

TEST(MoveForward, FliesWhereTheMouseHasTurnedTheCamera) {
    // Each step is 8 × (sin yaw · cos pitch, −sin pitch, cos yaw · cos pitch). For yaw −30, x = 8
    // × −0.5 = −4 and z = 8 × 0.866 = 6.9282.
    struct Case { float pitch, yaw, x, y, z; } cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 8.0f},      // straight ahead along +Z
        {0.0f, 90.0f, 8.0f, 0.0f, 0.0f},     // a quarter turn of yaw faces +X
        {0.0f, -30.0f, -4.0f, 0.0f, 6.9282f},
        {30.0f, 0.0f, 0.0f, -4.0f, 6.9282f},  // positive pitch looks down
    };
    for (const Case& c : cases) {
        FlightState s = FlightOnTheDouble();
        // Drag 0 with divisor 1 skips the ramp.
        s.RampDrag = 0;
        s.RampDivisor = 1;  // cruising at 8
        SceneEntity(kCamera).position = {10.0f, 20.0f, 30.0f};
        SceneEntity(kCamera).rotation = {c.pitch, c.yaw, 0.0f};
        MoveForward(s);
        SCOPED_TRACE(std::to_string(c.pitch) + " " + std::to_string(c.yaw));
        EXPECT_NEAR(SceneEntity(kCamera).position.x, 10.0f + c.x, 1e-3f);
        EXPECT_NEAR(SceneEntity(kCamera).position.y, 20.0f + c.y, 1e-3f);
        EXPECT_NEAR(SceneEntity(kCamera).position.z, 30.0f + c.z, 1e-3f);
    }
}

TEST(ForwardSpeed, CruisesAt8PlusPointsOver150PlusThrottleOver9) {
    // The values fit 8 + points/150 + throttle/9 with no clamping of the throttle. For example,
    // 1500 points with throttle 2 give 8 + 10 + 0.2222 = 18.2222, and throttle −60 gives 8 −
    // 6.6667 = 1.3333.
    struct Case { int32_t points, throttle; float speed; } cases[] = {
        {0, 0, 8.0f},       {0, 100, 19.111111f}, {0, -50, 2.4444444f}, {150, 0, 9.0f},
        {1500, 2, 18.222222f}, {0, 160, 25.777779f}, {0, -60, 1.3333333f},
    };
    for (const Case& c : cases) {
        FlightState s;
        s.RampDrag = 0;
        s.RampDivisor = 1;
        s.Points = c.points;
        s.Throttle = c.throttle;
        EXPECT_NEAR(ForwardSpeed(s), c.speed, 1e-5f) << c.points << " " << c.throttle;
    }
}

TEST(Throttle, SettlesOneTowardsZeroThenClamps) {
    // One step towards zero, then a clamp to −50…100. So 102 goes to 101 and then 100, 160 goes to
    // 159 and then 100, and −52 goes to −51 and then −50.
    struct Case { int32_t before, after; } cases[] = {
        {0, 0}, {1, 0}, {-1, 0}, {2, 1}, {-2, -1}, {100, 99}, {102, 100}, {103, 100}, {-52, -50}, {-49, -48},
        {160, 100}, {-60, -50},
    };
    for (const Case& c : cases) EXPECT_EQ(SettledThrottle(c.before), c.after) << c.before;
}

TEST(Throttle, HeldKeysMoveItOnePerPassWithinMinus50To100) {
    FlightState s = FlightOnTheDouble();
    // Keys are read before settling. Settling alone takes one off, so a held arrow has to move the
    // throttle by two for the net step of one the loops expect.
    auto pass = [&s] {
        ReadThrottleKeys(s);
        SettleThrottle(s);
        return s.Throttle;
    };

    HoldKeys({kKeyArrowUp});
    for (int n = 1; n <= 100; ++n) ASSERT_EQ(pass(), n);
    EXPECT_EQ(pass(), 100);

    HoldKeys({});
    for (int n = 99; n >= 0; --n) ASSERT_EQ(pass(), n);
    EXPECT_EQ(pass(), 0);

    HoldKeys({kKeyArrowDown});
    for (int n = 1; n <= 50; ++n) ASSERT_EQ(pass(), -n);
    EXPECT_EQ(pass(), -50);

    // Both arrows held cancel out, so −50 only settles to −49.
    HoldKeys({kKeyArrowUp, kKeyArrowDown});  // both held: only the settling
    EXPECT_EQ(pass(), -49);
}

TEST(TurnLimits, KeepPitchAndYawWithin45DegreesAndLeaveRoll) {
    // Pitch and yaw are clamped to ±45 degrees, and roll, even 170, stays as given.
    struct Case { float pitch, yaw, roll, pitchAfter, yawAfter; } cases[] = {
        {10.0f, -20.0f, 90.0f, 10.0f, -20.0f}, {60.0f, 0.0f, 5.0f, 45.0f, 0.0f},
        {-60.0f, 3.0f, 5.0f, -45.0f, 3.0f},    {0.0f, 60.0f, -5.0f, 0.0f, 45.0f},
        {2.0f, -60.0f, 0.0f, 2.0f, -45.0f},    {50.0f, -70.0f, 170.0f, 45.0f, -45.0f},
        {45.0f, -45.0f, 0.0f, 45.0f, -45.0f},
    };
    for (const Case& c : cases) {
        FlightState s = FlightOnTheDouble();
        SceneEntity(kCamera).rotation = {c.pitch, c.yaw, c.roll};
        LimitTurn(s);
        SCOPED_TRACE(std::to_string(c.pitch) + " " + std::to_string(c.yaw));
        EXPECT_EQ(SceneEntity(kCamera).rotation.x, c.pitchAfter);
        EXPECT_EQ(SceneEntity(kCamera).rotation.y, c.yawAfter);
        EXPECT_EQ(SceneEntity(kCamera).rotation.z, c.roll);
        bool limited = c.pitch != c.pitchAfter || c.yaw != c.yawAfter;
        // The rotation is written back only when a clamp changed something, so an in-range turn
        // makes no call.
        EXPECT_EQ(CallsStartingWith("I3D_SetEntityRotation").empty(), !limited);
    }
}

TEST(Drift, PullsTheCameraGentlyTowardsTheAxisKeepingZ) {
    FlightState s = FlightOnTheDouble();
    // Each call moves the camera 0.2 % of its offset from the centre. x goes from 100 to 99.82
    // (offset 90), y from −50 to −49.88 (offset −60), and z is untouched.
    s.TunnelCentreX = 10.0f;
    s.TunnelCentreY = 10.0f;
    SceneEntity(kCamera).position = {100.0f, -50.0f, 7.0f};
    DriftTowardsAxis(s);
    EXPECT_FLOAT_EQ(SceneEntity(kCamera).position.x, 99.82f);
    EXPECT_FLOAT_EQ(SceneEntity(kCamera).position.y, -49.88f);
    EXPECT_EQ(SceneEntity(kCamera).position.z, 7.0f);
}

TEST(FrameRate, CountsFramesBelow28) {
    FlightState s = FlightOnTheDouble();
    for (int fps : {27, 28, 30, 0, 15, 29}) {
        // Each iteration scripts one frame rate, then takes one sample. Of 27, 28, 30, 0, 15 and
        // 29, only 27, 0 and 15 are below 28.
        AddScript("from 0 fps " + std::to_string(fps));
        SampleFrameRate(s);
    }
    EXPECT_EQ(s.LowFpsFrames, 3);
}

TEST(Display, DrawsOneIconPerLifeAndThePointsLine) {
    FlightState s = FlightOnTheDouble();
    s.Points = 57;
    DrawDisplay(s);
    std::vector<std::string> expected;
    // Ten life icons are expected at x = 10, 31, …, 199, 21 apart, all at y 10.
    for (int x = 10; x <= 199; x += 21) expected.push_back("I3D_DrawSprite2D|6|" + std::to_string(x) + "|10");
    // The points line uses the small font, handle 4, at (10, 30).
    expected.push_back("I3D_DrawText2D|4|10|30|Points: 57|0xB2808080");
    EXPECT_EQ(Effects(), expected);

    // Clearing the record here lets the second check see only the second draw.
    engine_double::ClearCalls();
    s.Lives = 0;
    s.Points = 0;
    DrawDisplay(s);
    // With no lives no sprite is drawn, but the points line still is.
    EXPECT_EQ(Effects(), std::vector<std::string>{"I3D_DrawText2D|4|10|30|Points: 0|0xB2808080"});
}
