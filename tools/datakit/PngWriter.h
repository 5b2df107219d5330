// Writes PNG files from the format's own layout: the 8-byte signature, then chunks of a
// big-endian length, a 4-letter type, the data and the CRC-32 of type and data: IHDR (width,
// height, bit depth, colour type, compression 0, filter 0, interlace 0 or 1 for Adam7), PLTE and
// tRNS for palette pictures, the zlib stream of the filtered scanlines in one or more IDAT, IEND.
// Each scanline is a filter byte (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth) then its samples
// packed from the most significant bit, 16-bit samples big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/Picture.h"

struct PngWriterOptions {
    // 8 or 16 for every colour type; 1, 2 or 4 also for grey (the top bits of each value are kept)
    // and for palette pictures. 16-bit samples are value x 257, so 8-bit readers see the value.
    uint32_t bitDepth = 8;
    // Colour type 3: the picture's colours become a palette in order of first appearance, and a
    // 4-channel picture also gets a tRNS chunk with their alphas. 3 or 4 channels only.
    bool palette = false;
    bool interlaced = false;     // Adam7
    int filter = 0;              // 0 to 4 for every row; -1 cycles through all five, row by row
    uint32_t idatChunkBytes = 0; // split the zlib stream into IDAT chunks of this size; 0 = one
};

class PngWriter {
public:
    static bool Build(const Picture& picture, const PngWriterOptions& options, std::vector<uint8_t>& out,
                      std::string& error);
};
