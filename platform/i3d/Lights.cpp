// Lights: spot and directional lights, entities like any other, and their colours and cones.
#include "common/engine/EngineExports.h"
#include "platform/i3d/EngineInternal.h"

using namespace irr;

namespace i3d {
namespace {

video::SColorf ColourF(uint32_t argb) { return video::SColorf(video::SColor(argb)); }

video::SLight* LightData(Handle light) {
    Entity* e = FindEntity(light);
    if (!e || e->kind != EntityKind::Light) return nullptr;
    return &static_cast<scene::ILightSceneNode*>(e->node)->getLightData();
}

}  // namespace
}  // namespace i3d

using namespace i3d;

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
