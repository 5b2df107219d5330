/*
 * Checks play times kept as ticks, minutes and hours, and the progress record that holds them. The
 * cases pin how added ticks carry upward and where they stop, which times count as valid, and when
 * a total replaces the best time. The last test takes one record through stamping, copying and
 * resetting, in that order, because the copy is checked against the stamped values and the reset
 * must then clear them.
 */
#include "core/ProgressRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/win32/WinTime.h"

namespace {

std::string Describe(const PlayTime& t)
{
    return std::to_string(t.m_fTicks) + " ticks " + std::to_string(t.m_nMinutes) + " min " +
           std::to_string(t.m_nHours) + " h";
}

bool Same(const PlayTime& a, const PlayTime& b)
{
    return a.m_fTicks == b.m_fTicks && a.m_nMinutes == b.m_nMinutes && a.m_nHours == b.m_nHours;
}

// A minute carries only when the ticks pass 1800, and an hour only when the minutes pass 60, so
// 3600 ticks are 1 minute and 1800 ticks while 3601 are 2 minutes and 1 tick. Negative and NaN
// amounts change nothing. From 1 tick at hour 254, adding 61 minutes' worth would need hour 255,
// so the time stops at the longest one.
TEST(PlayTime, AddingCarriesMinutesAboveTheirLimitOnly)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        PlayTime start;
        float ticks;
        PlayTime expected;
    } cases[] = {
        {{1799.5f, 0, 0}, 0.5f, {1800.0f, 0, 0}}, // 1800 is not yet a minute
        {{1800.0f, 0, 0}, 1.0f, {1.0f, 1, 0}},
        {{1799.0f, 59, 0}, 2.0f, {1.0f, 60, 0}},  // 60 minutes stay 60
        {{1800.0f, 60, 0}, 1.0f, {1.0f, 1, 1}},   // until they pass it
        {{0.0f, 0, 0}, 3600.0f, {1800.0f, 1, 0}}, // one frame of two minutes' length
        {{0.0f, 0, 0}, 3601.0f, {1.0f, 2, 0}},
        {{10.0f, 5, 3}, 0.0f, {10.0f, 5, 3}},
        {{10.0f, 5, 3}, -4.0f, {10.0f, 5, 3}},
        {{10.0f, 5, 3}, std::nanf(""), {10.0f, 5, 3}},
        {PLAY_TIME_NEVER, 1.0f, {1.0f, 0, 0}}, // "never" counts as zero
        {PLAY_TIME_NEVER, 0.0f, {0.0f, 0, 0}},
        {{1800.0f, 60, 254}, 1.0f, {1800.0f, 60, 254}}, // the longest time stays
        {{1.0f, 0, 254}, 1800.0f * 61, {1800.0f, 60, 254}},
        {{0.0f, 0, 0}, 1e30f, {1800.0f, 60, 254}},
        {{0.0f, 0, 0}, inf, {1800.0f, 60, 254}},
    };
    for (const auto& c : cases) {
        PlayTime time = c.start;
        AddTicks(time, c.ticks);
        EXPECT_TRUE(Same(time, c.expected)) << Describe(c.start) << " + " << c.ticks << " gave " << Describe(time);
        EXPECT_TRUE(IsPlayTimeValid(time)) << Describe(time);
    }
}

TEST(PlayTime, AFrameAtATimeMatchesTheCarryRules)
{
    // 6 minutes 5 seconds of frames of one tick each, the way play adds them.
    PlayTime time = PLAY_TIME_NEVER;
    // The loop adds 10950 ticks. The 1801st turns 1800 into 1 minute and 1 tick, so carrying late
    // loses nothing and six carries leave 150.
    for (int frame = 0; frame < 6 * 1800 + 150; ++frame)
        AddTicks(time, 1.0f);
    EXPECT_TRUE(Same(time, PlayTime{150.0f, 6, 0})) << Describe(time);
}

TEST(PlayTime, ValidTimesAreNeverOrWithinTheirUnits)
{
    // NaN fails every ordered comparison, so a check that only rejects values too small or too
    // large would let it pass.
    const float nan = std::nanf("");
    struct Case {
        PlayTime time;
        bool valid;
    } cases[] = {
        {PLAY_TIME_NEVER, true}, {{0.0f, 0, 0}, true},         {{1800.0f, 60, 254}, true}, {{1800.5f, 0, 0}, false},
        {{-1.0f, 0, 0}, false},  {{1e30f, 0, 0}, false},       {{nan, 0, 0}, false},       {{0.0f, 61, 0}, false},
        {{0.0f, 0, 255}, false}, {{FLT_MAX, 255, 254}, false}, {{0.0f, 255, 255}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlayTimeValid(c.time), c.valid) << Describe(c.time);
}

// Hours decide first, then minutes, then ticks: a best of 2 hours 5 ticks gives way to a total of
// 1 hour 60 minutes 1799 ticks. Equal times count as replaced and return 0.
TEST(ProgressRecord, TheBestTimeIsReplacedUnlessItIsShorter)
{
    struct Case {
        PlayTime best, total;
        RESULT result;
    } cases[] = {
        {PLAY_TIME_NEVER, {5.0f, 3, 1}, 0},       {{5.0f, 3, 1}, {5.0f, 3, 1}, 0}, // equal: copied
        {{5.0f, 3, 1}, {6.0f, 3, 1}, ERR_FAILED}, {{5.0f, 3, 1}, {0.0f, 4, 1}, ERR_FAILED},
        {{5.0f, 3, 1}, {0.0f, 0, 2}, ERR_FAILED}, {{5.0f, 3, 1}, {4.0f, 3, 1}, 0},
        {{5.0f, 3, 1}, {1799.0f, 2, 1}, 0},       {{5.0f, 0, 2}, {1799.0f, 60, 1}, 0},
        {PLAY_TIME_NEVER, PLAY_TIME_NEVER, 0},
    };
    for (const auto& c : cases) {
        ProgressRecord record{};
        record.m_Best = c.best;
        record.m_Total = c.total;
        EXPECT_EQ(UpdateBestTime(&record), c.result) << Describe(c.best) << " against " << Describe(c.total);
        EXPECT_TRUE(Same(record.m_Best, c.result == 0 ? c.total : c.best));
    }
}

TEST(ProgressRecord, StampResetAndCopy)
{
    // SYSTEMTIME puts the day of the week third, so 3 is the weekday and 24 the day.
    SetLocalTimeSource([] { return SYSTEMTIME{2031, 12, 3, 24, 23, 59, 58, 999}; });
    PlayTime times[3] = {{1.0f, 0, 0}, {2.0f, 0, 0}, {3.0f, 0, 0}};
    ProgressRecord record{};
    record.m_pLevelTimes = times;
    record.m_bStarted = record.m_bFinished = record.m_bScoreSent = 1;
    record.m_Best = {7.0f, 1, 0};
    record.m_abTutorialSeen[2] = 1;
    record.m_wszTimeText[0] = u'(';
    StampProfileDate(&record);
    ResetTimeSources();
    EXPECT_EQ(record.m_nYear, 2031);
    EXPECT_EQ(record.m_nMonth, 12);
    EXPECT_EQ(record.m_nDay, 24);
    EXPECT_EQ(record.m_nHour, 23);
    EXPECT_EQ(record.m_nMinute, 59);
    EXPECT_EQ(record.m_nSecond, 58);
    EXPECT_EQ(record.m_bDateValid, 1);

    ProgressRecord copy{};
    PlayTime copiedTimes[3] = {};
    // The level times live outside the record, so the copy needs its own array, and the count
    // passed below must not exceed it.
    copy.m_pLevelTimes = copiedTimes;
    record.m_Total = {9.0f, 2, 0};
    CopyProgressRecord(&copy, &record, 2);
    EXPECT_EQ(copy.m_bDateValid, 1);
    EXPECT_EQ(copy.m_nYear, 0); // only the date-valid byte of the date
    EXPECT_EQ(copy.m_bStarted, 0);
    EXPECT_TRUE(Same(copy.m_Total, record.m_Total));
    EXPECT_TRUE(Same(copiedTimes[1], times[1]));
    EXPECT_TRUE(Same(copiedTimes[2], PlayTime{}));

    ResetProgressRecord(&record, 3);
    EXPECT_EQ(record.m_bStarted + record.m_bFinished + record.m_bScoreSent + record.m_bDateValid, 0);
    EXPECT_EQ(record.m_nYear + record.m_nMonth + record.m_nDay + record.m_nHour, 0);
    EXPECT_EQ(record.m_wszTimeText[0], 0);
    EXPECT_TRUE(IsPlayTimeNever(record.m_Total));
    for (const PlayTime& time : times)
        EXPECT_TRUE(IsPlayTimeNever(time));
    // Reset clears the flags, date, total and level times, but the best time and the tutorial
    // flags outlive it.
    EXPECT_TRUE(Same(record.m_Best, PlayTime{7.0f, 1, 0}));
    EXPECT_EQ(record.m_abTutorialSeen[2], 1);
}

} // namespace
