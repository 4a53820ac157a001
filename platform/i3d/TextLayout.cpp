/*
 * Turns Windows-1252 text into lines, widths and stretched screen rectangles from the atlas
 * metrics alone. LayoutText walks the text itself but treats '\n' and '\r' as SplitLines does.
 */
#include "platform/i3d/TextLayout.h"

#include <algorithm>

namespace i3d {

std::vector<std::string> SplitLines(std::string_view text) {
    // Starts with one empty line, so empty text still measures one line high, and a trailing '\n'
    // adds an empty last line.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else if (c == '\r') {
            // Line ends come as "\n\r" or "\r\n"; a carriage return on its own would only overprint
            // the line, so it is dropped.
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

int LineWidth(const GlyphAtlas& font, std::string_view line) {
    int width = 0;
    // The cast through unsigned char keeps bytes above 127 from indexing below zero.
    for (char c : line) width += font.glyphs[(unsigned char)c].advance;
    return width;
}

TextExtent MeasureText(const GlyphAtlas& font, std::string_view text) {
    TextExtent extent;
    const std::vector<std::string> lines = SplitLines(text);
    for (const std::string& line : lines) extent.width = std::max(extent.width, LineWidth(font, line));
    extent.height = int(lines.size()) * font.lineHeight;
    return extent;
}

void LayoutText(const GlyphAtlas& font, std::string_view text, float x, float y, float sx, float sy,
                std::vector<GlyphQuad>& quads) {
    quads.clear();
    int penX = 0, lineTop = 0;
    for (char c : text) {
        const unsigned char code = (unsigned char)c;
        if (code == '\n') {
            penX = 0;
            lineTop += font.lineHeight;
            continue;
        }
        if (code == '\r') continue;  // as in SplitLines
        const Glyph& g = font.glyphs[code];
        if (g.width > 0 && g.height > 0) {
            GlyphQuad q;
            q.code = code;
            // Offsets are summed in atlas pixels before stretching: penX 10, left 2 and sx 2 put
            // the glyph 24 right of x.
            q.x = x + float(penX + g.left) * sx;
            q.y = y + float(lineTop + g.top) * sy;
            q.width = float(g.width) * sx;
            q.height = float(g.height) * sy;
            quads.push_back(q);
        }
        // Blanks give no quad but still advance the pen.
        penX += g.advance;
    }
}

}  // namespace i3d
