// The 3D scene behind the handles: every entity (mesh, terrain, camera, light, particle system) and
// every texture the program holds a handle of.
#pragma once
#include <cstdint>

#include <irrlicht.h>

namespace i3d {

enum class EntityKind { Mesh, Terrain, Camera, Light, Particles, Placeholder };

struct Entity {
    EntityKind kind = EntityKind::Placeholder;
    irr::scene::ISceneNode* node = nullptr;
    bool firstPerson = false;   // cameras: turned by the mouse
    float rotateSpeed = 0.0f;   // degrees per window width of mouse travel
    irr::scene::IParticleEmitter* emitter = nullptr;  // particle systems
};

// Registers a node under a new handle (the node's id becomes the handle). The registry holds a reference.
int32_t AddEntity(EntityKind kind, irr::scene::ISceneNode* node);
// Null for unknown handles: callers then do nothing.
Entity* FindEntity(int32_t handle);
// Handle -> texture. Known handles of missing files give null with *known = true.
irr::video::ITexture* FindTexture(int32_t handle, bool* known);

// Before drawing or picking: the mouse turns the first-person camera, absolute positions are brought up to
// date and every camera looks where its turn points.
void PrepareScene();
// The pick ray of the active camera through a pixel, up to the far plane. False without a camera.
bool PickRay(int x, int y, irr::core::line3df& ray);
// Nearest entity whose triangles the ray hits, and the point; 0 on a miss.
int32_t PickAlongRay(const irr::core::line3df& ray, irr::core::vector3df& point);

// Immediate quads: drawn within the scene of this frame (RenderScene), dropped at the frame's end.
void QuadsBeforeRender();
void QuadsAfterRender();
void QuadsAtFrameEnd();
void QuadsOnSceneCleared();

}  // namespace i3d
