// Writes the tile puzzle's part of a level file (the level-wide buttons after the common part of
// every view, then one tile part per view) and its saved part of a profile (what follows the
// level base's current record), field by field, little-endian and packed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/datakit/LevelFileWriter.h"

inline constexpr size_t kTileButtonStates = 21;

// A tile: its home cell, flipped, quarter turns, slide directions; 6 bytes, the last one zero.
struct PuzzleTileRecord {
    uint16_t home = 0;
    uint8_t flipped = 0;
    uint8_t rotation = 0;
    uint8_t slideDirs = 0;
};

// Level-wide, once: 344 bytes.
struct TilePuzzleButtons {
    int32_t backgroundElement = -1;
    int32_t boardElement = 0;
    std::array<int32_t, kTileButtonStates> elements{};
    std::array<std::array<float, 3>, kTileButtonStates> centres{};
};

// One view: 550 bytes and one per column and row.
struct TilePuzzleViewPart {
    uint8_t columns = 3;
    uint8_t rows = 3;
    std::vector<uint8_t> columnFlags; // columns bytes; missing ones are written as 0
    std::vector<uint8_t> rowFlags;
    uint16_t blankTile = 0xFFFF;
    uint16_t modes = 0;
    uint32_t selectionColor = 0xFFFFFFFFu;
    uint8_t shuffleMoves = 0;
    std::string picture;     // at most 259 bytes
    std::string flipPicture; // at most 259 bytes
    uint8_t drawBoard = 0;
    int32_t nextView = -1;
    int32_t nextLevel = -1;
    int32_t unused = 0;
    uint16_t moveSound = LEVEL_NO_SOUND;
    uint16_t solvedSound = LEVEL_NO_SOUND;
    uint16_t hintReward = 0;
};

// The saved part after the base's record: the tiles in cell order, solved, the selection, the
// button states shown.
struct TilePuzzleSavedPart {
    std::vector<PuzzleTileRecord> tiles;
    uint8_t solved = 0;
    uint16_t selectedCell = 0xFFFF;
    std::array<uint8_t, kTileButtonStates> buttonShown{};
};

class TilePuzzleWriter {
public:
    static constexpr size_t kButtonsBytes = 344;
    static constexpr size_t kViewFixedBytes = 550;
    static constexpr size_t kTileBytes = 6;

    static void AppendTile(std::vector<uint8_t>& out, const PuzzleTileRecord& tile);
    static void AppendButtons(std::vector<uint8_t>& out, const TilePuzzleButtons& buttons);
    // Refuses flag lists longer than the line count and names of 260 bytes or more.
    static bool AppendView(std::vector<uint8_t>& out, const TilePuzzleViewPart& view, std::string& error);
    static void AppendSavedPart(std::vector<uint8_t>& out, const TilePuzzleSavedPart& part);
    // A whole tile puzzle level file: the common part, the buttons, one tile part per view.
    static bool BuildLevel(std::string_view appName, const LayeredDefinition& definition, const LevelCommonPart& common,
                           const TilePuzzleButtons& buttons, const std::vector<TilePuzzleViewPart>& views,
                           std::vector<uint8_t>& out, std::string& error);
};
