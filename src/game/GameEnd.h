// What follows the last frame of a flight: the frame-rate rule, the online submission and the return of
// the menu music.
#pragma once
#include <cstdint>

struct FlightOutcome {
    int32_t Points = 0;
    int32_t Lives = 0;
    int32_t LowFpsFrames = 0;
    bool Cheated = false;
};

void RunGameEnd(const FlightOutcome& outcome);
