// Writes the menu dialog's file "_menu_dialog.raw": the raw header, then a 442-byte body, every
// field little-endian and none aligned: the signed 32-bit item count (107), one signed 32-bit
// string index per item, the signed 16-bit click sound (a sound-table index, -1 none), and the
// 32-bit float borders of the text-row frame and of the button frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct MenuDialogFile {
    static constexpr size_t kItems = 107;

    std::array<int32_t, kItems> itemStrings{}; // the string index of each item's text
    int16_t clickSound = -1;
    float textBorder = 0.0f;
    float buttonBorder = 0.0f;
    // A count that disagrees with the items written, for damaged files.
    std::optional<int32_t> statedCount;
};

class MenuDialogWriter {
public:
    static constexpr size_t kBodySize = 442;

    static std::vector<uint8_t> BuildBody(const MenuDialogFile& file);
    // With the raw header of appName first.
    static std::vector<uint8_t> Build(const MenuDialogFile& file, std::string_view appName);
};
