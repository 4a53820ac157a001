// Sprites: 2D images drawn at a point of their own, modulated by a colour, growing with the picture. The image comes from the
// shared texture cache; a colour key works on a private copy, so the shared texture is never changed.
#include <cmath>
#include <cstdio>
#include <map>

#include "common/engine/EngineExports.h"
#include "platform/i3d/EngineInternal.h"
#include "platform/i3d/FileChecks.h"

namespace i3d {
namespace {

struct Sprite {
    std::string path;                            // as the program gave it
    irr::video::ITexture* image = nullptr;       // shared with every other user of the file
    irr::video::ITexture* keyed = nullptr;       // the image with its key colour cut out
    uint32_t colour = 0xFFFFFFFFu;
    float centreX = 0.f, centreY = 0.f;
};

std::map<int32_t, Sprite>& Sprites() {
    static std::map<int32_t, Sprite> sprites;
    return sprites;
}

Sprite* FindSprite(int32_t handle) {
    auto it = Sprites().find(handle);
    return it == Sprites().end() ? nullptr : &it->second;
}

// One keyed copy per file and key colour. Key pixels become transparent black, so that nothing of
// their colour bleeds in when the sprite is ever filtered.
irr::video::ITexture* KeyedTexture(const std::string& programPath, uint32_t key) {
    static std::map<std::pair<std::string, uint32_t>, irr::video::ITexture*> made;
    const std::string file = ResolvePath(programPath.c_str());
    if (file.empty()) return nullptr;
    const uint32_t rgb = key & 0x00FFFFFFu;
    auto known = made.find({file, rgb});
    if (known != made.end()) return known->second;

    if (RefuseDamagedFile(file, FileUse::Image)) return made[{file, rgb}] = nullptr;
    irr::video::IVideoDriver* driver = Driver();
    irr::video::IImage* loaded = driver->createImageFromFile(file.c_str());
    if (!loaded) {
        std::fprintf(stderr, "I3DEngine: cannot read the image %s\n", file.c_str());
        return made[{file, rgb}] = nullptr;
    }
    irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, loaded->getDimension());
    loaded->copyTo(image);
    loaded->drop();
    auto* pixels = static_cast<irr::u32*>(image->lock());
    const irr::u32 pitch = image->getPitch() / 4;
    const auto size = image->getDimension();
    for (irr::u32 y = 0; y < size.Height; ++y)
        for (irr::u32 x = 0; x < size.Width; ++x) {
            irr::u32& p = pixels[size_t(y) * pitch + x];
            if ((p & 0x00FFFFFFu) == rgb) p = 0;
        }
    image->unlock();
    char name[32];
    std::snprintf(name, sizeof name, "#key:%06X:", unsigned(rgb));
    irr::video::ITexture* texture = nullptr;
    {
        TextureFlagsFor2D flags(driver);
        texture = driver->addTexture((std::string(name) + file).c_str(), image);
    }
    image->drop();
    return made[{file, rgb}] = texture;
}

}  // namespace
}  // namespace i3d

using namespace i3d;

// The second value (a loading flag of the original interface) changes nothing here.
Handle I3D_LoadSprite(const char* file, int) {
    try {
        if (!Driver() || !file) return 0;
        irr::video::ITexture* image = LoadTextureCached(file);
        if (!image) return 0;
        const int32_t handle = NewHandle();
        Sprite& sprite = Sprites()[handle];
        sprite.path = file;
        sprite.image = image;
        return handle;
    } catch (...) {
        return 0;
    }
}

void I3D_MakeSpriteTransparent(Handle handle, Colour key) {
    try {
        Sprite* sprite = FindSprite(handle);
        if (!sprite || !Driver()) return;
        if (irr::video::ITexture* keyed = KeyedTexture(sprite->path, key)) sprite->keyed = keyed;
    } catch (...) {
    }
}

void I3D_SetSpriteColor(Handle handle, Colour colour) {
    if (Sprite* sprite = FindSprite(handle)) sprite->colour = colour;
}

void I3D_SetSpriteCenter(Handle handle, float x, float y) {
    if (Sprite* sprite = FindSprite(handle)) {
        sprite->centreX = x;
        sprite->centreY = y;
    }
}

void I3D_DrawSprite2D(Handle handle, float x, float y) {
    try {
        Sprite* sprite = FindSprite(handle);
        irr::video::IVideoDriver* driver = Driver();
        if (!sprite || !driver || WindowClosed() || (sprite->colour >> 24) == 0) return;
        const float left = x - sprite->centreX, top = y - sprite->centreY;
        if (!(std::fabs(left) < 1e6f) || !(std::fabs(top) < 1e6f)) return;  // also NaN
        irr::video::ITexture* texture = sprite->keyed ? sprite->keyed : sprite->image;
        const auto size = texture->getOriginalSize();
        const irr::core::position2d<irr::s32> at(irr::s32(std::lround(left)), irr::s32(std::lround(top)));
        const irr::core::rect<irr::s32> dest(at.X, at.Y, at.X + irr::s32(size.Width), at.Y + irr::s32(size.Height));
        const Picture& picture = CurrentPicture();
        const irr::core::rect<irr::s32> screen(0, 0, picture.gameWidth, picture.gameHeight);
        if (!dest.isRectCollided(screen)) return;
        const irr::core::rect<irr::s32> source(0, 0, irr::s32(size.Width), irr::s32(size.Height));
        const irr::video::SColor colour(sprite->colour);
        if (std::fabs(picture.Scale() - 1.f) < 1e-4f) {
            // Pixel for pixel: the positioned form, which every renderer modulates by the colour.
            const irr::core::position2d<irr::s32> real(irr::s32(std::lround(picture.RealX(float(at.X)))),
                                                       irr::s32(std::lround(picture.RealY(float(at.Y)))));
            driver->draw2DImage(texture, real, source, nullptr, colour, true);
            return;
        }
        // A larger picture: the sprite grows with it, filtered so that it stays smooth.
        const irr::core::rect<irr::s32> real(
            irr::s32(std::lround(picture.RealX(float(dest.UpperLeftCorner.X)))),
            irr::s32(std::lround(picture.RealY(float(dest.UpperLeftCorner.Y)))),
            irr::s32(std::lround(picture.RealX(float(dest.LowerRightCorner.X)))),
            irr::s32(std::lround(picture.RealY(float(dest.LowerRightCorner.Y)))));
        const irr::video::SColor colours[4] = {colour, colour, colour, colour};
        irr::video::SMaterial& material2D = driver->getMaterial2D();
        material2D.TextureLayer[0].BilinearFilter = true;
        driver->enableMaterial2D(true);
        driver->draw2DImage(texture, real, source, nullptr, colours, true);
        driver->enableMaterial2D(false);
        material2D.TextureLayer[0].BilinearFilter = false;
    } catch (...) {
    }
}
