// TrueType/OpenType faces found by name through fontconfig and rasterised by FreeType into one coverage
// image holding every Windows-1252 character. Knows nothing of the renderer, so it can be checked alone.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace i3d {

struct FontFile {
    std::string path;  // "" when fontconfig found nothing at all
    int index = 0;     // face within a collection file
    std::string family;
};

// The installed face that fontconfig thinks nearest to `family` (any face, when the family is missing).
FontFile FindFontFile(const std::string& family, bool bold = false);

// One Windows-1252 character in the atlas. Offsets are from the pen position on the line's top edge.
struct Glyph {
    int x = 0, y = 0, width = 0, height = 0;  // rectangle in the atlas; empty for blanks and controls
    int left = 0, top = 0;
    int advance = 0;                          // whole pixels, as hinted
};

struct GlyphAtlas {
    int pixelSize = 0;
    int ascender = 0;    // line top to baseline
    int lineHeight = 0;  // line top to the next line's top
    int width = 0, height = 0;            // powers of two
    std::vector<uint8_t> coverage;        // width * height, 0..255
    std::array<Glyph, 256> glyphs{};      // by Windows-1252 code

    uint8_t At(int x, int y) const { return coverage[size_t(y) * size_t(width) + size_t(x)]; }
};

// Rasterises all of Windows-1252 at `pixelSize` pixels to the em. Returns false and says why in `error`
// when the file cannot be read as a font.
bool BuildGlyphAtlas(const FontFile& file, int pixelSize, GlyphAtlas& atlas, std::string& error);

}  // namespace i3d
