// Another program destroys the game's window (as `xdotool windowclose` does): the game takes it as the
// window's close and ends with exit code 0, wherever it is.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "tests/end_to_end/FlightView.h"
#include "tests/end_to_end/GameSession.h"

using namespace e2e;
using namespace std::chrono_literals;

namespace {

// Destroys the window and waits for the game to end; the time it took goes to the test's record.
void DestroyAndExpectExitZero(GameSession& session) {
    const auto destroyed = std::chrono::steady_clock::now();
    session.X().Destroy(session.Window());
    const auto code = session.Game().WaitForExit(20s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - destroyed).count();
    ASSERT_TRUE(code) << "still running 20 s after its window was destroyed";
    EXPECT_EQ(*code, 0) << session.Game().Log();
    std::printf("the game ended %.3f s after its window was destroyed\n", seconds);
    ::testing::Test::RecordProperty("seconds_to_exit", std::to_string(seconds));
}

}  // namespace

TEST(WindowLoss, InTheMenuEndsTheGameWithExitCodeZero) {
    GameSession session;
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();
    DestroyAndExpectExitZero(session);
}

TEST(WindowLoss, InAFlightEndsTheGameWithExitCodeZero) {
    GameSession session;
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();
    // The plane's route lingers at the left edge of the menu's view: hold the button there until it is
    // picked and the flight begins.
    session.MovePointer({30, 400});
    session.X().Button(1, true);
    const bool flying = session.WaitForShot(InFlight, "flight", 90s).has_value();
    session.X().Button(1, false);
    ASSERT_TRUE(flying) << "the flight did not start";
    ASSERT_TRUE(session.Game().Running());
    DestroyAndExpectExitZero(session);
}
