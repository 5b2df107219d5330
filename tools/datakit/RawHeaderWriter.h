// Writes the header that begins every binary scene description: a 16-bit version (119), the
// 32-bit length of the signature, and the signature: the application name's 8-bit characters
// and a NUL. The body follows at 6 + the length.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class RawHeaderWriter {
public:
    static constexpr uint16_t kVersion = 119;

    static void Append(std::vector<uint8_t>& out, std::string_view appName, uint16_t version = kVersion);
};
