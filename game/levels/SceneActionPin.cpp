/*
 * Sets the screen flag on each level element its pairs resolve to; running it twice changes
 * nothing more, and null results are skipped.
 */
#include "game/levels/SceneActionPin.h"

#include "game/levels/Level.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/world/HiddenObjectsWorld.h"

RESULT CSceneActionPin::Execute(int32_t /*param*/)
{
    for (uint32_t i = 0; i < m_nCount; ++i)
        if (CScreenElement* e = PairElement(m_pEntries[i]))
            e->m_dwFlags |= ELEMENT_SCREEN;
    return 0;
}

int32_t CSceneActionPin::FindBadReference(const CHiddenObjectsWorld& world) const { return FindBadPair(world); }
