// Immediate quads: collected between I3D_StartDrawQuad3D and I3D_StopDrawQuad3D and drawn inside the 3D
// scene of the frame, with the scene's depth and fog, as one draw per texture.
#include <unordered_map>
#include <vector>

#include "common/engine/EngineExports.h"
#include "platform/i3d/EngineInternal.h"

using namespace irr;

namespace i3d {
namespace {

struct Quad {
    video::ITexture* texture;
    core::vector3df corner[4];  // in strip order: 0-1 one edge, 2-3 the opposite one
};

struct Batch {
    video::ITexture* texture = nullptr;
    std::vector<video::S3DVertex> vertices;
    std::vector<u16> indices;
};

struct QuadState {
    std::vector<Quad> pending;
    bool fog = false;
    bool renderedThisFrame = false;  // the scene is drawn: late quads are drawn at once
    std::vector<Batch> batches;      // reused from frame to frame
    scene::ISceneNode* node = nullptr;
};
QuadState q;

// Quads per draw call: 16-bit indices reach 65535 vertices.
constexpr size_t kQuadsPerDraw = 16000;

void DrawQuads(video::IVideoDriver* driver, const core::vector3df& eye) {
    if (q.pending.empty()) return;
    std::unordered_map<video::ITexture*, size_t> slot;
    size_t used = 0;
    for (const Quad& quad : q.pending) {
        auto [it, added] = slot.emplace(quad.texture, used);
        if (added) {
            if (used == q.batches.size()) q.batches.emplace_back();
            Batch& b = q.batches[used++];
            b.texture = quad.texture;
            b.vertices.clear();
        }
        Batch& b = q.batches[it->second];
        const core::vector3df* c = quad.corner;
        // Lit from the side the viewer sees: the tunnel is seen from inside.
        core::vector3df normal = (c[1] - c[0]).crossProduct(c[2] - c[0]);
        if (normal.getLengthSQ() == 0.0f) normal = (c[3] - c[1]).crossProduct(c[2] - c[1]);
        normal.normalize();
        if (normal.dotProduct(eye - c[0]) < 0.0f) normal = -normal;
        const video::SColor white(255, 255, 255, 255);
        b.vertices.emplace_back(c[0], normal, white, core::vector2df(0, 0));
        b.vertices.emplace_back(c[1], normal, white, core::vector2df(1, 0));
        b.vertices.emplace_back(c[2], normal, white, core::vector2df(0, 1));
        b.vertices.emplace_back(c[3], normal, white, core::vector2df(1, 1));
    }

    video::SMaterial material;
    material.Lighting = true;
    material.FogEnable = q.fog;
    material.BackfaceCulling = false;
    material.NormalizeNormals = false;
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    for (size_t i = 0; i < used; ++i) {
        Batch& b = q.batches[i];
        material.setTexture(0, b.texture);
        driver->setMaterial(material);
        const size_t quads = b.vertices.size() / 4;
        for (size_t first = 0; first < quads; first += kQuadsPerDraw) {
            const size_t count = std::min(kQuadsPerDraw, quads - first);
            if (b.indices.size() < count * 6) {
                b.indices.resize(count * 6);
                for (size_t k = 0; k < count; ++k) {
                    const u16 base = u16(k * 4);
                    u16* idx = &b.indices[k * 6];
                    idx[0] = base;
                    idx[1] = u16(base + 1);
                    idx[2] = u16(base + 2);
                    idx[3] = u16(base + 1);
                    idx[4] = u16(base + 3);
                    idx[5] = u16(base + 2);
                }
            }
            driver->drawVertexPrimitiveList(&b.vertices[first * 4], u32(count * 4), b.indices.data(), u32(count * 2),
                                            video::EVT_STANDARD, scene::EPT_TRIANGLES, video::EIT_16BIT);
        }
    }
    q.pending.clear();
}

core::vector3df Eye(scene::ISceneManager* smgr) {
    scene::ICameraSceneNode* camera = smgr->getActiveCamera();
    return camera ? camera->getAbsolutePosition() : core::vector3df(0, 0, 0);
}

// Drawn with the scene's solid objects, so transparent ones (particles) blend over the quads.
class QuadNode : public scene::ISceneNode {
public:
    QuadNode(scene::ISceneNode* parent, scene::ISceneManager* smgr) : ISceneNode(parent, smgr, -1) {
        setAutomaticCulling(scene::EAC_OFF);
    }
    void OnRegisterSceneNode() override {
        if (IsVisible && !q.pending.empty()) SceneManager->registerNodeForRendering(this, scene::ESNRP_SOLID);
        ISceneNode::OnRegisterSceneNode();
    }
    void render() override { DrawQuads(SceneManager->getVideoDriver(), Eye(SceneManager)); }
    const core::aabbox3df& getBoundingBox() const override { return box_; }

private:
    core::aabbox3df box_{0, 0, 0, 0, 0, 0};
};

}  // namespace

void QuadsBeforeRender() {
    scene::ISceneManager* smgr = Scene();
    if (!q.node && smgr) {
        q.node = new QuadNode(smgr->getRootSceneNode(), smgr);
        q.node->drop();  // the scene holds it
    }
}

void QuadsAfterRender() {
    q.renderedThisFrame = true;
    q.pending.clear();
}

void QuadsAtFrameEnd() {
    q.renderedThisFrame = false;
    q.pending.clear();
}

void QuadsOnSceneCleared() {
    q.node = nullptr;  // removed with the rest of the scene
    q.pending.clear();
}

}  // namespace i3d

using namespace i3d;

void I3D_StartDrawQuad3D() {
    q.pending.clear();
}

void I3D_SetDynamicMaterialFlag(int flag, int value) {
    if (flag == 10) q.fog = value != 0;
}

void I3D_DrawQuad3D(Handle texture, float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                    float z3, float x4, float y4, float z4) {
    bool known = false;
    video::ITexture* t = FindTexture(texture, &known);
    if (!known && texture != 0) return;
    if (!InFrame() && q.pending.size() > 1000000) return;  // never drawn: do not grow without bound
    q.pending.push_back(Quad{t, {{x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}, {x4, y4, z4}}});
}

void I3D_StopDrawQuad3D() {
    // After the scene was drawn the quads can only go straight on top of it, still depth-tested.
    if (q.renderedThisFrame && InFrame() && Scene()) DrawQuads(Driver(), Eye(Scene()));
}
