// The end of a flight in the real game window, without the high-score library: the menu's plane clicked,
// the plane steered into the wall until no life is left, and the connection question expected. "Ja" (Enter)
// must bring the question back, "Nein" (Escape) must lead to the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "FlightView.h"
#include "GameSession.h"
#include "ServiceProcess.h"

using namespace e2e;
using namespace std::chrono_literals;

namespace {

// Where the menu's plane is: lit, it is orange against a sky of full blue (the logo left out).
std::optional<Point> MenuPlane(const Image& shot) {
    std::vector<int> xs, ys;
    for (int y = 90; y < 450; ++y)
        for (int x = 0; x < shot.Width(); ++x) {
            if (x > 480 && y < 100) continue;
            const Rgb c = shot.At(x, y);
            if (c.r > 200 && c.b < 190 && c.r - c.b > 40) xs.push_back(x), ys.push_back(y);
        }
    if (xs.size() < 160) return std::nullopt;
    std::nth_element(xs.begin(), xs.begin() + long(xs.size() / 2), xs.end());
    std::nth_element(ys.begin(), ys.begin() + long(ys.size() / 2), ys.end());
    return Point{double(xs[xs.size() / 2]), double(ys[ys.size() / 2])};
}

// A modal box: its body colour over a large part of the middle; its place and the number of its buttons.
struct Box {
    Rect place;
    int buttons = 0;
};
std::optional<Box> FindBox(const Image& shot) {
    const auto body = NearTo({240, 240, 240}, 0), face = NearTo({225, 225, 225}, 0);
    if (shot.Empty() || Count(shot, {100, 100, 700, 500}, body) < 24000) return std::nullopt;
    Box box{Bounds(shot, {100, 100, 700, 500}, body), 0};
    // The row of the box with most button face, above or below the labels: each run of face is one button.
    int bestFace = 0;
    for (int y = box.place.y0; y < box.place.y1; ++y) {
        int faces = 0, runs = 0;
        bool inside = false;
        for (int x = box.place.x0; x < box.place.x1; ++x) {
            const bool on = face(shot.At(x, y));
            faces += on;
            runs += on && !inside;
            inside = on;
        }
        if (faces > bestFace) bestFace = faces, box.buttons = runs;
    }
    if (bestFace < 40) box.buttons = 0;
    return box;
}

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
        // The button is held on the plane as it flies; the menu picks under the pointer every frame.
        bool down = false;
        const bool started = WaitUntil(
            [&] {
                const Image shot = session.Grab();
                if (InFlight(shot)) return true;
                if (const auto plane = MenuPlane(shot)) {
                    session.MovePointer(*plane);
                    if (!down) session.X().Button(1, down = true);
                } else if (down) {
                    session.X().Button(1, down = false);
                }
                return false;
            },
            90s, GameSession::kShotInterval);
        if (down) session.X().Button(1, false);
        ASSERT_TRUE(started) << "the plane could not be clicked";
        session.Keep(session.Grab(), "1-flight");

        // Turned as far as the flight allows, the plane keeps flying into the wall.
        int turns = 0;
        std::optional<Box> box;
        const auto shot = session.WaitForShot(
            [&](const Image& shot) {
                if (turns++ < 6) session.X().MovePointerBy(150, 0);
                return (box = FindBox(shot)).has_value();
            },
            "", 180s, 500ms);
        ASSERT_TRUE(shot) << "no box after the last life";
        if (box->buttons == 2) {
            session.Keep(*shot, "2-question");
            question = box;
            first = *shot;
            break;
        }
        std::printf("flight %d ended with a %d-button box (see 2-message-%d.png); flying again\n", flight,
                    box->buttons, flight);
        session.Keep(*shot, "2-message-" + std::to_string(flight));
        session.X().Key("Return");
    }
    ASSERT_TRUE(question) << "no flight ended with the question";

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
    EXPECT_TRUE(session.WaitForShot([&](const Image& shot) { return MeanDifference(*menu, shot, shot.Whole(), 4) > 1; }))
        << "the menu stands still";
    EXPECT_TRUE(session.Game().Running()) << "the game ended\n" << session.Game().Log();
}
