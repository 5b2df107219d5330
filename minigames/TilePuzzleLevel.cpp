#include "minigames/TilePuzzleLevel.h"

CTilePuzzleLevel::CTilePuzzleLevel(WorldData* worldData, int32_t index) : CLevel(worldData, index)
{
    m_nType = SCREEN_LEVEL_TILE_PUZZLE;
    m_nKindIndex = 1;
}

void CTilePuzzleLevel::Solve() { m_bSolved = 1; }
