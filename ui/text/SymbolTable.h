// The symbol table maps the characters 0 to 256 that the program writes itself to the main
// font's codes (GameData m_aSymbols). Fonts of the plain kinds use the built-in table; the
// charset font reads its own from the symbol file.
#pragma once

#include <cstdint>

#include "core/GameData.h"
#include "core/WorldData.h"

// Characters of their own role, by table entry.
inline constexpr char16_t SYMBOL_BREAK = 32;       // word break of line wrapping
inline constexpr char16_t SYMBOL_PAGE_BREAK = 35;  // '#' in popup texts
inline constexpr char16_t SYMBOL_FORMAT = 36;      // '$' in popup texts
inline constexpr char16_t SYMBOL_PERCENT = 37;     // '%' in popup texts
inline constexpr char16_t SYMBOL_SEPARATOR = 44;   // ',' between popup markup items
inline constexpr char16_t SYMBOL_LINK = 64;        // first character of a link line
inline constexpr char16_t SYMBOL_MARKUP = 92;      // '\' around popup markup
inline constexpr char16_t SYMBOL_LINE_BREAK = 124; // '|' inside a string

// Entry c of the built-in table: c, but 32 (a space) for the characters fonts do not draw,
// and 0 for 256.
char16_t BuiltInSymbol(uint32_t c);
void FillBuiltInSymbols(char16_t (&symbols)[SYMBOL_COUNT]);

// Turns font codes back into the program's characters in place: a unit equal to entry i of the
// game state's table (the first such i) becomes built-in entry i; others stay as they are.
void UnmapSymbols(char16_t* text, const WorldData* worldData);
