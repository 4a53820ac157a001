// A flight in the real game window, played like a player: the menu's plane clicked, a stretch of tunnel,
// pause, a cheat typed into the cheat box, Escape back to the menu. Checks what a player sees (life icons,
// "Pause" over a still image, the cheat box, the fading "Cheater" banner, the menu again) and hears (the
// flight song from its start after the click, the menu song from its start after Escape).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "tests/end_to_end/FlightView.h"
#include "tests/end_to_end/GameSession.h"
#include "tests/end_to_end/SongCheck.h"

using namespace e2e;
using namespace std::chrono_literals;

namespace {

bool IsWhite(Rgb c) { return c.r > 220 && c.g > 220 && c.b > 220; }

double Difference(const Image& a, const Image& b) { return MeanDifference(a, b, a.Whole(), 7); }

// Large red words over the flight: "Pause" and "Cheater".
const Rect kPauseWord{225, 262, 430, 340};
const Rect kCheaterWord{225, 262, 520, 340};

// A player's key press lasts a few frames, shorter than the keyboard's repeat delay: the pause reads P
// twice a frame, and a press that ends within one frame may end there unseen.
void Press(Screen& x, const std::string& key) {
    x.KeyDown(key);
    Sleep(400ms);
    x.KeyUp(key);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(FlightWindow, FromTheClickOnThePlaneThroughPauseAndACheatBackToTheMenuWithItsSongs) {
    const auto launched = std::chrono::steady_clock::now();
    GameSession session({}, Sound::Recorded);
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();
    session.Keep(session.FirstMenu(), "01-menu");
    EXPECT_TRUE(ShowsMenuLogo(session.FirstMenu())) << "the menu is shown";

    // The button is held on the plane, following it, until it is picked and the flight begins.
    const bool started = StartFlight(session);
    const double clicked = SecondsSince(launched);
    ASSERT_TRUE(started) << "a click on the plane starts the flight";
    session.MovePointer({400, 300});

    // A crash found in the first pass may already have cost a life by the time of the screenshot.
    const auto start = session.WaitForShot(InFlight, "02-flight-start");
    ASSERT_TRUE(start) << "no life icons in the flight";
    EXPECT_GE(LifeIcons(*start), 9) << "the row of life icons at the start of the flight";
    const auto later =
        session.WaitForShot([&](const Image& shot) { return Difference(*start, shot) > 5; }, "03-flight-later");
    ASSERT_TRUE(later) << "the view does not move through the tunnel";
    EXPECT_GE(LifeIcons(*later), 1) << "the life icons stay in their row";

    // Pause: P, then P again; the image stays still under "Pause" while it lasts.
    Press(session.X(), "p");
    const auto paused =
        session.WaitForShot([](const Image& shot) { return Count(shot, kPauseWord, IsFlightRed) > 1200; }, "04-pause");
    ASSERT_TRUE(paused) << "\"Pause\" is not written in red over the flight";
    Image still;
    EXPECT_TRUE(HoldsFor([&] { return Difference(*paused, still = session.Grab()) < 1; }, 1500ms))
        << "something moves while paused";
    session.Keep(still, "05-pause-still");
    Press(session.X(), "p");
    EXPECT_TRUE(session.WaitForShot([&](const Image& shot) { return Difference(still, shot) > 5; }, "06-resumed"))
        << "the flight does not go on after P is pressed again";

    // The cheat box: C opens it; a code typed in any case is taken.
    Press(session.X(), "c");
    ASSERT_TRUE(session.WaitForShot(
        [](const Image& shot) {
            return Count(shot, {200, 180, 400, 280}, IsWhite) > 3200;
        },
        "07-cheat-box"))
        << "C does not open the cheat box";
    // The press of C that opened the box can reach its edit line as a typed "c"; the line is cleared first.
    for (int i = 0; i < 3; ++i) session.X().Key("BackSpace");
    session.X().Type("zEsT");
    session.X().Key("Return");
    int strong = 0;
    ASSERT_TRUE(session.WaitForShot(
        [&](const Image& shot) { return (strong = Count(shot, kCheaterWord, IsFlightRed)) > 1200; }, "08-cheater"))
        << "no \"Cheater\" banner";
    const auto faded = session.WaitForShot(
        [&](const Image& shot) { return Count(shot, kCheaterWord, IsFlightRed) < strong / 2; }, "09-cheater-faded");
    EXPECT_TRUE(faded) << "the banner does not fade";
    if (faded) {
        EXPECT_EQ(LifeIcons(*faded), 10) << "with the cheat all ten lives are shown";
    }

    // Escape ends the flight; a flight with a cheat goes straight back to the menu. (A machine too busy to keep
    // the frame rate gets the frame-rate rule's message first; it is answered.)
    double escaped = SecondsSince(launched);
    Press(session.X(), "Escape");
    std::optional<Box> message;
    ASSERT_TRUE(session.WaitForShot([&](const Image& shot) {
        return ShowsMenuLogo(shot) || (message = FindBox(shot));
    })) << "Escape leads neither to the menu nor to a message";
    if (message) {
        const Image shot = session.Shot("10-frame-rate-message");
        ASSERT_EQ(message->buttons, 1);
        ASSERT_TRUE(IsFrameRateMessage(shot, *message, session.Folder() + "/10-frame-rate-message-read.png"))
            << "a box other than the frame-rate message after Escape";
        std::printf("the flight ended with the frame-rate message: this machine is busy\n");
        session.X().Key("Return");
        escaped = SecondsSince(launched);
    }
    ASSERT_TRUE(session.WaitForShot(ShowsMenuLogo, "10-menu-again")) << "Escape does not return to the menu";

    // The game runs on in the menu while the menu song plays on for long enough to be compared.
    EXPECT_TRUE(WaitUntil([&] { return session.RecordedSeconds() > escaped + 7 || !session.Game().Running(); }, 60s))
        << "the recording stopped at " << session.RecordedSeconds() << " s";
    ASSERT_TRUE(session.Game().Running()) << "the game ended in the menu\n" << session.Game().Log();

    // The recording: the flight song starts with the flight, the menu song with the return.
    const std::string data = std::string(GAME_DIR) + "/Data/";
    const SongCheck flight = SongStartsNear(session.Recording(), clicked, data + "4.ogg");
    EXPECT_TRUE(flight.found) << "the flight song does not play from its start when the flight begins: "
                              << flight.Describe();
    const SongCheck menu = SongStartsNear(session.Recording(), escaped, data + "5.ogg");
    EXPECT_TRUE(menu.found) << "the menu song does not play from its start after the flight: " << menu.Describe();
}
