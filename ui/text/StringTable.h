// The string table of the current language (GameData: the main strings, then the commons
// strings, with 32-bit offsets) and the more-games table, and their lookup.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Result.h"
#include "core/WorldData.h"
#include "ui/text/StringsFile.h"

inline constexpr const char16_t* MISSING_STRING = u"MISSING STRING !!!";
inline constexpr const char16_t* MISSING_COMMONS_STRING = u"MISSING COMMONS STRING !!!";

inline constexpr int32_t STRING_TABLE_MAIN = 0;
inline constexpr int32_t STRING_TABLE_MORE_GAMES = 1;

// A merged table, before it goes into the game state.
struct MergedStrings {
    std::unique_ptr<char16_t[]> m_pText;
    std::unique_ptr<uint32_t[]> m_pOffsets;
    int32_t m_nStrings = 0;
    int32_t m_nCommons = 0;
};

// Main text then commons text; commons string j becomes index N1 + j, its offset shifted by
// the end of the last main string (the main text's length when there is no main string).
RESULT MergeStringsFiles(const StringsFile& main, const StringsFile& commons, MergedStrings& out);

// String index of table 0 (the string table) or 1 (the more-games table); MISSING_STRING for
// an index outside it; null for another table. The table keeps the string.
const char16_t* GetStringFromTable(int32_t index, int32_t table, const WorldData* worldData);
