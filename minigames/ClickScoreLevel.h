// Stand-in of the click-and-score level until it is built: the level kind and its won flag.
#pragma once

#include "game/levels/Level.h"

class CClickScoreLevel : public CLevel {
public:
    CClickScoreLevel(WorldData* worldData, int32_t index);

    // The developer's solve: the game is won.
    void Solve() override;

    uint8_t m_bWon = 0;
};
