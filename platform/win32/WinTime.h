// The kernel32 counters the program times itself with: the performance counter and its
// frequency, the millisecond tick count, and Sleep.
//
// Where they differ from what they stand in for:
// - the performance counter is CLOCK_MONOTONIC in nanoseconds, so its frequency is 1 000 000 000;
// - the tick count is CLOCK_MONOTONIC in milliseconds (it wraps after 49.7 days, as on Windows),
//   not the time since boot;
// - Sleep(0) only yields the processor;
// - tests may replace the counter, the frequency and the tick count with their own sources.
#pragma once

#include <cstdint>
#include <functional>

union LARGE_INTEGER {
    struct {
        uint32_t LowPart;
        int32_t HighPart;
    } u;
    int64_t QuadPart;
};

// Nonzero on success.
int QueryPerformanceCounter(LARGE_INTEGER* count);
// Nonzero on success; fails (and gives 0) when the frequency is not positive.
int QueryPerformanceFrequency(LARGE_INTEGER* frequency);
uint32_t GetTickCount();
void Sleep(uint32_t milliseconds);

// Test seams: an empty function restores the clock. A frequency source giving 0 or less makes
// QueryPerformanceFrequency fail.
void SetPerformanceCounterSource(std::function<int64_t()> counter, std::function<int64_t()> frequency);
void SetTickCountSource(std::function<uint32_t()> tickCount);
void ResetTimeSources();
