/*
 * Produces the world's random numbers with the Mersenne Twister. SeedRandom fills the state words
 * and marks them as used up, so the first draw regenerates the whole block; later draws take one
 * word each until the block runs out. Equal seeds therefore give equal sequences, as long as the
 * draws are made in the same order.
 */
#include "core/Random.h"

#include "core/WorldData.h"
#include "platform/win32/WinRand.h"
#include "platform/win32/WinTime.h"

namespace {

constexpr int kMiddle = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;

inline uint32_t Twist(uint32_t current, uint32_t next, uint32_t middle)
{
    // Joins the top bit of one word with the low 31 bits of the next.
    const uint32_t y = (current & kUpper) | (next & kLower);
    return middle ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
}

void Regenerate(uint32_t* state)
{
    int i = 0;
    for (; i < RANDOM_STATE_WORDS - kMiddle; ++i)
        state[i] = Twist(state[i], state[i + 1], state[i + kMiddle]);
    // The update is in place: from here on the middle word lies before i and is already new, as
    // the algorithm requires. With 624 words, i = 227 uses word 0.
    for (; i < RANDOM_STATE_WORDS - 1; ++i)
        state[i] = Twist(state[i], state[i + 1], state[i + kMiddle - RANDOM_STATE_WORDS]);
    state[i] = Twist(state[i], state[0], state[kMiddle - 1]);
}

} // namespace

uint32_t SeedFromClock()
{
    CrtSrand(GetTickCount());
    return static_cast<uint32_t>(CrtRand());
}

void SeedRandom(WorldData* worldData, uint32_t seed)
{
    // If the clock also yields 0 the state is still usable, because the added i makes the
    // following words nonzero.
    if (seed == 0)
        seed = SeedFromClock();
    uint32_t* state = worldData->m_anRandomState;
    state[0] = seed;
    for (uint32_t i = 1; i < RANDOM_STATE_WORDS; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
    worldData->m_nRandomIndex = RANDOM_STATE_WORDS;
}

uint32_t NextRandom(WorldData* worldData)
{
    if (worldData->m_nRandomIndex >= RANDOM_STATE_WORDS) {
        Regenerate(worldData->m_anRandomState);
        worldData->m_nRandomIndex = 0;
    }
    uint32_t y = worldData->m_anRandomState[worldData->m_nRandomIndex++];
    // Tempering changes just the returned value; the stored word stays raw for the next
    // regeneration.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

uint32_t RandomIndex(WorldData* worldData, uint32_t m)
{
    // The product's upper half is the index: with m = 6, a draw of 0x80000000 gives 3 and the
    // largest draw gives 5.
    return static_cast<uint32_t>((static_cast<uint64_t>(NextRandom(worldData)) * m) >> 32);
}
