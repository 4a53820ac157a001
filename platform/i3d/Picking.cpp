// Picking: the entity under a pixel of the window, along the active camera's ray, and the point hit.
#include <cmath>

#include "common/engine/EngineExports.h"
#include "platform/i3d/EngineInternal.h"

using namespace irr;

namespace i3d {
namespace {

core::vector3df g_pickPoint;  // of the last pick

// The pick ray of the active camera through a pixel of the program's window (its picture, at any real
// size), up to the far plane. False without a camera.
bool PickRay(int x, int y, core::line3df& ray) {
    scene::ISceneManager* smgr = Scene();
    scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
    if (!camera) return false;
    UpdateAbsolutePositions();
    AimCamera(camera);
    const core::vector3df position = camera->getAbsolutePosition();
    const core::vector3df forward = (camera->getTarget() - position).normalize();
    const core::vector3df right = camera->getUpVector().crossProduct(forward).normalize();
    const core::vector3df up = forward.crossProduct(right);
    const float halfHeight = std::tan(camera->getFOV() / 2.0f);
    const float halfWidth = halfHeight * camera->getAspectRatio();
    const float nx = 2.0f * float(x) / float(CurrentPicture().gameWidth) - 1.0f;
    const float ny = 1.0f - 2.0f * float(y) / float(CurrentPicture().gameHeight);
    const core::vector3df direction = forward + right * (nx * halfWidth) + up * (ny * halfHeight);
    ray.start = position;
    ray.end = position + direction * camera->getFarValue();
    return true;
}

// Nearest entity whose triangles the ray hits, and the point; 0 on a miss.
int32_t PickAlongRay(const core::line3df& ray, core::vector3df& point) {
    scene::ISceneCollisionManager* collisions = Scene()->getSceneCollisionManager();
    int32_t best = 0;
    float bestDistance = 0;
    for (const auto& [handle, e] : AllEntities()) {
        scene::ITriangleSelector* selector = e.node->getTriangleSelector();
        if (!selector || !e.node->isTrulyVisible()) continue;
        core::vector3df hit;
        core::triangle3df triangle;
        scene::ISceneNode* hitNode = nullptr;
        if (!collisions->getCollisionPoint(ray, selector, hit, triangle, hitNode)) continue;
        const float distance = hit.getDistanceFromSQ(ray.start);
        if (!best || distance < bestDistance) {
            best = handle;
            bestDistance = distance;
            point = hit;
        }
    }
    if (!best) point = ray.end;
    return best;
}

}  // namespace
}  // namespace i3d

using namespace i3d;

Handle I3D_PickEntity(int x, int y, int) {
    core::line3df ray;
    if (!Scene() || !PickRay(x, y, ray)) {
        g_pickPoint = core::vector3df(0, 0, 0);
        return 0;
    }
    return PickAlongRay(ray, g_pickPoint);
}

float I3D_PickX() { return g_pickPoint.X; }
float I3D_PickY() { return g_pickPoint.Y; }
float I3D_PickZ() { return g_pickPoint.Z; }
