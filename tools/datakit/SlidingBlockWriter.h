// Writes the sliding-block part of a level file (once per level: background, board, nine buttons
// and their centres; then one part per view: picture cells, shapes, the two layouts, picture,
// next view and level, sounds and hint reward) and the kind's part of its saved current record.
// Field by field, little-endian and packed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/datakit/LevelFileWriter.h"

inline constexpr uint16_t BLOCK_CELL_TARGET = 0x4000;
inline constexpr uint16_t BLOCK_CELL_KEY = 0x8000;
inline constexpr uint16_t BLOCK_NO_PIECE = 0xFFFF;

// A board cell, 12 bytes.
struct BlockCellRecord {
    int16_t anchorX = -1;
    int16_t anchorY = -1;
    uint16_t piece = BLOCK_NO_PIECE;
    uint16_t shape = BLOCK_NO_PIECE;
    int16_t block = -1;
    uint16_t flags = 0;
};

struct BlockShapeRecord {
    std::vector<std::array<int32_t, 2>> offsets; // dx, dy; the third word is written as 0
    uint8_t axes = 0;                            // 1 along its row, 2 along its column
};

struct SlidingLevelPart {
    int32_t backgroundElement = 0;
    int32_t boardElement = 1;
    std::array<int32_t, 9> buttonElements{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<std::array<float, 3>, 9> buttonCentres{};
};

struct SlidingViewPart {
    uint16_t pictureColumns = 1;
    uint16_t pictureRows = 1;
    std::vector<uint16_t> pieceMask; // pictureColumns x pictureRows
    std::vector<BlockShapeRecord> shapes;
    uint16_t boardColumns = 1;
    uint16_t boardRows = 1;
    std::vector<BlockCellRecord> startCells; // boardColumns x boardRows
    int32_t startExit = 4;
    std::vector<BlockCellRecord> alternativeCells;
    int32_t alternativeExit = 4;
    std::string picture; // at most 259 bytes
    int32_t nextView = -1;
    int32_t nextLevel = -1;
    int32_t reserved = 0;
    uint16_t moveSound = LEVEL_NO_SOUND;
    uint16_t solvedSound = LEVEL_NO_SOUND;
    uint16_t hintReward = 0;
};

// What the kind saves after the level base's current record.
struct SlidingSavedPart {
    std::vector<BlockCellRecord> cells;
    uint8_t alternative = 0;
    uint8_t finished = 0;
    std::array<uint8_t, 9> buttonShown{};
};

class SlidingBlockWriter {
public:
    static constexpr size_t kCellBytes = 12;
    static constexpr size_t kLevelPartBytes = 152;

    static void AppendCell(std::vector<uint8_t>& out, const BlockCellRecord& cell);
    static void AppendLevelPart(std::vector<uint8_t>& out, const SlidingLevelPart& part);
    // Refuses a mask, a layout or a name of the wrong size, and a shape of more than 65,535 offsets.
    static bool AppendView(std::vector<uint8_t>& out, const SlidingViewPart& view, std::string& error);
    static void AppendSavedPart(std::vector<uint8_t>& out, const SlidingSavedPart& part);
    // A whole sliding-block level file: the common part, the level-wide part, every view's part.
    static bool BuildLevel(std::string_view appName, const LayeredDefinition& definition, const LevelCommonPart& common,
                           const SlidingLevelPart& level, const std::vector<SlidingViewPart>& views,
                           std::vector<uint8_t>& out, std::string& error);
};
