// The engine double's entry points: each records its call and works on the model (EngineDoubleModel.h):
// the scene, the script of inputs per frame, the answers of the boxes.
#include <cmath>
#include <string>
#include <vector>

#include "common/engine/EngineExports.h"
#include "common/engine/EngineValues.h"
#include "tests/engine_double/EngineDoubleModel.h"

using doubles::Format;
using engine_double::Command;
using engine_double::Entity;
using engine_double::Model;
using engine_double::Triple;

namespace {

// Counts key polls in a row with no other recorded call between them. At this count,
// I3D_IsKeyPressed writes an idle line and advances the frame, so a loop that only polls keys
// still moves through the script and reaches maxFrames.
constexpr int kIdlePollsPerFrame = 200;

Model& D() { return engine_double::TheModel(); }

// Irrlicht's rotation convention: degrees about X (pitch), Y (yaw), Z (roll).
void RotateVector(Triple rotationDegrees, const float in[3], float out[3]) {
    const double k = M_PI / 180.0;
    double cr = std::cos(rotationDegrees[0] * k), sr = std::sin(rotationDegrees[0] * k);
    double cp = std::cos(rotationDegrees[1] * k), sp = std::sin(rotationDegrees[1] * k);
    double cy = std::cos(rotationDegrees[2] * k), sy = std::sin(rotationDegrees[2] * k);
    // Rows of the rotation matrix, with out = in times the matrix. Example: rotation (0, 90, 0)
    // and in (0, 0, 1) give cp 0, sp 1, cr 1, sr 0, cy 1 and sy 0, so m8 = 1, m9 = 0, m10 = 0 and
    // out = (1, 0, 0): a step along Z with yaw 90 goes along X.
    double m0 = cp * cy, m1 = cp * sy, m2 = -sp;
    double m4 = sr * sp * cy - cr * sy, m5 = sr * sp * sy + cr * cy, m6 = sr * cp;
    double m8 = cr * sp * cy + sr * sy, m9 = cr * sp * sy - sr * cy, m10 = cr * cp;
    out[0] = float(in[0] * m0 + in[1] * m4 + in[2] * m8);
    out[1] = float(in[0] * m1 + in[1] * m5 + in[2] * m9);
    out[2] = float(in[0] * m2 + in[1] * m6 + in[2] * m10);
}

std::vector<std::string> Args() { return {}; }
// Formats each argument with doubles::Format, first to last, into the strings that a record line
// gets; the empty overload ends the recursion.
template <class T, class... Rest> std::vector<std::string> Args(T first, Rest... rest) {
    std::vector<std::string> args{Format(first)};
    for (auto& a : Args(rest...)) args.push_back(a);
    return args;
}

float Axis(Handle e, int axis) {
    Model& d = D();
    // A pin line with two values makes the FPS camera read X and Y from words[1] and words[2],
    // while its stored position stays as it is. Z, other entities and other axes read the stored
    // position, which is in the parent's space, and an unknown handle reads 0.
    if (e == d.scene.fpsCamera && axis < 2)
        if (const Command* c = d.Find("pin"); c && c->words.size() > 2) return std::stof(c->words[1 + axis]);
    Entity* entity = d.Get(e);
    return entity ? entity->position[axis] : 0.0f;
}
float Angle(Handle e, int axis) {
    // Stored rotation in degrees; 0 for a handle that the scene does not hold.
    Entity* entity = D().Get(e);
    return entity ? entity->rotation[axis] : 0.0f;
}

}  // namespace

// Window and frame
int I3D_CreateContext(int w, int h, int flags, const char16_t* title) {
    return D().Returning("I3D_CreateContext", Args(w, h, flags, title), 1);
}
int I3D_WindowEvent() {
    Model& d = D();
    int event = 0;
    // The latest event line that covers this frame sets the event, and the event is 0 without one.
    // Reaching maxFrames overrides it with a window close, so a program that runs until its window
    // closes ends.
    if (const Command* c = d.Find("event")) event = std::stoi(c->words[1]);
    if (d.scene.frame >= d.script.maxFrames) event = kEventWindowClosed;
    return d.Returning("I3D_WindowEvent", Args(), event);
}
void I3D_BeginSceneEx(int clear, int clearDepth, uint32_t colour) {
    D().Call("I3D_BeginSceneEx", Args(clear, clearDepth, colour));
}
void I3D_RenderScene() { D().Call("I3D_RenderScene", Args()); }
void I3D_EndScene() {
    Model& d = D();
    d.Call("I3D_EndScene", Args());
    // A turn line adds to the FPS camera's pitch and yaw once for each frame it covers, before the
    // count moves on. For example, frames 10-19 turn 2 adds 20 degrees of pitch, and without a
    // second value yaw stays.
    if (const Command* c = d.Find("turn"); c && d.scene.fpsCamera) {
        if (Entity* cam = d.Get(d.scene.fpsCamera)) {
            cam->rotation.x += std::stof(c->words[1]);
            cam->rotation.y += std::stof(c->words.size() > 2 ? c->words[2] : "0");
        }
    }
    // Apart from idle polls, ending the scene is what advances the frame; the record is flushed
    // once per frame.
    ++d.scene.frame;
    d.record.Flush();
}
void I3D_SetFrameLimit(int fps) { D().Call("I3D_SetFrameLimit", Args(fps)); }
int I3D_GetFPS() {
    const Command* c = D().Find("fps");
    // Without an fps line, the double reports 30.
    return D().Returning("I3D_GetFPS", Args(), c ? std::stoi(c->words[1]) : 30);
}
void I3D_ShowCursor(int show) { D().Call("I3D_ShowCursor", Args(show)); }

// Input and picking
int I3D_IsKeyPressed(int key) {
    Model& d = D();
    int held = 0;
    // The key counts as held when any number after hold equals it, so one line can hold several
    // keys.
    if (const Command* c = d.Find("hold"))
        for (size_t i = 1; i < c->words.size(); ++i)
            if (std::stoi(c->words[i]) == key) held = 1;
    d.Returning("I3D_IsKeyPressed", Args(key), held);
    // Key polls are recorded but do not reset idlePolls, because Call skips that name. So 200
    // polls in a row count as one frame, and a wait of 400 polls moves the frame on by two.
    if (++d.scene.idlePolls >= kIdlePollsPerFrame) {
        d.scene.idlePolls = 0;
        d.record.Line(d.scene.frame, "idle", {}, nullptr);
        ++d.scene.frame;
    }
    return held;
}
int I3D_GetMouseX() {
    const Command* c = D().Find("mouse");
    return D().Returning("I3D_GetMouseX", Args(), c ? std::stoi(c->words[1]) : 0);
}
int I3D_GetMouseY() {
    const Command* c = D().Find("mouse");
    return D().Returning("I3D_GetMouseY", Args(), c ? std::stoi(c->words[2]) : 0);
}
Handle I3D_PickEntity(int x, int y, int mode) {
    Model& d = D();
    Handle picked = 0;
    // Cleared first, so a pick without a pick line, or with fewer than three coordinates, leaves
    // the missing ones at 0 for I3D_PickX, I3D_PickY and I3D_PickZ.
    d.scene.pick[0] = d.scene.pick[1] = d.scene.pick[2] = 0;
    if (const Command* c = d.Find("pick")) {
        const std::string& target = c->words[1];
        // @path picks the newest entity loaded from that path, or 0 when none was loaded or the
        // scene was freed since. Any other target is read as a handle number.
        if (!target.empty() && target[0] == '@') {
            auto it = d.scene.newestByPath.find(target.substr(1));
            picked = it == d.scene.newestByPath.end() ? 0 : it->second;
        } else {
            picked = std::stoi(target);
        }
        for (int i = 0; i < 3 && size_t(i + 2) < c->words.size(); ++i) d.scene.pick[i] = std::stof(c->words[i + 2]);
    }
    return d.Returning("I3D_PickEntity", Args(x, y, mode), picked);
}
// These return the point stored by the last I3D_PickEntity.
float I3D_PickX() { return D().Returning("I3D_PickX", Args(), D().scene.pick[0]); }
float I3D_PickY() { return D().Returning("I3D_PickY", Args(), D().scene.pick[1]); }
float I3D_PickZ() { return D().Returning("I3D_PickZ", Args(), D().scene.pick[2]); }

// Sprites and 2D text
Handle I3D_LoadSprite(const char* file, int flags) {
    // NewObject gives 0 for a file that the script lists as missing, so the program sees a failed
    // load.
    return D().Returning("I3D_LoadSprite", Args(file, flags), D().NewObject(file));
}
void I3D_MakeSpriteTransparent(Handle s, uint32_t c) { D().Call("I3D_MakeSpriteTransparent", Args(s, c)); }
void I3D_SetSpriteColor(Handle s, uint32_t c) { D().Call("I3D_SetSpriteColor", Args(s, c)); }
void I3D_SetSpriteCenter(Handle s, float x, float y) { D().Call("I3D_SetSpriteCenter", Args(s, x, y)); }
void I3D_DrawSprite2D(Handle s, float x, float y) { D().Call("I3D_DrawSprite2D", Args(s, x, y)); }
Handle I3D_CreateFont(const char* face, int size, int a, int b) {
    return D().Returning("I3D_CreateFont", Args(face, size, a, b), D().NewObject());
}
void I3D_DrawText2D(Handle f, float x, float y, const char16_t* text, uint32_t c) {
    D().Call("I3D_DrawText2D", Args(f, x, y, text, c));
}
void I3D_DrawText2DEx(Handle f, float x, float y, float sx, float sy, int mode, const char16_t* text, uint32_t c) {
    D().Call("I3D_DrawText2DEx", Args(f, x, y, sx, sy, mode, text, c));
}

// Modal boxes
int I3D_MsgBox(const char16_t* title, const char16_t* text, int style) {
    Model& d = D();
    int answer = style == kBoxYesNo ? kAnswerNo : kAnswerOk;  // unscripted: "Nein" to a question, "OK" else
    // Scripted answers go out once each, in script order; after they run out, every box gets the
    // default above.
    if (!d.script.msgBoxAnswers.empty()) {
        answer = d.script.msgBoxAnswers.front();
        d.script.msgBoxAnswers.pop_front();
    }
    return d.Returning("I3D_MsgBox", Args(title, text, style), answer);
}
const char16_t* I3D_InputBox(const char16_t* title, const char16_t* prompt, const char16_t* initial) {
    Model& d = D();
    std::string answer;
    if (!d.script.inputBoxAnswers.empty()) {
        answer = d.script.inputBoxAnswers.front();
        d.script.inputBoxAnswers.pop_front();
    }
    // Kept in the scene so that the returned pointer stays valid until the next input box
    // overwrites it; an unscripted box answers the empty string. The record shows the escaped
    // answer as the call's result.
    d.scene.inputBoxResult = doubles::Utf8ToUtf16(answer);
    std::string shown = doubles::EscapeText(answer);
    d.Call("I3D_InputBox", Args(title, prompt, initial), &shown);
    return d.scene.inputBoxResult.c_str();
}

// Cameras
Handle I3D_CreateCamera() { return D().Returning("I3D_CreateCamera", Args(), D().NewEntity()); }
Handle I3D_CreateFPSCameraEx(float rotate, int a, int b, int c, int e) {
    Handle h = D().NewEntity();
    // Remembered for pin and turn; a later FPS camera replaces it, and I3D_FreeAllEntities forgets
    // it.
    D().scene.fpsCamera = h;
    return D().Returning("I3D_CreateFPSCameraEx", Args(rotate, a, b, c, e), h);
}
void I3D_SetCamera(Handle cam) { D().Call("I3D_SetCamera", Args(cam)); }
// Echoes its argument.
float I3D_SetCameraFar(float distance) { return D().Returning("I3D_SetCameraFar", Args(distance), distance); }

// Entities, meshes, terrain
Handle I3D_LoadMesh(const char* file, int flags) {
    return D().Returning("I3D_LoadMesh", Args(file, flags), D().NewEntity(file));
}
Handle I3D_CreateTerrain(const char* map, Handle tex, float x, float y, float z, float sx, float sy, float sz,
                         int lod, int smooth) {
    // The map file is not passed to NewEntity, so a missing line never fails the terrain and the
    // terrain never enters newestByPath; position and scale are stored as given.
    Handle h = D().NewEntity();
    Entity* e = D().Get(h);
    e->position = {x, y, z};
    e->scale = {sx, sy, sz};
    return D().Returning("I3D_CreateTerrain", Args(map, tex, x, y, z, sx, sy, sz, lod, smooth), h);
}
Handle I3D_CreateWaveMesh(const char* file, float height, float speed, float length) {
    return D().Returning("I3D_CreateWaveMesh", Args(file, height, speed, length), D().NewEntity(file));
}
void I3D_MoveEntity(Handle h, float x, float y, float z) {
    D().Call("I3D_MoveEntity", Args(h, x, y, z));
    if (Entity* e = D().Get(h)) {
        float in[3] = {x, y, z}, out[3];
        // This is a relative move: the entity's own rotation turns the offset before it is added,
        // so with yaw 90 a move of (0, 0, 1) adds 1 to X.
        RotateVector(e->rotation, in, out);
        for (int i = 0; i < 3; ++i) e->position[i] += out[i];
    }
}
void I3D_ScaleEntity(Handle h, float x, float y, float z) {
    D().Call("I3D_ScaleEntity", Args(h, x, y, z));
    if (Entity* e = D().Get(h)) e->scale = {x, y, z};
}
void I3D_SetEntityPosition(Handle h, float x, float y, float z) {
    D().Call("I3D_SetEntityPosition", Args(h, x, y, z));
    if (Entity* e = D().Get(h)) e->position = {x, y, z};
}
void I3D_RotateEntity(Handle h, float p, float y, float r) {
    D().Call("I3D_RotateEntity", Args(h, p, y, r));
    // Adds to the current angles, where I3D_SetEntityRotation replaces them.
    if (Entity* e = D().Get(h)) e->rotation.x += p, e->rotation.y += y, e->rotation.z += r;
}
void I3D_SetEntityRotation(Handle h, float p, float y, float r) {
    D().Call("I3D_SetEntityRotation", Args(h, p, y, r));
    if (Entity* e = D().Get(h)) e->rotation = {p, y, r};
}
float I3D_EntityX(Handle h) { return D().Returning("I3D_EntityX", Args(h), Axis(h, 0)); }
float I3D_EntityY(Handle h) { return D().Returning("I3D_EntityY", Args(h), Axis(h, 1)); }
float I3D_EntityZ(Handle h) { return D().Returning("I3D_EntityZ", Args(h), Axis(h, 2)); }
float I3D_EntityPitch(Handle h) { return D().Returning("I3D_EntityPitch", Args(h), Angle(h, 0)); }
float I3D_EntityYaw(Handle h) { return D().Returning("I3D_EntityYaw", Args(h), Angle(h, 1)); }
float I3D_EntityRoll(Handle h) { return D().Returning("I3D_EntityRoll", Args(h), Angle(h, 2)); }
void I3D_EnableEntity(Handle h, int on) {
    D().Call("I3D_EnableEntity", Args(h, on));
    if (Entity* e = D().Get(h)) e->enabled = on;
}
void I3D_SetEntityParent(Handle parent, Handle child) {
    D().Call("I3D_SetEntityParent", Args(parent, child));
    // Only the link is stored; positions stay in the parent's space and are not combined with it.
    if (Entity* e = D().Get(child)) e->parent = parent;
}
void I3D_AddEntityFlyRouteAnimator(Handle h, const float* points, int count, float speed, float tightness) {
    std::string route;
    // The route is x,y,z triples joined by semicolons; a null points array records an empty route
    // but still the given count.
    for (int i = 0; points && i < count; ++i) {
        if (i) route += ";";
        route += Format(points[3 * i]) + "," + Format(points[3 * i + 1]) + "," + Format(points[3 * i + 2]);
    }
    std::vector<std::string> args{Format(h), route, Format(count), Format(speed), Format(tightness)};
    D().Call("I3D_AddEntityFlyRouteAnimator", args);
}
void I3D_FreeAllEntities() {
    Model& d = D();
    d.Call("I3D_FreeAllEntities", Args());
    // Handles keep counting from nextHandle, so no handle is reused after clearing. Objects from
    // NewObject are not in entities and stay untouched.
    d.scene.entities.clear();
    d.scene.newestByPath.clear();
    d.scene.fpsCamera = 0;
}

// Materials, textures, fog
Handle I3D_LoadTexture(const char* file, int flags) {
    return D().Returning("I3D_LoadTexture", Args(file, flags), D().NewObject(file));
}
void I3D_MakeTextureTransparent(Handle t, uint32_t c) { D().Call("I3D_MakeTextureTransparent", Args(t, c)); }
void I3D_SetEntityMaterialType(Handle e, int type) { D().Call("I3D_SetEntityMaterialType", Args(e, type)); }
void I3D_SetMaterialTexture(Handle e, int layer, Handle t) {
    D().Call("I3D_SetMaterialTexture", Args(e, layer, t));
}
void I3D_EnableEntityFog(Handle e, int on) { D().Call("I3D_EnableEntityFog", Args(e, on)); }
void I3D_SetFog(uint32_t c, float start, float end) { D().Call("I3D_SetFog", Args(c, start, end)); }

// Immediate quads
void I3D_StartDrawQuad3D() {
    // Each quad batch counts from zero for the summary that I3D_StopDrawQuad3D records.
    D().scene.quadCount = 0;
    D().Call("I3D_StartDrawQuad3D", Args());
}
void I3D_SetDynamicMaterialFlag(int flag, int on) { D().Call("I3D_SetDynamicMaterialFlag", Args(flag, on)); }
void I3D_DrawQuad3D(Handle t, float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                    float z3, float x4, float y4, float z4) {
    Model& d = D();
    ++d.scene.quadCount;
    // In summary mode, quads are counted but not recorded. Because no Call happens, idlePolls is
    // reset here so that drawing does not count as idling.
    if (d.script.quadSummary) {
        d.scene.idlePolls = 0;
        return;
    }
    d.Call("I3D_DrawQuad3D", Args(t, x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4));
}
void I3D_StopDrawQuad3D() {
    Model& d = D();
    // Summary mode records the batch's quad count as the only argument.
    if (d.script.quadSummary)
        d.Call("I3D_StopDrawQuad3D", Args(d.scene.quadCount));
    else
        d.Call("I3D_StopDrawQuad3D", Args());
}

// Lights
Handle I3D_CreateSpotLight(float x, float y, float z, float radius, uint32_t c) {
    return D().Returning("I3D_CreateSpotLight", Args(x, y, z, radius, c), D().NewEntity());
}
Handle I3D_CreateDirectionalLight(float x, float y, float z, float w) {
    return D().Returning("I3D_CreateDirectionalLight", Args(x, y, z, w), D().NewEntity());
}
void I3D_SetLightAmbientColor(Handle l, uint32_t c) { D().Call("I3D_SetLightAmbientColor", Args(l, c)); }
void I3D_SetLightDiffuseColor(Handle l, uint32_t c) { D().Call("I3D_SetLightDiffuseColor", Args(l, c)); }
// Both cone setters echo the angle they were given.
float I3D_SetLightInnerCone(Handle l, float a) { return D().Returning("I3D_SetLightInnerCone", Args(l, a), a); }
float I3D_SetLightOuterCone(Handle l, float a) { return D().Returning("I3D_SetLightOuterCone", Args(l, a), a); }

// Particle systems
Handle I3D_CreateParticleSystem(float x, float y, float z, Handle tex) {
    Handle h = D().NewEntity();
    Entity* e = D().Get(h);
    e->position = {x, y, z};
    return D().Returning("I3D_CreateParticleSystem", Args(x, y, z, tex), h);
}
void I3D_SetParticleSystemParticleSize(Handle p, float w, float h) {
    D().Call("I3D_SetParticleSystemParticleSize", Args(p, w, h));
}
void I3D_SetParticleSystemDirection(Handle p, float x, float y, float z) {
    D().Call("I3D_SetParticleSystemDirection", Args(p, x, y, z));
}
void I3D_SetParticleMaxAngleDegree(Handle p, int deg) { D().Call("I3D_SetParticleMaxAngleDegree", Args(p, deg)); }
void I3D_SetParticleSystemBox(Handle p, float a, float b, float c, float d, float e, float f) {
    D().Call("I3D_SetParticleSystemBox", Args(p, a, b, c, d, e, f));
}
void I3D_SetParticleSystemLifeTime(Handle p, int lo, int hi) {
    D().Call("I3D_SetParticleSystemLifeTime", Args(p, lo, hi));
}
void I3D_SetParticleSystemEmission(Handle p, int lo, int hi) {
    D().Call("I3D_SetParticleSystemEmission", Args(p, lo, hi));
}
void I3D_SetParticleSystemColors(Handle p, uint32_t a, uint32_t b) {
    D().Call("I3D_SetParticleSystemColors", Args(p, a, b));
}
void I3D_AddParticleSystemGravity(Handle p, float x, float y, float z, int ms) {
    D().Call("I3D_AddParticleSystemGravity", Args(p, x, y, z, ms));
}
void I3D_AddParticleSystemFadeOut(Handle p, int colour, int ms) {
    D().Call("I3D_AddParticleSystemFadeOut", Args(p, colour, ms));
}

// Records the request and returns 0; no file is written here.
int I3D_SaveScreenShot(const char* file) { return D().Returning("I3D_SaveScreenShot", Args(file), 0); }

// Not an engine entry point: a test that runs the program in its own process notes what happens outside
// the engine (the sound, say) in the record, in order with the engine's calls.
extern "C" __attribute__((visibility("default"))) void EngineDouble_Note(const char* text) {
    // A null text is recorded as an empty note, and the note sits in the record at the current
    // frame among the engine calls around it.
    D().Call("note", {doubles::EscapeText(text ? text : "")});
}

const std::vector<void*>& engine_double::EntryPointsInTableOrder() {
    // Built once. Each I3D_CALLED and I3D_EXTRA entry of the list gives its function's address and
    // each I3D_NAMED entry gives a null, so index i matches the list's i-th entry.
    static const std::vector<void*> entries = {
#define I3D_CALLED(name, signature) reinterpret_cast<void*>(&name),
#define I3D_EXTRA(name, signature) reinterpret_cast<void*>(&name),
#define I3D_NAMED(name) nullptr,
#include "common/engine/EntryPoints.def"
#undef I3D_CALLED
#undef I3D_EXTRA
#undef I3D_NAMED
    };
    return entries;
}
