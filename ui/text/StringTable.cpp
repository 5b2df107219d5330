/*
 * Joins the main and commons strings of a language into one text with one offset table, and looks
 * strings up by index in the game state's tables. The merge builds its result aside and moves it
 * into out at the end, so a failure leaves out as it was.
 */
#include "ui/text/StringTable.h"

#include <algorithm>
#include <new>

#include "core/GameData.h"
#include "core/WideString.h"

RESULT MergeStringsFiles(const StringsFile& main, const StringsFile& commons, MergedStrings& out)
{
    const uint64_t chars = uint64_t{main.m_nChars} + commons.m_nChars;
    const uint64_t strings = uint64_t{main.m_nStrings} + commons.m_nStrings;
    // The merged counts are stored as int32_t.
    if (strings > INT32_MAX)
        return ERR_FAILED;
    uint32_t shift = main.m_nChars;
    if (main.m_nStrings > 0) {
        const uint32_t last = main.m_pOffsets[main.m_nStrings - 1];
        // A last main string "ab" at offset 5 gives 5 + 2 + 1 = 8, so commons offset 3 becomes 11.
        // The commons text is copied to main.m_nChars, so the last string has to end the main text
        // for the two to agree.
        shift = last + static_cast<uint32_t>(StrLenW(main.m_pText.get() + last)) + 1;
    }

    MergedStrings merged;
    merged.m_pText.reset(new (std::nothrow) char16_t[std::max<uint64_t>(chars, 1)]);
    merged.m_pOffsets.reset(new (std::nothrow) uint32_t[std::max<uint64_t>(strings, 1)]);
    if (!merged.m_pText || !merged.m_pOffsets)
        return ERR_OUT_OF_MEMORY;
    std::copy_n(main.m_pText.get(), main.m_nChars, merged.m_pText.get());
    std::copy_n(commons.m_pText.get(), commons.m_nChars, merged.m_pText.get() + main.m_nChars);
    std::copy_n(main.m_pOffsets.get(), main.m_nStrings, merged.m_pOffsets.get());
    for (uint32_t j = 0; j < commons.m_nStrings; ++j)
        merged.m_pOffsets[main.m_nStrings + j] = shift + commons.m_pOffsets[j];
    merged.m_nStrings = static_cast<int32_t>(strings);
    merged.m_nCommons = static_cast<int32_t>(commons.m_nStrings);
    out = std::move(merged);
    return 0;
}

const char16_t* GetStringFromTable(int32_t index, int32_t table, const WorldData* worldData)
{
    const GameData* gd = worldData ? worldData->m_pGameData : nullptr;
    // Checked before the game data, so an unknown table gives null even when no game data exists.
    if (table != STRING_TABLE_MAIN && table != STRING_TABLE_MORE_GAMES)
        return nullptr;
    if (!gd)
        return MISSING_STRING;
    if (table == STRING_TABLE_MAIN) {
        if (index < 0 || index >= gd->m_nStringsCount || !gd->m_pStringsText)
            return MISSING_STRING;
        return gd->m_pStringsText + gd->m_pStringsOffsets[index];
    }
    if (index < 0 || index >= gd->m_nMoreGamesCount || !gd->m_pMoreGamesText)
        return MISSING_STRING;
    return gd->m_pMoreGamesText + gd->m_pMoreGamesOffsets[index];
}
