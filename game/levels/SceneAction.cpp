/*
 * Holds a scene action's list of 16-bit entries, moves it between memory and a stream, and
 * resolves the entries to live screens and elements through the world. Entries are packed
 * references, screen and element pairs, or plain tooltip indexes, depending on the caller. Lookups
 * give null for what does not exist. The FindBad functions instead return the position of the
 * first entry that names nothing, or -1, so they need the levels and tooltips made first.
 */
#include "game/levels/SceneAction.h"

#include "core/GameData.h"
#include "core/StreamFields.h"
#include "core/WorldData.h"
#include "game/levels/Level.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/world/HiddenObjectsWorld.h"

namespace {

CScreenLayered* ScreenOf(const CHiddenObjectsWorld& world, uint16_t reference)
{
    // The low byte is the element and the next seven bits the screen: 0x0312 without the tooltip
    // flag is element 18 of level 3.
    const uint32_t screen = (reference >> 8) & 0x7F;
    if (reference & ACTION_REF_TOOLTIP)
        return world.m_ppTooltips && screen < world.m_nTooltipCount ? world.m_ppTooltips[screen] : nullptr;
    return world.m_ppLevels && screen < world.m_nLevelCount ? world.m_ppLevels[screen] : nullptr;
}

} // namespace

void CSceneAction::Clear()
{
    m_pEntries.reset();
    m_nCount = 0;
}

CHiddenObjectsWorld* CSceneAction::World() const
{
    return m_pWorldData && m_pWorldData->m_pGameData ? m_pWorldData->m_pGameData->m_pGameWorld : nullptr;
}

CScreenLayered* CSceneAction::ReferencedScreen(uint16_t reference) const
{
    const CHiddenObjectsWorld* world = World();
    return world ? ScreenOf(*world, reference) : nullptr;
}

bool CSceneAction::IsElementReference(const CHiddenObjectsWorld& world, uint16_t reference)
{
    const CScreenLayered* screen = ScreenOf(world, reference);
    return screen && screen->m_pElements && (reference & 0xFFu) < screen->m_nElements;
}

CScreenElement* CSceneAction::ReferencedElement(uint16_t reference) const
{
    CScreenLayered* screen = ReferencedScreen(reference);
    if (!screen || !screen->m_pElements || (reference & 0xFFu) >= screen->m_nElements)
        return nullptr;
    // Level elements resolve only on hidden-object levels. IsElementReference has no such
    // condition, so a reference can pass that check and still give null here.
    if (!(reference & ACTION_REF_TOOLTIP) && screen->m_nType != SCREEN_LEVEL_HIDDEN_OBJECTS)
        return nullptr;
    return &screen->m_pElements[reference & 0xFFu];
}

CScreenElement* CSceneAction::PairElement(uint16_t entry) const
{
    const CHiddenObjectsWorld* world = World();
    const uint32_t level = PairScreen(entry), element = PairValue(entry);
    CLevel* screen = world && world->m_ppLevels && level < world->m_nLevelCount ? world->m_ppLevels[level] : nullptr;
    return screen && screen->m_pElements && element < screen->m_nElements ? &screen->m_pElements[element] : nullptr;
}

int32_t CSceneAction::FindBadPair(const CHiddenObjectsWorld& world) const
{
    for (uint32_t i = 0; i < m_nCount; ++i) {
        const uint32_t level = PairScreen(m_pEntries[i]), element = PairValue(m_pEntries[i]);
        const CLevel* screen = world.m_ppLevels && level < world.m_nLevelCount ? world.m_ppLevels[level] : nullptr;
        if (!screen || element >= screen->m_nElements)
            return static_cast<int32_t>(i);
    }
    return -1;
}

RESULT CSceneAction::LoadEntries(CStream* stream, bool wide)
{
    // Emptied before reading, so a failed load leaves no entries rather than the previous ones.
    Clear();
    uint8_t count = 0;
    if (!stream || !ReadField(stream, count))
        return ERR_FAILED;
    // An empty list is valid and keeps no array; loops bounded by the count never touch the null
    // pointer.
    if (count == 0)
        return 0;
    std::unique_ptr<uint16_t[]> entries(new (std::nothrow) uint16_t[count]());
    if (!entries)
        return ERR_FAILED;
    for (uint32_t i = 0; i < count; ++i) {
        bool read = false;
        if (wide) {
            read = ReadField(stream, entries[i]);
        } else {
            uint8_t byte = 0;
            read = ReadField(stream, byte);
            entries[i] = byte;
        }
        if (!read)
            return ERR_FAILED;
    }
    // Taken over only once every entry is read, so a short read never leaves a partial list.
    m_pEntries = std::move(entries);
    m_nCount = count;
    return 0;
}

RESULT CSceneAction::SaveEntries(CStream* stream, bool wide) const
{
    if (!stream || !WriteField(stream, m_nCount))
        return ERR_FAILED;
    // The narrow form writes the low byte alone, so 0x0112 would come back as 0x12; wide must
    // match the form LoadEntries reads.
    for (uint32_t i = 0; i < m_nCount; ++i)
        if (wide ? !WriteField(stream, m_pEntries[i]) : !WriteField(stream, static_cast<uint8_t>(m_pEntries[i])))
            return ERR_FAILED;
    return 0;
}

int32_t CSceneActionElements::FindBadReference(const CHiddenObjectsWorld& world) const
{
    for (uint32_t i = 0; i < m_nCount; ++i)
        if (!IsElementReference(world, m_pEntries[i]))
            return static_cast<int32_t>(i);
    return -1;
}

int32_t CSceneActionBytes::FindBadReference(const CHiddenObjectsWorld& world) const
{
    // Entries here are tooltip indexes: with 5 tooltips, 4 passes and 5 is bad.
    for (uint32_t i = 0; i < m_nCount; ++i)
        if (m_pEntries[i] >= world.m_nTooltipCount)
            return static_cast<int32_t>(i);
    return -1;
}
