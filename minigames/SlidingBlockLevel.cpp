#include "minigames/SlidingBlockLevel.h"

CSlidingBlockLevel::CSlidingBlockLevel(WorldData* worldData, int32_t index) : CLevel(worldData, index)
{
    m_nType = SCREEN_LEVEL_SLIDING_BLOCK;
    m_nKindIndex = 3;
}

void CSlidingBlockLevel::Solve() { m_bFinished = 1; }
