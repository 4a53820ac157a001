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

namespace record {
struct FlightRecord;
}

// flight, when given, goes to the high-score library with the entry, so that the service can fly it again.
void RunGameEnd(const FlightOutcome& outcome, const record::FlightRecord* flight = nullptr);
