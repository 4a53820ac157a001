// The state of one flight and the procedures of its frame pass, in the order the pass runs them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/rules/FlightRules.h"
#include "src/engine/Engine.h"

// Fog and the clear colour of every frame are the same light blue, so the far tunnel fades into it.
inline constexpr Colour kFogColour = MakeColour(128, 128, 255, 0);

using rules::CheatCode;
using rules::kCheatCodes;
using rules::kLastRing;
using rules::kOutlinePoints;
using rules::kRingSpacing;
using rules::kTunnelTextureCount;
using rules::TunnelCircle;
using rules::TunnelRing;
using rules::Vertex;
using rules::CircleAtDepth;
using rules::FindCheatCode;
using rules::FindCurrentRing;
using rules::ForwardSpeed;
using rules::RingTextureIndex;
using rules::SettledThrottle;

namespace record {
struct FlightRecord;
}

// Everything one flight knows; it lives for one call of RunFlight. The rules' part starts from the
// starting values of every flight.
struct FlightState : rules::FlightRules {
    // This flight's scene objects. The menu clears the scene when it builds its own.
    Handle Camera = 0;  // its position is the flight position; the mouse turns it
    std::array<Handle, kTunnelTextureCount> TunnelTextures{};
    Handle PlaneMesh = 0;
    Handle LifeSprite = 0;
    Handle SmallFont = 0;
    Handle LargeFont = 0;
    Handle HeadLight = 0;

    bool PauseKeyHeld = false;  // the P that started the pause is still down
    std::string CheatText;      // the last text typed into the cheat box, upper-cased
    int32_t EventCode = 0;      // this pass's window event
    record::FlightRecord* Record = nullptr;  // when set, takes down what it needs to fly the flight again
};

// Set-up: music, scene objects, the first tunnel and the fog.
void SetUpWorld(FlightState& s);
// Fills Rings[index] around the axis's next step. phase bends the radius along the tunnel, depth is the
// ring's place in 30-unit steps along Z, textureIndex picks one of TunnelTextures.
void BuildRing(FlightState& s, int32_t index, int32_t phase, int32_t depth, int32_t textureIndex);

// One frame of the flight; false once the flight is over.
bool RunPass(FlightState& s);

// The steps of a pass.
void SampleFrameRate(FlightState& s);
void MoveForward(FlightState& s);
void RespondToCrash(FlightState& s);
void PullAfterCrash(FlightState& s);
void BlinkPlane(FlightState& s);
void DriftTowardsAxis(FlightState& s);
void LimitTurn(FlightState& s);
void AdvanceTunnel(FlightState& s);
void ReadThrottleKeys(FlightState& s);
// True when the pass paused.
bool HandlePauseKey(FlightState& s);
void SettleThrottle(FlightState& s);
// The code typed into the box, now in effect; nullptr when none was.
const CheatCode* HandleCheatKey(FlightState& s);
void ApplyCheats(FlightState& s);
void DrawTunnel(const FlightState& s);
void CheckPosition(FlightState& s);
void DrawDisplay(const FlightState& s);
void DrawCheaterBanner(FlightState& s);

// Moves the camera part of the way towards the tunnel's axis: X and Y become X * keep + centre * pull.
void PullTowardsAxis(FlightState& s, float keep, float pull);
