// The engine's window on a screen larger than the program's 800x600, each test in a process of its own
// with a private X server of 1920x1440: what the engine reads back, the pointer and the modal boxes follow
// the window's size and its resizing.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/i3d/tests/EngineTestKit.h"
#include "tests/common/XServer.h"

using kit::Image;
using kit::Rect;
using kit::Rgb;

namespace {

// The program's 800x600 picture in a window twice as large, and in one of 1000x600 (bars at the sides).
constexpr int kLargeWidth = 1600, kLargeHeight = 1200;

struct LargeScreen {
    kit::XServer server{1920, 1440};
    std::optional<kit::UseDisplay> display;
    LargeScreen() {
        if (server.Running()) display.emplace(server.Display());
    }
};

std::string Narrow(const char16_t* text) {
    std::string narrow;
    for (; text && *text; ++text) narrow += char(*text);
    return narrow;
}

#define OPEN_LARGE_OR_FAIL(title)                                                    \
    LargeScreen screen;                                                              \
    ASSERT_TRUE(screen.server.Running()) << "no Xvfb of 1920x1440";                  \
    ASSERT_EQ(I3D_CreateContext(800, 600, 256, title), 1);                           \
    kit::Screen x;                                                                   \
    const unsigned long window = x.WaitForWindow(Narrow(title), kit::kPatience);     \
    ASSERT_NE(window, 0u)

bool IsRed(Rgb c) { return c.r > 200 && c.g < 40 && c.b < 40; }
bool IsBlack(Rgb c) { return c.r < 8 && c.g < 8 && c.b < 8; }
bool IsGreen(Rgb c) { return c.g > 200 && c.r < 40 && c.b < 40; }
// The left end of a box's title bar, and the box's body.
bool IsTitleBlue(Rgb c) { return kit::Near(c, {0x0A, 0x24, 0x6A}, 20); }
bool IsBoxBody(Rgb c) { return kit::Near(c, {0xF0, 0xF0, 0xF0}, 4); }

// Frames drawn until the window shows what `shown` holds for (the renderer takes a new size at its next
// event pump); the last image seen.
Image FramesUntilShown(kit::Screen& x, unsigned long window, uint32_t clear, bool clearColour,
                       const std::function<bool(const Image&)>& shown) {
    Image last;
    kit::WaitUntil([&] {
        kit::Frame(clear, clearColour);
        last = x.Grab(window);
        return shown(last);
    });
    return last;
}

}  // namespace

TEST(LargeWindow, KeptFramesScreenshotsAndThePointerFollowTheWindowsSize) {
    kit::GameFolder folder;
    ::setenv("I3D_KEEP_FRAME", "copy", 1);  // the frame is kept by our own copy, read back and stretched
    OPEN_LARGE_OR_FAIL(u"Large copy");
    ASSERT_EQ(x.SizeOf(window), std::make_pair(kLargeWidth, kLargeHeight));

    // A red frame with a green square in its corner (16x16 of the program's pixels), then frames that draw
    // nothing: what shows is the kept frame.
    kit::WriteBmp("Data/Green.bmp", 16, 16, Rgb{0, 255, 0});
    const Handle square = I3D_LoadSprite("Data\\Green.bmp", 0);
    I3D_WindowEvent();
    I3D_BeginSceneEx(1, 1, 0xFFFF0000);
    I3D_DrawSprite2D(square, 0, 0);
    I3D_EndScene();
    kit::Frame(0xFF0000FF, false);
    Image shot = kit::Screenshot();
    ASSERT_EQ(shot.Width(), kLargeWidth);
    EXPECT_GT(kit::Fraction(shot, {2, 2, 30, 30}, IsGreen), 0.99) << "the square does not grow with the picture";
    EXPECT_GT(kit::Fraction(shot, {40, 40, kLargeWidth, kLargeHeight}, IsRed), 0.99) << "the kept frame is not whole";

    // The pointer in the program's pixels: the window's middle is the program's middle.
    x.MovePointer(window, 1001, 401);
    EXPECT_TRUE(kit::WaitUntil([] { return I3D_GetMouseX() == 500 && I3D_GetMouseY() == 200; }))
        << I3D_GetMouseX() << "," << I3D_GetMouseY();

    // Another shape: the kept picture is stretched into the new place between black bars, and the
    // screenshot is the program's picture without them.
    x.Resize(window, 1000, 600);
    const Image shown = FramesUntilShown(x, window, 0xFF0000FF, false, [](const Image& image) {
        return image.Width() == 1000 && kit::Fraction(image, {0, 0, 100, 600}, IsBlack) > 0.99;
    });
    ASSERT_EQ(shown.Width(), 1000);
    EXPECT_GT(kit::Fraction(shown, {102, 2, 114, 14}, IsGreen), 0.99) << "the kept frame is not in the picture";
    EXPECT_GT(kit::Fraction(shown, {120, 20, 900, 600}, IsRed), 0.99);
    EXPECT_GT(kit::Fraction(shown, {0, 0, 100, 600}, IsBlack), 0.99);
    EXPECT_GT(kit::Fraction(shown, {900, 0, 1000, 600}, IsBlack), 0.99);
    shot = kit::Screenshot();
    EXPECT_EQ(shot.Width(), 800);
    EXPECT_EQ(shot.Height(), 600);
    EXPECT_GT(kit::Fraction(shot, {2, 2, 14, 14}, IsGreen), 0.99);
    EXPECT_GT(kit::Fraction(shot, {20, 20, 800, 600}, IsRed), 0.99);
    x.MovePointer(window, 100, 599);
    EXPECT_TRUE(kit::WaitUntil([] { return I3D_GetMouseX() == 0 && I3D_GetMouseY() == 599; }))
        << I3D_GetMouseX() << "," << I3D_GetMouseY();
    x.MovePointer(window, 99, 0);
    EXPECT_TRUE(kit::WaitUntil([] { return I3D_GetMouseX() == -1; })) << "a bar is outside the program's window";
}

TEST(LargeWindow, BoxesGrowWithThePictureFollowAResizeAndTakeTheirKeys) {
    kit::GameFolder folder;
    OPEN_LARGE_OR_FAIL(u"Large box");
    kit::Frame(0xFFFF0000);

    // The box as the window shows it: the title bar's blue (its height) and the body (its place).
    struct Seen {
        Rect title, body;
    };
    auto look = [&] {
        const Image shot = x.Grab(window);
        return Seen{kit::Bounds(shot, shot.Whole(), IsTitleBlue), kit::Bounds(shot, shot.Whole(), IsBoxBody)};
    };
    std::optional<Seen> large, resized;
    std::thread player([&] {
        if (kit::WaitUntil([&] { return !look().title.Empty(); })) large = look();
        x.Resize(window, 1000, 600);
        if (kit::WaitUntil([&] {
                const Seen s = look();
                return x.SizeOf(window) == std::make_pair(1000, 600) && !s.title.Empty() && s.body.x1 < 900;
            }))
            resized = look();
        // Without a window manager keys go to the window under the pointer.
        x.MovePointer(window, 500, 500);
        x.Type("Anna");
        x.Key("Return");
    });
    const std::string answer = Narrow(I3D_InputBox(u"Punkte: 1234", u"Dein Name", u"Name"));
    player.join();
    EXPECT_EQ(answer, "Anna");
    ASSERT_TRUE(large) << "no box in the large window";
    ASSERT_TRUE(resized) << "no box after the resize";
    // Twice the program's size: the box's title bar is twice as tall; it stands in the picture's middle.
    EXPECT_NEAR(large->title.Height(), 2 * resized->title.Height(), 3) << large->title << " " << resized->title;
    EXPECT_NEAR((large->body.x0 + large->body.x1) / 2.0, kLargeWidth / 2.0, 8) << large->body;
    EXPECT_NEAR((resized->body.x0 + resized->body.x1) / 2.0, 500, 8) << resized->body;
    EXPECT_NEAR(large->body.Width(), 2 * resized->body.Width(), 8) << large->body << " " << resized->body;
}
