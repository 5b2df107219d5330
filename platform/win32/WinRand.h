// The Windows C runtime's rand and srand: a linear congruential generator whose sequence the
// program's clock seed depends on (after seed 1: 41, 18467, 6334, ...).
//
// glibc's rand gives another sequence, and defining rand/srand here would clash with it, so the
// two have their own names. The state is process-wide, not per thread.
#pragma once

#include <cstdint>

inline constexpr int CRT_RAND_MAX = 0x7FFF;

void CrtSrand(uint32_t seed);
// 0 to CRT_RAND_MAX. Unseeded, the generator starts as if seeded with 1.
int CrtRand();
