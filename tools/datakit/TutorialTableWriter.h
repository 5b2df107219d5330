// Writes the tutorial table "_menu_tuto.raw": the raw header, then 50 signed 32-bit string ids,
// little-endian (200 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class TutorialTableWriter {
public:
    static constexpr size_t kTexts = 50;

    static std::vector<uint8_t> Build(const std::array<int32_t, kTexts>& stringIds, std::string_view appName);
};
