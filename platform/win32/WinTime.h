// The kernel32 clocks the program times itself with: the performance counter and its
// frequency, the millisecond tick count, Sleep, and the local date and time.
//
// Where they differ from what they stand in for:
// - the performance counter is CLOCK_MONOTONIC in nanoseconds, so its frequency is 1 000 000 000;
// - the tick count is CLOCK_MONOTONIC in milliseconds (it wraps after 49.7 days, as on Windows),
//   not the time since boot;
// - Sleep(0) only yields the processor;
// - GetLocalTime follows the TZ rules of the C library;
// - tests may replace the counter, the frequency, the tick count and the local time with their
//   own sources.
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

struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;     // 1..12
    uint16_t wDayOfWeek; // 0 Sunday
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// Nonzero on success.
int QueryPerformanceCounter(LARGE_INTEGER* count);
// Nonzero on success; fails (and gives 0) when the frequency is not positive.
int QueryPerformanceFrequency(LARGE_INTEGER* frequency);
uint32_t GetTickCount();
void Sleep(uint32_t milliseconds);
void GetLocalTime(SYSTEMTIME* time);

// Test seams: an empty function restores the clock. A frequency source giving 0 or less makes
// QueryPerformanceFrequency fail.
void SetPerformanceCounterSource(std::function<int64_t()> counter, std::function<int64_t()> frequency);
void SetTickCountSource(std::function<uint32_t()> tickCount);
void SetLocalTimeSource(std::function<SYSTEMTIME()> localTime);
void ResetTimeSources();
