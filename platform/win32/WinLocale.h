// kernel32's system default language identifier, from the locale environment.
//
// Where it differs from what it stands in for: the identifier is derived from the first
// non-empty one of LC_ALL, LC_MESSAGES and LANG, of the form "ll_CC[.codeset][@modifier]",
// which setlocale never reads here (numbers stay in the C locale). A known language with a
// known country gives its Windows identifier (fr_FR 0x040C, nl_BE 0x0813), a known language
// with another country or none gives the language's neutral identifier (fr 0x000C), and "C",
// "POSIX", an unknown language or no setting at all give 0x0409 (en-US).
#pragma once

#include <cstdint>

using LANGID = uint16_t;

LANGID GetSystemDefaultLangID();
