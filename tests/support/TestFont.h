// A fixed-width font made in memory, for layout tests of the screens: 256 glyphs of equal width
// on a 16 x 16 grid of a 256 x 256 texture, with pixel size 16 and texture width 256, so that
// every glyph advances exactly size x and a line is size y high. Code c is the cell in column
// c mod 16 and row c div 16. The texture is 8-bit coverage, solid over every cell; the font
// owns it and gives it up in Release.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "ui/text/VorelFont.h"

inline constexpr uint8_t TEST_FONT_PIXEL_SIZE = 16;
inline constexpr uint16_t TEST_FONT_TEXTURE_SIDE = 256;

// The rectangle of code c in the test font.
GlyphRect TestFontRect(uint32_t code);

// Creates font (flags and max chars as for CVorelFont::Create) with the test glyphs, through the
// renderer of the font's world.
RESULT MakeTestFont(CVorelFont& font, uint32_t createFlags = FONT_CREATE_SCREEN,
                    uint32_t maxChars = FONT_DEFAULT_MAX_CHARS);
