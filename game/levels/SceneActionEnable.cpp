/*
 * Puts each element its references resolve to back in play: bit 15 of an entry chooses the tooltip
 * rule or the level rule, and null results are skipped.
 */
#include "game/levels/SceneActionEnable.h"

#include "game/levels/Level.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/world/HiddenObjectsWorld.h"

RESULT CSceneActionEnable::Execute(int32_t /*param*/)
{
    for (uint32_t i = 0; i < m_nCount; ++i) {
        if (CScreenElement* e = ReferencedElement(m_pEntries[i])) {
            if (m_pEntries[i] & ACTION_REF_TOOLTIP)
                e->m_dwFlags |= ELEMENT_FOUND;
            else
                e->m_dwFlags = (e->m_dwFlags | ELEMENT_ACTIVE) & ~ELEMENT_FOUND;
        }
    }
    return 0;
}
