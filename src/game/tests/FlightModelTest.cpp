#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/game/tests/FakeEngine.h"
#include "src/game/FlightState.h"

namespace {
constexpr Handle kCamera = 1;
}

TEST(ForwardSpeed, IsZeroInTheFirstPass) {
    FlightState s;
    EXPECT_EQ(ForwardSpeed(s), 0.0f);
}

TEST(ForwardSpeed, RampsUpOverTenDividedAndEightyDraggedPasses) {
    InstallFakeEngine();
    FlightState s = FakeFlight();
    std::vector<float> moved;
    for (int pass = 0; pass < 90; ++pass) {
        float z = fake.entities[kCamera].z;
        MoveForward(s);
        moved.push_back(fake.entities[kCamera].z - z);
    }
    EXPECT_EQ(moved[0], 0.0f);
    EXPECT_NEAR(moved[1], 0.1f / 9.0f, 1e-5f);   // drag 79, divisor 9
    EXPECT_NEAR(moved[2], 0.2f / 8.0f, 1e-5f);   // drag 78, divisor 8
    EXPECT_NEAR(moved[9], 0.9f, 1e-5f);    // drag 71, divisor 1
    EXPECT_NEAR(moved[40], 4.0f, 1e-5f);    // drag 40
    EXPECT_NEAR(moved[80], 8.0f, 1e-5f);    // the ramp is over
    EXPECT_NEAR(moved[89], 8.0f, 1e-5f);
    EXPECT_TRUE(std::is_sorted(moved.begin(), moved.begin() + 81));
    EXPECT_EQ(s.RampDrag, 0);
    EXPECT_EQ(s.RampDivisor, 1);
}

TEST(ForwardSpeed, CruisesAt8PlusPointsOver150PlusThrottleOver9) {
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
    struct Case { int32_t before, after; } cases[] = {
        {0, 0}, {1, 0}, {-1, 0}, {2, 1}, {-2, -1}, {100, 99}, {102, 100}, {103, 100}, {-52, -50}, {-49, -48},
        {160, 100}, {-60, -50},
    };
    for (const Case& c : cases) EXPECT_EQ(SettledThrottle(c.before), c.after) << c.before;
}

TEST(Throttle, HeldKeysMoveItOnePerPassWithinMinus50To100) {
    InstallFakeEngine();
    FlightState s = FakeFlight();
    auto pass = [&s] {
        ReadThrottleKeys(s);
        SettleThrottle(s);
        return s.Throttle;
    };

    fake.keys = {kKeyArrowUp};
    for (int n = 1; n <= 100; ++n) ASSERT_EQ(pass(), n);
    EXPECT_EQ(pass(), 100);

    fake.keys = {};
    for (int n = 99; n >= 0; --n) ASSERT_EQ(pass(), n);
    EXPECT_EQ(pass(), 0);

    fake.keys = {kKeyArrowDown};
    for (int n = 1; n <= 50; ++n) ASSERT_EQ(pass(), -n);
    EXPECT_EQ(pass(), -50);

    fake.keys = {kKeyArrowUp, kKeyArrowDown};  // both held: only the settling
    EXPECT_EQ(pass(), -49);
}

TEST(TurnLimits, KeepPitchAndYawWithin45DegreesAndLeaveRoll) {
    struct Case { float pitch, yaw, roll, pitchAfter, yawAfter; } cases[] = {
        {10.0f, -20.0f, 90.0f, 10.0f, -20.0f}, {60.0f, 0.0f, 5.0f, 45.0f, 0.0f},
        {-60.0f, 3.0f, 5.0f, -45.0f, 3.0f},    {0.0f, 60.0f, -5.0f, 0.0f, 45.0f},
        {2.0f, -60.0f, 0.0f, 2.0f, -45.0f},    {50.0f, -70.0f, 170.0f, 45.0f, -45.0f},
        {45.0f, -45.0f, 0.0f, 45.0f, -45.0f},
    };
    for (const Case& c : cases) {
        InstallFakeEngine();
        FlightState s = FakeFlight();
        fake.entities[kCamera].pitch = c.pitch;
        fake.entities[kCamera].yaw = c.yaw;
        fake.entities[kCamera].roll = c.roll;
        LimitTurn(s);
        SCOPED_TRACE(std::to_string(c.pitch) + " " + std::to_string(c.yaw));
        EXPECT_EQ(fake.entities[kCamera].pitch, c.pitchAfter);
        EXPECT_EQ(fake.entities[kCamera].yaw, c.yawAfter);
        EXPECT_EQ(fake.entities[kCamera].roll, c.roll);
        bool limited = c.pitch != c.pitchAfter || c.yaw != c.yawAfter;
        EXPECT_EQ(CallsStartingWith("I3D_SetEntityRotation").empty(), !limited);
    }
}

TEST(Drift, PullsTheCameraGentlyTowardsTheAxisKeepingZ) {
    InstallFakeEngine();
    FlightState s = FakeFlight();
    s.TunnelCentreX = 10.0f;
    s.TunnelCentreY = 10.0f;
    fake.entities[kCamera] = {100.0f, -50.0f, 7.0f};
    DriftTowardsAxis(s);
    EXPECT_FLOAT_EQ(fake.entities[kCamera].x, 99.82f);
    EXPECT_FLOAT_EQ(fake.entities[kCamera].y, -49.88f);
    EXPECT_EQ(fake.entities[kCamera].z, 7.0f);
}

TEST(FrameRate, CountsFramesBelow28) {
    InstallFakeEngine();
    FlightState s = FakeFlight();
    for (int fps : {27, 28, 30, 0, 15, 29}) {
        fake.fps = fps;
        SampleFrameRate(s);
    }
    EXPECT_EQ(s.LowFpsFrames, 3);
}

TEST(Display, DrawsOneIconPerLifeAndThePointsLine) {
    InstallFakeEngine();
    FlightState s = FakeFlight();
    s.Points = 57;
    DrawDisplay(s);
    std::vector<std::string> expected;
    for (int x = 10; x <= 199; x += 21) expected.push_back("I3D_DrawSprite2D 6 " + std::to_string(x) + " 10");
    expected.push_back("I3D_DrawText2D 4 10 30 Points: 57 0xB2808080");
    EXPECT_EQ(fake.calls, expected);

    fake.calls.clear();
    s.Lives = 0;
    s.Points = 0;
    DrawDisplay(s);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"I3D_DrawText2D 4 10 30 Points: 0 0xB2808080"});
}
