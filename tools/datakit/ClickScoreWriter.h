// Writes the click-and-score part of a level file (after the common part: the cells once, then
// one part per view in view order) and the level's saved part of a profile (after the level
// base's record 2). Field by field, little-endian and packed; padding and unused bytes zero.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/datakit/LevelFileWriter.h"

struct ClickScoreCell {
    int32_t element = 0;
    uint8_t spawnable = 1;
    std::array<float, 3> centre{0.0f, 0.0f, 0.0f};
};

// 29 bytes.
struct ClickScoreKind {
    int32_t missPoints = 0;
    int32_t hitPoints = 0;
    uint16_t clickSound = LEVEL_NO_SOUND;
    float fadeInSeconds = 0.5f;
    float fadeOutSeconds = 0.5f;
    ViewTextRecord tutorial; // id, repeat, reserved, shown
    uint8_t tutorialCell = 0;
};

struct ClickScoreViewPart {
    uint8_t grid = 0;
    uint8_t gridColumns = 0;
    uint8_t gridRows = 0;
    float gridTop = 0.0f;
    std::string texture; // at most 259 bytes
    uint8_t spawnDelayMin = 1;
    uint8_t spawnDelayMax = 2;
    uint8_t spawnCountLimit = 3;
    uint8_t shownMin = 1;
    uint8_t shownMax = 3;
    int32_t nextView = -1;
    int32_t nextLevel = -1;
    int32_t targetScore = 30;
    int32_t bonusPoints = 10;
    int32_t floorScore = -20;
    float bonusDuration = 1.0f;
    uint16_t missSound = LEVEL_NO_SOUND;
    uint16_t secondSound = LEVEL_NO_SOUND;
    std::vector<ClickScoreKind> kinds; // at most 255
    std::vector<uint8_t> cellKinds;    // one per cell of the level
    ViewTextRecord roundLost;
    uint16_t hintReward = 1;
};

struct ClickScoreLevelPart {
    std::vector<ClickScoreCell> cells; // at most 255 for the game to read it
    float counterX = 0.0f;
    float counterY = 0.0f;
    std::vector<ClickScoreViewPart> views;
};

// A pop-up slot as the profile stores it: 16 bytes with zero padding.
struct ClickScoreSlot {
    uint8_t cell = 255; // 255: free
    float value = 0.0f;
    uint8_t shownSeconds = 0;
    int32_t state = 0;
};

struct ClickScoreSaved {
    std::vector<ClickScoreSlot> slots;
    int32_t score = 0;
    uint8_t won = 0;
    ViewTextRecord roundLost;
};

class ClickScoreWriter {
public:
    static constexpr size_t kKindBytes = 29;
    static constexpr size_t kSlotBytes = 16;

    static void AppendKind(std::vector<uint8_t>& out, const ClickScoreKind& kind);
    static void AppendSlot(std::vector<uint8_t>& out, const ClickScoreSlot& slot);
    // The level-wide cells and every view's part. Refuses a texture name of 260 bytes or more,
    // more than 255 kinds, or a view without one cell kind per cell.
    static bool AppendPart(std::vector<uint8_t>& out, const ClickScoreLevelPart& part, std::string& error);
    // What follows the level base's saved record: slots, score, won flag, round-lost text.
    static void AppendSaved(std::vector<uint8_t>& out, const ClickScoreSaved& saved);
    // A whole click-and-score level file.
    static bool BuildLevel(std::string_view appName, const LayeredDefinition& definition, const LevelCommonPart& common,
                           const ClickScoreLevelPart& part, std::vector<uint8_t>& out, std::string& error);
};
