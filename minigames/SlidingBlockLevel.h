// Stand-in of the sliding-block level until it is built: the level kind alone.
#pragma once

#include "game/levels/Level.h"

class CSlidingBlockLevel : public CLevel {
public:
    CSlidingBlockLevel(WorldData* worldData, int32_t index);
};
