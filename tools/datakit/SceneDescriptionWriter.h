// Writes the pieces of the binary scene descriptions ("_raw.full.Win32/..." ".raw" entries): the
// header that begins each of them, the layered definition that begins every layered screen's
// body (menus, overlays, levels), and the menus' own part. Laid out from the formats, field by
// field and little-endian; the pieces are appended in file order by the caller.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/datakit/RawHeaderWriter.h"

inline constexpr uint16_t RAW_HEADER_VERSION = RawHeaderWriter::kVersion;

// One 29-byte element record, in the order of the file (which is not the order in memory).
struct SceneElement {
    uint8_t reserved = 0;
    int32_t type = 0;   // object type, 0 XO ... 8 GO ... 13 IO
    uint32_t flags = 0; // ELEMENT_SHOWN 0x01, ACTIVE 0x02, FOUND 0x04, ..., SCREEN 0x40
    int32_t label = 0;
    std::array<float, 3> centre{};
    float radius = 0.0f;
};

struct LayeredDefinition {
    float refWidth = 1024.0f;
    float refHeight = 768.0f;
    uint32_t reserved = 0;
    std::vector<SceneElement> elements;
    // One entry per element, or empty for the elements in their own order.
    std::vector<uint16_t> order;
};

// One 20-byte layer of a menu.
struct MenuLayerRecord {
    int32_t part = 0;         // group of the menu's display mesh
    uint8_t hiddenFirst = 0;  // hidden when the caller's first skip flag is set
    uint8_t hiddenSecond = 0; // hidden when the second one is set
    uint16_t reserved = 0;
    float scale = 0.0f;   // k: the layer rests at scale k + 1
    float xFactor = 0.0f; // share of the common offset along x
    float yFactor = 0.0f;
};

struct MenuPart {
    std::vector<MenuLayerRecord> layers;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int32_t reserved = 0;
};

class SceneDescriptionWriter {
public:
    // Version, signature length and the application name with its terminating 0; the name may
    // take at most 251 bytes.
    static bool AppendHeader(std::vector<uint8_t>& out, std::string_view appName, std::string& error,
                             uint16_t version = RAW_HEADER_VERSION);
    // 16 + 31 N bytes. The order is written as given (checks are the reader's), but it must have
    // one entry per element.
    static bool AppendLayered(std::vector<uint8_t>& out, const LayeredDefinition& definition, std::string& error);
    // The layer count, the layers, the two offsets and the reserved word.
    static void AppendMenu(std::vector<uint8_t>& out, const MenuPart& menu);

    // A whole menu file "%s_menu_%d.raw": header, definition, menu part.
    static bool BuildMenu(std::string_view appName, const LayeredDefinition& definition, const MenuPart& menu,
                          std::vector<uint8_t>& out, std::string& error);
};
