/*
 * Keeps a series of misses across calls and reports when it reaches the limit.
 */
#include "game/world/ClickAbuse.h"

bool ClickAbuse::Count(AbuseClick click, float window, int32_t overClick)
{
    switch (click) {
    case AbuseClick::Hit:
        m_nClicks = 1;
        m_fTimer = window;
        return false;
    case AbuseClick::ExitsMiss:
        m_nClicks = 1;
        m_fTimer = 0.0f;
        return false;
    case AbuseClick::Miss:
        break;
    }
    if (m_fTimer < window)
        return ++m_nClicks >= overClick;
    // This late miss is itself the first of the new series.
    m_nClicks = 1;
    m_fTimer = 0.0f;
    return false;
}
