#include "platform/win32/WinTime.h"

#include <gtest/gtest.h>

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
    EXPECT_GE(static_cast<uint32_t>(GetTickCount() - tickBefore), 2u);
}

TEST_F(WinTimeTest, SourcesReplaceTheClockUntilReset)
{
    SetPerformanceCounterSource([] { return int64_t{0x123456789}; }, [] { return int64_t{0}; });
    SetTickCountSource([] { return 77u; });
    LARGE_INTEGER value{};
    ASSERT_NE(QueryPerformanceCounter(&value), 0);
    EXPECT_EQ(value.QuadPart, 0x123456789);
    EXPECT_EQ(value.u.LowPart, 0x23456789u);
    EXPECT_EQ(value.u.HighPart, 1);
    EXPECT_EQ(QueryPerformanceFrequency(&value), 0);
    EXPECT_EQ(GetTickCount(), 77u);

    ResetTimeSources();
    EXPECT_NE(QueryPerformanceFrequency(&value), 0);
    EXPECT_EQ(value.QuadPart, 1000000000);
}

} // namespace
