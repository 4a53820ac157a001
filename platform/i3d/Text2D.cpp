// 2D text: glyphs from the font's atlas texture, placed by the text layout, blended with the colour's
// alpha; the program's text grows with the picture, rasterised at its real size.
#include <cmath>
#include <vector>

#include "common/engine/EngineExports.h"
#include "common/support/CodePage.h"
#include "platform/i3d/EngineInternal.h"
#include "platform/i3d/TextLayout.h"

namespace i3d {
namespace {

using irr::core::position2d;
using irr::core::rect;
using irr::s32;

// Puts the atlas on the renderer: white everywhere, the coverage as alpha, so that the vertex colour
// gives the text its colour and transparency.
bool EnsureTexture(Font& font) {
    if (font.texture) return true;
    irr::video::IVideoDriver* driver = Driver();
    if (!driver || font.atlas.coverage.empty()) return false;
    const GlyphAtlas& atlas = font.atlas;
    irr::video::IImage* image = driver->createImage(
        irr::video::ECF_A8R8G8B8, irr::core::dimension2d<irr::u32>(irr::u32(atlas.width), irr::u32(atlas.height)));
    if (!image) return false;
    auto* pixels = static_cast<irr::u32*>(image->lock());
    const irr::u32 pitch = image->getPitch() / 4;
    for (int y = 0; y < atlas.height; ++y)
        for (int x = 0; x < atlas.width; ++x)
            pixels[size_t(y) * pitch + size_t(x)] = (irr::u32(atlas.At(x, y)) << 24) | 0x00FFFFFFu;
    image->unlock();
    const std::string name = "#font:" + font.file.path + ":" + std::to_string(font.file.index) + ":" +
                             std::to_string(font.pixelSize);
    {
        TextureFlagsFor2D flags(driver);
        font.texture = driver->addTexture(name.c_str(), image);
    }
    image->drop();
    if (!font.texture) return false;
    font.atlas.coverage.clear();
    font.atlas.coverage.shrink_to_fit();
    return true;
}

bool Near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

}  // namespace

void DrawText(Font& font, std::string_view text, float x, float y, float sx, float sy, uint32_t colour,
              const rect<s32>* clip) {
    irr::video::IVideoDriver* driver = Driver();
    if (!driver || WindowClosed() || text.empty() || (colour >> 24) == 0) return;
    // Far-off, mirrored or absurdly stretched text would only overflow the pixel arithmetic (NaN too).
    if (!(std::fabs(x) < 1e6f) || !(std::fabs(y) < 1e6f) || !(sx > 0.f && sx < 1000.f) ||
        !(sy > 0.f && sy < 1000.f))
        return;
    if (!EnsureTexture(font)) return;

    const rect<s32> screen(0, 0, ScreenWidth(), ScreenHeight());
    rect<s32> area = screen;
    if (clip) area.clipAgainst(*clip);
    if (!area.isValid() || area.getArea() == 0) return;

    const irr::video::SColor tint(colour);
    std::vector<GlyphQuad> quads;
    const GlyphAtlas& atlas = font.atlas;
    if (Near(sx, 1.f) && Near(sy, 1.f)) {
        // Whole pixels keep the glyphs as crisp as they were rasterised; one batch per text.
        LayoutText(atlas, text, std::round(x), std::round(y), 1.f, 1.f, quads);
        irr::core::array<position2d<s32>> positions;
        irr::core::array<rect<s32>> sources;
        positions.reallocate(irr::u32(quads.size()));
        sources.reallocate(irr::u32(quads.size()));
        for (const GlyphQuad& q : quads) {
            const rect<s32> dest(s32(q.x), s32(q.y), s32(q.x + q.width), s32(q.y + q.height));
            if (!dest.isRectCollided(area)) continue;
            const Glyph& g = atlas.glyphs[q.code];
            positions.push_back(dest.UpperLeftCorner);
            sources.push_back(rect<s32>(g.x, g.y, g.x + g.width, g.y + g.height));
        }
        if (!positions.empty()) driver->draw2DImageBatch(font.texture, positions, sources, &area, tint, true);
        return;
    }

    LayoutText(atlas, text, x, y, sx, sy, quads);
    const irr::video::SColor tints[4] = {tint, tint, tint, tint};
    irr::video::SMaterial& material2D = driver->getMaterial2D();
    material2D.TextureLayer[0].BilinearFilter = true;
    driver->enableMaterial2D(true);
    for (const GlyphQuad& q : quads) {
        const rect<s32> dest(s32(std::lround(q.x)), s32(std::lround(q.y)), s32(std::lround(q.x + q.width)),
                             s32(std::lround(q.y + q.height)));
        if (dest.getWidth() <= 0 || dest.getHeight() <= 0 || !dest.isRectCollided(area)) continue;
        const Glyph& g = atlas.glyphs[q.code];
        driver->draw2DImage(font.texture, dest, rect<s32>(g.x, g.y, g.x + g.width, g.y + g.height), &area,
                            tints, true);
    }
    driver->enableMaterial2D(false);
    material2D.TextureLayer[0].BilinearFilter = false;
}

}  // namespace i3d

using namespace i3d;

namespace {

// The program's text at a point of its window: at the picture's real position and scale. Evenly scaled
// text (by the program or by a larger picture) is rasterised afresh at its real size: sharper than a
// stretched atlas.
void DrawGameText(Font* font, float x, float y, float sx, float sy, const char16_t* text, Colour colour) {
    const Picture& picture = CurrentPicture();
    const float scale = picture.Scale();
    if (!picture.Plain()) {
        x = picture.RealX(x);
        y = picture.RealY(y);
        sx *= scale;
        sy *= scale;
    }
    // Unevenly stretched text keeps the picture's part of the scale in its raster and stretches the rest.
    const bool even = Near(sx, sy);
    const float rasterScale = even ? sx : (picture.Plain() ? 1.f : scale);
    if (!Near(rasterScale, 1.f) && rasterScale > 0.f) {
        const float size = float(font->pixelSize) * rasterScale;
        if (size >= 4.f && size <= float(kMaxFontPixelSize)) {
            if (Font* sized = FontOf(font->file, int(std::lround(size)))) {
                const float rest = float(font->pixelSize) / float(sized->pixelSize);
                sx = even ? 1.f : sx * rest;
                sy = even ? 1.f : sy * rest;
                font = sized;
            }
        }
    }
    DrawText(*font, Utf16ToWin1252(text), x, y, sx, sy, colour);
}

}  // namespace

void I3D_DrawText2D(Handle font, float x, float y, const char16_t* text, Colour colour) {
    try {
        Font* f = FindFont(font);
        if (f && text) DrawGameText(f, x, y, 1.f, 1.f, text, colour);
    } catch (...) {
    }
}

// The sixth value selects nothing in this engine (callers pass 0).
void I3D_DrawText2DEx(Handle font, float x, float y, float sx, float sy, int, const char16_t* text,
                      Colour colour) {
    try {
        Font* f = FindFont(font);
        if (f && text) DrawGameText(f, x, y, sx, sy, text, colour);
    } catch (...) {
    }
}
