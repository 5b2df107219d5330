/*
 * Passes each pair to its tooltip's Trigger, with the level it runs for as the first key and the
 * pair's value as the second.
 */
#include "game/levels/SceneActionTriggerTooltip.h"

#include "game/levels/Level.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/world/HiddenObjectsWorld.h"

RESULT CSceneActionTriggerTooltip::Execute(int32_t param)
{
    if (param == -1)
        return ERR_FAILED;
    const CHiddenObjectsWorld* world = World();
    for (uint32_t i = 0; world && i < m_nCount; ++i) {
        const uint32_t tooltip = PairScreen(m_pEntries[i]);
        if (world->m_ppTooltips && tooltip < world->m_nTooltipCount && world->m_ppTooltips[tooltip])
            world->m_ppTooltips[tooltip]->Trigger(param, static_cast<int32_t>(PairValue(m_pEntries[i])));
    }
    return 0;
}

int32_t CSceneActionTriggerTooltip::FindBadReference(const CHiddenObjectsWorld& world) const
{
    // Only the tooltip index can be checked here: the value belongs to a level known only when the
    // action runs.
    for (uint32_t i = 0; i < m_nCount; ++i)
        if (PairScreen(m_pEntries[i]) >= world.m_nTooltipCount)
            return static_cast<int32_t>(i);
    return -1;
}
