// The progress of one profile slot in one play mode, with its play times.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "core/Result.h"

// Play modes (GameData m_nMode).
inline constexpr int32_t MODE_NORMAL = 0; // story
inline constexpr int32_t MODE_TIMED = 1;  // time attack
inline constexpr int32_t MODE_NONE = 2;   // no game chosen: nothing is saved, timed or scored
inline constexpr int MODE_COUNT = 2;
inline constexpr int PROFILE_SLOTS = 3;

// An elapsed time. Minutes roll into hours only above 60, so 60 is a valid value.
struct PlayTime {
    float m_fTicks; // frame units of 1/30 s, at most 1800
    uint8_t m_nMinutes;
    uint8_t m_nHours;
};

// "Never": no time recorded.
inline constexpr PlayTime PLAY_TIME_NEVER = {FLT_MAX, 255, 255};

inline constexpr size_t TIME_TEXT_CHARS = 32;
inline constexpr int TUTORIAL_KINDS = 4;

struct ProgressRecord {
    uint8_t m_bStarted; // a game was started (set on every level entry)
    uint8_t m_bFinished;
    uint8_t m_bScoreSent; // the finished game's score was accepted by the score server
    // Date stamp.
    uint8_t m_nHour, m_nMinute, m_nSecond;
    uint16_t m_nYear;
    uint8_t m_nMonth, m_nDay; // 1..12, 1..31
    uint8_t m_bDateValid;
    PlayTime m_Total;                         // play time of the current game
    PlayTime m_Best;                          // best total of finished games
    PlayTime* m_pLevelTimes;                  // one per level, owned by the world
    char16_t m_wszTimeText[TIME_TEXT_CHARS];  // as the menu dialog shows it; never saved
    uint8_t m_abTutorialSeen[TUTORIAL_KINDS]; // by level kind index
};

class CStream;

// Whether a time is exactly "never".
bool IsPlayTimeNever(const PlayTime& time);
// "Never", or finite ticks 0..1800 with at most 60 minutes and 254 hours.
bool IsPlayTimeValid(const PlayTime& time);
// Adds frame ticks, carrying whole minutes (above 1800 ticks) and hours (above 60 minutes) by
// arithmetic; "never" counts as zero, and the sum stops at 254 h 60 min 1800 ticks. Ticks that are
// not a positive number add nothing.
void AddTicks(PlayTime& time, float ticks);

// Best := total unless the best is shorter (compared by hours, minutes, then ticks): 0 when it
// was replaced, ERR_FAILED when kept. "Never" is longer than every time.
RESULT UpdateBestTime(ProgressRecord* record);
// The date-valid byte, the total and the first levelCount level times.
void CopyProgressRecord(ProgressRecord* destination, const ProgressRecord* source, uint32_t levelCount);
// The local date and time of the system clock; date valid := 1.
void StampProfileDate(ProgressRecord* record);
// Flags, date and time text cleared, total and every level time "never"; the best time and the
// tutorial bytes stay.
void ResetProgressRecord(ProgressRecord* record, uint32_t levelCount);

// The record as profile files hold it (flags, total, best, date, tutorial bytes), then levelCount
// level times. A read gives false at a short read or a time that is not valid; record and
// levelTimes may then hold part of what was read.
bool ReadProgressRecord(CStream& stream, ProgressRecord& record, PlayTime* levelTimes, uint32_t levelCount);
bool WriteProgressRecord(CStream& stream, const ProgressRecord& record, const PlayTime* levelTimes,
                         uint32_t levelCount);
