// The world's random numbers: MT19937, with its state kept in WorldData.
#pragma once

#include <cstdint>

struct WorldData;

// Seed 0 takes a seed from the clock (SeedFromClock).
void SeedRandom(WorldData* worldData, uint32_t seed);
uint32_t NextRandom(WorldData* worldData);
// A draw below m, scaled in 64 bits so that the largest draw stays below m; 0 when m is 0.
uint32_t RandomIndex(WorldData* worldData, uint32_t m);
// Seeds the C runtime generator with the tick count and returns its first number (0 to 32767).
uint32_t SeedFromClock();
