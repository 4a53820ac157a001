// Fonts: faces by name through fontconfig, one atlas per face and size, shared by every caller.
#include <cstdio>
#include <map>
#include <memory>

#include "common/engine/EngineExports.h"
#include "platform/i3d/EngineInternal.h"

namespace i3d {
namespace {

constexpr int kDefaultPixelSize = 16;

struct FontRegistry {
    std::map<std::string, std::unique_ptr<Font>> byFace;  // also remembers faces that failed, as null
    std::map<std::pair<std::string, bool>, FontFile> files;
    std::map<int32_t, Font*> byHandle;
    std::map<const Font*, int32_t> handleOf;
};

FontRegistry& Registry() {
    static FontRegistry registry;
    return registry;
}

std::string FaceKey(const FontFile& file, int pixelSize) {
    return file.path + '\n' + std::to_string(file.index) + '\n' + std::to_string(pixelSize);
}

int ClampPixelSize(int size) {
    if (size < 0) size = -size;  // a negative height names the same size
    if (size == 0) return kDefaultPixelSize;
    return size > kMaxFontPixelSize ? kMaxFontPixelSize : size;
}

}  // namespace

TextureFlagsFor2D::TextureFlagsFor2D(irr::video::IVideoDriver* driver) : driver_(driver) {
    using namespace irr::video;
    mipMaps_ = driver_->getTextureCreationFlag(ETCF_CREATE_MIP_MAPS);
    always32_ = driver_->getTextureCreationFlag(ETCF_ALWAYS_32_BIT);
    always16_ = driver_->getTextureCreationFlag(ETCF_ALWAYS_16_BIT);
    nonPower2_ = driver_->getTextureCreationFlag(ETCF_ALLOW_NON_POWER_2);
    driver_->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, false);
    driver_->setTextureCreationFlag(ETCF_ALWAYS_16_BIT, false);
    driver_->setTextureCreationFlag(ETCF_ALWAYS_32_BIT, true);
    driver_->setTextureCreationFlag(ETCF_ALLOW_NON_POWER_2, true);
}

TextureFlagsFor2D::~TextureFlagsFor2D() {
    using namespace irr::video;
    driver_->setTextureCreationFlag(ETCF_ALLOW_NON_POWER_2, nonPower2_);
    driver_->setTextureCreationFlag(ETCF_ALWAYS_32_BIT, always32_);
    driver_->setTextureCreationFlag(ETCF_ALWAYS_16_BIT, always16_);
    driver_->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, mipMaps_);
}

Font* FindFont(int32_t handle) {
    auto it = Registry().byHandle.find(handle);
    return it == Registry().byHandle.end() ? nullptr : it->second;
}

Font* FontOf(const FontFile& file, int pixelSize) {
    if (file.path.empty()) return nullptr;
    pixelSize = ClampPixelSize(pixelSize);
    std::unique_ptr<Font>& slot = Registry().byFace[FaceKey(file, pixelSize)];
    if (slot) return slot.get();
    auto font = std::make_unique<Font>();
    font->file = file;
    font->pixelSize = pixelSize;
    std::string error;
    if (!BuildGlyphAtlas(file, pixelSize, font->atlas, error)) {
        std::fprintf(stderr, "I3DEngine: %s\n", error.c_str());
        return nullptr;  // the empty slot stays, so the file is not read again
    }
    slot = std::move(font);
    return slot.get();
}

Font* FontOf(const std::string& family, int pixelSize, bool bold) {
    auto found = Registry().files.find({family, bold});
    if (found == Registry().files.end()) {
        found = Registry().files.emplace(std::make_pair(family, bold), FindFontFile(family, bold)).first;
        if (found->second.path.empty())
            std::fprintf(stderr, "I3DEngine: no font found for \"%s\"\n", family.c_str());
    }
    return FontOf(found->second, pixelSize);
}

}  // namespace i3d

using namespace i3d;

// The third and fourth values (quality and style flags of the original interface) change nothing here:
// text is always smoothed and drawn upright in the face's regular weight.
Handle I3D_CreateFont(const char* face, int size, int, int) {
    try {
        Font* font = FontOf(face ? face : "", size);
        if (!font) return 0;
        auto known = Registry().handleOf.find(font);
        if (known != Registry().handleOf.end()) return known->second;
        const int32_t handle = NewHandle();
        Registry().byHandle[handle] = font;
        Registry().handleOf[font] = handle;
        return handle;
    } catch (...) {
        return 0;
    }
}
