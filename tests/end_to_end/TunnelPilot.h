// A pilot for the real flight that steers by what the window shows: the fog makes the tunnel's depth
// visible (the far tunnel fades into the fog's light blue), so the deep part of the picture is where the
// tunnel goes on. The pilot turns the camera towards it with the mouse, a share of the way at each look.
// Hands off, the plane flies straight while the tunnel's axis takes a random step at every ring; the drift
// towards the axis is too weak to follow it, so the plane crashes soon after each lost life's protection.
#pragma once
#include <optional>

#include "tests/common/Image.h"

namespace e2e {

// How far a pixel has faded into the fog, 0 (near) to 1 (far): the fog adds blue over the grey and
// coloured walls, so blue above the larger of red and green measures it.
double FogShare(kit::Rgb c);

// The pointer move for one look at the flight's window (800x600): towards the deep part of the tunnel,
// scaled so that the camera turns `share` of the way there. Nothing when no part of the picture is deep.
struct PointerMove {
    int dx = 0, dy = 0;
};
std::optional<PointerMove> SteerTowardsTheDeep(const kit::Image& shot, double share);

}  // namespace e2e
