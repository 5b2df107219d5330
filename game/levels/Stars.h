// Stand-in of the stars until they are built: stars that cannot be loaded.
#pragma once

#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"

class CStars : public CWorldModule {
public:
    explicit CStars(WorldData* worldData) : CWorldModule(worldData) {}

    // Nothing to build: ERR_FAILED.
    RESULT Load() override;
    // The body of the stars' file: ERR_FAILED.
    RESULT LoadFromRaw(CStream* stream);
};
