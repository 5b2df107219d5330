#include "game/levels/HiddenObjectsLevel.h"

CHiddenObjectsLevel::CHiddenObjectsLevel(WorldData* worldData, int32_t index) : CLevel(worldData, index)
{
    m_nType = SCREEN_LEVEL_HIDDEN_OBJECTS;
    m_nKindIndex = 0;
}

RESULT CHiddenObjectsLevel::AdvancePhase(bool /*enter*/, const CLevelPhase* /*phase*/) { return 0; }

RESULT CHiddenObjectsLevel::RenderQuiz() { return 0; }
