// libFuzzer target: the engine's way from a file to Irrlicht's decoders. The first byte says how the rest
// is loaded (texture as .bmp or .png, height map, .x mesh); what the checks let through goes to the same
// decoder the engine calls, on Irrlicht's null driver. A crash or a sanitizer report is a finding.
// I3D_FUZZ_ONLY=images or =meshes keeps a run to one side.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <irrlicht.h>

#include "platform/i3d/FileChecks.h"

using namespace irr;

namespace {

IrrlichtDevice* Device() {
    static IrrlichtDevice* device = [] {
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_NULL;
        params.LoggingLevel = ELL_NONE;
        return createDeviceEx(params);
    }();
    return device;
}

struct Use {
    const char* name;
    i3d::FileUse use;
};
constexpr Use kUses[] = {
    {"fuzz.bmp", i3d::FileUse::Image},
    {"fuzz.png", i3d::FileUse::Image},
    {"fuzz-height.bmp", i3d::FileUse::HeightMap},
    {"fuzz.x", i3d::FileUse::Mesh},
};

bool Wanted(i3d::FileUse use) {
    static const char* only = std::getenv("I3D_FUZZ_ONLY");
    if (!only) return true;
    return std::strcmp(only, use == i3d::FileUse::Mesh ? "meshes" : "images") == 0;
}

}  // namespace

// The engine loads from disk, and Irrlicht reads a disk file differently from one in memory (a seek before
// the start fails instead of wrapping): each input is written to a file in memory-backed /dev/shm first.
std::string FileFor(const Use& use) {
    static const std::string folder = [] {
        std::string dir = "/dev/shm/i3d-load-fuzz-" + std::to_string(::getpid());
        ::mkdir(dir.c_str(), 0700);
        return dir;
    }();
    return folder + "/" + use.name;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Use& use = kUses[data[0] % (sizeof kUses / sizeof kUses[0])];
    if (!Wanted(use.use)) return 0;
    const std::string path = FileFor(use);
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, out);
        std::fclose(out);
    }
    if (!i3d::CheckFile(path, use.use).empty()) return 0;
    IrrlichtDevice* device = Device();
    switch (use.use) {
        case i3d::FileUse::Image:
            if (video::IImage* image = device->getVideoDriver()->createImageFromFile(path.c_str())) image->drop();
            break;
        case i3d::FileUse::HeightMap:
            if (scene::ITerrainSceneNode* terrain = device->getSceneManager()->addTerrainSceneNode(path.c_str()))
                terrain->remove();
            break;
        case i3d::FileUse::Mesh:
            if (scene::IAnimatedMesh* mesh = device->getSceneManager()->getMesh(path.c_str()))
                device->getSceneManager()->getMeshCache()->removeMesh(mesh);
            break;
    }
    return 0;
}
