// The game's random source.
#pragma once
#include <cstdint>

// A random integer drawn uniformly from 0 to n inclusive. Seeds itself from the millisecond clock on
// first use; the game never seeds it.
int32_t R(int32_t n);
// For tests that need a repeatable sequence.
void SeedRandomForTests(uint64_t seed);
