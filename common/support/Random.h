// The game's random source: a counter-based generator, so that its whole state is a seed and the number of
// draws so far, and any state can be taken up again at once (a flight record names the state its tunnel
// was built from).
#pragma once
#include <cstdint>

struct RandomState {
    uint64_t Seed = 0;
    uint64_t Draws = 0;
    bool operator==(const RandomState&) const = default;
};

class RandomStream {
public:
    RandomStream() = default;
    explicit RandomStream(RandomState state) : state_(state) {}
    // An integer drawn uniformly from 0 to n inclusive; 0 for n <= 0. Every call is one draw.
    int32_t Next(int32_t n);
    RandomState State() const { return state_; }

private:
    RandomState state_;
};

// The game's own stream. Seeds itself from the millisecond clock on first use; the game never seeds it.
RandomStream& GameRandom();
// GameRandom().Next(n).
int32_t R(int32_t n);
// For tests that need a repeatable sequence.
void SeedRandomForTests(uint64_t seed);
