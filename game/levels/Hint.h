// Stand-in of the hint until it is built: a hint that cannot be loaded, gives no hint and keeps
// nothing in a profile.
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
    // A click on the hint button that takes a hint: 0; ERR_FAILED, there is none to take.
    virtual RESULT OnClick(float x, float y);
    // The hint sprite fades out: every click in play starts with it.
    void FadeOutEffect();
};
