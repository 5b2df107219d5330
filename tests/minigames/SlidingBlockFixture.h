// A sliding-block level on the level tests' world: the scene of a background, a 400 x 400 board at
// the scene's top left (cells of 100 x 100 at fit zoom 1) and nine button state elements, its
// level-file bytes from the data kit and its collision quads.
#pragma once

#include <string>
#include <vector>

#include "engine/render/3DObject.h"
#include "engine/render/3DObjectIndex.h"
#include "minigames/SlidingBlockLevel.h"
#include "tests/game/levels/LevelTestWorld.h"
#include "tools/datakit/SlidingBlockWriter.h"

namespace sliding {

constexpr int32_t XO = 0, BT = 4, BG = 11;
constexpr uint16_t KEY = BLOCK_CELL_KEY, TARGET = BLOCK_CELL_TARGET;
constexpr int SIDE = 4;

// Button b's state s at (600 + 60 s, 100 + 100 b).
inline CVector3 ButtonCentre(int element)
{
    return {600.0f + 60.0f * (element % 3), 100.0f + 100.0f * (element / 3), 0};
}

inline LayeredDefinition Scene()
{
    LayeredDefinition d;
    d.elements.push_back({0, BG, ELEMENT_SHOWN, -1, {512, 384, 0}, 0});
    d.elements.push_back({0, XO, ELEMENT_SHOWN, -1, {200, 200, 0}, 200});
    for (int e = 0; e < 9; ++e) {
        const CVector3 c = ButtonCentre(e);
        d.elements.push_back({0, BT, ELEMENT_SHOWN | ELEMENT_ACTIVE, -1, {c.x, c.y, 0}, 20});
    }
    return d;
}

inline BlockCellRecord Cell(int ax, int ay, int piece, int shape, int block, uint16_t flags = 0)
{
    return {static_cast<int16_t>(ax),     static_cast<int16_t>(ay),    static_cast<uint16_t>(piece),
            static_cast<uint16_t>(shape), static_cast<int16_t>(block), flags};
}

// The demo's board: the key pair (block 0) in row 1 at columns 0 and 1, the targets at columns 2 and
// 3, a vertical blocker (block 1) at column 2 rows 0 and 1, a single block (2) at column 2 row 3.
// Without the blocker it is the easier layout.
inline std::vector<BlockCellRecord> KeyBoard(bool blocker)
{
    std::vector<BlockCellRecord> cells(SIDE * SIDE);
    const auto at = [&](int c, int r) -> BlockCellRecord& { return cells[static_cast<size_t>(c + r * SIDE)]; };
    at(0, 1) = Cell(0, 1, 6, 1, 0, KEY);
    at(1, 1) = Cell(0, 1, 7, 1, 0, KEY);
    at(2, 1).flags = TARGET;
    at(3, 1).flags = TARGET;
    if (blocker) {
        at(2, 0) = Cell(2, 0, 2, 2, 1);
        at(2, 1) = Cell(2, 0, 6, 2, 1, TARGET);
    }
    at(2, 3) = Cell(2, 3, 14, 0, 2);
    return cells;
}

// Shapes: 0 single (both axes), 1 horizontal pair, 2 vertical pair.
inline SlidingViewPart View(std::vector<BlockCellRecord> start = KeyBoard(true),
                            std::vector<BlockCellRecord> alternative = KeyBoard(false))
{
    SlidingViewPart v;
    v.pictureColumns = v.pictureRows = SIDE;
    v.pieceMask.assign(SIDE * SIDE, 1);
    v.shapes = {{{}, 3}, {{{1, 0}}, 1}, {{{0, 1}}, 2}};
    v.boardColumns = v.boardRows = SIDE;
    v.startCells = std::move(start);
    v.alternativeCells = std::move(alternative);
    v.startExit = v.alternativeExit = BLOCK_EXIT_RIGHT;
    v.nextLevel = 1;
    v.moveSound = 1;
    v.solvedSound = 2;
    v.hintReward = 1;
    return v;
}

inline SlidingLevelPart LevelPart()
{
    SlidingLevelPart part;
    part.backgroundElement = 0;
    part.boardElement = 1;
    for (int e = 0; e < 9; ++e) {
        part.buttonElements[static_cast<size_t>(e)] = 2 + e;
        const CVector3 c = ButtonCentre(e);
        part.buttonCentres[static_cast<size_t>(e)] = {c.x, c.y, 0};
    }
    return part;
}

// The level's part of its file after the header.
inline Bytes LevelBytes(const std::vector<SlidingViewPart>& views = {View()},
                        const SlidingLevelPart& part = LevelPart(), LevelCommonPart common = {})
{
    if (common.views.empty())
        common.views.resize(views.size());
    Bytes out;
    std::string error;
    SceneDescriptionWriter::AppendLayered(out, Scene(), error);
    LevelFileWriter::AppendCommon(out, common, error);
    SlidingBlockWriter::AppendLevelPart(out, part);
    for (const SlidingViewPart& view : views)
        SlidingBlockWriter::AppendView(out, view, error);
    return out;
}

// One quad group per element in both meshes, under the element's centre (uv 0 to 1).
inline void GiveQuads(CScreenLayered& level)
{
    const uint32_t n = level.m_nElements;
    for (C3DObject* mesh : {level.m_pDisplayObject, level.m_pCollisionObject}) {
        mesh->Create(n, 4 * n, 6 * n);
        mesh->Lock();
        for (uint32_t e = 0; e < n; ++e) {
            const CVector3 c = level.m_pElements[e].m_vCenter;
            const float r = level.m_pElements[e].m_fRadius;
            const float x[4] = {c.x - r, c.x + r, c.x + r, c.x - r};
            const float y[4] = {c.y - r, c.y - r, c.y + r, c.y + r};
            const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
            for (uint32_t k = 0; k < 4; ++k)
                mesh->SetVertex(4 * e + k, x[k], y[k], 0.0f, 0xFFFFFFFFu, u[k], v[k], 0, 0, 0, 0);
            const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
            for (uint32_t k = 0; k < 6; ++k)
                mesh->SetIndex(6 * e + k, 4 * e + quad[k]);
            mesh->SetGroup(static_cast<int32_t>(e), 0, static_cast<int32_t>(4 * n), static_cast<int32_t>(6 * e), 6, 2,
                           PRIMITIVE_TRIANGLE_LIST, 0, -1);
        }
        mesh->Finalize(false);
    }
}

} // namespace sliding
