// The main menu as a player sees it: the real game and engine in a window, checked from screenshots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/end_to_end/GameSession.h"

using namespace e2e;
using namespace std::chrono_literals;

namespace {

// Something solid in front of the sky: the particles only add light, and the sky is full blue.
bool IsSolid(Rgb c) { return c.b < 232; }

// Between the title and the Top-10 object: nothing solid but the plane.
const Rect kFlightArea{0, 105, 800, 445};
// The lower half of the hint line's lower-case letters, left of the pot.
const Rect kHintArea{0, 558, 660, 582};

}  // namespace

TEST(Menu, ShowsSkyLogoTitleHintTerrainPlanePotAndTop10ThenAClickOnThePotEndsIt) {
    GameSession session;
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();

    // The first frames: the title starts stretched nearly ten times its height.
    const Image& intro = session.FirstMenu();
    session.Keep(intro, "00-intro");
    EXPECT_GT(Count(intro, {0, 150, 440, 600}, IsTextRed), 400) << "the stretched title reaches far down";

    // Within three seconds the title has its normal height. Then a screenshot every quarter second for six
    // seconds, to see the hint line and the plane move.
    ASSERT_TRUE(session.WaitForShot(GameSession::TitleAtItsHeight, "01-title-at-its-height")) << "the title never shrank";
    std::vector<Image> shots;
    std::vector<std::chrono::steady_clock::time_point> times;
    for (int i = 0; i < 24; ++i) {
        times.push_back(std::chrono::steady_clock::now());
        shots.push_back(session.Grab());
        ASSERT_FALSE(shots.back().Empty());
        std::this_thread::sleep_until(times.back() + 250ms);
    }
    shots[0].SavePng(session.Folder() + "/01-menu.png");
    shots[4].SavePng(session.Folder() + "/02-menu-a-second-later.png");

    // The rising band's big soft particles drift over the scene and lighten whatever lies behind them, so a
    // colour is looked for in the shot where the band covers least of its place.
    auto clearest = [&](Rect area) -> const Image& {
        size_t best = 0;
        for (size_t i = 1; i < shots.size(); ++i)
            if (Fraction(shots[i], area, IsMenuSky) > Fraction(shots[best], area, IsMenuSky)) best = i;
        return shots[best];
    };
    // Or it must hold in a good part of the shots.
    auto inManyShots = [&](const std::function<bool(const Image&)>& holds) {
        size_t n = 0;
        for (const Image& shot : shots) n += holds(shot) ? 1 : 0;
        return n >= shots.size() / 3;
    };

    // Sky: the background colour wherever nothing else is.
    EXPECT_TRUE(inManyShots([](const Image& shot) { return GameSession::MenuShown(shot); }));

    // Title: red text at the top left with its grey shadow below and to the right, and nothing stretched.
    const Image& titleShot = clearest(kTitleArea);
    const auto red = Centroid(titleShot, kTitleArea, IsTextRed, 800);
    const auto grey = Centroid(titleShot, kTitleArea, IsShadowGrey, 200);
    ASSERT_TRUE(red && grey) << Count(titleShot, kTitleArea, IsTextRed) << " red, "
                             << Count(titleShot, kTitleArea, IsShadowGrey) << " grey";
    EXPECT_GT(grey->x, red->x);
    EXPECT_GT(grey->y, red->y);
    // (The plane's red markings may pass below it.)
    for (const Image& shot : shots)
        ASSERT_LT(Count(shot, {0, 110, 440, 445}, IsTextRed), 150) << "the title is back to its height";

    // Logo at the top right: the image at (500, 0) wherever it is not magenta, the magenta not drawn. It
    // lies over the scene, so no particle lightens it.
    const Image& menu = shots[0];
    const auto logo = Image::LoadPng(std::string(GAME_DIR) + "/Data/Tolmarwerk.png");
    ASSERT_TRUE(logo);
    int logoPixels = 0, logoMatches = 0, magentaShown = 0;
    for (int y = 0; y < logo->Height(); ++y)
        for (int x = 0; x < logo->Width(); ++x) {
            const Rgb want = logo->At(x, y), got = menu.At(500 + x, y);
            if (Near(want, {255, 0, 255}, 0)) {
                magentaShown += Near(got, {255, 0, 255}, 60);
                continue;
            }
            ++logoPixels;
            logoMatches += Near(got, want, 24);
        }
    EXPECT_GT(logoMatches, logoPixels * 9 / 10) << logoMatches << " of " << logoPixels;
    EXPECT_EQ(magentaShown, 0);

    // Pot and Top-10 object where the default camera shows them: the red pot, the golden plaque.
    const Point pot = Project(8, -6, 10), top10 = Project(-5, -5, 10);
    auto isPotRed = [](Rgb c) { return c.r >= 90 && c.r - c.g >= 50 && c.r - c.b >= 50 && c.g < 140; };
    auto isGold = [](Rgb c) { return c.r >= 170 && c.g >= 90 && c.g <= 230 && c.b <= 150 && c.r - c.b >= 80; };
    const Rect potArea{int(pot.x) - 40, int(pot.y) - 30, int(pot.x) + 40, int(pot.y) - 5};
    const Rect top10Area{int(top10.x) - 80, int(top10.y) - 35, int(top10.x) + 80, int(top10.y) + 35};
    EXPECT_TRUE(inManyShots([&](const Image& shot) { return Fraction(shot, potArea, isPotRed) > 0.5; }));
    EXPECT_TRUE(inManyShots([&](const Image& shot) { return Fraction(shot, top10Area, isGold) > 0.4; }));

    // Terrain: the fogged hills, darker than the sky, fill the bottom below a skyline that stands still. A
    // particle can only hide the ground's edge, never make one, so each half of the shots gives the highest
    // edge it saw.
    auto isGround = [](Rgb c) { return c.b < 215; };
    auto skyline = [&](size_t from, size_t to, int x) {
        int top = 600;
        for (size_t i = from; i < to; ++i)
            for (int y = 440; y < std::min(top, 597); ++y)
                if (isGround(shots[i].At(x, y)) && isGround(shots[i].At(x, y + 1)) && isGround(shots[i].At(x, y + 2))) {
                    top = y;
                    break;
                }
        return top;
    };
    int columns = 0, steady = 0;
    for (int x = 4; x < 660; x += 8) {
        if (x > 80 && x < 310) continue;  // the Top-10 object
        ++columns;
        const int first = skyline(0, shots.size() / 2, x), second = skyline(shots.size() / 2, shots.size(), x);
        steady += first < 600 && std::abs(first - second) <= 3;
    }
    EXPECT_GT(steady, columns * 4 / 5) << steady << " of " << columns << " columns";

    // The hint line moves left, 3 pixels per frame: at most 90 pixels a second at the menu's 30 frames a second
    // (fewer on a busy machine), with its shadow.
    const int hintBefore = LeftmostX(shots[0], kHintArea, IsTextRed);
    ASSERT_GE(hintBefore, 20);
    int hintAfter = -1;
    ASSERT_TRUE(WaitUntil([&] {
        hintAfter = LeftmostX(session.Grab(), kHintArea, IsTextRed);
        return hintAfter >= 0 && hintAfter <= hintBefore - 20;
    })) << "the hint line does not move left: at " << hintAfter << " after " << hintBefore;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - times[0]).count();
    EXPECT_LT(hintBefore - hintAfter, 110 * seconds);
    EXPECT_TRUE(inManyShots([&](const Image& shot) {
        const int left = LeftmostX(shot, kHintArea, IsTextRed);
        return left >= 0 && Count(shot, {left, 545, 660, 600}, IsShadowGrey) > 50;
    })) << "the hint line's shadow";

    // The plane: the only solid thing in the sky, seen at places far apart along its route. It crosses the
    // view about four seconds after the start and then flies out of it for most of its loop of some twenty
    // seconds, so a late start of the series looks on until it comes round again.
    std::vector<Point> plane;
    auto look = [&](const Image& shot) {
        auto at = Centroid(shot, kFlightArea, IsSolid, 40);
        if (!at) return;
        plane.push_back(*at);
        char name[48];
        std::snprintf(name, sizeof name, "/plane-at-%03.0f-%03.0f.png", at->x, at->y);
        shot.SavePng(session.Folder() + name);
    };
    auto farthest = [&] {
        double d = 0;
        for (const Point& a : plane)
            for (const Point& b : plane) d = std::max(d, std::hypot(a.x - b.x, a.y - b.y));
        return d;
    };
    for (const Image& shot : shots) look(shot);
    WaitUntil([&] {
        look(session.Grab());
        return farthest() > 60.0;
    });
    EXPECT_GE(plane.size(), 2u);
    EXPECT_GT(farthest(), 60.0);

    // A click on the pot ends the program.
    session.ClickUntil(pot, [] { return false; });
    const auto code = session.Game().WaitForExit(kPatience);
    ASSERT_TRUE(code) << "still running after the click on the pot";
    EXPECT_EQ(*code, 0) << session.Game().Log();
}

TEST(Menu, TheFlameFollowsThePointer) {
    GameSession session;
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();
    // Additive fire over the blue scene: light in all three channels.
    auto isFlame = [](Rgb c) { return c.r >= 200 && c.g >= 168 && c.b >= 200; };
    // The flame stands on the point under the pointer and rises from it.
    auto flameAt = [&](const Image& shot, Point p) {
        return Count(shot, {int(p.x) - 40, int(p.y) - 120, int(p.x) + 40, int(p.y) + 10}, isFlame);
    };
    const Point ground{400, 590}, top10 = Project(-5, -5, 10);

    // The sky: the flame goes to the far end of the view.
    session.MovePointer({100, 250});
    const auto before = session.WaitForShot(
        [&](const Image& shot) { return flameAt(shot, ground) < 50 && flameAt(shot, top10) < 50; },
        "1-pointer-in-the-sky");
    EXPECT_TRUE(before) << "the flame stays near the ground or the Top-10 object with the pointer in the sky";
    session.MovePointer(ground);
    const auto onGround =
        session.WaitForShot([&](const Image& shot) { return flameAt(shot, ground) > 150; }, "2-pointer-on-the-ground");
    ASSERT_TRUE(onGround) << "no flame where the pointer points at the ground";
    session.MovePointer(top10);
    const auto onTop10 = session.WaitForShot(
        [&](const Image& shot) {
            return flameAt(shot, top10) > 300 && flameAt(shot, ground) < flameAt(*onGround, ground) / 3;
        },
        "3-pointer-on-the-top10-object");
    EXPECT_TRUE(onTop10) << "the flame did not leave the ground for the Top-10 object";
}

TEST(Menu, ClosingTheWindowEndsTheProgramWithExitCodeZero) {
    GameSession session;
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();
    ASSERT_TRUE(session.X().Close(session.Window()));
    const auto code = session.Game().WaitForExit(kPatience);
    ASSERT_TRUE(code) << "still running after its window was closed";
    EXPECT_EQ(*code, 0) << session.Game().Log();
}
