// The tunnel on the engine: its rings and the plane's place in it follow the flight's rules; drawing is
// the game's own.
#include "src/engine/Engine.h"
#include "src/game/EngineWorld.h"
#include "src/game/FlightState.h"

void PullTowardsAxis(FlightState& s, float keep, float pull) {
    EngineWorld w(s);
    rules::PullTowardsAxis(s, w, keep, pull);
}

void BuildRing(FlightState& s, int32_t index, int32_t phase, int32_t depth, int32_t textureIndex) {
    EngineWorld w(s);
    rules::BuildRing(s, w, index, phase, depth, textureIndex);
}

void RespondToCrash(FlightState& s) {
    EngineWorld w(s);
    rules::RespondToCrash(s, w);
}

void PullAfterCrash(FlightState& s) {
    EngineWorld w(s);
    rules::PullAfterCrash(s, w);
}

void BlinkPlane(FlightState& s) {
    EngineWorld w(s);
    rules::BlinkPlane(s, w);
}

void AdvanceTunnel(FlightState& s) {
    EngineWorld w(s);
    rules::AdvanceTunnel(s, w);
}

void CheckPosition(FlightState& s) {
    EngineWorld w(s);
    rules::CheckPosition(s, w);
}

// 49 bands of 21 quads from ring 1 to ring 50; each band takes the texture of its nearer ring.
void DrawTunnel(const FlightState& s) {
    I3D_StartDrawQuad3D();
    I3D_SetDynamicMaterialFlag(10, 1);
    for (int32_t i = 1; i <= 49; ++i) {
        const TunnelRing& nearRing = s.Rings[i];
        const TunnelRing& farRing = s.Rings[i + 1];
        for (int32_t j = 0; j < kOutlinePoints; ++j) {
            const Vertex& v1 = farRing.Outline[j];
            const Vertex& v2 = farRing.Outline[j + 1];
            const Vertex& v3 = nearRing.Outline[j];
            const Vertex& v4 = nearRing.Outline[j + 1];
            I3D_DrawQuad3D(nearRing.Texture, v1.X, v1.Y, v1.Z, v2.X, v2.Y, v2.Z, v3.X, v3.Y, v3.Z, v4.X, v4.Y, v4.Z);
        }
    }
    I3D_StopDrawQuad3D();
}
