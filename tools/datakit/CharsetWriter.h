// Writes ".charset" fonts, little-endian: uint16 version 6, int32 page count P, int32 texture
// count T, P page records (int32 mask, int32 reserved, int32 count n, n uint16 Unicode
// characters), P x 256 rectangles of four float32 (U0, V0, U1, V1), then P 12-byte headers
// (uint8 pixel size, three zero bytes, float32 texture width, float32 texture height).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/text/VorelFont.h"

struct CharsetWriterPage {
    int32_t mask = 0;
    int32_t reserved = 0;
    std::vector<char16_t> codes;  // the page's code table
    std::vector<GlyphRect> rects; // the page's 256 rectangles; fewer are padded with empty ones
    GlyphHeader header = {};
};

class CharsetWriter {
public:
    static constexpr uint16_t kVersion = 6;

    // textures: T, written as given (the world loads one picture per page, so T >= P).
    static bool Build(const std::vector<CharsetWriterPage>& pages, int32_t textures, std::vector<uint8_t>& out,
                      std::string& error);
};
