// Writes the overlays' scene descriptions and their parts of a profile, laid out from the
// formats, field by field and little-endian. Each file is the raw header, the layered definition,
// then its own part:
//
//   "_timer_%d.raw"    float32 text x, text y, reserved, text size
//   "_labels_%d.raw"   int32 n, n x 22 bytes {int32 element, uint16 width margin,
//                      float32 x, y, z, int32 width mode}
//   "_tooltip_%d.raw"  uint8 closed, int32 state, float32 slide distance, int32 n,
//                      n x 16 bytes {int32 element, int32 level, int32 level element, int32 text},
//                      int32 final text, the SetView, Show, Hide, Disable and Enable actions
//                      (uint8 count, then two bytes per entry), uint16 done sound, uint16 click sound
//
// Profile parts: the layered state (uint32 N, N x {uint32 flags, float32 alpha}), then
//   timer    float32 fade progress, int32 state, float32 time left
//   tooltip  uint8 completed, uint8 closed, float32 slide progress, int32 state, int32 final text
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/datakit/SceneDescriptionWriter.h"

struct TimerFile {
    float textX = 0.0f;
    float textY = 0.0f;
    float reserved = 0.0f;
    float textSize = 0.0f;
};

struct LabelRecordSpec {
    int32_t element = 0;
    uint16_t widthMargin = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t widthMode = 0;
};

struct LabelsFile {
    std::vector<LabelRecordSpec> records;
    // A count that disagrees with the records written, for damaged files.
    std::optional<int32_t> statedCount;
};

struct TooltipTriggerSpec {
    int32_t element = -1;
    int32_t level = 0;        // key: the level index
    int32_t levelElement = 0; // key 2: the element in that level
    int32_t text = -1;
};

struct TooltipFile {
    uint8_t closed = 0;
    int32_t state = 1; // 0 shown, 1 hidden, 2 sliding in, 3 sliding out
    float slide = 0.0f;
    std::vector<TooltipTriggerSpec> triggers;
    int32_t finalText = -1;
    // Entries of the five actions as stored: byte 0 the element or view, byte 1 the screen
    // (bit 7 for a tooltip).
    std::vector<uint16_t> setView, show, hide, disable, enable;
    uint16_t doneSound = 0xFFFF;
    uint16_t clickSound = 0xFFFF;
};

struct ElementState {
    uint32_t flags = 0;
    float alpha = 0.0f;
};

struct TimerState {
    std::vector<ElementState> elements;
    float progress = 0.0f;
    int32_t state = 1;
    float timeLeft = 0.0f;
};

struct TooltipState {
    std::vector<ElementState> elements;
    uint8_t completed = 0;
    uint8_t closed = 0;
    float progress = 0.0f;
    int32_t state = 1;
    int32_t finalText = -1;
};

class OverlayWriter {
public:
    // The bodies after the layered definition.
    static void AppendTimer(std::vector<uint8_t>& out, const TimerFile& timer);
    static void AppendLabels(std::vector<uint8_t>& out, const LabelsFile& labels);
    // Refuses an action of more than 255 entries.
    static bool AppendTooltip(std::vector<uint8_t>& out, const TooltipFile& tooltip, std::string& error);

    // Whole files: header, definition, body.
    static bool BuildTimer(std::string_view appName, const LayeredDefinition& definition, const TimerFile& timer,
                           std::vector<uint8_t>& out, std::string& error);
    static bool BuildLabels(std::string_view appName, const LayeredDefinition& definition, const LabelsFile& labels,
                            std::vector<uint8_t>& out, std::string& error);
    static bool BuildTooltip(std::string_view appName, const LayeredDefinition& definition, const TooltipFile& tooltip,
                             std::vector<uint8_t>& out, std::string& error);

    // Profile parts, appended to the world parts of a profile.
    static void AppendLayeredState(std::vector<uint8_t>& out, const std::vector<ElementState>& elements);
    static void AppendTimerState(std::vector<uint8_t>& out, const TimerState& state);
    static void AppendTooltipState(std::vector<uint8_t>& out, const TooltipState& state);
    // The state a layered definition starts in: each element's flags, alpha 0.
    static std::vector<ElementState> InitialState(const LayeredDefinition& definition);
};
