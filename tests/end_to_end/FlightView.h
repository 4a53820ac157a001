// What a flight and its end show that the real-window tests look for.
#pragma once
#include <optional>
#include <string>

#include "tests/end_to_end/GameSession.h"
#include "tests/common/Image.h"

namespace e2e {

inline bool IsFlightRed(kit::Rgb c) { return c.r > 170 && c.g < 90 && c.b < 90; }

inline constexpr int kStartLives = 10;

// Icons of the lives row: one every 21 pixels from x = 10, at y = 10.
int LifeIcons(const kit::Image& shot);

// The flight's view: no menu logo, and the row of life icons.
inline bool InFlight(const kit::Image& shot) { return !ShowsMenuLogo(shot) && LifeIcons(shot) > 0; }

// A modal box: its body colour over a large part of the middle; its place and the number of its buttons.
struct Box {
    kit::Rect place;
    int buttons = 0;
};
std::optional<Box> FindBox(const kit::Image& shot);

// Starts a flight from the menu: the button is held on the menu's plane as it flies (the menu picks under the
// pointer every frame) until the flight's view shows. Whether it began.
bool StartFlight(GameSession& session);

// Turns the plane as far as the flight allows, so that it keeps flying into the wall, until a box shows
// (the last life lost); that screenshot, and the box in `box`. Nothing when no box came.
std::optional<kit::Image> FlyIntoTheWall(GameSession& session, std::optional<Box>& box);

// Whether the box is the frame-rate rule's message ("... zu wenig FPS hatten ..."), read with tesseract (the
// picture of its text kept as `path`).
bool IsFrameRateMessage(const kit::Image& shot, const Box& box, const std::string& path);

}  // namespace e2e
