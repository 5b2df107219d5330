// A microsecond stopwatch over the performance counter.
#pragma once

#include <cstdint>

class CHighResTimer {
public:
    CHighResTimer();
    virtual ~CHighResTimer() = default;

    void Reset();
    // Microseconds since Reset; 0 when the counter went back since then.
    int64_t GetElapsed();

    int64_t m_nCountsPerMicrosecond; // 0 below 1 MHz, so the elapsed time is worked out from the frequency
    int64_t m_nStartCount;
    int64_t m_nLastCount;

private:
    int64_t m_nFrequency;
};
