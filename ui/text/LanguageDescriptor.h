// The twelve languages of the game. The row index is the language id used everywhere (options
// file, menu dialog, developer keys); the charset mask tells which charset-font pages the
// language needs (1 Latin, 2 Russian, 4 Japanese, 8 Chinese, 0x10 Korean).
#pragma once

#include <cstdint>

#include "core/GameData.h"

struct LanguageDescriptor {
    uint32_t m_dwCharsetMask;
    const char16_t* m_pszCode; // in strings file names
};

inline constexpr int32_t LANGUAGE_EN = 0;
inline constexpr int32_t LANGUAGE_FR = 1;
inline constexpr int32_t LANGUAGE_RU = 8;
inline constexpr int32_t LANGUAGE_COUNT = LANGUAGE_SLOTS;
// Given to the options loader: no language is forced.
inline constexpr int32_t LANGUAGE_NONE = LANGUAGE_COUNT;

extern const LanguageDescriptor g_aLanguages[LANGUAGE_COUNT];

// The language of a Windows language identifier; 0 (en) for every identifier not in the table.
int32_t LanguageFromLangId(uint16_t langId);
// The language of the system's default language identifier.
int32_t GetSystemLanguage();
