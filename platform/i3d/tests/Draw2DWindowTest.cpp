// Sprites, text and modal boxes of the engine in a real window, reached as the game reaches them: through
// the binding layer's forwarders, with Windows-1252 text. Screenshots are checked with tolerances; boxes are
// answered through XTest from a second thread, once they show, while the test's thread is held by the box.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/support/CodePage.h"
#include "platform/i3d/BoxModel.h"
#include "platform/i3d/GlyphAtlas.h"
#include "src/engine/Engine.h"
#include "tests/common/Image.h"
#include "tests/common/Screen.h"
#include "tests/common/Wait.h"

namespace {

namespace fs = std::filesystem;
using kit::Image;
using kit::Near;
using kit::Rect;
using kit::Rgb;

constexpr const char* kTitle = "Skarvel 2D test";
constexpr Colour kBackground = 0xFF102040;

Rgb FromColour(Colour c) { return kit::FromArgb(c); }

// Everything that is not the background (within 40 levels), in an area or the whole window.
constexpr Rect kAll{0, 0, 1 << 20, 1 << 20};
Rect InkBounds(const Image& shot, Rgb background, Rect area = kAll) {
    return kit::Bounds(shot, area, kit::Ink(background));
}
int CountInk(const Image& shot, Rgb background, Rect area) { return kit::Count(shot, area, kit::Ink(background)); }

fs::path ShotPath(const std::string& name) {
    fs::create_directories(SHOT_DIR);
    return fs::path(SHOT_DIR) / name;
}

// One frame: `draw` runs between the 3D scene and the end of the frame; the frame is read back before it
// is shown and kept as <name>.bmp.
Image DrawFrame(const std::string& name, const std::function<void()>& draw, Colour background = kBackground) {
    I3D_WindowEvent();
    I3D_BeginSceneEx(1, 1, background);
    I3D_RenderScene();
    draw();
    const fs::path path = ShotPath(name + ".bmp");
    EXPECT_EQ(I3D_SaveScreenShot(path.string()), 1);
    I3D_EndScene();
    return Image::LoadBmp(path.string()).value_or(Image());
}

// The test's window, found once it is open.
unsigned long TheWindow() {
    static const unsigned long window = [] {
        kit::Screen screen;
        return screen.WaitForWindow(kTitle, kit::kPatience);
    }();
    return window;
}

// The layout the engine gives a box of this content, from the same face and metrics.
i3d::BoxLayout LayoutOf(const i3d::BoxContent& content) {
    static i3d::GlyphAtlas text, title;
    if (text.pixelSize == 0) {
        std::string error;
        EXPECT_TRUE(i3d::BuildGlyphAtlas(i3d::FindFontFile(i3d::kBoxFace), i3d::kBoxFontSize, text, error));
        EXPECT_TRUE(i3d::BuildGlyphAtlas(i3d::FindFontFile(i3d::kBoxFace, true), i3d::kBoxFontSize, title, error));
    }
    return i3d::LayoutBox(text, title, content, 800, 600);
}

kit::Point Centre(const i3d::Rect& r) { return {double(r.x + r.width / 2), double(r.y + r.height / 2)}; }

// Text rasterised by FreeType directly, one line, its top left corner at (x, y): the picture the
// screen must show.
struct Reference {
    int x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<float> alpha;
    std::vector<int> penX;  // where each character starts
    std::vector<int> advance;
    int ascender = 0, xHeightTop = 0;  // the top of an "x", from the line's top
    float At(int sx, int sy) const {
        const int x = sx - x0, y = sy - y0;
        if (x < 0 || y < 0 || x >= width || y >= height) return 0.f;
        return alpha[size_t(y) * width + x];
    }
};

Reference Rasterise(const std::string& family, int size, const std::string& text, int x, int y) {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    Reference ref;
    const i3d::FontFile file = i3d::FindFontFile(family);
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) return ref;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    ref.ascender = int((face->size->metrics.ascender + 63) / 64);
    // The line's own rows, with room for marks above it; the next line starts below them.
    const int margin = size;
    const int lineHeight = int((face->size->metrics.height + 32) / 64);
    ref.x0 = x - margin;
    ref.y0 = y - margin / 2;
    ref.width = int(text.size()) * size * 2 + 2 * margin;
    ref.height = margin / 2 + lineHeight;
    ref.alpha.assign(size_t(ref.width) * ref.height, 0.f);
    const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;
    if (FT_Load_Char(face, 'x', flags) == 0) ref.xHeightTop = ref.ascender - face->glyph->bitmap_top;
    int pen = 0;
    for (char c : text) {
        ref.penX.push_back(x + pen);
        if (FT_Load_Char(face, Win1252ToUtf16Char((unsigned char)c), flags) != 0) {
            ref.advance.push_back(0);
            continue;
        }
        const FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int px = x - ref.x0 + pen + g->bitmap_left + int(col);
                const int py = y - ref.y0 + ref.ascender - g->bitmap_top + int(row);
                if (px < 0 || py < 0 || px >= ref.width || py >= ref.height) continue;
                // Neighbours' boxes may overlap: each glyph is blended over what is there.
                float& a = ref.alpha[size_t(py) * ref.width + px];
                a += g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.f * (1.f - a);
            }
        const int advance = int((g->advance.x + 32) / 64);
        ref.advance.push_back(advance);
        pen += advance;
    }
    FT_Done_Face(face);
    return ref;
}

// The largest difference, in colour levels, between the screen and the reference drawn in `colour`.
struct Difference {
    int levels = 0, x = 0, y = 0;
};
std::ostream& operator<<(std::ostream& os, const Difference& d) {
    return os << d.levels << " levels at (" << d.x << "," << d.y << ")";
}
bool operator<=(const Difference& d, int levels) { return d.levels <= levels; }

Difference Mismatch(const Image& shot, const Reference& ref, Colour colour, Rgb background) {
    const Rgb fg = FromColour(colour);
    const float opacity = float(colour >> 24) / 255.f;
    Difference worst;
    for (int y = std::max(0, ref.y0); y < std::min(shot.Height(), ref.y0 + ref.height); ++y)
        for (int x = std::max(0, ref.x0); x < std::min(shot.Width(), ref.x0 + ref.width); ++x) {
            const float a = ref.At(x, y) * opacity;
            const Rgb want{int(std::lround(background.r + a * (fg.r - background.r))),
                           int(std::lround(background.g + a * (fg.g - background.g))),
                           int(std::lround(background.b + a * (fg.b - background.b)))};
            const Rgb got = shot.At(x, y);
            const int d = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
            if (d > worst.levels) worst = {d, x, y};
        }
    return worst;
}


// Keys for the keysyms a German keyboard has and the display's keymap lacks, put on unused keys before the
// window opens, so that the engine's connection knows them from the start.
const std::vector<std::pair<unsigned long, unsigned long>> kGermanKeys = {
    {0xf6, 0xd6}, {0xe4, 0xc4}, {0xfc, 0xdc}, {0xdf, 0xdf}, {0xb4, 0xb4}, {0x20ac, 0x20ac}, {0xfe51, 0xfe51}};

class Window2D : public testing::Environment {
public:
    void SetUp() override {
        germanKeys_ = keys_.AddKeys(kGermanKeys);
        ASSERT_EQ(germanKeys_.size(), kGermanKeys.size());
        const std::string error = BindEngine();
        ASSERT_EQ(error, "");
        ASSERT_EQ(I3D_CreateContext(800, 600, 256, kTitle), 1);
        I3D_SetFrameLimit(200);
        for (int i = 0; i < 3; ++i) DrawFrame("start", [] {});
        ASSERT_NE(TheWindow(), 0u) << "the window is not found";
    }
    void TearDown() override { keys_.RemoveKeys(germanKeys_); }

private:
    kit::Screen keys_;
    std::vector<int> germanKeys_;
};

const testing::Environment* const kWindow = testing::AddGlobalTestEnvironment(new Window2D);

fs::path Scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("i3d-2d-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// A 24-bit BMP whose pixels come from a function.
void WriteBmp(const fs::path& path, int width, int height, const std::function<Rgb(int, int)>& colourAt) {
    kit::Paint(width, height, colourAt).SaveBmp(path.string());
}

// ---------------------------------------------------------------------------------------------------
// Fonts and text

TEST(Fonts, SameFaceAndSizeShareOneFont) {
    const Handle menu = I3D_CreateFont("Comic Sans MS", 70, 1, 0);
    ASSERT_NE(menu, 0);
    EXPECT_EQ(I3D_CreateFont("Comic Sans MS", 70, 1, 0), menu);  // the menu scene is rebuilt often
    EXPECT_EQ(I3D_CreateFont("comic sans ms", 70, 1, 0), menu);
    const Handle small = I3D_CreateFont("Comic Sans MS", 20, 1, 0);
    EXPECT_NE(small, 0);
    EXPECT_NE(small, menu);
    EXPECT_NE(I3D_CreateFont("Arial", 20, 1, 0), small);
    EXPECT_NE(I3D_CreateFont("Keine Schrift dieses Namens", 20, 1, 0), 0);  // the nearest face instead
}

TEST(Text, BothFontsDrawTheRightGlyphsInPlaceAndColour) {
    const struct {
        const char* family;
        int size;
        std::string text;
        int x, y;
        Colour colour;
    } cases[] = {
        {"Arial", 20, "Points: 57", 10, 30, 0xB2808080},  // the flight's points line
        {"Arial", 70, "Pause", 225, 262, 0xFFFF0000},
        {"Comic Sans MS", 20, "Tolm\xB4s Skarvel3D  V. 1.2", 50, 120, 0xFFFFB408},
        {"Comic Sans MS", 70, "M\xF6" "chten", 100, 300, 0xC8FF0000},
        {"Arial", 20, "f\xFCr Zur\xFC" "ck \xC4\xD6\xDC\xDF \x80", 400, 40, 0xFFFFFFFF},
        {"Comic Sans MS", 20, "Zur\xFC" "ck f\xFCr M\xF6" "chten", 300, 500, 0xFF00FF80},
    };
    int n = 0;
    for (const auto& c : cases) {
        const Handle font = I3D_CreateFont(c.family, c.size, 1, 0);
        const Image shot = DrawFrame("text-" + std::to_string(n++),
                                     [&] { I3D_DrawText2D(font, float(c.x), float(c.y), c.text, c.colour); });
        ASSERT_EQ(shot.Width(), 800);
        const Reference ref = Rasterise(c.family, c.size, c.text, c.x, c.y);
        EXPECT_LE(Mismatch(shot, ref, c.colour, FromColour(kBackground)), 24) << c.family << " " << c.size << " case " << n;
        // Nothing is drawn beyond the text.
        const Rect ink = InkBounds(shot, FromColour(kBackground));
        EXPECT_GE(ink.x0, c.x - 2);
        EXPECT_GE(ink.y0, c.y - c.size / 5);
        EXPECT_LE((ink.y1 - 1), c.y + 2 * c.size);
    }
}

TEST(Text, AccentedLettersShowTheirAccents) {
    // The marks stand above the small letters' tops, where the plain letters have (almost) no ink.
    const struct {
        std::string word, plain;
        size_t accented;  // index of the accented character
    } words[] = {{"M\xF6" "chten", "Mochten", 1}, {"f\xFCr", "fur", 1}, {"Zur\xFC" "ck", "Zuruck", 3},
                 {"Tolm\xB4s", "Tolm s", 4}};
    const Rgb bg = FromColour(kBackground);
    for (const char* family : {"Comic Sans MS", "Arial"})
        for (int size : {20, 70})
            for (const auto& w : words) {
                const Handle font = I3D_CreateFont(family, size, 1, 0);
                const int x = 100, y = 100, y2 = 350;
                const Image shot = DrawFrame("accents", [&] {
                    I3D_DrawText2D(font, float(x), float(y), w.word, 0xFFFFFFFF);
                    I3D_DrawText2D(font, float(x), float(y2), w.plain, 0xFFFFFFFF);
                });
                const Reference ref = Rasterise(family, size, w.word, x, y);
                const int left = ref.penX[w.accented], right = left + ref.advance[w.accented];
                const int above = ref.xHeightTop - std::max(1, size / 20);
                const int accent = CountInk(shot, bg, {left, y, right, y + above});
                const int plain = CountInk(shot, bg, {left, y2, right, y2 + above});
                EXPECT_GT(accent, plain + size / 4) << family << " " << size << " " << w.word;
            }
}

TEST(Text, LineEndsStartLinesBelowAtTheSameLeft) {
    const Handle font = I3D_CreateFont("Comic Sans MS", 20, 1, 0);
    const std::string table = "1. Anna : 120\n\r2. Bernd : 95\n\r3. Carla : 7";
    const Image shot = DrawFrame("table", [&] { I3D_DrawText2D(font, 50.f, 120.f, table, 0xFFFFFFFF); });
    const Rgb bg = FromColour(kBackground);
    // Bands of rows with ink, one per line.
    std::vector<std::pair<int, int>> bands;
    for (int y = 100; y < 300; ++y) {
        const bool ink = CountInk(shot, bg, {0, y, 800, y + 1}) > 0;
        if (ink && (bands.empty() || bands.back().second != y - 1)) bands.push_back({y, y});
        if (ink) bands.back().second = y;
    }
    ASSERT_EQ(bands.size(), 3u);
    const int pitch = bands[1].first - bands[0].first;
    EXPECT_NEAR(bands[2].first - bands[1].first, pitch, 1);
    EXPECT_GE(pitch, 20);
    EXPECT_LE(pitch, 32);
    for (const auto& band : bands) {
        const Rect line = InkBounds(shot, bg, {0, band.first, 800, band.second + 1});
        EXPECT_NEAR(line.x0, 50, 3);
    }
    // Each line is the text of that line alone.
    const Reference first = Rasterise("Comic Sans MS", 20, "1. Anna : 120", 50, 120);
    EXPECT_LE(Mismatch(shot, first, 0xFFFFFFFF, bg), 24);
}

TEST(Text, StretchMakesTextTallerByItsFactor) {
    const Handle font = I3D_CreateFont("Comic Sans MS", 70, 1, 0);
    const Rgb bg = FromColour(kBackground);
    auto inkOf = [&](const std::string& name, float sx, float sy) {
        const Image shot = DrawFrame(name, [&] { I3D_DrawText2DEx(font, 10.f, 20.f, sx, sy, 0, "Skarvel 3D", 0xFFFF0000); });
        return InkBounds(shot, bg);
    };
    const Rect plain = inkOf("stretch-1", 1.f, 1.f);
    const Rect tall = inkOf("stretch-2.5", 1.f, 2.5f);
    const Rect wide = inkOf("stretch-wide", 1.6f, 1.f);
    ASSERT_FALSE(plain.Empty());
    EXPECT_NEAR(double(tall.Height()) / plain.Height(), 2.5, 0.06);
    EXPECT_NEAR(tall.Width(), plain.Width(), 2);
    EXPECT_NEAR(tall.y0 - 20, 2.5 * (plain.y0 - 20), 3);
    EXPECT_NEAR(double(wide.Width()) / plain.Width(), 1.6, 0.04);
    EXPECT_NEAR(wide.Height(), plain.Height(), 2);
}

TEST(Text, TheTitleStretchedNineFoldIsSmoothAndClipped) {
    const Handle font = I3D_CreateFont("Comic Sans MS", 70, 1, 0);
    for (float stretch : {9.9f, 5.0f, 1.0f}) {
        // The menu's title: three grey shadow copies, the red text on top.
        const Image shot = DrawFrame("title-" + std::to_string(int(stretch * 10)), [&] {
            I3D_DrawText2DEx(font, 14.f, -10.f, 1.f, stretch, 0, "Skarvel 3D", 0x80808080);
            I3D_DrawText2DEx(font, 10.f, -6.f, 1.f, stretch, 0, "Skarvel 3D", 0x80808080);
            I3D_DrawText2DEx(font, 14.f, -6.f, 1.f, stretch, 0, "Skarvel 3D", 0x80808080);
            I3D_DrawText2DEx(font, 10.f, -10.f, 1.f, stretch, 0, "Skarvel 3D", 0xC8FF0000);
        }, 0xFF006464);
        const Rect ink = InkBounds(shot, FromColour(0xFF006464));
        ASSERT_FALSE(ink.Empty());
        EXPECT_LE(ink.x0, 16);
        EXPECT_LT((ink.x1 - 1), 420);  // one line, not wrapped
        if (stretch > 9.f) {
            EXPECT_EQ((ink.y1 - 1), 599);  // runs off the bottom edge
            // Filtering gives the stretched edges many shades, where a blocky copy would give a few.
            std::vector<int> shades;
            for (int x = 20; x < 400; x += 7)
                for (int y = 1; y < 599; ++y) {
                    const int r = shot.At(x, y).r;
                    if (r > 40 && r < 170 && std::abs(shot.At(x, y - 1).r - r) > 0) shades.push_back(r);
                }
            std::sort(shades.begin(), shades.end());
            shades.erase(std::unique(shades.begin(), shades.end()), shades.end());
            EXPECT_GT(shades.size(), 40u);
        } else if (stretch == 1.0f) {
            EXPECT_LT((ink.y1 - 1), 100);
        }
    }
}

TEST(Text, EvenlyScaledTextIsRasterisedAtItsSize) {
    // The hint line: the 70-pixel font at 0.3 is as crisp as a 21-pixel font.
    const Handle font = I3D_CreateFont("Comic Sans MS", 70, 1, 0);
    const std::string hint = "Um das Spiel zu starten, klicken Sie auf das Flugzeug!";
    const Image shot = DrawFrame("hint", [&] { I3D_DrawText2DEx(font, 200.f, 550.f, 0.3f, 0.3f, 0, hint, 0xFFFF0000); });
    EXPECT_LE(Mismatch(shot, Rasterise("Comic Sans MS", 21, hint, 200, 550), 0xFFFF0000, FromColour(kBackground)), 24);
}

TEST(Text, TextOffTheWindowIsClippedNotWrapped) {
    const Handle font = I3D_CreateFont("Comic Sans MS", 20, 1, 0);
    const std::string hint = "Um das Spiel zu starten, klicken Sie auf das Flugzeug!";
    const Rgb bg = FromColour(kBackground);
    const Image right = DrawFrame("clip-right", [&] { I3D_DrawText2D(font, 650.f, 300.f, hint, 0xFFFFFFFF); });
    const Rect r = InkBounds(right, bg);
    EXPECT_GE(r.x0, 650);
    EXPECT_GE((r.x1 - 1), 795);
    EXPECT_LT((r.y1 - 1), 330);  // nothing continues on a line below
    const Image left = DrawFrame("clip-left", [&] { I3D_DrawText2D(font, -200.f, 300.f, hint, 0xFFFFFFFF); });
    const Rect l = InkBounds(left, bg);
    EXPECT_EQ(l.x0, 0);
    EXPECT_LT((l.x1 - 1), 400);
    const Image gone = DrawFrame("clip-gone", [&] {
        I3D_DrawText2D(font, 900.f, 300.f, hint, 0xFFFFFFFF);
        I3D_DrawText2D(font, 10.f, -500.f, hint, 0xFFFFFFFF);
        I3D_DrawText2DEx(font, 1e30f, 1e30f, 1e30f, -1.f, 0, hint, 0xFFFFFFFF);
        I3D_DrawText2D(0, 10.f, 10.f, hint, 0xFFFFFFFF);
        I3D_DrawText2D(4711, 10.f, 10.f, hint, 0xFFFFFFFF);
    });
    EXPECT_TRUE(InkBounds(gone, bg).Empty());
}

TEST(Text, AlphaBlendsTheColourOverTheFrame) {
    const Handle font = I3D_CreateFont("Arial", 70, 1, 0);
    const Rgb bg = FromColour(kBackground);
    for (int alpha : {254, 128, 20}) {
        const Colour red = (Colour(alpha) << 24) | 0xFF0000;
        const Image shot = DrawFrame("pause-" + std::to_string(alpha),
                                     [&] { I3D_DrawText2D(font, 225.f, 262.5f, "Cheater", red); });
        // The strongest pixel is a fully covered one.
        int strongest = 0;
        for (int y = 250; y < 360; ++y)
            for (int x = 220; x < 520; ++x) strongest = std::max(strongest, shot.At(x, y).r);
        EXPECT_NEAR(strongest, bg.r + alpha * (255 - bg.r) / 255, 4) << alpha;
    }
    const Image none = DrawFrame("pause-0", [&] { I3D_DrawText2D(font, 225.f, 262.5f, "Cheater", 0x00FF0000); });
    EXPECT_TRUE(InkBounds(none, bg).Empty());
}

// ---------------------------------------------------------------------------------------------------
// Sprites

TEST(Sprites, ColourKeyLeavesTheKeyColourOut) {
    // A red card with a magenta frame, like the logo and the hint sprite.
    const fs::path card = Scratch() / "Card.bmp";
    WriteBmp(card, 40, 30, [](int x, int y) {
        const bool frame = x < 5 || y < 5 || x >= 35 || y >= 25;
        return frame ? Rgb{255, 0, 255} : Rgb{255, 0, 0};
    });
    // A white dot on black, like the life icon.
    const fs::path life = Scratch() / "Life.bmp";
    WriteBmp(life, 16, 16, [](int x, int y) { return (x >= 4 && x < 12 && y >= 4 && y < 12) ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; });

    const Handle keyed = I3D_LoadSprite(card.string(), 0);
    const Handle unkeyed = I3D_LoadSprite(card.string(), 0);  // shares the image, keeps its own settings
    const Handle icon = I3D_LoadSprite(life.string(), 0);
    ASSERT_NE(keyed, 0);
    ASSERT_NE(icon, 0);
    EXPECT_NE(keyed, unkeyed);
    I3D_MakeSpriteTransparent(keyed, MakeColour(255, 0, 255, 255));
    I3D_MakeSpriteTransparent(icon, MakeColour(0, 0, 0, 255));
    I3D_SetSpriteCenter(keyed, 20.f, 15.f);

    const Image shot = DrawFrame("sprites-key", [&] {
        I3D_DrawSprite2D(keyed, 100.f, 100.f);  // top left at (80, 85)
        I3D_DrawSprite2D(unkeyed, 300.f, 100.f);
        for (int n = 0; n < 3; ++n) I3D_DrawSprite2D(icon, float(10 + 21 * n), 10.f);
    });
    const Rgb bg = FromColour(kBackground), red{255, 0, 0}, magenta{255, 0, 255}, white{255, 255, 255};
    EXPECT_TRUE(Near(shot.At(100, 100), red, 8)) << shot.At(100, 100);
    EXPECT_TRUE(Near(shot.At(86, 91), red, 8));
    EXPECT_TRUE(Near(shot.At(82, 87), bg, 8)) << shot.At(82, 87);   // the frame is keyed out
    EXPECT_TRUE(Near(shot.At(118, 112), bg, 8)) << shot.At(118, 112);
    EXPECT_TRUE(Near(shot.At(79, 84), bg, 8));                        // outside the sprite
    EXPECT_TRUE(Near(shot.At(302, 102), magenta, 8)) << shot.At(302, 102);  // the other sprite is untouched
    for (int n = 0; n < 3; ++n) {
        EXPECT_TRUE(Near(shot.At(10 + 21 * n + 8, 18), white, 8));
        EXPECT_TRUE(Near(shot.At(10 + 21 * n + 1, 11), bg, 8)) << shot.At(10 + 21 * n + 1, 11);
    }
}

TEST(Sprites, ColourModulatesAndAlphaFades) {
    const fs::path hint = Scratch() / "Back.bmp";
    WriteBmp(hint, 236, 86, [](int, int) { return Rgb{255, 255, 255}; });
    const Handle sprite = I3D_LoadSprite(hint.string(), 0);
    ASSERT_NE(sprite, 0);
    I3D_SetSpriteCenter(sprite, 118.f, 43.f);
    const Rgb black{0, 0, 0};
    for (int alpha : {20, 180}) {
        I3D_SetSpriteColor(sprite, MakeColour(255, 255, 255, alpha));
        const Image shot = DrawFrame("sprite-alpha-" + std::to_string(alpha),
                                     [&] { I3D_DrawSprite2D(sprite, 400.f, 300.f); }, 0xFF000000);
        EXPECT_TRUE(Near(shot.At(400, 300), Rgb{alpha, alpha, alpha}, 4)) << alpha << " " << shot.At(400, 300);
        // The centre point lands on (400, 300): the sprite spans (282, 257) to (518, 343).
        EXPECT_TRUE(Near(shot.At(283, 258), Rgb{alpha, alpha, alpha}, 4));
        EXPECT_TRUE(Near(shot.At(281, 300), black, 2));
        EXPECT_TRUE(Near(shot.At(400, 256), black, 2));
        EXPECT_TRUE(Near(shot.At(518, 300), black, 2));
    }
    I3D_SetSpriteColor(sprite, MakeColour(0, 255, 0, 255));
    const Image green = DrawFrame("sprite-green", [&] { I3D_DrawSprite2D(sprite, 400.f, 300.f); });
    EXPECT_TRUE(Near(green.At(400, 300), Rgb{0, 255, 0}, 4)) << green.At(400, 300);
    I3D_SetSpriteColor(sprite, MakeColour(255, 255, 255, 0));
    EXPECT_TRUE(InkBounds(DrawFrame("sprite-invisible", [&] { I3D_DrawSprite2D(sprite, 400.f, 300.f); }),
                          FromColour(kBackground)).Empty());
}

TEST(Sprites, MissingImageGivesNoSprite) {
    EXPECT_EQ(I3D_LoadSprite("Data\\GibtEsNicht.bmp", 0), 0);
    const Image shot = DrawFrame("sprite-none", [] {
        I3D_DrawSprite2D(0, 10.f, 10.f);
        I3D_SetSpriteColor(4711, 0xFFFFFFFF);
        I3D_SetSpriteCenter(4711, 1.f, 1.f);
        I3D_MakeSpriteTransparent(4711, 0);
        I3D_DrawSprite2D(4711, 10.f, 10.f);
    });
    EXPECT_TRUE(InkBounds(shot, FromColour(kBackground)).Empty());
}

// ---------------------------------------------------------------------------------------------------
// Modal boxes

const std::string kScoreLine = "Du hast 57 Punkte erziehlt";
const std::string kRetry =
    "Es trat ein fehler beim Uploaden der Top10 auf.\n\r(Keine Internet verbindung)\n\rM\xF6" "chten sie es nocheinmalversuchen?";

// Draws one ordinary frame, so that the box has the program's image underneath.
void GameFrame() {
    const Handle font = I3D_CreateFont("Arial", 20, 1, 0);
    DrawFrame("under-box", [&] { I3D_DrawText2D(font, 10.f, 30.f, "Points: 57", MakeColour(128, 128, 128, 178)); });
}

// The box in a screenshot: body, title bar, text and buttons where the layout puts them.
void ExpectBoxShown(const Image& shot, const i3d::BoxContent& content) {
    ASSERT_EQ(shot.Width(), 800) << "no screenshot of the box";
    const i3d::BoxLayout layout = LayoutOf(content);
    const Rgb body{0xF0, 0xF0, 0xF0};
    EXPECT_TRUE(Near(shot.At(layout.box.x + 4, layout.box.y + layout.box.height - 4), body, 6));
    const Rgb title = shot.At(layout.titleBar.x + 3, layout.titleBar.y + 3);
    EXPECT_GT(title.b, title.r + 60) << title;  // a blue title bar
    const i3d::Rect& bar = layout.titleBar;
    EXPECT_GT(kit::Count(shot, {bar.x, bar.y, bar.x + bar.width, bar.y + bar.height}, kit::NearTo({255, 255, 255}, 60)), 50);
    const i3d::Rect& t = layout.textArea;
    if (!content.text.empty()) {
        EXPECT_GT(kit::Count(shot, {t.x, t.y, t.x + t.width, t.y + t.height}, kit::NearTo({0, 0, 0}, 60)), 200);
    }
    for (const i3d::Rect& b : layout.buttons) {
        EXPECT_GT(CountInk(shot, Rgb{0xE1, 0xE1, 0xE1}, {b.x + 4, b.y + 4, b.x + b.width - 4, b.y + b.height - 4}), 20);
        EXPECT_FALSE(Near(shot.At(b.x, b.y + b.height / 2), body, 6));  // framed
    }
    // The program's frame stays visible around the box.
    EXPECT_TRUE(Near(shot.At(5, 590), FromColour(kBackground), 6)) << shot.At(5, 590);
}

// A box is up: its body colour fills a good part of the window.
bool BoxShown(const Image& shot) { return kit::Count(shot, shot.Whole(), kit::NearTo({0xF0, 0xF0, 0xF0}, 3)) > 20000; }

// Answers the box that the test's thread opens next, from a thread of its own with its own connection, as
// the user would: the pointer off the buttons, then, once the box shows, a screenshot of it (kept as
// <name>.png) and the answer.
class Answer {
public:
    using Act = std::function<void(kit::Screen&)>;
    Answer(std::string name, Act act) : thread_([this, name = std::move(name), act = std::move(act)] {
        kit::Screen x;
        x.MovePointer(TheWindow(), 20, 20);
        const bool shown = kit::WaitUntil([&] { return BoxShown(shot_ = x.Grab(TheWindow())); });
        EXPECT_TRUE(shown) << "the box did not show";
        if (!name.empty()) shot_.SavePng(ShotPath(name + ".png").string());
        act(x);
    }) {}
    ~Answer() { Join(); }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    // The box as it showed (after Join).
    const Image& Shot() const { return shot_; }

private:
    Image shot_;
    std::thread thread_;
};

void Press(kit::Screen& x, const std::string& key) { x.Key(key); }
void ClickAt(kit::Screen& x, kit::Point p) {
    x.MovePointer(TheWindow(), int(p.x), int(p.y));
    x.Click(1);
}

TEST(Boxes, MessageAnsweredWithEnterReturnsOne) {
    GameFrame();
    const std::string text = "Es reicht leider nicht f\xFCr die Online Top10\n\rversuche es nocheinmal";
    Answer answer("box-message", [](kit::Screen& x) { Press(x, "Return"); });
    EXPECT_EQ(I3D_MsgBox(kScoreLine, text, 1), 1);
    answer.Join();
    ExpectBoxShown(answer.Shot(), {kScoreLine, text, {"OK"}, false});
}

TEST(Boxes, YesNoAnswersTwoForJaAndZeroForNein) {
    const i3d::BoxLayout layout = LayoutOf({kScoreLine, kRetry, {"Ja", "Nein"}, false});
    const kit::Point ja = Centre(layout.buttons[0]), nein = Centre(layout.buttons[1]);
    const struct {
        const char* name;  // the box's screenshot
        Answer::Act act;
        int answer;
    } cases[] = {
        {"box-retry", [](kit::Screen& x) { Press(x, "Return"); }, 2},
        {"", [](kit::Screen& x) { Press(x, "Escape"); }, 0},
        {"", [&](kit::Screen& x) { ClickAt(x, nein); }, 0},
        {"", [&](kit::Screen& x) { ClickAt(x, ja); }, 2},
        // Pressing on a button and letting go elsewhere chooses nothing.
        {"",
         [&](kit::Screen& x) {
             x.MovePointer(TheWindow(), int(nein.x), int(nein.y));
             x.Button(1, true);
             x.MovePointer(TheWindow(), 20, 20);
             x.Button(1, false);
             Press(x, "Return");
         },
         2},
    };
    Image retry;
    for (size_t i = 0; i < std::size(cases); ++i) {
        GameFrame();
        Answer answer(cases[i].name, cases[i].act);
        EXPECT_EQ(I3D_MsgBox(kScoreLine, kRetry, 2), cases[i].answer) << "case " << i;
        answer.Join();
        if (i == 0) retry = answer.Shot();
    }
    ExpectBoxShown(retry, {kScoreLine, kRetry, {"Ja", "Nein"}, false});
}

TEST(Boxes, InputReplacesTheSelectedDefaultAndReturnsTheText) {
    const std::string prompt = "Du kannst dich in die Online Top10 eintragen";
    const i3d::BoxLayout layout = LayoutOf({kScoreLine, prompt, {"OK", "Abbrechen"}, true});
    const kit::Point ok = Centre(layout.buttons[0]), cancel = Centre(layout.buttons[1]);
    auto keys = [](std::vector<std::string> names) {
        return [names](kit::Screen& x) {
            for (const std::string& name : names) Press(x, name);
        };
    };
    const struct {
        const char* name;  // the box's screenshot
        Answer::Act act;
        std::string answer;
    } cases[] = {
        {"box-input", keys({"z", "e", "s", "t", "Return"}), "zest"},
        {"", keys({"z", "e", "s", "t", "Escape"}), ""},
        {"", keys({"Return"}), "Name"},
        {"",
         [&](kit::Screen& x) {
             keys({"End", "BackSpace", "BackSpace", "x", "y"})(x);
             ClickAt(x, ok);
         },
         "Naxy"},
        {"",
         [&](kit::Screen& x) {
             x.Type("abc");
             ClickAt(x, cancel);
         },
         ""},
        // Umlauts, the sharp s, accents and the euro sign come back as the same Windows-1252 bytes.
        {"box-umlauts",
         keys({"G", "r", "udiaeresis", "ssharp", "e", "space", "adiaeresis", "odiaeresis", "Odiaeresis", "Adiaeresis",
               "Udiaeresis", "acute", "EuroSign", "dead_acute", "e", "Return"}),
         "Gr\xFC\xDF" "e \xE4\xF6\xD6\xC4\xDC\xB4\x80\xE9"},
    };
    Image input;
    for (size_t i = 0; i < std::size(cases); ++i) {
        GameFrame();
        Answer answer(cases[i].name, cases[i].act);
        EXPECT_EQ(I3D_InputBox(kScoreLine, prompt, "Name"), cases[i].answer) << "case " << i;
        answer.Join();
        if (i == 0) input = answer.Shot();
    }
    ExpectBoxShown(input, {kScoreLine, prompt, {"OK", "Abbrechen"}, true});
    // The default text shows selected: white letters on the selection's blue.
    const i3d::Rect& e = layout.editLine;
    EXPECT_GT(CountInk(input, Rgb{0xFF, 0xFF, 0xFF}, {e.x + 2, e.y + 2, e.x + 60, e.y + e.height - 2}), 150);
}

TEST(Boxes, KeysTypedIntoABoxDoNotReadAsHeldAfterIt) {
    GameFrame();
    // Z goes down in the box and is still held when the box is gone, until the test has looked.
    std::atomic<bool> looked{false};
    Answer answer("", [&](kit::Screen& x) {
        x.KeyDown("z");
        Press(x, "Return");
        kit::WaitUntil([&] { return looked.load(); });
        x.KeyUp("z");
    });
    EXPECT_EQ(I3D_MsgBox(kScoreLine, "Taste", 1), 1);
    EXPECT_EQ(I3D_IsKeyPressed(90), 0);
    looked = true;
    answer.Join();
    EXPECT_EQ(I3D_IsKeyPressed(90), 0);
    // A fresh press reads as held again.
    kit::Screen x;
    x.KeyDown("z");
    EXPECT_TRUE(kit::WaitUntil([] { return I3D_IsKeyPressed(90) != 0; }));
    x.KeyUp("z");
}

TEST(Boxes, FirstPersonCameraDoesNotJumpAfterABox) {
    I3D_FreeAllEntities();
    const Handle camera = I3D_CreateFPSCameraEx(0.1f, 0, 0, 0, 0);
    I3D_SetCamera(camera);
    for (int i = 0; i < 5; ++i) GameFrame();
    const float yaw = I3D_EntityYaw(camera), pitch = I3D_EntityPitch(camera);
    // The pointer wanders far off the centre while the box is open.
    Answer answer("", [](kit::Screen& x) {
        x.MovePointer(TheWindow(), 700, 550);
        Press(x, "Return");
    });
    EXPECT_EQ(I3D_MsgBox(kScoreLine, "Kamera", 1), 1);
    answer.Join();
    for (int i = 0; i < 5; ++i) GameFrame();
    EXPECT_NEAR(I3D_EntityYaw(camera), yaw, 0.5f);
    EXPECT_NEAR(I3D_EntityPitch(camera), pitch, 0.5f);
    I3D_FreeAllEntities();
}

// Last: the window is gone afterwards.
TEST(Boxes, ClosingTheWindowClosesTheBoxAsCancelled) {
    GameFrame();
    Answer closer("", [](kit::Screen& x) { EXPECT_TRUE(x.Close(TheWindow())); });
    EXPECT_EQ(I3D_InputBox(kScoreLine, "Schlie\xDF" "en", "Name"), "");
    closer.Join();
    EXPECT_EQ(I3D_WindowEvent(), 15);
    // Further boxes answer at once, as cancelled.
    EXPECT_EQ(I3D_MsgBox(kScoreLine, kRetry, 2), 0);
    EXPECT_EQ(I3D_MsgBox(kScoreLine, kRetry, 1), 1);
    EXPECT_EQ(I3D_InputBox(kScoreLine, "x", "Name"), "");
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::puts("No DISPLAY: the window tests need an X server (run them under scripts/with-xvfb.sh).");
        return 77;
    }
    return RUN_ALL_TESTS();
}
