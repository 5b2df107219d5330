/*
 * Runs the performance counter, tick count and local time calls first against the running clock
 * and then against functions the tests supply. The clock sources are shared state outside the
 * fixture, so TearDown puts the defaults back after each test. The time zone test works out the
 * expected local time itself, as UTC shifted by a known offset, and compares it field by field.
 */
#include "platform/win32/WinTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tests/support/ScopedEnv.h"

namespace {

class WinTimeTest : public ::testing::Test {
protected:
    void TearDown() override { ResetTimeSources(); }
};

TEST_F(WinTimeTest, ClockCountsNanosecondsAndMovesOnlyForward)
{
    LARGE_INTEGER frequency{};
    ASSERT_NE(QueryPerformanceFrequency(&frequency), 0);
    EXPECT_EQ(frequency.QuadPart, 1000000000);
    LARGE_INTEGER before{}, after{};
    ASSERT_NE(QueryPerformanceCounter(&before), 0);
    const uint32_t tickBefore = GetTickCount();
    Sleep(3);
    ASSERT_NE(QueryPerformanceCounter(&after), 0);
    EXPECT_GE(after.QuadPart - before.QuadPart, 3000000);
    // The unsigned subtraction stays right when the 32-bit tick count wraps: 0x00000001 minus
    // 0xFFFFFFFF is 2. The bound leaves one millisecond of slack below the sleep.
    EXPECT_GE(static_cast<uint32_t>(GetTickCount() - tickBefore), 2u);
}

TEST_F(WinTimeTest, SourcesReplaceTheClockUntilReset)
{
    // The value needs 33 bits, so it shows that both halves of the union are filled: low
    // 0x23456789, high 1. A frequency source that gives 0 makes QueryPerformanceFrequency report
    // failure.
    SetPerformanceCounterSource([] { return int64_t{0x123456789}; }, [] { return int64_t{0}; });
    SetTickCountSource([] { return 77u; });
    LARGE_INTEGER value{};
    ASSERT_NE(QueryPerformanceCounter(&value), 0);
    EXPECT_EQ(value.QuadPart, 0x123456789);
    EXPECT_EQ(value.u.LowPart, 0x23456789u);
    EXPECT_EQ(value.u.HighPart, 1);
    EXPECT_EQ(QueryPerformanceFrequency(&value), 0);
    EXPECT_EQ(GetTickCount(), 77u);

    SetLocalTimeSource([] { return SYSTEMTIME{2031, 2, 1, 3, 4, 5, 6, 7}; });
    SYSTEMTIME local{};
    GetLocalTime(&local);
    EXPECT_EQ(local.wYear, 2031);
    EXPECT_EQ(local.wSecond, 6);

    ResetTimeSources();
    EXPECT_NE(QueryPerformanceFrequency(&value), 0);
    EXPECT_EQ(value.QuadPart, 1000000000);
    GetLocalTime(&local);
    EXPECT_GE(local.wYear, 2024);
}

TEST_F(WinTimeTest, LocalTimeFollowsTheTimeZone)
{
    // Read twice around the call, so that a second that ticks in between is no failure.
    const ScopedEnv zone("TZ", "XYZ-14");
    // The C library has to read TZ again after it changes. POSIX signs count westward, so XYZ-14
    // lies 14 hours ahead of UTC.
    tzset();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const time_t before = std::time(nullptr);
        SYSTEMTIME local{};
        GetLocalTime(&local);
        if (std::time(nullptr) != before)
            continue;
        tm utc{};
        // Adding 14 * 3600 = 50400 seconds and splitting the sum as UTC gives the local fields
        // without using the zone code under test.
        const time_t ahead = before + 14 * 3600;
        gmtime_r(&ahead, &utc);
        EXPECT_EQ(local.wYear, utc.tm_year + 1900);
        EXPECT_EQ(local.wMonth, utc.tm_mon + 1);
        EXPECT_EQ(local.wDay, utc.tm_mday);
        EXPECT_EQ(local.wDayOfWeek, utc.tm_wday);
        EXPECT_EQ(local.wHour, utc.tm_hour);
        EXPECT_EQ(local.wMinute, utc.tm_min);
        EXPECT_EQ(local.wSecond, utc.tm_sec);
        break;
    }
}

} // namespace
