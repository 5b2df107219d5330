// Stand-in of the stars until they are built: nothing to draw, and the sound of the stars' file.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"

class CStars : public CWorldModule {
public:
    explicit CStars(WorldData* worldData) : CWorldModule(worldData) {}

    // Nothing to build: 0.
    RESULT Load() override;
    // The body of the stars' file: the sound, in the low half of one 32-bit value.
    RESULT LoadFromRaw(CStream* stream);

    uint16_t m_nSound = 0xFFFF;
};
