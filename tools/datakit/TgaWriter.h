// Writes true-colour TGA files: an 18-byte header (no image ID, no colour map, origin 0, 0),
// then B G R or B G R A pixels with the bottom row first, uncompressed or as run-length packets
// (a count byte c: c >= 128 repeats the one pixel that follows c - 127 times, c < 128 is followed
// by c + 1 literal pixels). Packets never run across rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/Picture.h"

class TgaWriter {
public:
    // The picture must have 3 or 4 channels and sides of 1 to 65535.
    static bool Build(const Picture& picture, bool runLength, std::vector<uint8_t>& out, std::string& error);
};
