// Stand-in of the more-games screen until it is built: a screen that cannot be loaded.
#pragma once

#include "core/Result.h"
#include "core/WorldModule.h"

class CMoreGamesScreen : public CWorldModule {
public:
    explicit CMoreGamesScreen(WorldData* worldData) : CWorldModule(worldData) {}

    // Nothing to build: ERR_FAILED.
    RESULT Load() override;
};
