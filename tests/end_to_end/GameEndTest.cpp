// The end of a flight in the real game window, without the high-score library: the menu's plane clicked,
// the plane steered into the wall until no life is left, and the connection question expected. "Ja" (Enter)
// must bring the question back, "Nein" (Escape) must lead to the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "tests/end_to_end/FlightView.h"
#include "tests/end_to_end/GameSession.h"
#include "tests/common/ServiceProcess.h"

using namespace e2e;
using namespace std::chrono_literals;

namespace {

// The game's folder without the high-score library: the same for every machine, service or not.
std::string GameWithoutLibrary(const std::filesystem::path& where) {
    const auto game = where / "game";
    std::filesystem::copy(GAME_DIR, game, std::filesystem::copy_options::recursive);
    std::filesystem::remove(game / "Data" / "ITop10.so");
    return game.string();
}

}  // namespace

TEST(GameEndWindow, TheLastLifeAsksAboutTheConnectionJaAsksAgainNeinLeadsToTheMenu) {
    top10test::TempDir folder;
    GameSession session({}, Sound::Silent, GameWithoutLibrary(folder.Path()));
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();

    // A busy machine can hold the frame rate down long enough for the frame-rate rule, whose one-button
    // message then takes the place of the question: such a flight is flown again.
    std::optional<Box> question;
    Image first;
    for (int flight = 1; flight <= 3 && !question; ++flight) {
        ASSERT_TRUE(session.WaitForShot(ShowsMenuLogo)) << "no menu for flight " << flight;
        ASSERT_TRUE(StartFlight(session)) << "the plane could not be clicked";
        session.Keep(session.Grab(), "1-flight");

        std::optional<Box> box;
        const auto shot = FlyIntoTheWall(session, box);
        ASSERT_TRUE(shot) << "no box after the last life";
        if (box->buttons == 2) {
            session.Keep(*shot, "2-question");
            question = box;
            first = *shot;
            break;
        }
        // Any other box is the frame-rate rule's message; nothing else ends a flight without the library.
        const std::string name = "2-message-" + std::to_string(flight);
        session.Keep(*shot, name);
        ASSERT_TRUE(IsFrameRateMessage(*shot, *box, session.Folder() + "/" + name + "-read.png"))
            << "flight " << flight << " ended with a box that is neither the question nor the frame-rate message";
        std::printf("flight %d ended with the frame-rate message (%s.png); flying again\n", flight, name.c_str());
        session.X().Key("Return");
    }
    if (!question)
        GTEST_SKIP() << "this machine was too busy to keep the frame rate through any of three flights, and such a "
                        "machine is never asked the question";

    // "Ja": the attempt is made again, fails again, and the question comes back naming the reason anew.
    session.X().Key("Return");
    const auto again = session.WaitForShot(
        [&](const Image& shot) {
            const auto box = FindBox(shot);
            return box && box->buttons == 2 && CountDifferent(first, shot, question->place, 100) > 30;
        },
        "3-question-again");
    ASSERT_TRUE(again) << "the question did not come back";

    // "Nein": the menu, and the game runs on in it.
    session.X().Key("Escape");
    const auto menu = session.WaitForShot(ShowsMenuLogo, "4-menu");
    ASSERT_TRUE(menu) << "no menu after Nein";
    EXPECT_TRUE(session.WaitForShot([&](const Image& shot) {
        return MeanDifference(*menu, shot, shot.Whole(), 4) > 1;
    })) << "the menu stands still";
    EXPECT_TRUE(session.Game().Running()) << "the game ended\n" << session.Game().Log();
}
