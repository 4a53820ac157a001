// Materials of entities (type, texture layers, fog) and the scene's fog.
#include "common/engine/EngineExports.h"
#include "platform/i3d/EngineInternal.h"

using namespace irr;
using namespace i3d;

// Only values from 0 to EMT_ONETEXTURE_BLEND are taken, as the raw number of Irrlicht's material
// type. Any other number, or an unknown entity, leaves the material as it was.
void I3D_SetEntityMaterialType(Handle entity, int type) {
    Entity* e = FindEntity(entity);
    if (!e || type < 0 || type > int(video::EMT_ONETEXTURE_BLEND)) return;
    e->node->setMaterialType(video::E_MATERIAL_TYPE(type));
}

void I3D_SetMaterialTexture(Handle entity, int layer, Handle texture) {
    Entity* e = FindEntity(entity);
    bool known = false;
    video::ITexture* t = FindTexture(texture, &known);
    // Handle 0 passes even when it is not known, so the layer gets whatever FindTexture returns
    // for it. Any other unknown texture, a missing entity, or a layer outside 0 to
    // MATERIAL_MAX_TEXTURES-1 changes nothing.
    if (!e || (!known && texture != 0) || layer < 0 || layer >= int(video::MATERIAL_MAX_TEXTURES)) return;
    e->node->setMaterialTexture(u32(layer), t);
}

void I3D_EnableEntityFog(Handle entity, int enabled) {
    if (Entity* e = FindEntity(entity)) e->node->setMaterialFlag(video::EMF_FOG_ENABLE, enabled != 0);
}

void I3D_SetFog(Colour colour, float start, float end) {
    // With EFT_FOG_LINEAR only start and end shape the fog; the 0.01 density matters to
    // exponential fog alone.
    if (video::IVideoDriver* driver = Driver())
        driver->setFog(video::SColor(colour), video::EFT_FOG_LINEAR, start, end, 0.01f, true, false);
}
