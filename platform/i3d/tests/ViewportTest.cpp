// The program's picture in windows of every size: where it lies, its bars, and the pointer converted back.
#include <gtest/gtest.h>

#include "platform/i3d/Viewport.h"

namespace i3d {
namespace {

struct PictureCase {
    int windowWidth, windowHeight;
    Area picture;
    std::vector<Area> bars;
};

const PictureCase kPictureCases[] = {
    {800, 600, {0, 0, 800, 600}, {}},
    {1600, 1200, {0, 0, 1600, 1200}, {}},
    {1920, 1440, {0, 0, 1920, 1440}, {}},
    {1000, 600, {100, 0, 800, 600}, {{0, 0, 100, 600}, {900, 0, 100, 600}}},
    {800, 700, {0, 50, 800, 600}, {{0, 0, 800, 50}, {0, 650, 800, 50}}},
    {1920, 1080, {240, 0, 1440, 1080}, {{0, 0, 240, 1080}, {1680, 0, 240, 1080}}},
    {1366, 768, {171, 0, 1024, 768}, {{0, 0, 171, 768}, {1195, 0, 171, 768}}},
    // Odd sizes: the picture is rounded to whole pixels, an odd pixel left over goes to the far bar.
    {1001, 601, {100, 0, 801, 601}, {{0, 0, 100, 601}, {901, 0, 100, 601}}},
    {801, 1000, {0, 199, 801, 601}, {{0, 0, 801, 199}, {0, 800, 801, 200}}},
    {640, 480, {0, 0, 640, 480}, {}},
    // Nothing to show in: a single pixel, so that no conversion divides by zero.
    {0, 0, {0, 0, 1, 1}, {}},
};

TEST(Viewport, PictureAndBarsInWindowsOfEverySize) {
    for (const PictureCase& c : kPictureCases) {
        SCOPED_TRACE(std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight));
        const Picture p = PictureIn(c.windowWidth, c.windowHeight, 800, 600);
        EXPECT_EQ(p.real, c.picture);
        EXPECT_EQ(Bars(p, std::max(1, c.windowWidth), std::max(1, c.windowHeight)), c.bars);
        EXPECT_EQ(p.Plain(), c.windowWidth == 800 && c.windowHeight == 600);
    }
}

TEST(Viewport, GamePositionsLandOnThePictureAndPointerPositionsComeBack) {
    for (const PictureCase& c : kPictureCases) {
        if (c.windowWidth < 800 || c.windowHeight < 600) continue;  // smaller pictures cannot show every pixel
        SCOPED_TRACE(std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight));
        const Picture p = PictureIn(c.windowWidth, c.windowHeight, 800, 600);
        EXPECT_FLOAT_EQ(p.RealX(0), float(c.picture.x));
        EXPECT_FLOAT_EQ(p.RealX(800), float(c.picture.x + c.picture.width));
        EXPECT_FLOAT_EQ(p.RealY(0), float(c.picture.y));
        EXPECT_FLOAT_EQ(p.RealY(600), float(c.picture.y + c.picture.height));
        // The picture's edge pixels are the game's edge pixels; one further is beyond the game's window.
        EXPECT_EQ(p.GameX(c.picture.x), 0);
        EXPECT_EQ(p.GameX(c.picture.x + c.picture.width - 1), 799);
        EXPECT_EQ(p.GameX(c.picture.x - 1), -1);
        EXPECT_EQ(p.GameX(c.picture.x + c.picture.width), 800);
        EXPECT_EQ(p.GameY(c.picture.y), 0);
        EXPECT_EQ(p.GameY(c.picture.y + c.picture.height - 1), 599);
        EXPECT_EQ(p.GameY(c.picture.y - 1), -1);
        EXPECT_EQ(p.GameY(c.picture.y + c.picture.height), 600);
        // A pointer put on any game pixel reads back as that pixel.
        for (int x = 0; x < 800; ++x) ASSERT_EQ(p.GameX(p.RealPixelX(x)), x) << "x " << x;
        for (int y = 0; y < 600; ++y) ASSERT_EQ(p.GameY(p.RealPixelY(y)), y) << "y " << y;
    }
}

TEST(Viewport, TheMiddleOfAGamePixelIsWhereItIsDrawn) {
    const Picture p = PictureIn(1600, 1200, 800, 600);
    EXPECT_EQ(p.RealPixelX(0), 1);
    EXPECT_EQ(p.RealPixelX(400), 801);
    EXPECT_EQ(p.RealPixelY(599), 1199);
    EXPECT_FLOAT_EQ(p.Scale(), 2.f);
    const Picture sides = PictureIn(1000, 600, 800, 600);
    EXPECT_EQ(sides.RealPixelX(0), 100);
    EXPECT_EQ(sides.GameX(0), -100);  // far in the left bar
}

struct OpeningCase {
    int roomWidth, roomHeight;
    int width, height;
};

TEST(Viewport, WindowOpensAtTheLargestWholeMultipleThatFits) {
    const OpeningCase cases[] = {
        {1856, 1376, 1600, 1200},  // a 1920x1440 screen less its margin
        {1856, 1016, 800, 600},    // 1920x1080: twice would be too high
        {3776, 2096, 2400, 1800},  // 3840x2160
        {1600, 1200, 1600, 1200},  // exactly twice
        {1599, 1200, 800, 600},
        {700, 500, 800, 600},      // a screen smaller than the game: its own size, never less
    };
    for (const OpeningCase& c : cases) {
        const Size size = OpeningSize(c.roomWidth, c.roomHeight, 800, 600);
        EXPECT_EQ(size.width, c.width) << c.roomWidth << "x" << c.roomHeight;
        EXPECT_EQ(size.height, c.height) << c.roomWidth << "x" << c.roomHeight;
    }
}

}  // namespace
}  // namespace i3d
