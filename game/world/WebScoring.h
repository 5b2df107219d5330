// Stand-in of the score client until it is built: a client that never gets a connection.
#pragma once

#include "core/Result.h"
#include "core/WorldModule.h"

class CWebScoring : public CWorldModule {
public:
    explicit CWebScoring(WorldData* worldData) : CWorldModule(worldData) {}

    // No HTTP client: ERR_FAILED.
    RESULT Load() override;
};
