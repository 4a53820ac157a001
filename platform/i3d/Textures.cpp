// Textures: each image file loaded once for the whole run, and the program's texture handles.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/engine/EngineExports.h"
#include "platform/i3d/EngineInternal.h"
#include "platform/i3d/FileChecks.h"
#include "platform/i3d/MipChain.h"

using namespace irr;

namespace i3d {
namespace {

std::map<std::string, video::ITexture*> g_byPath;  // by resolved path, shared with the sprites
std::map<int32_t, video::ITexture*> g_byHandle;    // null: the file was missing
std::map<std::string, int32_t> g_handleOfFile;     // one handle per file
std::set<video::ITexture*> g_averaged;              // mipmaps already averaged, by us or afterwards

// The renderer takes our levels only where it keeps the image at its own size: OpenGL, 32 bits, and no
// rounding up to a power of two or down to the largest texture.
bool TakesChainAsIs(video::IVideoDriver* driver, const core::dimension2du& size) {
    if (!UsesOpenGL() || !driver->getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS)) return false;
    if (driver->getTextureCreationFlag(video::ETCF_ALWAYS_16_BIT) ||
        driver->getTextureCreationFlag(video::ETCF_OPTIMIZED_FOR_SPEED) ||
        driver->getTextureCreationFlag(video::ETCF_NO_ALPHA_CHANNEL))
        return false;
    const core::dimension2du largest = driver->getMaxTextureSize();
    if (size.Width > largest.Width || size.Height > largest.Height) return false;
    return driver->queryFeature(video::EVDF_TEXTURE_NPOT) || size.getOptimalSize(true) == size;
}

// An image file as a texture named by its path, with averaged levels.
video::ITexture* TextureFromFile(video::IVideoDriver* driver, const std::string& path) {
    video::IImage* loaded = driver->createImageFromFile(path.c_str());
    if (!loaded) return nullptr;
    video::IImage* image = loaded;
    if (UsesOpenGL() && loaded->getColorFormat() != video::ECF_A8R8G8B8) {  // the levels are 32 bits
        image = driver->createImage(video::ECF_A8R8G8B8, loaded->getDimension());
        loaded->copyTo(image);
        loaded->drop();
    }
    const core::dimension2du size = image->getDimension();
    video::ITexture* texture = nullptr;
    if (TakesChainAsIs(driver, size)) {
        std::vector<uint32_t> chain = BuildMipChain(static_cast<const uint32_t*>(image->lock()), size.Width,
                                                    size.Height, image->getPitch() / 4);
        image->unlock();
        texture = driver->addTexture(path.c_str(), image, chain.empty() ? nullptr : chain.data());
    } else {
        texture = driver->addTexture(path.c_str(), image);
        AverageMipmaps(texture);
    }
    image->drop();
    if (texture) g_averaged.insert(texture);
    return texture;
}

}  // namespace

void AverageMipmaps(video::ITexture* texture) {
    if (!texture || !UsesOpenGL() || !texture->hasMipMaps() || texture->getColorFormat() != video::ECF_A8R8G8B8)
        return;
    const core::dimension2du size = texture->getSize();  // the stored image, maybe rounded to a power of two
    if (size.Width < 2 && size.Height < 2) return;
    const auto* pixels = static_cast<const uint32_t*>(texture->lock(video::ETLM_READ_WRITE));
    if (!pixels) return;
    std::vector<uint32_t> chain = BuildMipChain(pixels, size.Width, size.Height, texture->getPitch() / 4);
    // Unlocking binds the texture, which is where the renderer puts the levels.
    texture->unlock();
    texture->regenerateMipMapLevels(chain.data());
}

void AverageMipmapsOfMesh(scene::IAnimatedMesh* mesh) {
    // Every frame of a mesh shares the materials of the first (a static .x mesh counts no frames at all).
    scene::IMesh* first = mesh ? mesh->getMesh(0) : nullptr;
    for (u32 b = 0; first && b < first->getMeshBufferCount(); ++b) {
        const video::SMaterial& material = first->getMeshBuffer(b)->getMaterial();
        for (u32 layer = 0; layer < video::MATERIAL_MAX_TEXTURES; ++layer) {
            video::ITexture* texture = material.getTexture(layer);
            if (texture && g_averaged.insert(texture).second) AverageMipmaps(texture);
        }
    }
}

video::ITexture* LoadTextureCached(const char* programPath) {
    video::IVideoDriver* driver = Driver();
    if (!driver) return nullptr;
    const std::string path = AbsolutePath(ResolvePath(programPath));
    if (path.empty()) {
        ReportOnce("file not found", NormalisedPath(programPath));
        return nullptr;
    }
    auto it = g_byPath.find(path);
    if (it != g_byPath.end()) return it->second;
    video::ITexture* texture = nullptr;
    if (!RefuseDamagedFile(path, FileUse::Image)) {
        // A mesh may have named the file first.
        texture = driver->findTexture(path.c_str());
        if (!texture) texture = TextureFromFile(driver, path);
        if (!texture) ReportOnce("cannot read image", path);
    }
    g_byPath[path] = texture;
    return texture;
}

video::ITexture* FindTexture(int32_t handle, bool* known) {
    auto it = g_byHandle.find(handle);
    if (known) *known = it != g_byHandle.end();
    return it == g_byHandle.end() ? nullptr : it->second;
}

}  // namespace i3d

using namespace i3d;

Handle I3D_LoadTexture(const char* file, int) {
    if (!Driver()) return 0;
    std::string key = AbsolutePath(ResolvePath(file));
    if (key.empty()) key = "missing:" + NormalisedPath(file);
    auto it = g_handleOfFile.find(key);
    if (it != g_handleOfFile.end()) return it->second;
    const int32_t handle = NewHandle();
    g_byHandle[handle] = LoadTextureCached(file);
    g_handleOfFile[key] = handle;
    return handle;
}

void I3D_MakeTextureTransparent(Handle texture, Colour key) {
    if (video::ITexture* t = FindTexture(texture, nullptr)) {
        Driver()->makeColorKeyTexture(t, video::SColor(key));
        AverageMipmaps(t);  // the renderer's own levels after a change are sampled, not averaged
    }
}
