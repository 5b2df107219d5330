/*
 * Clears the shown bit together with both fade bits of each element found, so that no fade stays
 * marked as running.
 */
#include "game/levels/SceneActionHide.h"

#include "game/levels/Level.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/world/HiddenObjectsWorld.h"

RESULT CSceneActionHide::Execute(int32_t /*param*/)
{
    for (uint32_t i = 0; i < m_nCount; ++i)
        if (CScreenElement* e = ReferencedElement(m_pEntries[i]))
            e->m_dwFlags &= ~(ELEMENT_SHOWN | ELEMENT_FADE_IN | ELEMENT_FADE_OUT);
    return 0;
}
