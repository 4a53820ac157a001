// Skeleton of the core; filled in by the 3D part.
#include "EngineCore.h"

namespace i3d {
namespace {
irr::IrrlichtDevice* g_device = nullptr;
int32_t g_lastHandle = 0;
}  // namespace

irr::IrrlichtDevice* Device() { return g_device; }
irr::video::IVideoDriver* Driver() { return g_device ? g_device->getVideoDriver() : nullptr; }
irr::scene::ISceneManager* Scene() { return g_device ? g_device->getSceneManager() : nullptr; }
bool WindowClosed() { return false; }
int32_t NewHandle() { return ++g_lastHandle; }
std::string ResolvePath(const char*) { return {}; }
irr::video::ITexture* LoadTextureCached(const char*) { return nullptr; }
void SetModalEventSink(std::function<bool(const irr::SEvent&)>) {}
bool PumpWindow() { return g_device && g_device->run(); }
void SuppressHeldKeysUntilReleased() {}
void ResetPointerAfterModal() {}
void BeginModalFrame() {}
void PresentFrameForModal() {}
int ScreenWidth() { return 800; }
int ScreenHeight() { return 600; }

}  // namespace i3d
