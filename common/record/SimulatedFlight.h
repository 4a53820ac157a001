// A flight flown by a scripted pilot on the rules' own camera, recorded as the game records one: for the
// record's tests, its benchmark and its fuzz target's seeds. The pilot turns the camera in whole mouse
// steps towards a ring ahead, as a player would, and from a given pass on turns into the wall.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/record/FlightRecord.h"

namespace record {

struct PilotScript {
    uint64_t seed = 1;
    uint32_t intoTheWallFrom = 600;   // from this pass on the pilot steers into the wall
    uint32_t maxPasses = kMaxPasses;  // the flight ends here at the latest, lives or not
    std::vector<uint32_t> pausesAt;
    struct Cheat {
        uint32_t pass;
        std::string code;
    };
    std::vector<Cheat> cheats;
    int32_t framesPerSecond = 30;
    bool fullThrottle = false;  // arrow up held throughout; otherwise mostly down, with short bursts up
};

struct SimulatedFlight {
    FlightRecord record;
    int32_t points = 0;
    int32_t lives = 0;
};

SimulatedFlight FlySimulatedFlight(const PilotScript& script);

}  // namespace record
