/*
 * Builds the default symbol table and maps font codes in a text back to the program's characters
 * through the game state's table.
 */
#include "ui/text/SymbolTable.h"

#include <algorithm>

char16_t BuiltInSymbol(uint32_t c)
{
    // The last entry, 256, and anything beyond it give 0.
    if (c >= SYMBOL_COUNT - 1)
        return 0;
    const bool control = c < 32 && c != 10 && c != 13;
    const bool undrawn = (c >= 127 && c <= 160) || c == 164 || c == 166 || c == 168 || c == 170 || c == 172 ||
                         c == 173 || c == 175 || c == 180 || c == 182 || c == 183 || c == 184;
    return control || undrawn ? char16_t{32} : static_cast<char16_t>(c);
}

void FillBuiltInSymbols(char16_t (&symbols)[SYMBOL_COUNT])
{
    for (uint32_t c = 0; c < SYMBOL_COUNT; ++c)
        symbols[c] = BuiltInSymbol(c);
}

void UnmapSymbols(char16_t* text, const WorldData* worldData)
{
    const GameData* gd = worldData ? worldData->m_pGameData : nullptr;
    if (!text || !gd)
        return;
    const char16_t* table = gd->m_aSymbols;
    for (char16_t* c = text; *c; ++c) {
        // Several entries may hold one code. In the built-in table a space already matches entry
        // 0, and BuiltInSymbol(0) is 32 as well, so the text keeps its space.
        const char16_t* found = std::find(table, table + SYMBOL_COUNT, *c);
        if (found != table + SYMBOL_COUNT)
            *c = BuiltInSymbol(static_cast<uint32_t>(found - table));
    }
}
