/*
 * Drives CHighResTimer from a fake performance counter, so elapsed times can be checked to the
 * microsecond. The fixture's m_count and m_frequency feed the counter source; a test sets the
 * frequency before it builds a timer, calls Reset, moves the count and reads GetElapsed.
 */
#include "core/HighResTimer.h"

#include <gtest/gtest.h>

#include "platform/win32/WinTime.h"

namespace {

class HighResTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPerformanceCounterSource([this] { return m_count; }, [this] { return m_frequency; });
    }
    // The lambdas hold this, so they must be out of use before the fixture is destroyed.
    void TearDown() override { ResetTimeSources(); }

    int64_t m_count = 1000;
    int64_t m_frequency = 0;
};

TEST_F(HighResTimerTest, MicrosecondsAtAnyFrequency)
{
    // Results are rounded down: 3 counts at 3579545 Hz are 0.84 microseconds and give 0.
    struct Case {
        int64_t frequency;
        int64_t countsPerMicrosecond;
        int64_t elapsedCounts;
        int64_t microseconds;
    } cases[] = {
        {3579545, 3, 3579545, 1000000}, // not 1193181, as dividing by the whole counts per microsecond gives
        {3579545, 3, 3, 0},
        {3579545, 3, 3 * 3579545, 3000000},
        {1000, 0, 1500, 1500000}, // below 1 MHz there is no whole count per microsecond
        {1000, 0, 1, 1000},
        {1000000000, 1000, 123456789, 123456},
        {1000000000, 1000, int64_t{1} << 62, 4611686018427387}, // the product overflows 64 bits
    };
    for (const Case& c : cases) {
        m_frequency = c.frequency;
        CHighResTimer timer;
        EXPECT_EQ(timer.m_nCountsPerMicrosecond, c.countsPerMicrosecond);
        EXPECT_EQ(timer.m_nStartCount, 0);
        m_count = 1000;
        timer.Reset();
        EXPECT_EQ(timer.m_nStartCount, 1000);
        m_count += c.elapsedCounts;
        EXPECT_EQ(timer.GetElapsed(), c.microseconds) << c.frequency << " " << c.elapsedCounts;
        EXPECT_EQ(timer.m_nLastCount, m_count);
    }
}

TEST_F(HighResTimerTest, CounterGoingBackGivesZero)
{
    m_frequency = 1000000;
    CHighResTimer timer;
    m_count = 5000000;
    timer.Reset();
    m_count = 4000000;
    EXPECT_EQ(timer.GetElapsed(), 0);
    // The start stays at 5000000 after the backward reading, so 250 counts at 1 MHz are 250
    // microseconds.
    m_count = 5000250;
    EXPECT_EQ(timer.GetElapsed(), 250);
}

} // namespace
