// Writes the play screen's HUD files and profile parts. "_menu_hint.raw" and "_menu_stars.raw":
// the raw header, then one 32-bit value whose low 16 bits are a sound-table index (0xFFFF none).
// The hint's profile part: the charge (32-bit float, frame units) and the count (16 bits). The
// toolbar's: item count, visible count, centring byte, speed factor, then per item its string id,
// count, state, value, offset and slide. All little-endian.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct ToolbarStateItem {
    int32_t stringId = 0;
    int32_t count = 1;
    int32_t state = 1;
    float value = 0.0f;
    float offsetX = 0.0f;
    float slide = 0.0f;
};

struct ToolbarState {
    int32_t maxVisible = 0;
    uint8_t centre = 0;
    float speedFactor = 1.0f;
    std::vector<ToolbarStateItem> items;
};

class HudFileWriter {
public:
    static constexpr uint16_t kNoSound = 0xFFFF;

    static std::vector<uint8_t> BuildHintFile(uint16_t sound, std::string_view appName);
    static std::vector<uint8_t> BuildStarsFile(uint16_t sound, std::string_view appName);
    static void AppendHintState(std::vector<uint8_t>& out, float chargeTime, uint16_t count);
    static void AppendToolbarState(std::vector<uint8_t>& out, const ToolbarState& state);
    // Both parts as a game holds them before its first level: no charge, the start count of
    // hints, no item.
    static void AppendNewGameStates(std::vector<uint8_t>& out, uint16_t hintCount);
};
