/*
 * Holds the arithmetic on play times and the handling of the progress records built from them.
 * Play time grows through AddTicks, competes with the best time in UpdateBestTime, and travels to
 * and from a stream field by field. The special time "never" passes through all of these: it
 * counts as zero when added to, as the longest when compared, and as valid when read. Level times
 * sit in a separate array, so the functions that touch them take the level count from the caller.
 */
#include "core/ProgressRecord.h"

#include <cmath>

#include "core/StreamFields.h"
#include "platform/win32/WinTime.h"

namespace {

// 60 seconds of 30 ticks each.
constexpr float TICKS_PER_MINUTE = 1800.0f;
constexpr uint8_t MINUTES_PER_HOUR = 60;
constexpr uint8_t LAST_HOUR = 254; // 255 is "never"
// Each part is at its inclusive limit, so a capped time is still valid and stays distinct from
// "never".
constexpr PlayTime PLAY_TIME_LONGEST = {TICKS_PER_MINUTE, MINUTES_PER_HOUR, LAST_HOUR};

// The largest unit decides first. "Never" has 255 hours and a recorded time at most 254, so
// "never" loses without a special case.
bool IsShorter(const PlayTime& a, const PlayTime& b)
{
    if (a.m_nHours != b.m_nHours)
        return a.m_nHours < b.m_nHours;
    if (a.m_nMinutes != b.m_nMinutes)
        return a.m_nMinutes < b.m_nMinutes;
    return a.m_fTicks < b.m_fTicks;
}

bool ReadPlayTime(CStream& stream, PlayTime& time)
{
    // Reading into a local leaves the caller's time untouched when a field is missing or the
    // result is out of range.
    PlayTime read{};
    if (!ReadField(&stream, read.m_fTicks) || !ReadField(&stream, read.m_nMinutes) ||
        !ReadField(&stream, read.m_nHours) || !IsPlayTimeValid(read))
        return false;
    time = read;
    return true;
}

bool WritePlayTime(CStream& stream, const PlayTime& time)
{
    return WriteField(&stream, time.m_fTicks) && WriteField(&stream, time.m_nMinutes) &&
           WriteField(&stream, time.m_nHours);
}

} // namespace

bool IsPlayTimeNever(const PlayTime& time)
{
    // Exact float comparison is fine here because "never" is assigned as a constant and not
    // computed.
    return time.m_fTicks == PLAY_TIME_NEVER.m_fTicks && time.m_nMinutes == PLAY_TIME_NEVER.m_nMinutes &&
           time.m_nHours == PLAY_TIME_NEVER.m_nHours;
}

bool IsPlayTimeValid(const PlayTime& time)
{
    // This test must come first: the parts of "never" exceed every limit checked below.
    if (IsPlayTimeNever(time))
        return true;
    return std::isfinite(time.m_fTicks) && time.m_fTicks >= 0.0f && time.m_fTicks <= TICKS_PER_MINUTE &&
           time.m_nMinutes <= MINUTES_PER_HOUR && time.m_nHours <= LAST_HOUR;
}

void AddTicks(PlayTime& time, float ticks)
{
    if (IsPlayTimeNever(time))
        time = PlayTime{0.0f, 0, 0};
    // Written as a negation so that NaN, for which every comparison is false, is turned away too.
    if (!(ticks > 0.0f))
        return;
    // The sum in single precision, as the frame time is added; the carries in double, which holds
    // every whole multiple of 1800 that a float sum can reach.
    double sum = static_cast<float>(time.m_fTicks + ticks);
    double minutes = time.m_nMinutes;
    double hours = time.m_nHours;
    if (sum > TICKS_PER_MINUTE) {
        // Rounding up and subtracting one keeps an exact multiple at the upper limit. A sum of
        // 3601 gives 3 - 1 = 2 minutes and 1 tick; 3600 gives 2 - 1 = 1 minute and 1800 ticks.
        const double whole = std::ceil(sum / TICKS_PER_MINUTE) - 1.0;
        sum -= whole * TICKS_PER_MINUTE;
        minutes += whole;
    }
    if (minutes > MINUTES_PER_HOUR) {
        // The same rule for hours: 61 minutes become 1 hour and 1 minute, while 60 stay as they
        // are.
        const double whole = std::ceil(minutes / MINUTES_PER_HOUR) - 1.0;
        minutes -= whole * MINUTES_PER_HOUR;
        hours += whole;
    }
    // The check precedes the narrowing casts, which would not fit larger values. Infinite ticks
    // make the hours infinite and so end here as well.
    if (!(hours <= LAST_HOUR)) {
        time = PLAY_TIME_LONGEST;
        return;
    }
    time = PlayTime{static_cast<float>(sum), static_cast<uint8_t>(minutes), static_cast<uint8_t>(hours)};
}

RESULT UpdateBestTime(ProgressRecord* record)
{
    // A tie goes on to the assignment and reports success.
    if (IsShorter(record->m_Best, record->m_Total))
        return ERR_FAILED;
    record->m_Best = record->m_Total;
    return 0;
}

void CopyProgressRecord(ProgressRecord* destination, const ProgressRecord* source, uint32_t levelCount)
{
    destination->m_bDateValid = source->m_bDateValid;
    destination->m_Total = source->m_Total;
    // The times are copied one by one, so each record keeps its own array. If either array is
    // null, the level times are skipped.
    if (destination->m_pLevelTimes && source->m_pLevelTimes)
        for (uint32_t i = 0; i < levelCount; ++i)
            destination->m_pLevelTimes[i] = source->m_pLevelTimes[i];
}

void StampProfileDate(ProgressRecord* record)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    record->m_nYear = now.wYear;
    record->m_nMonth = static_cast<uint8_t>(now.wMonth);
    record->m_nDay = static_cast<uint8_t>(now.wDay);
    record->m_nHour = static_cast<uint8_t>(now.wHour);
    record->m_nMinute = static_cast<uint8_t>(now.wMinute);
    record->m_nSecond = static_cast<uint8_t>(now.wSecond);
    record->m_bDateValid = 1;
}

void ResetProgressRecord(ProgressRecord* record, uint32_t levelCount)
{
    record->m_bStarted = record->m_bFinished = record->m_bScoreSent = 0;
    record->m_nHour = record->m_nMinute = record->m_nSecond = 0;
    record->m_nYear = 0;
    record->m_nMonth = record->m_nDay = 0;
    record->m_bDateValid = 0;
    for (char16_t& unit : record->m_wszTimeText)
        unit = 0;
    // "Never" rather than zero marks the game as untimed; the first positive AddTicks starts it
    // from zero.
    record->m_Total = PLAY_TIME_NEVER;
    if (record->m_pLevelTimes)
        for (uint32_t i = 0; i < levelCount; ++i)
            record->m_pLevelTimes[i] = PLAY_TIME_NEVER;
}

bool ReadProgressRecord(CStream& stream, ProgressRecord& record, PlayTime* levelTimes, uint32_t levelCount)
{
    // The order of these reads is the file layout and differs from the order of the struct
    // members: both times come before the date. It must match WriteProgressRecord exactly.
    if (!ReadField(&stream, record.m_bStarted) || !ReadField(&stream, record.m_bFinished) ||
        !ReadField(&stream, record.m_bScoreSent) || !ReadPlayTime(stream, record.m_Total) ||
        !ReadPlayTime(stream, record.m_Best) || !ReadField(&stream, record.m_nHour) ||
        !ReadField(&stream, record.m_nMinute) || !ReadField(&stream, record.m_nSecond) ||
        !ReadField(&stream, record.m_nYear) || !ReadField(&stream, record.m_nMonth) ||
        !ReadField(&stream, record.m_nDay) || !ReadField(&stream, record.m_bDateValid))
        return false;
    for (uint8_t& seen : record.m_abTutorialSeen)
        if (!ReadField(&stream, seen))
            return false;
    // The times go to the array passed in, not to the record's own pointer, and it must have room
    // for levelCount entries.
    for (uint32_t i = 0; i < levelCount; ++i)
        if (!ReadPlayTime(stream, levelTimes[i]))
            return false;
    return true;
}

bool WriteProgressRecord(CStream& stream, const ProgressRecord& record, const PlayTime* levelTimes, uint32_t levelCount)
{
    // Writing single fields keeps struct padding, the level pointer and the time text out of the
    // file. The first failed write ends the call, with the earlier fields already written.
    if (!WriteField(&stream, record.m_bStarted) || !WriteField(&stream, record.m_bFinished) ||
        !WriteField(&stream, record.m_bScoreSent) || !WritePlayTime(stream, record.m_Total) ||
        !WritePlayTime(stream, record.m_Best) || !WriteField(&stream, record.m_nHour) ||
        !WriteField(&stream, record.m_nMinute) || !WriteField(&stream, record.m_nSecond) ||
        !WriteField(&stream, record.m_nYear) || !WriteField(&stream, record.m_nMonth) ||
        !WriteField(&stream, record.m_nDay) || !WriteField(&stream, record.m_bDateValid))
        return false;
    for (const uint8_t seen : record.m_abTutorialSeen)
        if (!WriteField(&stream, seen))
            return false;
    for (uint32_t i = 0; i < levelCount; ++i)
        if (!WritePlayTime(stream, levelTimes[i]))
            return false;
    return true;
}
