// The hint button of the play screen: a stock of hints with a counter, a charge timer that must
// fill before a hint can be taken, and the hint sprite, a turning picture that fades in over what
// the level points out. Levels and stars add hints; a profile keeps the charge and the count.
#pragma once

#include <cstdint>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"

class C3DObject;
class C3DTextContainer;
class IHudWorld;

inline constexpr uint8_t HINT_SEGMENTS = 14; // the last one means charged
inline constexpr int32_t HINT_TIMER_GROUPS = 16;
inline constexpr uint16_t HINT_NO_SOUND = 0xFFFF;
inline constexpr uint64_t HINT_STATE_BYTES = 6;

// The sprite's states.
inline constexpr int32_t HINT_EFFECT_OFF = 0;
inline constexpr int32_t HINT_EFFECT_FADE_IN = 1;
inline constexpr int32_t HINT_EFFECT_SHOWN = 2;
inline constexpr int32_t HINT_EFFECT_FADE_OUT = 3;

class CHint : public CWorldModule {
public:
    explicit CHint(WorldData* worldData, IHudWorld* world = nullptr) : CWorldModule(worldData), m_pWorld(world) {}
    ~CHint() override = default;
    CHint(const CHint&) = delete;
    CHint& operator=(const CHint&) = delete;

    // The counts, the charge settings, the timer and sprite meshes with their pictures and the
    // counter text; ERR_FAILED when a mesh or a picture cannot be made.
    RESULT Load() override;
    RESULT Unload() override;
    // The body of the hint's file: the sound, in the low half of one 32-bit value.
    virtual RESULT LoadFromRaw(CStream* stream);
    // Registers the sound; at every level entry.
    virtual void LoadSound();

    // Each frame of play while no text waits and the level does not pause it: the charge fills
    // while hints remain.
    void UpdateCharge();
    // A click on the charged button with a hint left (any time with the developer switch), press
    // and release both on it: one hint used and the charge restarted, 0. ERR_FAILED otherwise.
    virtual RESULT OnClick(float x, float y);
    // More hints, up to the most.
    void AddHints(int32_t count);
    void FullCharge();
    // A new game starts with no charge.
    void ResetCharge();

    // The sprite over a scene position, with the hint sound; its fade out (every click in play
    // starts with it), its end (level entry), its animation and drawing.
    void StartEffect(const CVector3& position);
    void FadeOutEffect();
    void StopEffect();
    void UpdateEffect();
    void RenderEffect();
    // The timer's picture of the charge with the count over it, at height y across the screen's
    // middle, or at its own place for 0; the three timers of the tutorial's page.
    void RenderTimer(float y);
    void RenderTutorialTimers(float y);
    void UpdateCounterText();

    // The profile's part: the charge and the count. Read, the count is held to the most and a
    // charge that is no number or lies outside 0 to the total is none.
    RESULT SaveState(CStream* stream);
    RESULT LoadState(CStream* stream, int32_t version);

    uint8_t m_nSegment = 0;
    float m_fChargeTotal = 0.0f; // frame units
    float m_fChargeTime = 0.0f;
    float m_fTimerHalfWidth = 0.0f;
    CVector3 m_vTimerPos{0.0f, 0.0f, 0.0f}; // screen units
    C3DObject* m_pTimerObject = nullptr;
    C3DObject* m_pHintObject = nullptr;
    int32_t m_nEffectState = HINT_EFFECT_OFF;
    float m_fEffectAngle = 0.0f;
    float m_fEffectAlpha = 0.0f;
    float m_fFadeInSpeed = 0.0f;
    float m_fRenderingSpeed = 0.0f;
    float m_fFadeOutSpeed = 0.0f;
    CVector3 m_vEffectPos{0.0f, 0.0f, 0.0f}; // scene units
    uint16_t m_nHintMax = 0;
    uint16_t m_nHintCount = 0;
    uint16_t m_nSound = HINT_NO_SOUND;
    C3DTextContainer* m_pCounterText = nullptr;

private:
    void RenderTimerGroup(int32_t group, float x, float y);

    IHudWorld* m_pWorld;
};
