// What a flight shows that the real-window tests look for.
#pragma once
#include "GameSession.h"
#include "Image.h"

namespace e2e {

inline bool IsFlightRed(kit::Rgb c) { return c.r > 170 && c.g < 90 && c.b < 90; }

// Icons of the lives row: one every 21 pixels from x = 10, at y = 10.
inline int LifeIcons(const kit::Image& shot) {
    int icons = 0;
    for (int n = 0; n < 10; ++n) icons += kit::Count(shot, {10 + 21 * n, 8, 10 + 21 * n + 16, 28}, IsFlightRed) > 15;
    return icons;
}

// The flight's view: no menu logo, and the row of life icons.
inline bool InFlight(const kit::Image& shot) { return !ShowsMenuLogo(shot) && LifeIcons(shot) > 0; }

}  // namespace e2e
