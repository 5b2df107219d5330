// The frame timer: turns the time between two ticks into the world's time factor, the length
// of the last frame in units of 1/30 s, by which every speed, fade and countdown is multiplied.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/WorldObject.h"

class CTimerFactor : public CWorldObject {
public:
    explicit CTimerFactor(WorldData* worldData);

    // Reads the counter frequency and the current count: 0, or ERR_FAILED when either fails.
    RESULT Init();
    // One frame: sets m_dTimeFactor and, when the frame took any time, m_dFramesPerSecond.
    void Tick();

    int64_t m_nFrequency; // counts per second
    int64_t m_nLastCount;
};
