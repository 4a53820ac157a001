#include "common/support/Random.h"

#include <chrono>

namespace {
// SplitMix64's finaliser: every draw is a hash of the seed and its own number.
uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct GameSource {
    RandomStream stream;
    bool seeded = false;
};
GameSource& Source() {
    static GameSource source;
    return source;
}
}  // namespace

int32_t RandomStream::Next(int32_t n) {
    uint64_t bits = Mix(state_.Seed + 0x9E3779B97F4A7C15ull * (state_.Draws + 1));
    state_.Draws += 1;
    if (n <= 0) return 0;
    // The high bits scaled to 0..n; the bias is below 2^-32.
    return int32_t((unsigned __int128)bits * (uint64_t(n) + 1) >> 64);
}

RandomStream& GameRandom() {
    GameSource& source = Source();
    if (!source.seeded) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        source.stream = RandomStream({uint64_t(ms.count()), 0});
        source.seeded = true;
    }
    return source.stream;
}

int32_t R(int32_t n) { return GameRandom().Next(n); }

void SeedRandomForTests(uint64_t seed) {
    Source().stream = RandomStream({seed, 0});
    Source().seeded = true;
}
