/*
 * Serves each clock from a replaceable source when one is set, and otherwise from the C library.
 * The counter and the tick count share one monotonic reading, so setting the wall clock does not
 * move them, while the local date and time follow the wall clock. The sources are plain globals
 * without a lock, so they must be set while no other thread reads a clock.
 */
#include "platform/win32/WinTime.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace {

std::function<int64_t()> g_counterSource;
std::function<int64_t()> g_frequencySource;
std::function<uint32_t()> g_tickSource;
std::function<SYSTEMTIME()> g_localTimeSource;

int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

int QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return 0;
    count->QuadPart = g_counterSource ? g_counterSource() : MonotonicNanoseconds();
    return 1;
}

int QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return 0;
    const int64_t value = g_frequencySource ? g_frequencySource() : 1000000000;
    frequency->QuadPart = value > 0 ? value : 0;
    return value > 0 ? 1 : 0;
}

uint32_t GetTickCount()
{
    if (g_tickSource)
        return g_tickSource();
    // Cutting to 32 bits makes the wrap: 4294967296 ms reads as 0. Unsigned subtraction of two
    // ticks still gives the right interval across it.
    return static_cast<uint32_t>(static_cast<uint64_t>(MonotonicNanoseconds() / 1000000));
}

void Sleep(uint32_t milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // nanosleep wants less than one second in tv_nsec, so 1500 ms is split into 1 s and 500000000
    // ns.
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
    // A signal ends nanosleep early and leaves the remaining time in left, so the loop sleeps on
    // for just that; any other error ends the wait.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void GetLocalTime(SYSTEMTIME* time)
{
    if (!time)
        return;
    if (g_localTimeSource) {
        *time = g_localTimeSource();
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm_year counts from 1900 and tm_mon from 0.
    time->wYear = static_cast<uint16_t>(local.tm_year + 1900);
    time->wMonth = static_cast<uint16_t>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<uint16_t>(local.tm_wday);
    time->wDay = static_cast<uint16_t>(local.tm_mday);
    time->wHour = static_cast<uint16_t>(local.tm_hour);
    time->wMinute = static_cast<uint16_t>(local.tm_min);
    time->wSecond = static_cast<uint16_t>(local.tm_sec);
    time->wMilliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
}

void SetPerformanceCounterSource(std::function<int64_t()> counter, std::function<int64_t()> frequency)
{
    g_counterSource = std::move(counter);
    g_frequencySource = std::move(frequency);
}

void SetTickCountSource(std::function<uint32_t()> tickCount) { g_tickSource = std::move(tickCount); }

void SetLocalTimeSource(std::function<SYSTEMTIME()> localTime) { g_localTimeSource = std::move(localTime); }

void ResetTimeSources()
{
    g_counterSource = nullptr;
    g_frequencySource = nullptr;
    g_tickSource = nullptr;
    g_localTimeSource = nullptr;
}
