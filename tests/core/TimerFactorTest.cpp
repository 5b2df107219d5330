#include "core/TimerFactor.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/WorldData.h"
#include "platform/win32/WinTime.h"

namespace {

class TimerFactorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPerformanceCounterSource([this] { return m_count; }, [this] { return m_frequency; });
    }
    void TearDown() override { ResetTimeSources(); }

    int64_t m_count = 50000000;
    int64_t m_frequency = 6000000; // 1/60 s is 100000 counts
    std::unique_ptr<WorldData> m_world = std::make_unique<WorldData>();
};

TEST_F(TimerFactorTest, FactorIsTheFrameInThirtiethsOfASecond)
{
    CTimerFactor timer(m_world.get());
    ASSERT_EQ(timer.Init(), ERR_OK);
    EXPECT_EQ(timer.m_nFrequency, m_frequency);
    EXPECT_EQ(timer.m_nLastCount, m_count);

    struct Case {
        int64_t step;
        double factor;
        double fps;
    } cases[] = {
        {100000, 0.5, 60.0}, {0, 0.0, 60.0},        // no time passed: the rate stays
        {200000, 1.0, 30.0}, {-3000000, 0.0, 30.0}, // the counter went back: an empty frame, not one of the whole count
        {300000, 1.5, 20.0},                        // measured from where the counter went back to
    };
    for (const Case& c : cases) {
        m_count += c.step;
        timer.Tick();
        EXPECT_DOUBLE_EQ(m_world->m_dTimeFactor, c.factor) << c.step;
        EXPECT_DOUBLE_EQ(m_world->m_dFramesPerSecond, c.fps) << c.step;
        EXPECT_EQ(timer.m_nLastCount, m_count);
    }
}

TEST_F(TimerFactorTest, InitFailsWithoutAFrequency)
{
    m_frequency = 0;
    CTimerFactor timer(m_world.get());
    EXPECT_EQ(timer.Init(), ERR_FAILED);
}

} // namespace
