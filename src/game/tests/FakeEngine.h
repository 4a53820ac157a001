// A small stand-in for the engine's entry points, enough for the flight's rules: entity positions and
// angles, held keys, answers for the input box, and a list of the calls that change what is shown.
#pragma once
#include <array>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/support/CodePage.h"
#include "src/engine/Engine.h"
#include "src/game/FlightState.h"

// Holds every value the installed entry points read or write. All of it lives in one global,
// because the captureless lambdas below can reach no other state.
struct FakeEngine {
    struct Entity {
        float x = 0, y = 0, z = 0;
        float pitch = 0, yaw = 0, roll = 0;
    };
    // Keyed by handle. Each lambda indexes with operator[], so querying or moving an unseen handle
    // inserts a zeroed Entity, and its coordinates read as 0.
    std::map<Handle, Entity> entities;
    // I3D_IsKeyPressed answers 1 only for codes in this set.
    std::set<int> keys;
    std::deque<std::u16string> inputAnswers;  // next answers of the input box; "" when empty
    std::u16string inputAnswer;               // keeps the text alive after the call
    int fps = 30;
    // Names and arguments of the effect calls, space-separated. Entity, key and frame-rate queries
    // add nothing here, and I3D_DrawQuad3D goes to quads instead.
    std::vector<std::string> calls;  // "I3D_EnableEntity 2 0", ...
    struct Quad {
        Handle texture;
        // The twelve float arguments of I3D_DrawQuad3D, in call order.
        std::array<float, 12> corners;
    };
    std::vector<Quad> quads;
};

// A single instance shared by every translation unit that includes this header.
inline FakeEngine fake;

namespace fake_engine {
inline std::string Num(float v) {
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}
// F is any function type, so nothing here checks that it matches the signature the slot is called
// with.
template <class F> void Install(EntrySlot slot, F* function) {
    engine_binding::EntryTable[size_t(slot)] = reinterpret_cast<void*>(function);
}
}  // namespace fake_engine

// Resets the fake and points the entry table at it.
inline void InstallFakeEngine() {
    using namespace fake_engine;
    // Assigning a default FakeEngine empties every container and sets fps back to 30, so each call
    // starts from the same state.
    fake = FakeEngine{};
    // The unary plus converts each captureless lambda to a plain function pointer, which Install
    // takes as F*.
    Install(EntrySlot::I3D_EntityX, +[](Handle h) -> float { return fake.entities[h].x; });
    Install(EntrySlot::I3D_EntityY, +[](Handle h) -> float { return fake.entities[h].y; });
    Install(EntrySlot::I3D_EntityZ, +[](Handle h) -> float { return fake.entities[h].z; });
    Install(EntrySlot::I3D_EntityPitch, +[](Handle h) -> float { return fake.entities[h].pitch; });
    Install(EntrySlot::I3D_EntityYaw, +[](Handle h) -> float { return fake.entities[h].yaw; });
    Install(EntrySlot::I3D_EntityRoll, +[](Handle h) -> float { return fake.entities[h].roll; });
    Install(EntrySlot::I3D_SetEntityPosition, +[](Handle h, float x, float y, float z) {
        fake.entities[h].x = x, fake.entities[h].y = y, fake.entities[h].z = z;
        fake.calls.push_back("I3D_SetEntityPosition " + std::to_string(h));
    });
    Install(EntrySlot::I3D_SetEntityRotation, +[](Handle h, float p, float y, float r) {
        fake.entities[h].pitch = p, fake.entities[h].yaw = y, fake.entities[h].roll = r;
        fake.calls.push_back("I3D_SetEntityRotation " + std::to_string(h));
    });
    // Forward only: the rules' tests keep the camera unturned while it moves.
    Install(EntrySlot::I3D_MoveEntity, +[](Handle h, float x, float y, float z) {
        // Adds the offsets along the world axes, ignoring the entity's rotation. Only z is written
        // into the record.
        fake.entities[h].x += x, fake.entities[h].y += y, fake.entities[h].z += z;
        fake.calls.push_back("I3D_MoveEntity " + std::to_string(h) + " " + Num(z));
    });
    // Only recorded: the flag changes no entity.
    Install(EntrySlot::I3D_EnableEntity, +[](Handle h, int on) {
        fake.calls.push_back("I3D_EnableEntity " + std::to_string(h) + " " + std::to_string(on));
    });
    Install(EntrySlot::I3D_IsKeyPressed, +[](int key) -> int { return fake.keys.count(key) ? 1 : 0; });
    Install(EntrySlot::I3D_GetFPS, +[]() -> int { return fake.fps; });
    // The three texts are ignored. Each call takes the next queued answer, or gives "" once the
    // queue is empty.
    Install(EntrySlot::I3D_InputBox, +[](const char16_t*, const char16_t*, const char16_t*) -> const char16_t* {
        fake.inputAnswer.clear();
        if (!fake.inputAnswers.empty()) {
            fake.inputAnswer = fake.inputAnswers.front();
            fake.inputAnswers.pop_front();
        }
        fake.calls.push_back("I3D_InputBox");
        // The pointer refers into inputAnswer, so it stays valid until the next I3D_InputBox call
        // or reset.
        return fake.inputAnswer.c_str();
    });
    Install(EntrySlot::I3D_SetLightOuterCone, +[](Handle h, float angle) -> float {
        fake.calls.push_back("I3D_SetLightOuterCone " + std::to_string(h) + " " + Num(angle));
        // Gives back the angle as asked, so every requested cone is taken as set.
        return angle;
    });
    Install(EntrySlot::I3D_SetFrameLimit, +[](int limit) {
        fake.calls.push_back("I3D_SetFrameLimit " + std::to_string(limit));
    });
    Install(EntrySlot::I3D_DrawText2D, +[](Handle font, float x, float y, const char16_t* text, Colour c) {
        char colour[16];
        // The colour is printed as eight upper-case hex digits. For example, 0xB2808080 comes out
        // as "0xB2808080", which fits the 16-byte buffer with its terminator.
        std::snprintf(colour, sizeof colour, "0x%08X", c);
        fake.calls.push_back("I3D_DrawText2D " + std::to_string(font) + " " + Num(x) + " " + Num(y) + " " +
                             Utf16ToWin1252(text) + " " + colour);
    });
    Install(EntrySlot::I3D_StartDrawQuad3D, +[]() { fake.calls.push_back("I3D_StartDrawQuad3D"); });
    Install(EntrySlot::I3D_StopDrawQuad3D, +[]() { fake.calls.push_back("I3D_StopDrawQuad3D"); });
    Install(EntrySlot::I3D_SetDynamicMaterialFlag, +[](int flag, int on) {
        fake.calls.push_back("I3D_SetDynamicMaterialFlag " + std::to_string(flag) + " " + std::to_string(on));
    });
    Install(EntrySlot::I3D_DrawQuad3D, +[](Handle t, float a, float b, float c, float d, float e, float f, float g,
                                           float h, float i, float j, float k, float l) {
        // Kept out of calls, so CallsStartingWith never returns quads.
        fake.quads.push_back({t, {a, b, c, d, e, f, g, h, i, j, k, l}});
    });
    Install(EntrySlot::I3D_DrawSprite2D, +[](Handle sprite, float x, float y) {
        fake.calls.push_back("I3D_DrawSprite2D " + std::to_string(sprite) + " " + Num(x) + " " + Num(y));
    });
}

// A flight state whose handles are distinct small numbers: camera 1, plane 2, light 3, fonts 4 and 5,
// sprite 6, textures 11 to 15.
inline FlightState FakeFlight() {
    FlightState s;
    s.Camera = 1;
    s.PlaneMesh = 2;
    s.HeadLight = 3;
    s.SmallFont = 4;
    s.LargeFont = 5;
    s.LifeSprite = 6;
    for (int i = 0; i < kTunnelTextureCount; ++i) s.TunnelTextures[i] = 11 + i;
    // Indices 0 through kLastRing, all default rings.
    s.Rings.assign(kLastRing + 1, TunnelRing{});
    return s;
}

// The calls recorded so far that start with prefix.
inline std::vector<std::string> CallsStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& call : fake.calls)
        if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
}
