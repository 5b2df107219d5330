// Stand-in of the hint until it is built: a hint that cannot be loaded, gives no hint, keeps
// nothing in a profile, never charges and draws nothing.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"

class CHint : public CWorldModule {
public:
    explicit CHint(WorldData* worldData) : CWorldModule(worldData) {}

    // Nothing to build: ERR_FAILED.
    RESULT Load() override;
    // The body of the hint's file: ERR_FAILED.
    RESULT LoadFromRaw(CStream* stream);
    // The hint's part of a profile: ERR_FAILED, there is none yet.
    RESULT SaveState(CStream* stream);
    RESULT LoadState(CStream* stream, int32_t version);
    // A new game starts with no charge.
    void ResetCharge();
    // Its sound, registered at a level's entry.
    void LoadSound();
    // Each frame of play while no text waits: the charge, and the sprite that shows a hint.
    void UpdateCharge();
    void UpdateEffect();
    void StopEffect();
    void RenderEffect();
    // The charge's timer at height y, or at its own place for 0.
    void RenderTimer(float y);
    // A click on the hint button that takes a hint: 0; ERR_FAILED, there is none to take.
    virtual RESULT OnClick(float x, float y);
    // The hint sprite fades out: every click in play starts with it.
    void FadeOutEffect();
    // n more hints (stand-in: the count grows, without a maximum).
    void AddHints(int32_t n);

    uint16_t m_nHintCount = 0; // hints available
};
