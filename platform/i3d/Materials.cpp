// Textures, materials, fog and lights.
#include <map>
#include <string>

#include "common/engine/EngineExports.h"
#include "platform/i3d/EngineInternal.h"
#include "platform/i3d/Scene3D.h"

using namespace irr;

namespace i3d {
namespace {

struct TextureEntry {
    video::ITexture* texture = nullptr;  // null: the file was missing
};
std::map<int32_t, TextureEntry> g_textures;
std::map<std::string, int32_t> g_textureHandles;  // one handle per file

video::SColorf ColourF(uint32_t argb) { return video::SColorf(video::SColor(argb)); }

video::SLight* LightData(Handle light) {
    Entity* e = FindEntity(light);
    if (!e || e->kind != EntityKind::Light) return nullptr;
    return &static_cast<scene::ILightSceneNode*>(e->node)->getLightData();
}

}  // namespace

video::ITexture* FindTexture(int32_t handle, bool* known) {
    auto it = g_textures.find(handle);
    if (known) *known = it != g_textures.end();
    return it == g_textures.end() ? nullptr : it->second.texture;
}

}  // namespace i3d

using namespace i3d;

// --- textures ---

Handle I3D_LoadTexture(const char* file, int) {
    if (!Driver()) return 0;
    std::string key = AbsolutePath(ResolvePath(file));
    if (key.empty()) key = "missing:" + NormalisedPath(file);
    auto it = g_textureHandles.find(key);
    if (it != g_textureHandles.end()) return it->second;
    const int32_t handle = NewHandle();
    g_textures[handle].texture = LoadTextureCached(file);
    g_textureHandles[key] = handle;
    return handle;
}

void I3D_MakeTextureTransparent(Handle texture, Colour key) {
    if (video::ITexture* t = FindTexture(texture, nullptr)) Driver()->makeColorKeyTexture(t, video::SColor(key));
}

// --- materials ---

void I3D_SetEntityMaterialType(Handle entity, int type) {
    Entity* e = FindEntity(entity);
    if (!e || type < 0 || type > int(video::EMT_ONETEXTURE_BLEND)) return;
    e->node->setMaterialType(video::E_MATERIAL_TYPE(type));
}

void I3D_SetMaterialTexture(Handle entity, int layer, Handle texture) {
    Entity* e = FindEntity(entity);
    bool known = false;
    video::ITexture* t = FindTexture(texture, &known);
    if (!e || (!known && texture != 0) || layer < 0 || layer >= int(video::MATERIAL_MAX_TEXTURES)) return;
    e->node->setMaterialTexture(u32(layer), t);
}

void I3D_EnableEntityFog(Handle entity, int enabled) {
    if (Entity* e = FindEntity(entity)) e->node->setMaterialFlag(video::EMF_FOG_ENABLE, enabled != 0);
}

void I3D_SetFog(Colour colour, float start, float end) {
    if (video::IVideoDriver* driver = Driver())
        driver->setFog(video::SColor(colour), video::EFT_FOG_LINEAR, start, end, 0.01f, true, false);
}

// --- lights ---

Handle I3D_CreateSpotLight(float x, float y, float z, float radius, Colour colour) {
    scene::ISceneManager* smgr = Scene();
    if (!smgr) return 0;
    scene::ILightSceneNode* light =
        smgr->addLightSceneNode(nullptr, core::vector3df(x, y, z), ColourF(colour), radius > 0 ? radius : 100.0f);
    light->setLightType(video::ELT_SPOT);
    // Shines along its own +Z, the way the scene's default camera looks. The light keeps its strength over
    // its radius: a falloff of 1/(distance/radius) would burn everything near it to white.
    video::SLight& data = light->getLightData();
    data.InnerCone = 10.0f;
    data.OuterCone = 30.0f;
    data.Attenuation = core::vector3df(1.0f, 0.0f, 0.0f);
    return AddEntity(EntityKind::Light, light);
}

Handle I3D_CreateDirectionalLight(float pitch, float yaw, float roll, float) {
    scene::ISceneManager* smgr = Scene();
    if (!smgr) return 0;
    scene::ILightSceneNode* light = smgr->addLightSceneNode(nullptr, core::vector3df(0, 0, 0));
    light->setLightType(video::ELT_DIRECTIONAL);
    // The light falls along its turned +Z axis.
    light->setRotation(core::vector3df(pitch, yaw, roll));
    return AddEntity(EntityKind::Light, light);
}

void I3D_SetLightAmbientColor(Handle light, Colour colour) {
    if (video::SLight* data = LightData(light)) data->AmbientColor = ColourF(colour);
}

void I3D_SetLightDiffuseColor(Handle light, Colour colour) {
    if (video::SLight* data = LightData(light)) data->DiffuseColor = ColourF(colour);
}

float I3D_SetLightInnerCone(Handle light, float degrees) {
    video::SLight* data = LightData(light);
    if (!data) return 0.0f;
    data->InnerCone = degrees;
    return data->InnerCone;
}

float I3D_SetLightOuterCone(Handle light, float degrees) {
    video::SLight* data = LightData(light);
    if (!data) return 0.0f;
    data->OuterCone = degrees;
    return data->OuterCone;
}
