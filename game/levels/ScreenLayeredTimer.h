// Stand-in of the timer overlay until it is built: a timer that cannot be read from its file,
// stays hidden, never runs out and draws nothing.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"
#include "game/levels/OverlayFade.h"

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
    // Counts down from seconds (stand-in: nothing runs).
    void Start(uint32_t seconds);
    // The timer at full size showing seconds, for the tutorial.
    void RenderAt(uint32_t seconds, uint8_t alpha);
    // A star found in timed mode: more time (stand-in: nothing runs).
    void AddSeconds(uint32_t seconds);
    // One frame of the countdown: 2 when the time ran out, else 0.
    int32_t Move();
    // The frame and the time left, at the fade's alpha.
    void RenderMesh();
    void RenderText();

    int32_t m_nIndex;
    int32_t m_nFadeState = FADE_HIDDEN;
    float m_fAlpha = 0.0f; // of the fade, 0 to 1
};
