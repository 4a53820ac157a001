// The engine double: a stand-in engine library that records every call, keeps a small scene model and
// answers input queries from a per-frame script (see tests/README.md).
#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "tests/common/DoubleSupport.h"
#include "common/engine/EngineExports.h"
#include "common/engine/EngineValues.h"

using doubles::Format;

namespace {

struct Entity {
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    Handle parent = 0;
    int enabled = 1;
};

struct Command {
    int from = 0, to = 0;
    std::vector<std::string> words;  // command and its arguments
};

constexpr int kIdlePollsPerFrame = 200;

struct Double {
    doubles::Record record{"SKARVEL_DOUBLE_LOG"};
    std::vector<Command> commands;
    std::deque<int> msgBoxAnswers;
    std::deque<std::string> inputBoxAnswers;
    std::u16string inputBoxResult;
    int maxFrames = 20000;
    bool quadSummary = false;
    int quadCount = 0;

    int frame = 0;
    int idlePolls = 0;
    Handle nextHandle = 1;
    std::map<Handle, Entity> entities;
    std::map<std::string, Handle> newestByPath;
    Handle fpsCamera = 0;
    float pick[3] = {0, 0, 0};

    Double() {
        for (const auto& line : doubles::ReadScript("SKARVEL_DOUBLE_SCRIPT")) Parse(line);
    }

    void Parse(const doubles::ScriptLine& line) {
        const auto& w = line.words;
        if (w[0] == "msgbox" && w.size() > 1) return msgBoxAnswers.push_back(std::stoi(w[1]));
        if (w[0] == "inputbox") return inputBoxAnswers.push_back(doubles::RestOfLine(line.line, 1));
        if (w[0] == "maxframes" && w.size() > 1) { maxFrames = std::stoi(w[1]); return; }
        if (w[0] == "quads" && w.size() > 1) { quadSummary = w[1] == "summary"; return; }
        if (w.size() < 3) return;
        Command c;
        if (w[0] == "frame") {
            c.from = c.to = std::stoi(w[1]);
        } else if (w[0] == "frames") {
            auto dash = w[1].find('-');
            c.from = std::stoi(w[1].substr(0, dash));
            c.to = std::stoi(w[1].substr(dash + 1));
        } else if (w[0] == "from") {
            c.from = std::stoi(w[1]);
            c.to = 1 << 30;
        } else {
            return;
        }
        c.words.assign(w.begin() + 2, w.end());
        commands.push_back(c);
    }

    // The latest script line of this kind that covers the current frame.
    const Command* Find(const std::string& kind) const {
        const Command* found = nullptr;
        for (const auto& c : commands)
            if (c.words[0] == kind && frame >= c.from && frame <= c.to) found = &c;
        return found;
    }

    Entity* Get(Handle h) {
        auto it = entities.find(h);
        return it == entities.end() ? nullptr : &it->second;
    }

    Handle NewEntity(const char* path = nullptr) {
        Handle h = nextHandle++;
        entities[h] = Entity{};
        if (path) newestByPath[path] = h;
        return h;
    }
    Handle NewObject() { return nextHandle++; }  // textures, sprites, fonts: not scene entities

    void Call(const char* name, std::vector<std::string> args, const std::string* result = nullptr) {
        if (std::string(name) != "I3D_IsKeyPressed") idlePolls = 0;
        record.Line(frame, name, args, result);
    }
    template <class R> R Returning(const char* name, std::vector<std::string> args, R value) {
        std::string text = Format(value);
        Call(name, std::move(args), &text);
        return value;
    }
};

Double& D() {
    static Double instance;
    return instance;
}

// Irrlicht's rotation convention: degrees about X (pitch), Y (yaw), Z (roll).
void RotateVector(const float rotationDegrees[3], const float in[3], float out[3]) {
    const double k = M_PI / 180.0;
    double cr = std::cos(rotationDegrees[0] * k), sr = std::sin(rotationDegrees[0] * k);
    double cp = std::cos(rotationDegrees[1] * k), sp = std::sin(rotationDegrees[1] * k);
    double cy = std::cos(rotationDegrees[2] * k), sy = std::sin(rotationDegrees[2] * k);
    double m0 = cp * cy, m1 = cp * sy, m2 = -sp;
    double m4 = sr * sp * cy - cr * sy, m5 = sr * sp * sy + cr * cy, m6 = sr * cp;
    double m8 = cr * sp * cy + sr * sy, m9 = cr * sp * sy - sr * cy, m10 = cr * cp;
    out[0] = float(in[0] * m0 + in[1] * m4 + in[2] * m8);
    out[1] = float(in[0] * m1 + in[1] * m5 + in[2] * m9);
    out[2] = float(in[0] * m2 + in[1] * m6 + in[2] * m10);
}

std::vector<std::string> Args() { return {}; }
template <class T, class... Rest> std::vector<std::string> Args(T first, Rest... rest) {
    std::vector<std::string> args{Format(first)};
    for (auto& a : Args(rest...)) args.push_back(a);
    return args;
}

float Axis(Handle e, int axis) {
    Double& d = D();
    if (e == d.fpsCamera && axis < 2)
        if (const Command* c = d.Find("pin"); c && c->words.size() > 2) return std::stof(c->words[1 + axis]);
    Entity* entity = d.Get(e);
    return entity ? entity->position[axis] : 0.0f;
}
float Angle(Handle e, int axis) {
    Entity* entity = D().Get(e);
    return entity ? entity->rotation[axis] : 0.0f;
}

}  // namespace

// Window and frame
int I3D_CreateContext(int w, int h, int flags, const char16_t* title) {
    return D().Returning("I3D_CreateContext", Args(w, h, flags, title), 1);
}
int I3D_WindowEvent() {
    Double& d = D();
    int event = 0;
    if (const Command* c = d.Find("event")) event = std::stoi(c->words[1]);
    if (d.frame >= d.maxFrames) event = kEventWindowClosed;
    return d.Returning("I3D_WindowEvent", Args(), event);
}
void I3D_BeginSceneEx(int clear, int clearDepth, uint32_t colour) {
    D().Call("I3D_BeginSceneEx", Args(clear, clearDepth, colour));
}
void I3D_RenderScene() { D().Call("I3D_RenderScene", Args()); }
void I3D_EndScene() {
    Double& d = D();
    d.Call("I3D_EndScene", Args());
    if (const Command* c = d.Find("turn"); c && d.fpsCamera) {
        if (Entity* cam = d.Get(d.fpsCamera)) {
            cam->rotation[0] += std::stof(c->words[1]);
            cam->rotation[1] += std::stof(c->words.size() > 2 ? c->words[2] : "0");
        }
    }
    ++d.frame;
    d.record.Flush();
}
void I3D_SetFrameLimit(int fps) { D().Call("I3D_SetFrameLimit", Args(fps)); }
int I3D_GetFPS() {
    const Command* c = D().Find("fps");
    return D().Returning("I3D_GetFPS", Args(), c ? std::stoi(c->words[1]) : 30);
}
void I3D_ShowCursor(int show) { D().Call("I3D_ShowCursor", Args(show)); }

// Input and picking
int I3D_IsKeyPressed(int key) {
    Double& d = D();
    int held = 0;
    if (const Command* c = d.Find("hold"))
        for (size_t i = 1; i < c->words.size(); ++i)
            if (std::stoi(c->words[i]) == key) held = 1;
    d.Returning("I3D_IsKeyPressed", Args(key), held);
    if (++d.idlePolls >= kIdlePollsPerFrame) {
        d.idlePolls = 0;
        d.record.Line(d.frame, "idle", {}, nullptr);
        ++d.frame;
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
    Double& d = D();
    Handle picked = 0;
    d.pick[0] = d.pick[1] = d.pick[2] = 0;
    if (const Command* c = d.Find("pick")) {
        const std::string& target = c->words[1];
        if (!target.empty() && target[0] == '@') {
            auto it = d.newestByPath.find(target.substr(1));
            picked = it == d.newestByPath.end() ? 0 : it->second;
        } else {
            picked = std::stoi(target);
        }
        for (int i = 0; i < 3 && size_t(i + 2) < c->words.size(); ++i) d.pick[i] = std::stof(c->words[i + 2]);
    }
    return d.Returning("I3D_PickEntity", Args(x, y, mode), picked);
}
float I3D_PickX() { return D().Returning("I3D_PickX", Args(), D().pick[0]); }
float I3D_PickY() { return D().Returning("I3D_PickY", Args(), D().pick[1]); }
float I3D_PickZ() { return D().Returning("I3D_PickZ", Args(), D().pick[2]); }

// Sprites and 2D text
Handle I3D_LoadSprite(const char* file, int flags) {
    return D().Returning("I3D_LoadSprite", Args(file, flags), D().NewObject());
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
    Double& d = D();
    int answer = style == 2 ? 0 : 1;
    if (!d.msgBoxAnswers.empty()) {
        answer = d.msgBoxAnswers.front();
        d.msgBoxAnswers.pop_front();
    }
    return d.Returning("I3D_MsgBox", Args(title, text, style), answer);
}
const char16_t* I3D_InputBox(const char16_t* title, const char16_t* prompt, const char16_t* initial) {
    Double& d = D();
    std::string answer;
    if (!d.inputBoxAnswers.empty()) {
        answer = d.inputBoxAnswers.front();
        d.inputBoxAnswers.pop_front();
    }
    d.inputBoxResult = doubles::Utf8ToUtf16(answer);
    std::string shown = doubles::EscapeText(answer);
    d.Call("I3D_InputBox", Args(title, prompt, initial), &shown);
    return d.inputBoxResult.c_str();
}

// Cameras
Handle I3D_CreateCamera() { return D().Returning("I3D_CreateCamera", Args(), D().NewEntity()); }
Handle I3D_CreateFPSCameraEx(float rotate, int a, int b, int c, int e) {
    Handle h = D().NewEntity();
    D().fpsCamera = h;
    return D().Returning("I3D_CreateFPSCameraEx", Args(rotate, a, b, c, e), h);
}
void I3D_SetCamera(Handle cam) { D().Call("I3D_SetCamera", Args(cam)); }
float I3D_SetCameraFar(float distance) { return D().Returning("I3D_SetCameraFar", Args(distance), distance); }

// Entities, meshes, terrain
Handle I3D_LoadMesh(const char* file, int flags) {
    return D().Returning("I3D_LoadMesh", Args(file, flags), D().NewEntity(file));
}
Handle I3D_CreateTerrain(const char* map, Handle tex, float x, float y, float z, float sx, float sy, float sz,
                         int lod, int smooth) {
    Handle h = D().NewEntity();
    Entity* e = D().Get(h);
    e->position[0] = x, e->position[1] = y, e->position[2] = z;
    e->scale[0] = sx, e->scale[1] = sy, e->scale[2] = sz;
    return D().Returning("I3D_CreateTerrain", Args(map, tex, x, y, z, sx, sy, sz, lod, smooth), h);
}
Handle I3D_CreateWaveMesh(const char* file, float height, float speed, float length) {
    return D().Returning("I3D_CreateWaveMesh", Args(file, height, speed, length), D().NewEntity(file));
}
void I3D_MoveEntity(Handle h, float x, float y, float z) {
    D().Call("I3D_MoveEntity", Args(h, x, y, z));
    if (Entity* e = D().Get(h)) {
        float in[3] = {x, y, z}, out[3];
        RotateVector(e->rotation, in, out);
        for (int i = 0; i < 3; ++i) e->position[i] += out[i];
    }
}
void I3D_ScaleEntity(Handle h, float x, float y, float z) {
    D().Call("I3D_ScaleEntity", Args(h, x, y, z));
    if (Entity* e = D().Get(h)) e->scale[0] = x, e->scale[1] = y, e->scale[2] = z;
}
void I3D_SetEntityPosition(Handle h, float x, float y, float z) {
    D().Call("I3D_SetEntityPosition", Args(h, x, y, z));
    if (Entity* e = D().Get(h)) e->position[0] = x, e->position[1] = y, e->position[2] = z;
}
void I3D_RotateEntity(Handle h, float p, float y, float r) {
    D().Call("I3D_RotateEntity", Args(h, p, y, r));
    if (Entity* e = D().Get(h)) e->rotation[0] += p, e->rotation[1] += y, e->rotation[2] += r;
}
void I3D_SetEntityRotation(Handle h, float p, float y, float r) {
    D().Call("I3D_SetEntityRotation", Args(h, p, y, r));
    if (Entity* e = D().Get(h)) e->rotation[0] = p, e->rotation[1] = y, e->rotation[2] = r;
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
    if (Entity* e = D().Get(child)) e->parent = parent;
}
void I3D_AddEntityFlyRouteAnimator(Handle h, const float* points, int count, float speed, float tightness) {
    std::string route;
    for (int i = 0; points && i < count; ++i) {
        if (i) route += ";";
        route += Format(points[3 * i]) + "," + Format(points[3 * i + 1]) + "," + Format(points[3 * i + 2]);
    }
    std::vector<std::string> args{Format(h), route, Format(count), Format(speed), Format(tightness)};
    D().Call("I3D_AddEntityFlyRouteAnimator", args);
}
void I3D_FreeAllEntities() {
    Double& d = D();
    d.Call("I3D_FreeAllEntities", Args());
    d.entities.clear();
    d.newestByPath.clear();
    d.fpsCamera = 0;
}

// Materials, textures, fog
Handle I3D_LoadTexture(const char* file, int flags) {
    return D().Returning("I3D_LoadTexture", Args(file, flags), D().NewObject());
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
    D().quadCount = 0;
    D().Call("I3D_StartDrawQuad3D", Args());
}
void I3D_SetDynamicMaterialFlag(int flag, int on) { D().Call("I3D_SetDynamicMaterialFlag", Args(flag, on)); }
void I3D_DrawQuad3D(Handle t, float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                    float z3, float x4, float y4, float z4) {
    Double& d = D();
    ++d.quadCount;
    if (d.quadSummary) {
        d.idlePolls = 0;
        return;
    }
    d.Call("I3D_DrawQuad3D", Args(t, x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4));
}
void I3D_StopDrawQuad3D() {
    Double& d = D();
    if (d.quadSummary)
        d.Call("I3D_StopDrawQuad3D", Args(d.quadCount));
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
float I3D_SetLightInnerCone(Handle l, float a) { return D().Returning("I3D_SetLightInnerCone", Args(l, a), a); }
float I3D_SetLightOuterCone(Handle l, float a) { return D().Returning("I3D_SetLightOuterCone", Args(l, a), a); }

// Particle systems
Handle I3D_CreateParticleSystem(float x, float y, float z, Handle tex) {
    Handle h = D().NewEntity();
    Entity* e = D().Get(h);
    e->position[0] = x, e->position[1] = y, e->position[2] = z;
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

int I3D_SaveScreenShot(const char* file) { return D().Returning("I3D_SaveScreenShot", Args(file), 0); }
