#include "src/engine/Engine.h"
#include "src/highscore/PointerFlame.h"
#include "src/shell/Shell.h"
#include "src/shell/ShellGlobals.h"

namespace {
// The band that rises in front of the camera and the plane's trail share everything but where they
// start, how wide they emit, how fast and which way they drift.
Handle CreateRisingParticles(float x, float y, float z, float boxHalfWidth, int maxEmission, float driftX,
                             float driftY) {
    Handle texture = I3D_LoadTexture("Data\\Burn.bmp", 0);
    Handle particles = I3D_CreateParticleSystem(x, y, z, texture);
    I3D_SetParticleSystemLifeTime(particles, 600, 4000);
    I3D_SetParticleSystemColors(particles, MakeColour(10, 10, 10, 255), MakeColour(228, 128, 128, 255));
    I3D_SetParticleSystemBox(particles, -boxHalfWidth, -1.0f, -1.0f, boxHalfWidth, 1.0f, 1.0f);
    I3D_SetParticleMaxAngleDegree(particles, 360);
    I3D_SetParticleSystemDirection(particles, 0.001f, 0.001f, 0.001f);
    I3D_SetParticleSystemEmission(particles, 10, maxEmission);
    I3D_SetParticleSystemParticleSize(particles, 5.0f, 5.0f);
    I3D_AddParticleSystemFadeOut(particles, 0, 1000);
    I3D_AddParticleSystemGravity(particles, driftX, driftY, 0.0f, 2000);
    I3D_SetEntityMaterialType(particles, kMaterialAdditive);
    return particles;
}
}  // namespace

// Laid out for the engine's default camera at the origin looking along +z: the two clickable objects
// 10 units ahead below the middle, the band 5 ahead, the plane's route 40 to 60 ahead.
void BuildMenuScene() {
    I3D_FreeAllEntities();
    I3D_ShowCursor(1);

    Shell.MenuPlane = I3D_LoadMesh("Data\\Chip.x", 0);
    I3D_ScaleEntity(Shell.MenuPlane, 0.2f, 0.2f, 0.2f);

    Shell.MenuFont = I3D_CreateFont("Comic Sans MS", 70, 1, 0);

    Shell.MenuExitObject = I3D_LoadMesh("Data\\topf.x", 0);
    I3D_ScaleEntity(Shell.MenuExitObject, 0.3f, 0.3f, 0.3f);
    I3D_MoveEntity(Shell.MenuExitObject, 8.0f, -6.0f, 10.0f);

    Shell.MenuTop10Object = I3D_LoadMesh("Data\\top10.x", 0);
    I3D_ScaleEntity(Shell.MenuTop10Object, 0.5f, 0.5f, 0.5f);
    I3D_MoveEntity(Shell.MenuTop10Object, -5.0f, -5.0f, 10.0f);

    // The flame under the pointer; the menu loop moves it to each pick point.
    Shell.PointerFlame = CreatePointerFlame();

    I3D_SetCamera(I3D_CreateCamera());

    Shell.MenuLogo = I3D_LoadSprite("Data\\Tolmarwerk.png", 0);
    I3D_MakeSpriteTransparent(Shell.MenuLogo, MakeColour(255, 0, 255, 255));

    Handle light = I3D_CreateSpotLight(0.0f, 0.0f, 0.0f, 2000.0f, MakeColour(128, 128, 128, 255));
    I3D_SetLightInnerCone(light, 10.0f);
    I3D_SetLightOuterCone(light, 20.0f);
    I3D_SetLightAmbientColor(light, MakeColour(64, 64, 64, 255));
    I3D_MoveEntity(light, 0.0f, 0.0f, -100.0f);

    // The fog has the sky's colour, so the far ground fades into it.
    I3D_SetFog(MakeColour(100, 100, 255, 255), 10.0f, 40.0f);

    // Texture and height map are one file; the engine finds it whatever the case of the name.
    Handle groundTexture = I3D_LoadTexture("Data\\Tex5.bmp", 0);
    Handle terrain = I3D_CreateTerrain("Data\\tex5.bmp", groundTexture, -40.0f, -40.0f, 0.0f, 1.0f, 0.2f, 1.0f,
                                       5, 0);
    I3D_EnableEntityFog(terrain, 1);

    I3D_SetCameraFar(100.0f);

    CreateRisingParticles(0.0f, -5.0f, 5.0f, 5.0f, 10, 0.0f, 0.05f);

    Handle trail = CreateRisingParticles(0.0f, 0.0f, 0.0f, 1.0f, 80, 0.01f, 0.0f);
    I3D_MoveEntity(trail, 50.0f, 0.0f, 0.0f);
    I3D_SetEntityParent(Shell.MenuPlane, trail);

    I3D_RotateEntity(Shell.MenuPlane, 0.0f, 90.0f, 0.0f);
    I3D_MoveEntity(Shell.MenuPlane, -20.0f, 20.0f, 50.0f);

    // The engine copies the route; from here on only it moves the plane.
    const float route[3][3] = {
        {-60.0f, 0.0f, 60.0f},
        {30.0f, 30.0f, 50.0f},
        {50.0f, 20.0f, 40.0f},
    };
    I3D_AddEntityFlyRouteAnimator(Shell.MenuPlane, &route[0][0], 3, 0.15f, 5.0f);
}
