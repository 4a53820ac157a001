// The flight's rules on the engine double in this program: its scene holds the flight's camera, plane and
// light, its script holds the keys and the answers of the boxes, and its record holds every call.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "src/engine/Engine.h"
#include "src/game/FlightState.h"
#include "tests/engine_double/InProcessEngine.h"

using engine_double::AddScript;
using engine_double::SceneEntity;

// Installs a fresh double and makes a flight's objects on it, in the order that gives them distinct small
// handles: camera 1, plane 2, light 3, fonts 4 (small) and 5 (large), sprite 6, textures 7 to 11. The rings
// are all zero; the record starts empty.
inline FlightState FlightOnTheDouble() {
    engine_double::InstallInProcess();
    FlightState s;
    s.Camera = I3D_CreateFPSCameraEx(100.0f, 0, 0, 0, 0);
    s.PlaneMesh = I3D_LoadMesh("Data\\Chip.x", 0);
    s.HeadLight = I3D_CreateSpotLight(0.0f, 0.0f, 0.0f, 1000.0f, MakeColour(128, 128, 128, 255));
    s.SmallFont = I3D_CreateFont("Arial", 20, 1, 0);
    s.LargeFont = I3D_CreateFont("Arial", 70, 1, 0);
    s.LifeSprite = I3D_LoadSprite("Data\\1.bmp", 0);
    for (int i = 0; i < kTunnelTextureCount; ++i)
        s.TunnelTextures[i] = I3D_LoadTexture("Data\\Tex" + std::to_string(i + 1) + ".bmp", 0);
    s.Rings.assign(kLastRing + 1, TunnelRing{});
    engine_double::ClearCalls();
    return s;
}

// Holds these keys from now on (none: every key released).
inline void HoldKeys(std::initializer_list<int32_t> keys) {
    std::string line = "from 0 hold";
    for (int32_t key : keys) line += " " + std::to_string(key);
    AddScript(line);
}

// Calls recorded since the flight was made, as "name|arg|...|=result", whose name starts with prefix.
inline std::vector<std::string> CallsStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const RecordedCall& call : engine_double::Calls())
        if (call.name.rfind(prefix, 0) == 0) found.push_back(DescribeCall(call));
    return found;
}

// The calls that change the scene or the screen: every call but the queries of keys, frame rate, mouse,
// picks and entity positions.
inline std::vector<std::string> Effects() {
    std::vector<std::string> effects;
    for (const RecordedCall& call : engine_double::Calls()) {
        bool query = call.name == "idle";
        for (const char* prefix : {"I3D_Is", "I3D_Get", "I3D_Entity", "I3D_Pick"})
            query = query || call.name.rfind(prefix, 0) == 0;
        if (!query) effects.push_back(DescribeCall(call));
    }
    return effects;
}
