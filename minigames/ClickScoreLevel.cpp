#include "minigames/ClickScoreLevel.h"

CClickScoreLevel::CClickScoreLevel(WorldData* worldData, int32_t index) : CLevel(worldData, index)
{
    m_nType = SCREEN_LEVEL_CLICK_SCORE;
    m_nKindIndex = 2;
}

void CClickScoreLevel::Solve() { m_bWon = 1; }
