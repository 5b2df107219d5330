// Writes ".glyph" tables, little-endian, 4110 bytes: uint16 version 2, 256 rectangles of four
// float32 (U0, V0, U1, V1) for the character codes 32 to 287 in order, then the 12-byte header:
// uint8 pixel size, three zero bytes, float32 texture width, float32 texture height.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/text/VorelFont.h"

class GlyphWriter {
public:
    static constexpr uint16_t kVersion = 2;
    static constexpr size_t kRecords = 256;
    static constexpr uint32_t kFirstCode = 32;
    static constexpr size_t kFileBytes = 4110;

    // rects[i] is the rectangle of code 32 + i; fewer than 256 are padded with empty ones, more
    // are refused.
    static bool Build(const std::vector<GlyphRect>& rects, const GlyphHeader& header, std::vector<uint8_t>& out,
                      std::string& error);

    // The two records as ".glyph" and ".charset" files both hold them: 16 and 12 bytes.
    static void AppendRect(std::vector<uint8_t>& out, const GlyphRect& rect);
    static void AppendHeader(std::vector<uint8_t>& out, const GlyphHeader& header);
};
