// The body of a small sliding-block level file for the fuzz targets and their seeds: a
// background, a board and nine buttons, one view of a 4 x 4 board with the key pair in row 1, a
// vertical blocker and a single block, and an easier layout without the blocker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "tools/datakit/SlidingBlockWriter.h"

inline std::vector<uint8_t> SlidingBlockBody()
{
    LayeredDefinition scene;
    scene.elements.push_back({0, 11, 0x01, -1, {50.0f, 50.0f, 0.0f}, 50.0f});
    scene.elements.push_back({0, 0, 0x01, -1, {50.0f, 50.0f, 0.0f}, 50.0f});
    for (int e = 0; e < 9; ++e)
        scene.elements.push_back({0, 4, 0x03, -1, {10.0f * e + 5.0f, 5.0f, 0.0f}, 5.0f});
    LevelCommonPart common;
    common.views.resize(1);
    SlidingLevelPart level;
    for (int e = 0; e < 9; ++e) {
        level.buttonElements[static_cast<size_t>(e)] = 2 + e;
        level.buttonCentres[static_cast<size_t>(e)] = {10.0f * e + 5.0f, 5.0f, 0.0f};
    }
    const auto cell = [](int ax, int ay, int piece, int shape, int block, uint16_t flags) {
        return BlockCellRecord{static_cast<int16_t>(ax),     static_cast<int16_t>(ay),    static_cast<uint16_t>(piece),
                               static_cast<uint16_t>(shape), static_cast<int16_t>(block), flags};
    };
    SlidingViewPart view;
    view.pictureColumns = view.pictureRows = 4;
    view.pieceMask.assign(16, 1);
    view.shapes = {{{}, 3}, {{{1, 0}}, 1}, {{{0, 1}}, 2}};
    view.boardColumns = view.boardRows = 4;
    view.startCells.assign(16, {});
    view.startCells[4] = cell(0, 1, 6, 1, 0, BLOCK_CELL_KEY);
    view.startCells[5] = cell(0, 1, 7, 1, 0, BLOCK_CELL_KEY);
    view.startCells[7].flags = BLOCK_CELL_TARGET;
    view.alternativeCells = view.startCells;
    view.alternativeCells[6].flags = BLOCK_CELL_TARGET;
    view.startCells[2] = cell(2, 0, 2, 2, 1, 0);
    view.startCells[6] = cell(2, 0, 6, 2, 1, BLOCK_CELL_TARGET);
    view.startCells[14] = cell(2, 3, 14, 0, 2, 0);
    view.alternativeCells[14] = view.startCells[14];
    view.moveSound = 0;
    view.solvedSound = 1;
    view.hintReward = 1;
    std::vector<uint8_t> body;
    std::string error;
    SceneDescriptionWriter::AppendLayered(body, scene, error);
    LevelFileWriter::AppendCommon(body, common, error);
    SlidingBlockWriter::AppendLevelPart(body, level);
    SlidingBlockWriter::AppendView(body, view, error);
    return body;
}

// The level's saved current record as a new entry leaves it: no snapshot, the ambient timers,
// no stars; then the start layout, no alternative, not finished, the start buttons.
inline std::vector<uint8_t> SlidingBlockSaved()
{
    std::vector<uint8_t> bytes;
    AppendLE32(bytes, 0);
    for (int timer = 0; timer < 2; ++timer) {
        AppendLEFloat(bytes, 0.0f);
        AppendLEFloat(bytes, 0.0f);
        AppendLE8(bytes, 0);
    }
    AppendLE16(bytes, 0);
    AppendLE16(bytes, 0xFFFF);
    SlidingSavedPart part;
    part.cells.assign(16, {});
    part.cells[4] = {0, 1, 6, 1, 0, BLOCK_CELL_KEY};
    part.cells[5] = {0, 1, 7, 1, 0, BLOCK_CELL_KEY};
    part.cells[2] = {2, 0, 2, 2, 1, 0};
    part.cells[6] = {2, 0, 6, 2, 1, BLOCK_CELL_TARGET};
    part.cells[14] = {2, 3, 14, 0, 2, 0};
    part.buttonShown = {1, 0, 0, 0, 1, 0, 0, 1, 0};
    SlidingBlockWriter::AppendSavedPart(bytes, part);
    return bytes;
}
