// Stand-in of the tile puzzle level until it is built: the level kind, a board without tiles and
// its solved flag.
#pragma once

#include "game/levels/Level.h"

class CTilePuzzleLevel : public CLevel {
public:
    CTilePuzzleLevel(WorldData* worldData, int32_t index);

    // The developer's solve: every tile back home, unturned; a board without tiles is then solved.
    void Solve() override;

    uint8_t m_bSolved = 0;
};
