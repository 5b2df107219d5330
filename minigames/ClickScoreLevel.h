// Stand-in of the click-and-score level until it is built: the level kind alone.
#pragma once

#include "game/levels/Level.h"

class CClickScoreLevel : public CLevel {
public:
    CClickScoreLevel(WorldData* worldData, int32_t index);
};
