#include "tests/end_to_end/TunnelPilot.h"

#include <algorithm>
#include <cmath>

namespace e2e {
namespace {

// The fog's colour; it fades in from 20 to 800 units away.
constexpr double kFogBlueAboveGrey = 255.0 - 128.0;
// Pixels faded further than this count, the more the deeper: about 300 units and more ahead.
constexpr double kDeep = 0.35;
// The view: 800x600, a vertical field of view of 72 degrees; the mouse turns the camera by 100 degrees
// over the window's width (yaw) and height (pitch).
constexpr double kFocalPixels = 300.0 / 0.7265425280053609;
constexpr double kYawPerPixel = 100.0 / 800.0, kPitchPerPixel = 100.0 / 600.0;
// The lives and points at the top left are not part of the tunnel.
constexpr kit::Rect kDisplay{0, 0, 240, 50};
constexpr int kStep = 4;

}  // namespace

double FogShare(kit::Rgb c) { return std::clamp((c.b - std::max(c.r, c.g)) / kFogBlueAboveGrey, 0.0, 1.0); }

std::optional<PointerMove> SteerTowardsTheDeep(const kit::Image& shot, double share) {
    double weight = 0, sumX = 0, sumY = 0;
    for (int y = 0; y < shot.Height(); y += kStep)
        for (int x = 0; x < shot.Width(); x += kStep) {
            if (x < kDisplay.x1 && y < kDisplay.y1) continue;
            const double w = FogShare(shot.At(x, y)) - kDeep;
            if (w <= 0) continue;
            weight += w;
            sumX += w * x;
            sumY += w * y;
        }
    if (weight < 50) return std::nullopt;
    const double toX = sumX / weight - shot.Width() / 2.0, toY = sumY / weight - shot.Height() / 2.0;
    const double yaw = std::atan(toX / kFocalPixels) * 180.0 / M_PI;
    const double pitch = std::atan(toY / kFocalPixels) * 180.0 / M_PI;
    return PointerMove{int(std::lround(share * yaw / kYawPerPixel)), int(std::lround(share * pitch / kPitchPerPixel))};
}

}  // namespace e2e
