// The count of quick misses on a hidden-object level: a player who clicks about the scene at
// random instead of looking gets the penalty screen.
#pragma once

#include <cstdint>

// A click on a hidden-object level, as the count sees it.
enum class AbuseClick {
    Hit,       // something was found; the quiz and a view without the check count every click so
    ExitsMiss, // a miss while the exits are shown: never counted
    Miss,
};

struct ClickAbuse {
    uint8_t m_nClicks; // misses of the current series
    float m_fTimer;    // frames since the series' first miss; Move lets it grow up to the window

    // Counts one click; window in frames. True when this miss is the overClick-th within the
    // window of the series' first, which starts the penalty. A hit sets the timer to the full
    // window, so that the next miss starts a series of its own.
    bool Count(AbuseClick click, float window, int32_t overClick);
};
