// Scene entities: cameras (the first-person one turned by the mouse), meshes, terrain, the wave mesh,
// transforms, parents and the route animator. Every entry point checks its handle first: an unknown handle
// does nothing.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "common/engine/EngineExports.h"
#include "platform/i3d/EngineInternal.h"
#include "platform/i3d/FileChecks.h"

using namespace irr;

namespace i3d {
namespace {

// std::map keeps element addresses fixed on insert, so a pointer from FindEntity stays valid until
// the map is cleared. Each node here carries the reference taken in AddEntity.
std::map<int32_t, Entity> g_entities;
// A failed load is stored as nullptr too, so a bad file is read and reported once and later loads
// get nullptr straight from the cache.
std::map<std::string, scene::IAnimatedMesh*> g_meshes;  // by resolved path, kept for the whole run
// Set while another window has the pointer. The next frame that may take it only re-centres it, so
// the pointer's far position does not spin the camera.
bool g_lookSuspended = false;

// Wraps into (-180, 180]. std::fmod keeps the input's sign: 540 gives 180 and stays, -190 gives
// 170, and 190 gives -170.
float Normalised(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a <= -180.0f) a += 360.0f;
    return a;
}

// Null for a null entity or any non-camera kind, so FindEntity's result can be passed straight in.
scene::ICameraSceneNode* AsCamera(Entity* e) {
    return e && e->kind == EntityKind::Camera ? static_cast<scene::ICameraSceneNode*>(e->node) : nullptr;
}

// Null when the active camera was not made through these entry points.
Entity* ActiveCameraEntity() {
    scene::ISceneManager* smgr = Scene();
    if (!smgr || !smgr->getActiveCamera()) return nullptr;
    for (auto& [handle, e] : g_entities)
        if (e.node == smgr->getActiveCamera()) return &e;
    return nullptr;
}

// Depth-first, so each child updates after its parent and takes the parent's fresh absolute
// transform. The node passed in is not itself updated.
void UpdateBelow(scene::ISceneNode* node) {
    for (scene::ISceneNode* child : node->getChildren()) {
        child->updateAbsolutePosition();
        UpdateBelow(child);
    }
}

// Mouse look: the pointer's way from the picture's centre turns the camera, then it goes back to the centre.
// The turn goes by the picture's size, so that it feels the same in a window of any size.
void MouseLook(Entity& camera) {
    const Area& picture = CurrentPicture().real;
    const int w = picture.width, h = picture.height;
    // Integer halves: a picture at x = 0 and 801 wide centres at 400.
    const int cx = picture.x + w / 2, cy = picture.y + h / 2;
    if (!x11::Attached() || WindowClosed()) return;
    if (!x11::MayTakePointer()) {
        g_lookSuspended = true;  // the player is in another window: leave the pointer alone
        return;
    }
    // After a reset or a suspension, this frame only re-centres, so the old distance from the
    // centre does not turn the camera.
    const bool reset = TakePointerReset();
    if (reset || g_lookSuspended) {
        g_lookSuspended = false;
        x11::WarpPointer(cx, cy);
        return;
    }
    const x11::Pointer p = x11::QueryPointer();
    // Coordinates on another screen say nothing about the picture, so the pointer is just brought
    // back.
    if (!p.sameScreen) {
        x11::WarpPointer(cx, cy);
        return;
    }
    const int dx = p.x - cx, dy = p.y - cy;
    // No motion: neither turn nor warp.
    if (dx == 0 && dy == 0) return;
    core::vector3df rotation = camera.node->getRotation();
    // A swing of one whole picture width turns rotateSpeed degrees. With w = 800, rotateSpeed =
    // 100 and dx = 40, the yaw changes by 5.
    rotation.Y = Normalised(rotation.Y + float(dx) * camera.rotateSpeed / float(w));
    // Normalised before the offset, so a stored 350 counts as -10 rather than being clamped to 89.
    rotation.X = Normalised(rotation.X) + float(dy) * camera.rotateSpeed / float(h);
    if (rotation.X > 89.0f) rotation.X = 89.0f;
    if (rotation.X < -89.0f) rotation.X = -89.0f;
    camera.node->setRotation(rotation);
    x11::WarpPointer(cx, cy);
}

// What a missing file gives: an entity that moves, turns and parents like any other and draws nothing.
int32_t AddPlaceholder() {
    scene::ISceneNode* node = Scene()->addEmptySceneNode();
    return AddEntity(EntityKind::Placeholder, node);
}

// Keyed by the absolute path, so different spellings of one file share an entry. An empty result
// means not found, reported under the normalised program path. The grab keeps a loaded mesh for
// the run, since nothing drops it. A mesh without frame 0 counts as unreadable. A file
// RefuseDamagedFile turns away gets no "cannot read mesh" report here.
scene::IAnimatedMesh* MeshCached(const char* programPath) {
    const std::string path = AbsolutePath(ResolvePath(programPath));
    if (path.empty()) {
        ReportOnce("file not found", NormalisedPath(programPath));
        return nullptr;
    }
    auto it = g_meshes.find(path);
    if (it != g_meshes.end()) return it->second;
    const bool refused = RefuseDamagedFile(path, FileUse::Mesh);
    scene::IAnimatedMesh* mesh = refused ? nullptr : Scene()->getMesh(path.c_str());
    if (mesh && mesh->getMesh(0)) {
        mesh->grab();
        AverageMipmapsOfMesh(mesh);
    } else {
        if (!refused) ReportOnce("cannot read mesh", path);
        mesh = nullptr;
    }
    g_meshes[path] = mesh;
    return mesh;
}

// The create call hands back a reference that this drop gives up once the node holds its own. A
// null selector leaves the node without one.
void SetSelector(scene::ISceneNode* node, scene::ITriangleSelector* selector) {
    if (!selector) return;
    node->setTriangleSelector(selector);
    selector->drop();
}

scene::ICameraSceneNode* AddCamera() {
    scene::ISceneManager* smgr = Scene();
    // Only the first camera made becomes active. Later ones leave the active camera alone.
    const bool first = smgr->getActiveCamera() == nullptr;
    scene::ICameraSceneNode* camera =
        smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 1), -1, first);
    // Unbound, so setRotation does not move the target. AimCamera sets the target each frame
    // instead.
    camera->bindTargetAndRotation(false);
    camera->setRotation(core::vector3df(0, 0, 0));
    // The picture keeps the program's shape whatever the window's.
    const Picture& picture = CurrentPicture();
    // A 640x480 program gives 1.333 even in a 1920x1080 window.
    camera->setAspectRatio(float(picture.gameWidth) / float(picture.gameHeight));
    return camera;
}

}  // namespace

// The handle is also the node's ID. The grab keeps the node alive after removeAll until
// I3D_FreeAllEntities drops it.
int32_t AddEntity(EntityKind kind, scene::ISceneNode* node) {
    const int32_t handle = NewHandle();
    node->grab();
    node->setID(handle);
    Entity e;
    e.kind = kind;
    e.node = node;
    g_entities[handle] = e;
    return handle;
}

Entity* FindEntity(int32_t handle) {
    auto it = g_entities.find(handle);
    return it == g_entities.end() ? nullptr : &it->second;
}

// A camera looks along its own (absolute) turn; moving it moves what it looks at.
void AimCamera(scene::ICameraSceneNode* camera) {
    // Turns +Z and +Y by the absolute transform, so a parent's turn counts. normalize removes a
    // parent's scale, and the target sits one unit ahead.
    const core::matrix4& m = camera->getAbsoluteTransformation();
    core::vector3df forward(0, 0, 1), up(0, 1, 0);
    m.rotateVect(forward);
    m.rotateVect(up);
    forward.normalize();
    up.normalize();
    const core::vector3df position = camera->getAbsolutePosition();
    camera->setTarget(position + forward);
    camera->setUpVector(up);
}

void UpdateAbsolutePositions() {
    if (scene::ISceneManager* smgr = Scene()) UpdateBelow(smgr->getRootSceneNode());
}

const std::map<int32_t, Entity>& AllEntities() { return g_entities; }

void PrepareScene() {
    scene::ISceneManager* smgr = Scene();
    if (!smgr) return;
    // Order matters: mouse look sets the rotation first, absolute transforms are then refreshed,
    // and cameras are aimed from those fresh transforms. Aiming earlier would use last frame's
    // parents.
    if (Entity* camera = ActiveCameraEntity(); camera && camera->firstPerson) MouseLook(*camera);
    UpdateBelow(smgr->getRootSceneNode());
    for (auto& [handle, e] : g_entities)
        if (auto* camera = AsCamera(&e)) AimCamera(camera);
}

}  // namespace i3d

using namespace i3d;

// --- cameras ---

Handle I3D_CreateCamera() {
    if (!Scene()) return 0;
    return AddEntity(EntityKind::Camera, AddCamera());
}

// The four int arguments are unused. FindEntity cannot fail right after AddEntity.
Handle I3D_CreateFPSCameraEx(float rotateSpeed, int, int, int, int) {
    if (!Scene()) return 0;
    const int32_t handle = AddEntity(EntityKind::Camera, AddCamera());
    Entity* e = FindEntity(handle);
    e->firstPerson = true;
    e->rotateSpeed = rotateSpeed;
    ResetPointer();
    return handle;
}

void I3D_SetCamera(Handle camera) {
    Entity* e = FindEntity(camera);
    if (!AsCamera(e)) return;
    Scene()->setActiveCamera(AsCamera(e));
    if (e->firstPerson) ResetPointer();
}

// Only the active camera changes. A distance at or below the near value is ignored, and the far
// value in effect is returned.
float I3D_SetCameraFar(float distance) {
    scene::ISceneManager* smgr = Scene();
    scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
    if (!camera) return 0.0f;
    if (distance > camera->getNearValue()) camera->setFarValue(distance);
    return camera->getFarValue();
}

// --- meshes and terrain ---

Handle I3D_LoadMesh(const char* file, int) {
    scene::ISceneManager* smgr = Scene();
    if (!smgr) return 0;
    scene::IAnimatedMesh* mesh = MeshCached(file);
    // A missing or unreadable mesh still gets a working handle.
    if (!mesh) return AddPlaceholder();
    scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
    node->setMaterialFlag(video::EMF_NORMALIZE_NORMALS, true);
    SetSelector(node, smgr->createTriangleSelector(node));
    return AddEntity(EntityKind::Mesh, node);
}

Handle I3D_CreateWaveMesh(const char* file, float height, float speed, float length) {
    scene::ISceneManager* smgr = Scene();
    if (!smgr) return 0;
    scene::IAnimatedMesh* mesh = MeshCached(file);
    if (!mesh) return AddPlaceholder();
    if (speed == 0.0f) speed = 1.0f;    // the wave's period; zero would divide by zero
    if (length == 0.0f) length = 1.0f;
    // MeshCached only returns meshes with a frame 0.
    scene::ISceneNode* node = smgr->addWaterSurfaceSceneNode(mesh->getMesh(0), height, speed, length);
    node->setMaterialFlag(video::EMF_NORMALIZE_NORMALS, true);
    SetSelector(node, smgr->createTriangleSelector(mesh->getMesh(0), node));
    return AddEntity(EntityKind::Mesh, node);
}

Handle I3D_CreateTerrain(const char* heightMap, Handle texture, float x, float y, float z, float sx, float sy,
                         float sz, int levelOfDetail, int smoothing) {
    scene::ISceneManager* smgr = Scene();
    if (!smgr) return 0;
    const std::string path = ResolvePath(heightMap);
    if (path.empty()) {
        ReportOnce("file not found", NormalisedPath(heightMap));
        return AddPlaceholder();
    }
    if (RefuseDamagedFile(path, FileUse::HeightMap)) return AddPlaceholder();
    // Level of detail is clamped to 1..8, and a negative smoothing becomes 0.
    if (levelOfDetail < 1) levelOfDetail = 1;
    if (levelOfDetail > 8) levelOfDetail = 8;
    scene::ITerrainSceneNode* terrain = smgr->addTerrainSceneNode(
        path.c_str(), nullptr, -1, core::vector3df(x, y, z), core::vector3df(0, 0, 0), core::vector3df(sx, sy, sz),
        video::SColor(255, 255, 255, 255), levelOfDetail, scene::ETPS_17, smoothing > 0 ? smoothing : 0);
    if (!terrain) {
        ReportOnce("cannot read height map", path);
        return AddPlaceholder();
    }
    bool known = false;
    video::ITexture* tex = FindTexture(texture, &known);
    // An unknown or empty texture handle leaves the terrain untextured.
    if (tex) terrain->setMaterialTexture(0, tex);
    terrain->setMaterialFlag(video::EMF_NORMALIZE_NORMALS, true);
    // Collision uses level 0, the finest.
    SetSelector(terrain, smgr->createTerrainTriangleSelector(terrain, 0));
    return AddEntity(EntityKind::Terrain, terrain);
}

// --- transforms ---

void I3D_MoveEntity(Handle entity, float x, float y, float z) {
    Entity* e = FindEntity(entity);
    if (!e) return;
    // The step turns by the entity's own rotation, so it moves along its facing. At yaw 90, (0, 0,
    // 1) becomes (1, 0, 0). The position stays relative to the parent.
    core::matrix4 turn;
    turn.setRotationDegrees(e->node->getRotation());
    core::vector3df step(x, y, z);
    turn.rotateVect(step);
    e->node->setPosition(e->node->getPosition() + step);
}

void I3D_SetEntityPosition(Handle entity, float x, float y, float z) {
    if (Entity* e = FindEntity(entity)) e->node->setPosition(core::vector3df(x, y, z));
}

void I3D_ScaleEntity(Handle entity, float x, float y, float z) {
    if (Entity* e = FindEntity(entity)) e->node->setScale(core::vector3df(x, y, z));
}

void I3D_RotateEntity(Handle entity, float pitch, float yaw, float roll) {
    Entity* e = FindEntity(entity);
    if (!e) return;
    const core::vector3df r = e->node->getRotation();
    // Each angle wraps: a yaw of 170 turned by 20 gives -170.
    e->node->setRotation(core::vector3df(Normalised(r.X + pitch), Normalised(r.Y + yaw), Normalised(r.Z + roll)));
}

void I3D_SetEntityRotation(Handle entity, float pitch, float yaw, float roll) {
    // Stored as given. The getters normalise on reading.
    if (Entity* e = FindEntity(entity)) e->node->setRotation(core::vector3df(pitch, yaw, roll));
}

float I3D_EntityX(Handle entity) {
    Entity* e = FindEntity(entity);
    // Relative to the parent, not absolute.
    return e ? e->node->getPosition().X : 0.0f;
}

float I3D_EntityY(Handle entity) {
    Entity* e = FindEntity(entity);
    return e ? e->node->getPosition().Y : 0.0f;
}

float I3D_EntityZ(Handle entity) {
    Entity* e = FindEntity(entity);
    return e ? e->node->getPosition().Z : 0.0f;
}

float I3D_EntityPitch(Handle entity) {
    Entity* e = FindEntity(entity);
    return e ? Normalised(e->node->getRotation().X) : 0.0f;
}

float I3D_EntityYaw(Handle entity) {
    Entity* e = FindEntity(entity);
    return e ? Normalised(e->node->getRotation().Y) : 0.0f;
}

float I3D_EntityRoll(Handle entity) {
    Entity* e = FindEntity(entity);
    return e ? Normalised(e->node->getRotation().Z) : 0.0f;
}

void I3D_EnableEntity(Handle entity, int enabled) {
    // Hiding a node hides its children too.
    if (Entity* e = FindEntity(entity)) e->node->setVisible(enabled != 0);
}

// Parent 0 means the scene root. An unknown non-zero parent changes nothing. The walk up from the
// new parent also refuses a node as its own parent. setParent keeps the relative transform, so the
// child's world position can jump.
void I3D_SetEntityParent(Handle parent, Handle child) {
    Entity* c = FindEntity(child);
    if (!c) return;
    scene::ISceneNode* newParent = Scene()->getRootSceneNode();
    if (parent) {
        Entity* p = FindEntity(parent);
        if (!p) return;
        // A node cannot become its own ancestor.
        for (scene::ISceneNode* n = p->node; n; n = n->getParent())
            if (n == c->node) return;
        newParent = p->node;
    }
    c->node->setParent(newParent);
}

void I3D_AddEntityFlyRouteAnimator(Handle entity, const float* points, int count, float speed, float tightness) {
    Entity* e = FindEntity(entity);
    // points must hold 3 * count floats: x, y, z for each point.
    if (!e || !points || count <= 0 || count > 100000) return;
    core::array<core::vector3df> route;
    route.reallocate(u32(count));
    for (int i = 0; i < count; ++i) route.push_back(core::vector3df(points[3 * i], points[3 * i + 1], points[3 * i + 2]));
    scene::ISceneManager* smgr = Scene();
    scene::ISceneNodeAnimator* animator =
        smgr->createFollowSplineAnimator(int(Device()->getTimer()->getTime()), route, speed, tightness, true, false);
    e->node->addAnimator(animator);
    animator->drop();
}

void I3D_FreeAllEntities() {
    scene::ISceneManager* smgr = Scene();
    if (!smgr) return;
    // The active camera is cleared before its node goes. Cached meshes stay, and every handle
    // stops being found.
    smgr->setActiveCamera(nullptr);
    smgr->getRootSceneNode()->removeAll();
    for (auto& [handle, e] : g_entities) e.node->drop();
    g_entities.clear();
    QuadsOnSceneCleared();
    ResetPointer();
}
