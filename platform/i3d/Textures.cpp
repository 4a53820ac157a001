// Textures: each image file loaded once for the whole run, and the program's texture handles.
#include <map>
#include <string>

#include "common/engine/EngineExports.h"
#include "platform/i3d/EngineInternal.h"
#include "platform/i3d/FileChecks.h"

using namespace irr;

namespace i3d {
namespace {

std::map<std::string, video::ITexture*> g_byPath;  // by resolved path, shared with the sprites
std::map<int32_t, video::ITexture*> g_byHandle;    // null: the file was missing
std::map<std::string, int32_t> g_handleOfFile;     // one handle per file

}  // namespace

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
        texture = driver->getTexture(path.c_str());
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
    if (video::ITexture* t = FindTexture(texture, nullptr)) Driver()->makeColorKeyTexture(t, video::SColor(key));
}
