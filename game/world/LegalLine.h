// One string of the legal texts, as the legal screen draws it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/MathHelper.h"

inline constexpr size_t LEGAL_TEXT_CHARS = 4096;

struct LegalLine {
    uint8_t m_bLink;                      // the string began with the link symbol
    CVector3 m_vExtent;                   // of the wrapped text
    char16_t m_wszText[LEGAL_TEXT_CHARS]; // wrapped
    // The web address a link line opens: its text after the link symbol, unwrapped; empty when
    // that is not an http or https address.
    char16_t m_wszLink[LEGAL_TEXT_CHARS];
};
