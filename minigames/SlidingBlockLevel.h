// Stand-in of the sliding-block level until it is built: the level kind and its finished flag.
#pragma once

#include "game/levels/Level.h"

class CSlidingBlockLevel : public CLevel {
public:
    CSlidingBlockLevel(WorldData* worldData, int32_t index);

    // The developer's solve: the view is finished.
    void Solve() override;

    uint8_t m_bFinished = 0;
};
