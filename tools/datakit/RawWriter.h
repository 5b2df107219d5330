// Writes headerless RAW pictures: exactly 256 x 256 pixels of R G B, 196608 bytes, bottom row
// first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/Picture.h"

class RawWriter {
public:
    static constexpr uint32_t kSide = 256;

    static bool Build(const Picture& picture, std::vector<uint8_t>& out, std::string& error);
};
