// The countdown of the timed mode: a layered screen whose mesh is the timer's frame and whose
// text is the time left as minutes and seconds. Levels start, extend and stop it; the world moves
// it each frame in timed mode, draws it and handles the time-out it reports.
#pragma once

#include <cstdint>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/Stream.h"
#include "game/levels/OverlayFade.h"
#include "ui/screens/ScreenLayered.h"

// What Move answers once the time has run out, every frame until the timer is stopped.
inline constexpr int32_t TIMER_RAN_OUT = 2;

class CScreenLayeredTimer : public CScreenLayered {
public:
    CScreenLayeredTimer(WorldData* worldData, int32_t index);
    ~CScreenLayeredTimer() override = default;

    // The definition, then the text position, a reserved float and the text size.
    RESULT LoadFromRaw(CStream* stream) override;
    // Loads "%s_timer_%d.obj.3dx" into the display mesh, then opens the screen.
    RESULT Open() override;
    RESULT Close() override;
    // The layered state, then the fade progress, the fade state and the time left, taken only
    // when all three are read; a state no fade knows reads as hidden, a progress outside 0 to 1
    // or a time below 0 (or either not a number) as the nearest bound.
    RESULT SaveState(CStream* stream) override;
    RESULT LoadState(CStream* stream, int32_t version) override;

    // The time left becomes seconds; a hidden or fading-out timer fades in.
    void Start(uint32_t seconds);
    void AddSeconds(uint32_t seconds);
    // A shown or fading-in timer fades out.
    void Stop();
    // One frame of the fade and of the countdown: TIMER_RAN_OUT when the time ran out, else 0.
    int32_t Move();
    // The frame and the time left, at the fade's alpha.
    void RenderMesh();
    void RenderText();
    // Both with a given time and alpha byte (the tutorial page).
    void RenderAt(uint32_t seconds, uint8_t alpha);
    void DrawMesh(uint8_t alpha);
    void DrawText(uint32_t seconds, uint8_t alpha);

    CVector3 m_vTextPos{0.0f, 0.0f, 0.0f}; // reference units
    float m_fReserved = 0.0f;
    float m_fTextSize = 0.0f; // an eighth of it moves the text
    int32_t m_nFadeState = FADE_HIDDEN;
    float m_fAlpha = 0.0f;    // of the fade, 0 to 1
    float m_fTimeLeft = 0.0f; // frame units (1/30 s)
};

// "%02d:%02d" of the seconds, taken as 16 bits, into out (at least 16 units).
void FormatTimerText(uint32_t seconds, char16_t* out, size_t capacity);
