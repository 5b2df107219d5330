// Stand-in of the timer overlay until it is built: a timer that cannot be read from its file and
// stays hidden.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"

// Fade states of the overlays.
inline constexpr int32_t FADE_SHOWN = 0;
inline constexpr int32_t FADE_HIDDEN = 1;
inline constexpr int32_t FADE_IN = 2;
inline constexpr int32_t FADE_OUT = 3;

class CScreenLayeredTimer : public CWorldModule {
public:
    CScreenLayeredTimer(WorldData* worldData, int32_t index) : CWorldModule(worldData), m_nIndex(index) {}

    // The timer's file: ERR_FAILED.
    virtual RESULT LoadFromRaw(CStream* stream);
    // The timer's mesh: ERR_FAILED.
    virtual RESULT Open();
    // The timer's part of a profile: ERR_FAILED, there is none yet.
    virtual RESULT SaveState(CStream* stream);
    virtual RESULT LoadState(CStream* stream, int32_t version);
    // A shown or fading-in timer fades out.
    void Stop();

    int32_t m_nIndex;
    int32_t m_nFadeState = FADE_HIDDEN;
};
