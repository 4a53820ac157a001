// Particle systems: a box emitter with the program's settings, and gravity and fade-out affectors.
#include "common/engine/EngineExports.h"
#include "platform/i3d/EngineInternal.h"

using namespace irr;

namespace i3d {
namespace {

// Defaults for what the program leaves unset: a small, white, slowly rising flame.
const core::aabbox3df kDefaultBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
// Every new particle moves along +Y only; the box emitter's maximum angle of 0 below adds no
// spread.
const core::vector3df kDefaultDirection(0.0f, 0.005f, 0.0f);
const core::dimension2df kDefaultSize(1.5f, 1.5f);

// For a system whose image file is missing: a clear texel, so that it draws nothing rather than squares.
video::ITexture* ClearTexture() {
    // Made on the first system that needs it and shared by every later one.
    static video::ITexture* clear = nullptr;
    if (!clear) {
        video::IVideoDriver* driver = Driver();
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(1, 1));
        image->setPixel(0, 0, video::SColor(0, 0, 0, 0));
        clear = driver->addTexture("i3d:clear", image);
        // The texture is built from the image, so the image's own reference is released at once.
        image->drop();
    }
    return clear;
}

// An entity counts as a particle system only once its emitter is recorded, which
// I3D_CreateParticleSystem does right after AddEntity.
Entity* FindSystem(Handle handle) {
    Entity* e = FindEntity(handle);
    return e && e->kind == EntityKind::Particles && e->emitter ? e : nullptr;
}

scene::IParticleSystemSceneNode* Node(Entity* e) { return static_cast<scene::IParticleSystemSceneNode*>(e->node); }

}  // namespace
}  // namespace i3d

using namespace i3d;

Handle I3D_CreateParticleSystem(float x, float y, float z, Handle texture) {
    scene::ISceneManager* smgr = Scene();
    if (!smgr) return 0;
    scene::IParticleSystemSceneNode* system =
        smgr->addParticleSystemSceneNode(false, nullptr, -1, core::vector3df(x, y, z));
    // Emits 20 to 40 particles per second, all opaque white, living 500 to 1000 ms, with no
    // angular spread and 1.5 by 1.5 in size.
    scene::IParticleEmitter* emitter = system->createBoxEmitter(
        kDefaultBox, kDefaultDirection, 20, 40, video::SColor(255, 255, 255, 255), video::SColor(255, 255, 255, 255),
        500, 1000, 0, kDefaultSize, kDefaultSize);
    system->setEmitter(emitter);
    // The node holds the emitter after setEmitter, so this drops only the creation reference; the
    // pointer kept in the entity stays usable while the node holds the emitter.
    emitter->drop();
    // Unlit, with no depth writes and additive colour, so overlapping particles brighten one
    // another instead of hiding those behind them.
    system->setMaterialFlag(video::EMF_LIGHTING, false);
    system->setMaterialFlag(video::EMF_ZWRITE_ENABLE, false);
    system->setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
    video::ITexture* image = FindTexture(texture, nullptr);
    // When FindTexture gives nothing for the handle, the clear texel is used.
    system->setMaterialTexture(0, image ? image : ClearTexture());
    const int32_t handle = AddEntity(EntityKind::Particles, system);
    FindEntity(handle)->emitter = emitter;
    return handle;
}

void I3D_SetParticleSystemParticleSize(Handle system, float width, float height) {
    if (Entity* e = FindSystem(system)) {
        e->emitter->setMinStartSize(core::dimension2df(width, height));
        e->emitter->setMaxStartSize(core::dimension2df(width, height));
    }
}

void I3D_SetParticleSystemDirection(Handle system, float x, float y, float z) {
    if (Entity* e = FindSystem(system)) e->emitter->setDirection(core::vector3df(x, y, z));
}

void I3D_SetParticleMaxAngleDegree(Handle system, int degrees) {
    if (Entity* e = FindSystem(system)) e->emitter->setMaxAngleDegrees(degrees);
}

void I3D_SetParticleSystemBox(Handle system, float x1, float y1, float z1, float x2, float y2, float z2) {
    Entity* e = FindSystem(system);
    if (!e) return;
    // The box starts at one corner and grows to take in the other, so corners may come in any
    // order. (1,0,0) and (-1,2,3) give a box from (-1,0,0) to (1,2,3).
    core::aabbox3df box(x1, y1, z1, x1, y1, z1);
    box.addInternalPoint(x2, y2, z2);
    // Every system made here has a box emitter, so the cast holds.
    static_cast<scene::IParticleBoxEmitter*>(e->emitter)->setBox(box);
}

void I3D_SetParticleSystemLifeTime(Handle system, int minMs, int maxMs) {
    Entity* e = FindSystem(system);
    if (!e || minMs < 0 || maxMs < 0) return;
    // Negative values reject the whole call; a reversed pair is swapped so that min never exceeds
    // max.
    if (minMs > maxMs) std::swap(minMs, maxMs);
    e->emitter->setMinLifeTime(u32(minMs));
    e->emitter->setMaxLifeTime(u32(maxMs));
}

void I3D_SetParticleSystemEmission(Handle system, int minPerSecond, int maxPerSecond) {
    Entity* e = FindSystem(system);
    if (!e || minPerSecond < 0 || maxPerSecond < 0) return;
    if (minPerSecond > maxPerSecond) std::swap(minPerSecond, maxPerSecond);
    e->emitter->setMinParticlesPerSecond(u32(minPerSecond));
    e->emitter->setMaxParticlesPerSecond(u32(maxPerSecond));
}

void I3D_SetParticleSystemColors(Handle system, Colour first, Colour second) {
    if (Entity* e = FindSystem(system)) {
        e->emitter->setMinStartColor(video::SColor(first));
        e->emitter->setMaxStartColor(video::SColor(second));
    }
}

void I3D_AddParticleSystemGravity(Handle system, float x, float y, float z, int timeForceLostMs) {
    Entity* e = FindSystem(system);
    if (!e) return;
    scene::IParticleAffector* gravity =
        Node(e)->createGravityAffector(core::vector3df(x, y, z), u32(timeForceLostMs > 0 ? timeForceLostMs : 1));
    Node(e)->addAffector(gravity);
    gravity->drop();
}

void I3D_AddParticleSystemFadeOut(Handle system, int targetColour, int fadeMs) {
    Entity* e = FindSystem(system);
    if (!e) return;
    scene::IParticleAffector* fade =
        Node(e)->createFadeOutParticleAffector(video::SColor(u32(targetColour)), u32(fadeMs > 0 ? fadeMs : 1));
    Node(e)->addAffector(fade);
    fade->drop();
}
