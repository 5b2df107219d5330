// The game world's load-time tables: the construction file, the tutorial table, the sound names.
#include "core/StreamFields.h"
#include "game/world/HiddenObjectsWorld.h"
#include "ui/text/StringsFile.h"

namespace {

// Parses three load-time tables from streams into the world's game data. Each reader fills local
// storage first and writes to the world only once everything has been read and checked, so a
// failed read leaves the earlier tables as they were. The level kinds go back to the caller
// instead of into the world. The sound names arrive as one text block with an offset per name, and
// every name is checked as a path before the old block is replaced.
constexpr uint32_t MAX_LEVELS = 1000;
constexpr uint32_t MAX_TOOLTIPS = 1000;
constexpr uint32_t MAX_SOUNDS = 0xFFFF; // the count is kept in 16 bits
// Construct number and level count, then after the kinds the tooltip count, the tutorial byte and
// the offset.
constexpr uint64_t CONSTRUCTION_HEAD_BYTES = 8;
// 4 bytes of count, 1 of the tutorial byte and 4 of the offset.
constexpr uint64_t CONSTRUCTION_TAIL_BYTES = 9;

bool IsSeparator(char16_t unit) { return unit == u'/' || unit == u'\\'; }

// A name the data folder's own: not absolute, no drive, and no ".." part that leaves the folder.
bool IsDataFolderName(const char16_t* name)
{
    // name[0] is tested before name[1], so an empty name is not read past its terminator; it
    // passes.
    if (IsSeparator(name[0]) || (name[0] && name[1] == u':'))
        return false;
    for (const char16_t* part = name; *part;) {
        const char16_t* end = part;
        while (*end && !IsSeparator(*end))
            ++end;
        // Only a whole part of two dots is refused: "a/../b" fails, while "a..b" passes as one
        // part of four units.
        if (end - part == 2 && part[0] == u'.' && part[1] == u'.')
            return false;
        part = *end ? end + 1 : end;
    }
    return true;
}

} // namespace

RESULT CHiddenObjectsWorld::ReadConstruction(CStream& stream, uint64_t size, std::vector<uint32_t>& levelKinds)
{
    uint32_t number = 0;
    uint32_t levels = 0;
    // The size test comes before the vector is allocated, so a count the stream cannot hold costs
    // no memory. Three levels need 8 + 12 + 9 = 29 bytes.
    if (!ReadField(&stream, number) || !ReadField(&stream, levels) || levels > MAX_LEVELS ||
        CONSTRUCTION_HEAD_BYTES + 4 * uint64_t{levels} + CONSTRUCTION_TAIL_BYTES > size)
        return ERR_FAILED;
    std::vector<uint32_t> kinds(levels);
    for (uint32_t& kind : kinds)
        if (!ReadField(&stream, kind))
            return ERR_FAILED;
    uint32_t tooltips = 0;
    uint8_t tooltipTutorial = 0;
    float tooltipOffset = 0.0f;
    if (!ReadField(&stream, tooltips) || tooltips > MAX_TOOLTIPS || !ReadField(&stream, tooltipTutorial) ||
        !ReadField(&stream, tooltipOffset))
        return ERR_FAILED;

    // Nothing below can fail, so the values change together.
    GameData& gd = m_GameData;
    gd.m_nConstructNumber = number;
    m_nLevelCount = levels;
    m_nTooltipCount = tooltips;
    gd.m_bTooltipTutorial = tooltipTutorial;
    gd.m_fTooltipOffset = tooltipOffset;
    levelKinds = std::move(kinds);
    return 0;
}

RESULT CHiddenObjectsWorld::ReadTutorialTable(CStream& stream)
{
    int32_t texts[TUTORIAL_TEXTS];
    for (int32_t& text : texts)
        if (!ReadField(&stream, text))
            return ERR_FAILED;
    for (int i = 0; i < TUTORIAL_TEXTS; ++i)
        m_GameData.m_anTutorialTexts[i] = texts[i];
    return 0;
}

RESULT CHiddenObjectsWorld::ReadSoundNames(CStream& stream, uint64_t size)
{
    StringsFile file;
    const RESULT read = ReadStringsFile(stream, size, file);
    if (Failed(read))
        return read;
    if (file.m_nStrings > MAX_SOUNDS)
        return ERR_FAILED;
    for (uint32_t i = 0; i < file.m_nStrings; ++i)
        if (!IsDataFolderName(file.m_pText.get() + file.m_pOffsets[i]))
            return ERR_FAILED;

    // The old arrays go only after every name has passed; release() then hands the new ones to the
    // game data, and FreeSoundNames deletes them later.
    FreeSoundNames();
    GameData& gd = m_GameData;
    gd.m_pSoundNames = file.m_pText.release();
    gd.m_pSoundNameOffsets = file.m_pOffsets.release();
    gd.m_nSoundCount = static_cast<uint16_t>(file.m_nStrings);
    return 0;
}

// Clears the pointers and the count too, so a second call deletes only null pointers, which does
// nothing.
void CHiddenObjectsWorld::FreeSoundNames()
{
    GameData& gd = m_GameData;
    delete[] gd.m_pSoundNames;
    delete[] gd.m_pSoundNameOffsets;
    gd.m_pSoundNames = nullptr;
    gd.m_pSoundNameOffsets = nullptr;
    gd.m_nSoundCount = 0;
}
