/*
 * Finds a font file through fontconfig and renders one face at one pixel size into a
 * single-channel coverage atlas for the 256 Windows-1252 codes. FindFontFile turns a family and
 * weight into a file path and face index. BuildGlyphAtlas opens that face with FreeType, renders
 * each printable code to its own bitmap, then packs the bitmaps in rows into a power-of-two image
 * and records each glyph's place and metrics. The FreeType library is started on first use and
 * shared by every later build.
 */
#include "platform/i3d/GlyphAtlas.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "common/support/CodePage.h"

namespace i3d {
namespace {

// Empty border around each glyph, so that filtering a stretched glyph never picks up its neighbour.
constexpr int kPadding = 2;

// Smallest power of two at or above v, and 1 for v of 1 or less; 100 gives 128.
int RoundUpPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// The test is made on the mapped UTF-16 character, not on the byte, so a code in 0x80 to 0x9F
// passes only if it maps outside that range.
bool IsPrintable(unsigned char code) {
    char16_t unit = Win1252ToUtf16Char(code);
    return unit >= 0x20 && unit != 0x7F && !(unit >= 0x80 && unit < 0xA0);
}

// If FT_Init_FreeType fails, library stays null, which BuildGlyphAtlas checks before any use.
struct FreeTypeLibrary {
    FT_Library library = nullptr;
    FreeTypeLibrary() { FT_Init_FreeType(&library); }
    ~FreeTypeLibrary() { if (library) FT_Done_FreeType(library); }
};

struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// One rendered glyph before packing. top is measured down from the ascender line, and left and
// advance are in whole pixels.
struct Bitmap {
    int width = 0, height = 0, left = 0, top = 0, advance = 0;
    std::vector<uint8_t> pixels;
};

}  // namespace

// An empty path in the result means no match. The query asks for an upright, scalable face of the
// given weight. Fontconfig's substitutions may return a nearby family, whose real name is stored
// in family.
FontFile FindFontFile(const std::string& family, bool bold) {
    FontFile found;
    if (!FcInit()) return found;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return found;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return found;
    FcChar8* file = nullptr;
    FcChar8* name = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        found.path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) found.index = index;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
            found.family = reinterpret_cast<const char*>(name);
    }
    FcPatternDestroy(match);
    return found;
}

// On failure it returns false with error set and the atlas unchanged, because the atlas is reset
// only after the face is open at the size.
bool BuildGlyphAtlas(const FontFile& file, int pixelSize, GlyphAtlas& atlas, std::string& error) {
    static FreeTypeLibrary freetype;
    if (!freetype.library) {
        error = "FreeType could not be started";
        return false;
    }
    if (file.path.empty()) {
        error = "no font file";
        return false;
    }
    FT_Face rawFace = nullptr;
    if (FT_New_Face(freetype.library, file.path.c_str(), file.index, &rawFace) != 0) {
        error = "cannot read the font file " + file.path;
        return false;
    }
    std::unique_ptr<FT_FaceRec_, FaceCloser> face(rawFace);
    if (FT_Set_Pixel_Sizes(face.get(), 0, FT_UInt(pixelSize)) != 0) {
        error = "the font " + file.path + " has no size " + std::to_string(pixelSize);
        return false;
    }
    if (FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) != 0) {
        error = "the font " + file.path + " has no Unicode character map";
        return false;
    }

    const FT_Size_Metrics& metrics = face->size->metrics;
    atlas = GlyphAtlas();
    atlas.pixelSize = pixelSize;
    // FreeType metrics are 26.6 fixed point, so adding 63 and dividing by 64 rounds up to whole
    // pixels: an ascender of 1000 (15.625 px) becomes 16. The line height is never less than
    // ascender plus descender.
    atlas.ascender = int((metrics.ascender + 63) / 64);
    const int descender = int((-metrics.descender + 63) / 64);
    atlas.lineHeight = std::max(int((metrics.height + 32) / 64), atlas.ascender + descender);

    std::array<Bitmap, 256> bitmaps;
    long area = 0;
    int widest = 0;
    for (int code = 0; code < 256; ++code) {
        if (!IsPrintable((unsigned char)code)) continue;
        // A character the face lacks shows as its "missing" box, as the system would draw it.
        FT_UInt index = FT_Get_Char_Index(face.get(), Win1252ToUtf16Char((unsigned char)code));
        if (FT_Load_Glyph(face.get(), index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        Bitmap& b = bitmaps[code];
        b.advance = int((slot->advance.x + 32) / 64);
        b.left = slot->bitmap_left;
        b.top = atlas.ascender - slot->bitmap_top;
        const FT_Bitmap& bm = slot->bitmap;
        // A glyph with no bitmap, such as a space, or one not in 8-bit grey keeps its advance and
        // offsets but takes no room in the atlas.
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) continue;
        b.width = int(bm.width);
        b.height = int(bm.rows);
        b.pixels.resize(size_t(b.width) * size_t(b.height));
        for (int y = 0; y < b.height; ++y) {
            // pitch can exceed width, so the glyph's rows are copied one at a time.
            const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
            std::copy(row, row + b.width, b.pixels.begin() + std::ptrdiff_t(y) * b.width);
        }
        area += long(b.width + 2 * kPadding) * long(b.height + 2 * kPadding);
        widest = std::max(widest, b.width + 2 * kPadding);
    }

    // Rows of glyphs in code order, in a square-ish power-of-two image.
    atlas.width = RoundUpPow2(std::max({64, widest, int(std::ceil(std::sqrt(double(area) * 1.15)))}));
    // The width comes from the square root of 1.15 times the padded area, leaving slack for row
    // ends: an area of 40000 gives about 214.5, so 215, then 256. A glyph that would cross the
    // right edge starts a new row below the tallest cell of the current one.
    int penX = 0, penY = 0, rowHeight = 0;
    for (int code = 0; code < 256; ++code) {
        const Bitmap& b = bitmaps[code];
        Glyph& g = atlas.glyphs[code];
        g.advance = b.advance;
        g.left = b.left;
        g.top = b.top;
        if (b.pixels.empty()) continue;
        const int cellW = b.width + 2 * kPadding, cellH = b.height + 2 * kPadding;
        if (penX + cellW > atlas.width) {
            penX = 0;
            penY += rowHeight;
            rowHeight = 0;
        }
        g.x = penX + kPadding;
        g.y = penY + kPadding;
        g.width = b.width;
        g.height = b.height;
        penX += cellW;
        rowHeight = std::max(rowHeight, cellH);
    }
    // The height is rounded up to a power of two of at least 64, and the coverage buffer is sized
    // to match.
    atlas.height = RoundUpPow2(std::max(64, penY + rowHeight));
    atlas.coverage.assign(size_t(atlas.width) * size_t(atlas.height), 0);
    // Each glyph's pixels go inside its padded cell. Glyphs without pixels have height 0 and copy
    // nothing.
    for (int code = 0; code < 256; ++code) {
        const Bitmap& b = bitmaps[code];
        const Glyph& g = atlas.glyphs[code];
        for (int y = 0; y < b.height; ++y)
            std::copy(b.pixels.begin() + std::ptrdiff_t(y) * b.width,
                      b.pixels.begin() + std::ptrdiff_t(y + 1) * b.width,
                      atlas.coverage.begin() + std::ptrdiff_t(g.y + y) * atlas.width + g.x);
    }
    return true;
}

}  // namespace i3d
