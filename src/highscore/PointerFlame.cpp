/*
 * Makes the fire particle system that marks the pointer, and moves it to the pick under the
 * pointer at every fifth call.
 */
#include "src/highscore/PointerFlame.h"

#include "src/engine/Engine.h"

Handle CreatePointerFlame() {
    Handle texture = I3D_LoadTexture("Data\\Burn.bmp", 0);
    I3D_MakeTextureTransparent(texture, 0);
    Handle flame = I3D_CreateParticleSystem(0.0f, 0.0f, 0.0f, texture);
    I3D_AddParticleSystemFadeOut(flame, 0, 600);
    I3D_SetEntityMaterialType(flame, kMaterialAdditive);
    I3D_SetParticleSystemLifeTime(flame, 800, 1100);
    I3D_SetParticleSystemEmission(flame, 100, 200);
    I3D_AddParticleSystemGravity(flame, 0.0f, 0.01f, 0.0f, 100);
    I3D_SetParticleMaxAngleDegree(flame, 360);
    return flame;
}

void PickUnderPointer(Handle flame, int32_t mouseX, int32_t mouseY, int32_t& pickCounter, Handle& pickedEntity,
                      float pickPosition[3]) {
    // Starting from 0, calls 1 to 4 only count; the fifth call makes the counter 5, picks and
    // resets it to 0.
    if (++pickCounter > 4) {
        pickCounter = 0;
        pickedEntity = I3D_PickEntity(mouseX, mouseY, 1);
        pickPosition[0] = I3D_PickX();
        pickPosition[1] = I3D_PickY();
        pickPosition[2] = I3D_PickZ();
        I3D_SetEntityPosition(flame, pickPosition[0], pickPosition[1], pickPosition[2]);
    }
}
