// Stand-in of the tile puzzle level until it is built: the level kind alone.
#pragma once

#include "game/levels/Level.h"

class CTilePuzzleLevel : public CLevel {
public:
    CTilePuzzleLevel(WorldData* worldData, int32_t index);
};
