// Writes the level files' common part ("%s_level_%d.raw" after the layered definition) and the
// stored form of the scene actions (inside level and tooltip files), from the
// layouts, field by field and little-endian. A kind's own part is appended by its writer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/datakit/SceneDescriptionWriter.h"

inline constexpr uint16_t LEVEL_NO_SOUND = 0xFFFF;

// A text record, 10 bytes.
struct ViewTextRecord {
    int32_t text = -1;
    uint8_t repeat = 0;
    int32_t reserved = 0;
    uint8_t shown = 0;
};

// A scene action's entries: element references or {value, screen} pairs for the two-byte kinds,
// tooltip indices (each below 256) for OpenTooltip and CloseTooltip.
using SceneActionEntries = std::vector<uint16_t>;

// An element reference: a tooltip's (bit 15) or a level's, screen below 128, element below 256.
uint16_t ElementReference(bool tooltip, uint32_t screen, uint32_t element);
// A pair entry: the value (element or view) in the low byte, the level or tooltip in the high one.
uint16_t ActionPair(uint32_t value, uint32_t screen);

struct AmbientRecord {
    float minDelay = 0.0f;
    float maxDelay = 0.0f;
    uint16_t sound = LEVEL_NO_SOUND;
    uint8_t loop = 0;
};

struct LevelViewCommon {
    uint8_t noAbuseCheck = 0;
    int32_t zoomMode = 0;
    uint8_t dragInput = 0;
    uint8_t panInverted = 0;
    uint8_t noMenubar = 0;
    uint8_t noToolbar = 0;
    float extraZoom = 0.0f;
    float toolbarSpeed = 1.0f;
    uint16_t introSound = LEVEL_NO_SOUND;
    ViewTextRecord intro;
    std::string background; // at most 259 bytes; the rest of the 260 are zeros
    ViewTextRecord entry;
    // Show, Hide, Disable, Enable, CloseTooltip, OpenTooltip.
    std::array<SceneActionEntries, 6> entryActions;
    ViewTextRecord timeOut;
    uint16_t timeOutSound = LEVEL_NO_SOUND;
    ViewTextRecord leave;
    // CloseTooltip, OpenTooltip, SetView, Show, Hide, Disable, Enable.
    std::array<SceneActionEntries, 7> leaveActions;
    std::array<AmbientRecord, 2> ambient;
    std::vector<uint16_t> exitSounds; // one per exit of the level
};

struct LevelExitRecord {
    int32_t element = 0;
    int32_t target = 0;
};

struct LevelCommonPart {
    std::optional<int32_t> viewCount; // unset: the number of views (set only to write a bad file)
    int32_t startView = 0;
    std::vector<LevelExitRecord> exits;
    std::vector<LevelViewCommon> views;
};

class LevelFileWriter {
public:
    static constexpr size_t kTextBytes = 10;
    static constexpr size_t kBackgroundBytes = 260;
    // A view's common record with every action empty and no exits.
    static constexpr size_t kEmptyViewBytes = 356;

    static void AppendText(std::vector<uint8_t>& out, const ViewTextRecord& text);
    // Count byte, then two bytes per entry (wide) or one. More than 255 entries, or a one-byte
    // entry above 255, is refused.
    static bool AppendAction(std::vector<uint8_t>& out, const SceneActionEntries& entries, bool wide,
                             std::string& error);
    // One view's common record; exits: the level's exit count.
    static bool AppendView(std::vector<uint8_t>& out, const LevelViewCommon& view, size_t exits, std::string& error);
    // View count, start view, exits, then every view's common record.
    static bool AppendCommon(std::vector<uint8_t>& out, const LevelCommonPart& part, std::string& error);
    // A whole level file: header, definition, common part, then the kind's part as given.
    static bool BuildLevel(std::string_view appName, const LayeredDefinition& definition, const LevelCommonPart& part,
                           const std::vector<uint8_t>& kindPart, std::vector<uint8_t>& out, std::string& error);
};
