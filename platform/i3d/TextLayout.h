// Where each glyph of a text goes: lines, widths and stretched glyph rectangles, from the atlas metrics
// alone. Text here is Windows-1252, the code of the atlas.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/i3d/GlyphAtlas.h"

namespace i3d {

// '\n' starts a new line and '\r' is dropped, so "\n\r" and "\r\n" each end one line.
std::vector<std::string> SplitLines(std::string_view text);

int LineWidth(const GlyphAtlas& font, std::string_view line);

struct TextExtent {
    int width = 0;   // widest line
    int height = 0;  // lines * line height
};
TextExtent MeasureText(const GlyphAtlas& font, std::string_view text);

struct GlyphQuad {
    unsigned char code = 0;
    float x = 0, y = 0, width = 0, height = 0;  // on screen
};

// The glyphs of `text` with its top left corner at (x, y), stretched by sx along x and sy along y.
// Blanks and characters without a picture give no quad.
void LayoutText(const GlyphAtlas& font, std::string_view text, float x, float y, float sx, float sy,
                std::vector<GlyphQuad>& quads);

}  // namespace i3d
