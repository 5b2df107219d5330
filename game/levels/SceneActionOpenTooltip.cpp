/*
 * Hands each stored tooltip index, in order, to the world's OpenTooltip, and does nothing when
 * there is no world.
 */
#include "game/levels/SceneActionOpenTooltip.h"

#include "game/levels/Level.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/world/HiddenObjectsWorld.h"

RESULT CSceneActionOpenTooltip::Execute(int32_t /*param*/)
{
    for (uint32_t i = 0; i < m_nCount; ++i)
        if (CHiddenObjectsWorld* world = World())
            world->OpenTooltip(m_pEntries[i]);
    return 0;
}
