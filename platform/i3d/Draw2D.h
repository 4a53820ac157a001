// The 2D part's shared pieces: fonts with their atlas textures, and text drawing, used by the text entry
// points and by the modal boxes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <irrlicht.h>

#include "platform/i3d/GlyphAtlas.h"

namespace i3d {

struct Font {
    FontFile file;
    int pixelSize = 0;
    GlyphAtlas atlas;                           // the coverage is dropped once it is on the renderer
    irr::video::ITexture* texture = nullptr;    // made at the first draw, once a renderer exists
};

// Larger sizes would need atlases beyond what small renderers take; text that big is stretched instead.
constexpr int kMaxFontPixelSize = 160;

// The font of a handle from I3D_CreateFont; null for 0 or an unknown handle.
Font* FindFont(int32_t handle);
// The font of a face at a size, shared by everyone who asks for the same; null when no face exists.
Font* FontOf(const FontFile& file, int pixelSize);
Font* FontOf(const std::string& family, int pixelSize, bool bold = false);

// Draws Windows-1252 text with its top left corner at (x, y), stretched by sx and sy, in an ARGB colour.
// Stretched text is filtered so that it stays smooth. `clip` limits it to a part of the window.
void DrawText(Font& font, std::string_view text, float x, float y, float sx, float sy, uint32_t colour,
              const irr::core::rect<irr::s32>* clip = nullptr);

// Texture creation for 2D images: exact pixels, 32 bits, no mipmaps. Restores the driver's flags.
class TextureFlagsFor2D {
public:
    explicit TextureFlagsFor2D(irr::video::IVideoDriver* driver);
    ~TextureFlagsFor2D();
    TextureFlagsFor2D(const TextureFlagsFor2D&) = delete;
    TextureFlagsFor2D& operator=(const TextureFlagsFor2D&) = delete;

private:
    irr::video::IVideoDriver* driver_;
    bool mipMaps_, always32_, always16_, nonPower2_;
};

}  // namespace i3d
