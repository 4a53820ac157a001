// The game's window on a screen larger than the game: opened at twice the game's size, fullscreen, the plain
// window, and resized to another shape. Each test starts its own X server of 1920x1440.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/XServer.h"
#include "tests/end_to_end/GameSession.h"

using namespace e2e;

namespace {

constexpr int kScreenWidth = 1920, kScreenHeight = 1440;

// Where the game's 800x600 picture lies in a window: the largest 4:3 area, centred.
struct Placement {
    int x = 0, y = 0, width = 800, height = 600;
    // The window pixel in the middle of a game pixel.
    Point Real(Point game) const {
        return {x + (game.x + 0.5) * width / 800.0, y + (game.y + 0.5) * height / 600.0};
    }
};

Placement PlacementIn(int windowWidth, int windowHeight) {
    Placement p;
    if (windowWidth * 3 > windowHeight * 4) {
        p.height = windowHeight;
        p.width = windowHeight * 4 / 3;
    } else {
        p.width = windowWidth;
        p.height = windowWidth * 3 / 4;
    }
    p.x = (windowWidth - p.width) / 2;
    p.y = (windowHeight - p.height) / 2;
    return p;
}

// The game's picture as the game drew it: one window pixel from the middle of each game pixel.
Image GamePicture(const Image& shot) {
    if (shot.Empty()) return shot;
    const Placement p = PlacementIn(shot.Width(), shot.Height());
    return Paint(800, 600, [&](int x, int y) {
        const Point real = p.Real({double(x), double(y)});
        return shot.At(int(real.x), int(real.y));
    });
}

bool IsBlack(Rgb c) { return c.r < 8 && c.g < 8 && c.b < 8; }
bool NotBlack(Rgb c) { return !IsBlack(c); }

// Pot of the menu: where the default camera shows it.
const Point kPot = Project(8, -6, 10);

bool IsPotRed(Rgb c) { return c.r >= 90 && c.r - c.g >= 50 && c.r - c.b >= 50 && c.g < 140; }

// The menu as the game draws it, seen in the window's picture: sky, logo, and the pot of the 3D scene where
// the game's camera puts it.
bool MenuInPicture(const Image& shot) {
    const Image picture = GamePicture(shot);
    const Rect potArea{int(kPot.x) - 40, int(kPot.y) - 30, int(kPot.x) + 40, int(kPot.y) - 5};
    return GameSession::MenuShown(picture) && ShowsMenuLogo(picture) && Fraction(picture, potArea, IsPotRed) > 0.5;
}

// Rendered at the window's resolution, not an enlarged smaller image: edges fall between any two
// neighbouring pixels, not only at the borders of two-pixel blocks.
double SharpEdgeShare(const Image& shot, Rect area) {
    auto differs = [](Rgb a, Rgb b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
    };
    int inside = 0, all = 0;
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x + 1 < area.x1; ++x) {
            if (!differs(shot.At(x, y), shot.At(x + 1, y))) continue;
            ++all;
            inside += x % 2 == 0;  // within a block of two
        }
    return all ? double(inside) / all : 0.0;
}

struct LargeScreen {
    XServer server{kScreenWidth, kScreenHeight};
    std::optional<UseDisplay> display;
    LargeScreen() {
        if (server.Running()) display.emplace(server.Display());
    }
};

bool HasSize(GameSession& session, int width, int height) {
    return session.X().SizeOf(session.Window()) == std::make_pair(width, height);
}

}  // namespace

TEST(WindowSize, OnALargeScreenTheMenuOpensAtTwiceItsSizeFillsItAndAClickOnThePotWhereItIsDrawnEndsTheGame) {
    LargeScreen screen;
    ASSERT_TRUE(screen.server.Running()) << "no Xvfb of 1920x1440";
    GameSession session;
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();
    EXPECT_TRUE(HasSize(session, 1600, 1200));

    const auto menu = session.WaitForShot(
        [](const Image& shot) { return shot.Width() == 1600 && shot.Height() == 1200 && MenuInPicture(shot); },
        "1-menu-1600x1200");
    ASSERT_TRUE(menu) << "no menu filling a window of 1600x1200";
    // The scene reaches the window's far edges: not a small picture in a corner.
    EXPECT_GT(Fraction(*menu, {1590, 0, 1600, 1200}, NotBlack), 0.95);
    EXPECT_GT(Fraction(*menu, {0, 1190, 1600, 1200}, NotBlack), 0.95);
    EXPECT_GT(SharpEdgeShare(*menu, menu->Whole()), 0.3) << "the picture looks enlarged from a smaller one";
    // The title's text grows with the picture and stands where the game puts it.
    EXPECT_TRUE(session.WaitForShot([](const Image& shot) { return GameSession::TitleAtItsHeight(GamePicture(shot)); },
                                    "2-title-settled"))
        << "the title is not at its place in the larger picture";

    // The pot where it is drawn, in the window's pixels.
    const Point pot = PlacementIn(1600, 1200).Real(kPot);
    session.ClickUntil(pot, [] { return false; });
    const auto code = session.Game().WaitForExit(kPatience);
    ASSERT_TRUE(code) << "still running after the click on the pot";
    EXPECT_EQ(*code, 0) << session.Game().Log();
}

TEST(WindowSize, FullscreenFillsTheScreenAndF11SwitchesBetweenItAndTheWindow) {
    LargeScreen screen;
    ASSERT_TRUE(screen.server.Running()) << "no Xvfb of 1920x1440";
    GameSession session({}, Sound::Silent, GAME_DIR, {"--fullscreen"});
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();

    auto fills = [&](int width, int height) {
        return [width, height](const Image& shot) {
            return shot.Width() == width && shot.Height() == height && MenuInPicture(shot) &&
                   Fraction(shot, {width - 8, 0, width, height}, NotBlack) > 0.95 &&
                   Fraction(shot, {0, height - 8, width, height}, NotBlack) > 0.95;
        };
    };
    EXPECT_TRUE(session.WaitForShot(fills(kScreenWidth, kScreenHeight), "1-fullscreen")) << "not fullscreen";

    session.X().Key("F11");
    EXPECT_TRUE(session.WaitForShot(fills(1600, 1200), "2-window-after-f11")) << "F11 did not leave fullscreen";
    session.X().Key("F11");
    EXPECT_TRUE(session.WaitForShot(fills(kScreenWidth, kScreenHeight), "3-fullscreen-again"))
        << "F11 did not go back to fullscreen";
}

TEST(WindowSize, TheWindowOptionKeepsThePlainWindowOfTheGamesSize) {
    LargeScreen screen;
    ASSERT_TRUE(screen.server.Running()) << "no Xvfb of 1920x1440";
    GameSession session({}, Sound::Silent, GAME_DIR, {"--window"});
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();
    EXPECT_TRUE(HasSize(session, 800, 600));
    EXPECT_TRUE(session.WaitForShot([](const Image& shot) { return shot.Width() == 800 && MenuInPicture(shot); },
                                    "1-plain-window"));
}

TEST(WindowSize, AWindowResizedToAnotherShapeShowsThePictureBetweenBlackBarsAndTheClickStillHitsThePot) {
    LargeScreen screen;
    ASSERT_TRUE(screen.server.Running()) << "no Xvfb of 1920x1440";
    GameSession session;
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();

    session.X().Resize(session.Window(), 1000, 600);
    const auto resized = session.WaitForShot(
        [](const Image& shot) {
            return shot.Width() == 1000 && shot.Height() == 600 && MenuInPicture(shot) &&
                   Fraction(shot, {0, 0, 100, 600}, IsBlack) > 0.99 && Fraction(shot, {900, 0, 1000, 600}, IsBlack) > 0.99;
        },
        "1-resized-1000x600");
    ASSERT_TRUE(resized) << "no picture between bars at 1000x600";
    // The scene reaches the bars on both sides.
    EXPECT_GT(Fraction(*resized, {100, 0, 104, 600}, NotBlack), 0.95);
    EXPECT_GT(Fraction(*resized, {896, 0, 900, 600}, NotBlack), 0.95);

    session.ClickUntil(PlacementIn(1000, 600).Real(kPot), [] { return false; });
    const auto code = session.Game().WaitForExit(kPatience);
    ASSERT_TRUE(code) << "still running after the click on the pot";
    EXPECT_EQ(*code, 0) << session.Game().Log();
}

TEST(WindowSize, UnderAWindowManagerF11AsksItForFullscreenAndBack) {
    LargeScreen screen;
    ASSERT_TRUE(screen.server.Running()) << "no Xvfb of 1920x1440";
    const std::string folder = E2E_SHOT_DIR;
    Process windowManager(folder + "/WindowSize-openbox.log");
    ASSERT_TRUE(windowManager.Start(folder, "/usr/bin/openbox", {})) << "openbox is missing";
    {
        Screen x;
        ASSERT_TRUE(WaitUntil([&] { return x.WindowManagerRuns() || !windowManager.Running(); }) &&
                    windowManager.Running())
            << windowManager.Log();
    }
    GameSession session;
    ASSERT_TRUE(session.WaitForMenu()) << session.Game().Log();
    EXPECT_TRUE(WaitUntil([&] { return HasSize(session, 1600, 1200); }));

    auto state = [&](bool fullscreen) {
        const int width = fullscreen ? kScreenWidth : 1600, height = fullscreen ? kScreenHeight : 1200;
        return WaitUntil([&] {
            return session.X().HasState(session.Window(), "_NET_WM_STATE_FULLSCREEN") == fullscreen &&
                   HasSize(session, width, height) && MenuInPicture(session.Grab());
        });
    };
    session.MovePointer({400, 300});  // keys go where the window manager's focus follows the pointer, if it does
    session.X().Key("F11");
    EXPECT_TRUE(state(true)) << "the window manager did not make the window fullscreen";
    session.Shot("1-fullscreen-by-the-window-manager");
    session.X().Key("F11");
    EXPECT_TRUE(state(false)) << "the window manager did not give the window back";
}
