// Fonts found by name and rasterised into the atlas, and the text layout over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/support/CodePage.h"
#include "platform/i3d/GlyphAtlas.h"
#include "platform/i3d/TextLayout.h"

namespace i3d {
namespace {

// Builds one atlas per (family, size) pair the first time any test asks for it, and keeps it in a
// function-static map for the rest of the run. Map nodes do not move on insert, so the returned
// reference stays valid. A failed build is reported through EXPECT, but the atlas is cached all
// the same.
const GlyphAtlas& Atlas(const std::string& family, int size) {
    static std::map<std::pair<std::string, int>, GlyphAtlas> atlases;
    auto it = atlases.find({family, size});
    if (it == atlases.end()) {
        GlyphAtlas atlas;
        std::string error;
        EXPECT_TRUE(BuildGlyphAtlas(FindFontFile(family), size, atlas, error)) << error;
        it = atlases.emplace(std::make_pair(family, size), std::move(atlas)).first;
    }
    return it->second;
}

// Glyphs are indexed directly by the byte's code, so the argument is a Windows-1252 byte rather
// than a Unicode value.
const Glyph& G(const GlyphAtlas& atlas, unsigned char code) { return atlas.glyphs[code]; }

// Rows of the glyph's picture that hold any ink, counted from the line's top.
int InkTop(const GlyphAtlas& atlas, unsigned char code) {
    // Scans the picture top row first and returns g.top plus the first row holding a texel above
    // 64. A glyph with no ink gives 1 << 20, which is lower on the line than any inked row.
    const Glyph& g = G(atlas, code);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (atlas.At(g.x + x, g.y + y) > 64) return g.top + y;
    return 1 << 20;
}

TEST(FontLookup, GameFacesMatchInstalledOnes) {
    const FontFile comic = FindFontFile("Comic Sans MS");
    EXPECT_EQ(comic.family, "Comic Neue");
    EXPECT_NE(comic.path.find(".otf"), std::string::npos) << comic.path;  // an OpenType CFF face
    EXPECT_EQ(FindFontFile("Arial").family, "Liberation Sans");
    // A face that is not there still gives the nearest one.
    EXPECT_FALSE(FindFontFile("No Such Face 4711").path.empty());
}

TEST(FontLookup, UnreadableFileIsReportedNotCrashed) {
    GlyphAtlas atlas;
    std::string error;
    // The file exists but is not a font. Building from it must fail, and the error must name the
    // path.
    EXPECT_FALSE(BuildGlyphAtlas({"/etc/hostname", 0, ""}, 20, atlas, error));
    EXPECT_NE(error.find("/etc/hostname"), std::string::npos);
    EXPECT_FALSE(BuildGlyphAtlas({"", 0, ""}, 20, atlas, error));
}

class AtlasOfEveryGameFont : public testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(AtlasOfEveryGameFont, HoldsAllWindows1252LettersWithoutOverlap) {
    const GlyphAtlas& atlas = Atlas(GetParam().first, GetParam().second);
    // A nonzero width is a power of two exactly when x & (x - 1) is 0. For example, 512 & 511 ==
    // 0, while 640 & 639 == 512.
    EXPECT_EQ(atlas.width & (atlas.width - 1), 0);
    EXPECT_EQ(atlas.height & (atlas.height - 1), 0);
    EXPECT_EQ(atlas.coverage.size(), size_t(atlas.width) * size_t(atlas.height));
    EXPECT_GE(atlas.lineHeight, atlas.pixelSize);
    EXPECT_LT(atlas.ascender, atlas.lineHeight);

    std::vector<unsigned char> pictured;
    // Starts above the space and skips DEL, the no-break space, the soft hyphen and every code
    // that converts into the C1 control range. Only letters that should leave ink remain.
    for (int code = 0x21; code < 256; ++code) {
        const char16_t unit = Win1252ToUtf16Char((unsigned char)code);
        if (unit == 0x7F || unit == 0xA0 || unit == 0xAD || (unit >= 0x80 && unit < 0xA0)) continue;
        const Glyph& g = G(atlas, (unsigned char)code);
        EXPECT_GT(g.width * g.height, 0) << "code " << code;
        EXPECT_GT(g.advance, 0) << "code " << code;
        EXPECT_LE(g.x + g.width, atlas.width);
        EXPECT_LE(g.y + g.height, atlas.height);
        pictured.push_back((unsigned char)code);
    }
    // Compares every pair of pictured glyphs. ASSERT stops at the first overlap so the output does
    // not flood.
    for (size_t i = 0; i < pictured.size(); ++i)
        for (size_t j = i + 1; j < pictured.size(); ++j) {
            const Glyph& a = G(atlas, pictured[i]);
            const Glyph& b = G(atlas, pictured[j]);
            // Two rectangles are apart when one lies wholly left of, right of, above or below the
            // other. Edges that only touch count as apart.
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                               b.y + b.height <= a.y;
            ASSERT_TRUE(apart) << int(pictured[i]) << " overlaps " << int(pictured[j]);
        }
    // Blanks and controls take no picture; the space still moves the pen.
    EXPECT_EQ(G(atlas, ' ').width, 0);
    EXPECT_GT(G(atlas, ' ').advance, 0);
    EXPECT_EQ(G(atlas, '\n').advance, 0);
}

TEST_P(AtlasOfEveryGameFont, AccentedLettersCarryTheirAccents) {
    const GlyphAtlas& atlas = Atlas(GetParam().first, GetParam().second);
    // The dots and strokes reach above the plain letter's top.
    const std::pair<unsigned char, unsigned char> pairs[] = {
        {0xF6, 'o'}, {0xFC, 'u'}, {0xE4, 'a'}, {0xD6, 'O'}, {0xDC, 'U'}, {0xC4, 'A'}, {0xE9, 'e'},
    };
    for (const auto& [accented, plain] : pairs) {
        // An accent must reach at least pixelSize/20 rows above the plain letter's first ink row,
        // with integer division: 1 row at 20 px and 3 rows at 70 px (70/20). The accented letter
        // must also advance the pen exactly as far as its plain letter does.
        EXPECT_LT(InkTop(atlas, accented), InkTop(atlas, plain) - atlas.pixelSize / 20) << int(accented);
        EXPECT_EQ(G(atlas, accented).advance, G(atlas, plain).advance) << int(accented);
    }
    // The acute accent of "Tolm´s" is a small mark high on the line, the sharp s a full letter.
    const Glyph& acute = G(atlas, 0xB4);
    // The acute accent's bottom edge must sit above half the ascender plus a tenth of the pixel
    // size. At 70 px the tenth is 7 rows.
    EXPECT_LT(acute.top + acute.height, atlas.ascender / 2 + atlas.pixelSize / 10);
    EXPECT_GT(G(atlas, 0xDF).height, G(atlas, 'o').height);
}

// There are five font and size pairs, including the odd size 17. Each atlas is built once and
// shared with the AtlasSizes and TextLayout tests through Atlas.
INSTANTIATE_TEST_SUITE_P(GameFonts, AtlasOfEveryGameFont,
                         testing::Values(std::make_pair("Comic Sans MS", 20), std::make_pair("Comic Sans MS", 70),
                                         std::make_pair("Arial", 20), std::make_pair("Arial", 70),
                                         std::make_pair("Arial", 17)));

TEST(AtlasSizes, TextGrowsWithThePixelSize) {
    const int small = LineWidth(Atlas("Arial", 20), "Points: 57");
    const int large = LineWidth(Atlas("Arial", 70), "Points: 57");
    // 70 / 20 = 3.5, and the tolerance allows ratios from 3.15 to 3.85.
    EXPECT_NEAR(double(large) / small, 3.5, 0.35);
    // A capital H at 70 px must be 49 rows tall, give or take 8.4.
    EXPECT_NEAR(Atlas("Comic Sans MS", 70).glyphs['H'].height, 0.7 * 70, 0.12 * 70);
}

TEST(TextLayout, LineEndsStartNewLinesAtTheLeft) {
    // "\n\r" and "\r\n" each end one line. An empty string still yields one empty line, and a
    // trailing line end yields a final empty line.
    EXPECT_EQ(SplitLines("a\n\rbb\r\nccc"), (std::vector<std::string>{"a", "bb", "ccc"}));
    EXPECT_EQ(SplitLines(""), (std::vector<std::string>{""}));
    EXPECT_EQ(SplitLines("x\n\r"), (std::vector<std::string>{"x", ""}));

    const GlyphAtlas& font = Atlas("Comic Sans MS", 20);
    std::vector<GlyphQuad> quads;
    LayoutText(font, "AB\n\rC", 50.f, 120.f, 1.f, 1.f, quads);
    // Only inked glyphs get quads, so the line end adds none.
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[0].x, 50.f + float(font.glyphs['A'].left));
    EXPECT_FLOAT_EQ(quads[0].y, 120.f + float(font.glyphs['A'].top));
    EXPECT_FLOAT_EQ(quads[1].x, 50.f + float(font.glyphs['A'].advance + font.glyphs['B'].left));
    EXPECT_FLOAT_EQ(quads[2].x, 50.f + float(font.glyphs['C'].left));
    // The second line starts back at the origin's x, one lineHeight lower.
    EXPECT_FLOAT_EQ(quads[2].y, 120.f + float(font.lineHeight + font.glyphs['C'].top));

    const TextExtent extent = MeasureText(font, "AB\n\rC\n\rlonger line");
    EXPECT_EQ(extent.width, LineWidth(font, "longer line"));
    // The width is that of the widest line, and the height is three lines.
    EXPECT_EQ(extent.height, 3 * font.lineHeight);
}

TEST(TextLayout, StretchScalesEachAxisOnItsOwn) {
    const GlyphAtlas& font = Atlas("Comic Sans MS", 70);
    std::vector<GlyphQuad> plain, tall;
    LayoutText(font, "Skarvel 3D", 10.f, -10.f, 1.f, 1.f, plain);
    LayoutText(font, "Skarvel 3D", 10.f, -10.f, 1.f, 9.9f, tall);
    ASSERT_EQ(plain.size(), tall.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_FLOAT_EQ(tall[i].x, plain[i].x);
        EXPECT_FLOAT_EQ(tall[i].width, plain[i].width);
        EXPECT_NEAR(tall[i].height, plain[i].height * 9.9f, 1e-3);
        // The vertical stretch scales distances from the origin y of -10, not from 0.
        EXPECT_NEAR(tall[i].y + 10.f, (plain[i].y + 10.f) * 9.9f, 1e-3);
    }
    std::vector<GlyphQuad> small;
    LayoutText(font, "Skarvel 3D", 0.f, 0.f, 0.3f, 0.3f, small);
    // With the origin at 0 and a scale of 0.3, the last quad's right edge is the plain layout's
    // edge, measured from its x origin of 10, times 0.3.
    EXPECT_NEAR(small.back().x + small.back().width, (plain.back().x - 10.f + plain.back().width) * 0.3f, 1e-3);
}

}  // namespace
}  // namespace i3d
