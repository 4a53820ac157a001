#include "common/support/Random.h"

#include <chrono>
#include <random>

namespace {
struct RandomSource {
    std::mt19937 engine;
    bool seeded = false;
};
RandomSource& Source() {
    static RandomSource source;
    return source;
}
}  // namespace

int32_t R(int32_t n) {
    RandomSource& source = Source();
    if (!source.seeded) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        source.engine.seed(uint32_t(ms.count()));
        source.seeded = true;
    }
    if (n <= 0) return 0;
    return std::uniform_int_distribution<int32_t>(0, n)(source.engine);
}

void SeedRandomForTests(uint64_t seed) {
    Source().engine.seed(uint32_t(seed));
    Source().seeded = true;
}
