// Writes the construction file "_construct.raw": the raw header, then the construct number, the
// level count N, N level kinds (0x4001 hidden objects, 0x4002 tile puzzle, 0x4003 click and score,
// 0x4004 sliding blocks), the tooltip count, the tooltip-tutorial byte and the tooltip offset, all
// 32-bit little-endian but the one byte: 17 + 4N bytes after the header.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct ConstructionFile {
    uint32_t constructNumber = 1;
    std::vector<uint32_t> levelKinds;
    uint32_t tooltipCount = 0;
    uint8_t tooltipTutorial = 1;
    float tooltipOffset = 0.0f;
    // A level count that disagrees with the kinds written, for damaged files.
    std::optional<uint32_t> statedLevelCount;
};

class ConstructionWriter {
public:
    static std::vector<uint8_t> BuildBody(const ConstructionFile& file);
    // With the raw header of appName first.
    static std::vector<uint8_t> Build(const ConstructionFile& file, std::string_view appName);
};
