/*
 * Writes the view of each pair straight into its level, so that 0x0203 selects view 3 of level 2.
 * Running skips a pair that fails the range tests, while the check returns its index.
 */
#include "game/levels/SceneActionSetView.h"

#include "game/levels/Level.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/world/HiddenObjectsWorld.h"

RESULT CSceneActionSetView::Execute(int32_t /*param*/)
{
    const CHiddenObjectsWorld* world = World();
    for (uint32_t i = 0; world && i < m_nCount; ++i) {
        const uint32_t view = PairValue(m_pEntries[i]), level = PairScreen(m_pEntries[i]);
        // The level is tested before its pointer is read, and the view is widened so that the
        // comparison stays signed.
        if (world->m_ppLevels && level < world->m_nLevelCount && world->m_ppLevels[level] &&
            static_cast<int64_t>(view) < world->m_ppLevels[level]->m_nViewCount)
            world->m_ppLevels[level]->m_nCurrentView = static_cast<int32_t>(view);
    }
    return 0;
}

int32_t CSceneActionSetView::FindBadReference(const CHiddenObjectsWorld& world) const
{
    for (uint32_t i = 0; i < m_nCount; ++i) {
        const uint32_t view = PairValue(m_pEntries[i]), level = PairScreen(m_pEntries[i]);
        if (!world.m_ppLevels || level >= world.m_nLevelCount || !world.m_ppLevels[level] ||
            static_cast<int64_t>(view) >= world.m_ppLevels[level]->m_nViewCount)
            return static_cast<int32_t>(i);
    }
    return -1;
}
