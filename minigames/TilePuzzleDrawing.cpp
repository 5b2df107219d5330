// The tile puzzle's drawing: the board in play with its drag offsets, the finished picture of the
// preview, and the tutorial's pages with the button each one explains.
#include <algorithm>
#include <cmath>

#include "core/GameData.h"
#include "core/WorldData.h"
#include "engine/render/3DObject.h"
#include "game/levels/Hint.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/TilePuzzleLevel.h"
#include "ui/screens/PopupText.h"
#include "ui/text/StringTable.h"

namespace {

// A quarter turn in radians. RenderTile multiplies it by a tile's m_nRotation, so a rotation of 3
// turns the quad by about 4.71.
constexpr float QUARTER_TURN = 1.5707964f;

// Tutorial steps and the texts of the table they show.
constexpr int32_t TUTORIAL_FIRST_STEP = 11, TUTORIAL_LAST_STEP = 20;
constexpr int32_t TUTORIAL_INTRO_TEXT = 18;
constexpr int32_t TUTORIAL_FIRST_TOOL_TEXT = 19; // step 12 on
// The button state element each step from 13 to 20 shows.
constexpr int32_t TUTORIAL_BUTTONS[8] = {3, 0, 0, 6, 9, 12, 15, 18};

} // namespace

// Render calls this twice, with the tiles and the mask drawn in between. The first pass draws the
// background elements without looking at their shown flag, the second the shown elements of the
// types not excluded here. Buttons are in neither pass, because Render draws them itself from
// m_abButtonShown.
void CTilePuzzleLevel::RenderElements(bool background)
{
    C3DObject* mesh = m_pDisplayObject;
    const GameData* gd = m_pWorldData->m_pGameData;
    const CTilePuzzleView* view = TileView();
    if (!mesh)
        return;
    mesh->SetMatrix(&gd->m_mtxScene);
    // Element i is drawn by group i of the display mesh, so the loop stops at the shorter of the
    // two lists.
    const uint32_t groups = std::min(m_nElements, mesh->m_nGroups);
    for (uint32_t i = 0; i < groups; ++i) {
        const CScreenElement& e = m_pElements[i];
        bool draw;
        if (background)
            draw = e.m_nType == OBJECT_TYPE_BG;
        else
            draw = (e.m_dwFlags & ELEMENT_SHOWN) && e.m_nType != OBJECT_TYPE_BT && e.m_nType != OBJECT_TYPE_AO &&
                   e.m_nType != OBJECT_TYPE_BG && e.m_nType != OBJECT_TYPE_FG;
        if (!draw)
            continue;
        mesh->SetColor(WHITE);
        mesh->RenderGroup(static_cast<int32_t>(i));
    }
    // The board element goes on top of the background elements and, since Render draws the tiles
    // next, under them.
    if (background && view && view->m_bDrawBoard && m_nBoardElement >= 0 &&
        static_cast<uint32_t>(m_nBoardElement) < groups) {
        mesh->SetColor(WHITE);
        mesh->RenderGroup(m_nBoardElement);
    }
}

// Draws the tile centred on (x, y). The mesh gets a matrix of its own here instead of the scene's,
// so the caller must already have added the scene's translation. The tile mesh must exist and hold
// a group for tile.m_nHome; both callers test this before their loops.
void CTilePuzzleLevel::RenderTile(const CPuzzleTile& tile, float x, float y, bool selected)
{
    C3DObject* mesh = m_pTileObject;
    const CTilePuzzleView* view = TileView();
    mesh->ResetMatrixPointer();
    mesh->Identity();
    const CVector3 position(x, y, 0.0f);
    mesh->SetPosition(&position);
    // BuildTiles lays the quad's corners around the origin, so the turn spins the tile in place
    // about its own centre.
    if (tile.m_nRotation != 0)
        mesh->RotateZ(static_cast<float>(tile.m_nRotation) * QUARTER_TURN);
    // The drawn group's entry alone: setting every group's would make a frame quadratic.
    mesh->SetGroupTexture(tile.m_bFlipped ? m_pFlipPicture : m_pPicture, tile.m_nHome, 0);
    // The colour is set on every call because the tiles share one mesh: without it, a tile drawn
    // after the selected one would keep the tint.
    mesh->SetColor(selected && view ? view->m_nSelectionColor : WHITE);
    // The group is the tile's home and not its cell, because group k carries the texture
    // coordinates of picture cell k. A tile with home 5 shows piece 5 wherever it lies.
    mesh->RenderGroup(tile.m_nHome);
}

void CTilePuzzleLevel::RenderBoardTiles()
{
    const CTilePuzzleView* view = TileView();
    const uint32_t n = BoardCells();
    if (!view || !n || !m_pTileObject || m_pTileObject->m_nGroups < n)
        return;
    const GameData* gd = m_pWorldData->m_pGameData;
    // The tile size and the board's corner already include the fit zoom, so the scene's
    // translation is all that is still to be added.
    const float ox = gd->m_mtxScene.m[12], oy = gd->m_mtxScene.m[13];
    const uint16_t modes = view->m_wModes;
    const bool shift = (modes & TILE_MODE_SHIFT) != 0;
    const int32_t columns = view->m_nColumns, rows = view->m_nRows;
    // A shifted line: one index cleared, the other naming the row or column.
    const bool rowShift = shift && m_nDragColumn == -1 && m_nDragRow != -1 && m_vDrag.x != 0.0f;
    const bool columnShift = shift && m_nDragRow == -1 && m_nDragColumn != -1 && m_vDrag.y != 0.0f;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            const auto cell = static_cast<uint32_t>(c + r * columns);
            const CPuzzleTile& tile = m_pTiles[cell];
            // The blank is an ordinary entry of the board that is left undrawn, which makes the
            // hole.
            if (view->m_nBlankTile != TILE_NO_BLANK && tile.m_nHome == view->m_nBlankTile)
                continue;
            // Centre of the cell: with tiles 100 wide and the board's left at 50, column 2 gives
            // 200 + 50 + 50 = 300 before the translation.
            float x = static_cast<float>(c) * m_fTileWidth + m_fBoardLeft + m_fTileWidth / 2.0f + ox;
            float y = static_cast<float>(r) * m_fTileHeight + m_fBoardTop + m_fTileHeight / 2.0f + oy;
            if (shift) {
                if (c == m_nDragColumn)
                    y += m_vDrag.y;
                else if (r == m_nDragRow)
                    x += m_vDrag.x;
            } else {
                // Without shift, a tile follows the drag only toward a side that OnMouseDown
                // marked on it. A tile marked for up stays put while the drag points down, and
                // unmarked tiles do not move.
                const uint8_t dirs = tile.m_nSlideDirs;
                if (((dirs & TILE_DIR_UP) && m_vDrag.y < 0.0f) || ((dirs & TILE_DIR_DOWN) && m_vDrag.y > 0.0f))
                    y += m_vDrag.y;
                if (((dirs & TILE_DIR_LEFT) && m_vDrag.x < 0.0f) || ((dirs & TILE_DIR_RIGHT) && m_vDrag.x > 0.0f))
                    x += m_vDrag.x;
            }
            const bool selected = cell == m_nSelectedCell;
            RenderTile(tile, x, y, selected);
            // Tiles leaving one edge come in at the other: the line once more a board length behind.
            if (rowShift && r == m_nDragRow) {
                // With 4 columns of 100, a tile centred at 50 and dragged by -130 lies at -80 and
                // is drawn again at 320. One copy is enough, because OnMouseMove keeps the pointer
                // on the board and so the drag within one board length.
                const float length = static_cast<float>(columns) * m_fTileWidth;
                RenderTile(tile, x + (m_vDrag.x < 0.0f ? length : -length), y, selected);
            } else if (columnShift && c == m_nDragColumn) {
                const float length = static_cast<float>(rows) * m_fTileHeight;
                RenderTile(tile, x, y + (m_vDrag.y < 0.0f ? length : -length), selected);
            }
        }
}

void CTilePuzzleLevel::Render()
{
    const GameData* gd = m_pWorldData->m_pGameData;
    RenderElements(true);
    RenderBoardTiles();
    // The mask ring is drawn over the tiles and repeats the background around the board, so the
    // parts of a shifted line that stick out past its edge are covered.
    if (m_pMaskObject && m_pMaskObject->m_nGroups) {
        m_pMaskObject->SetMatrix(&gd->m_mtxScene);
        m_pMaskObject->SetColor(WHITE);
        m_pMaskObject->RenderGroup(0);
    }
    RenderElements(false);
    if (m_nPhase == PHASE_ARROWS) {
        RenderArrows();
    } else if (C3DObject* mesh = m_pDisplayObject) {
        mesh->SetMatrix(&gd->m_mtxScene);
        for (int32_t i = 0; i < TILE_BUTTON_STATES; ++i) {
            const int32_t e = m_anButtonElements[i];
            if (e < 0 || static_cast<uint32_t>(e) >= std::min(m_nElements, mesh->m_nGroups) || !m_abButtonShown[i])
                continue;
            mesh->SetColor(WHITE);
            mesh->RenderGroup(e);
        }
    }
    if (gd->m_bShowCollisions)
        RenderStarDebug();
}

// Draws the finished board from the view's data. It does not read m_pTiles, so the game in play is
// neither needed nor disturbed.
void CTilePuzzleLevel::RenderSolution()
{
    const CTilePuzzleView* view = TileView();
    const GameData* gd = m_pWorldData->m_pGameData;
    if (!view)
        return;
    if (m_pBackdropObject && m_pBackdropObject->m_nGroups) {
        m_pBackdropObject->SetMatrix(&gd->m_mtxScene);
        m_pBackdropObject->SetColor(WHITE);
        m_pBackdropObject->RenderGroup(0);
    }
    const uint32_t n = uint32_t{view->m_nColumns} * view->m_nRows;
    if (!m_pTileObject || m_pTileObject->m_nGroups < n || !view->m_pColumnFlags || !view->m_pRowFlags)
        return;
    const float ox = gd->m_mtxScene.m[12], oy = gd->m_mtxScene.m[13];
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t c = k % view->m_nColumns, r = k / view->m_nColumns;
        // The blank and the tiles of flagged columns or rows are left out, so the backdrop drawn
        // above shows at their places.
        if (k == view->m_nBlankTile || view->m_pColumnFlags[c] || view->m_pRowFlags[r])
            continue;
        CPuzzleTile home;
        home.m_nHome = static_cast<uint16_t>(k);
        RenderTile(home, static_cast<float>(c) * m_fTileWidth + m_fBoardLeft + m_fTileWidth / 2.0f + ox,
                   static_cast<float>(r) * m_fTileHeight + m_fBoardTop + m_fTileHeight / 2.0f + oy, false);
    }
}

// ---------------------------------------------------------------------------------------------
// The tutorial

void CTilePuzzleLevel::StartTutorial()
{
    GameData* gd = m_pWorldData->m_pGameData;
    CHiddenObjectsWorld* world = World();
    const CTilePuzzleView* view = TileView();
    // The step is set before the popup is looked up, so the tutorial also starts in a world
    // without one.
    gd->m_nTutorialStep = TUTORIAL_FIRST_STEP;
    CPopupText* popup = world ? world->m_pPopupTextTuto : nullptr;
    if (!popup)
        return;
    const int32_t reward = view ? view->m_nHintReward : 0;
    const int32_t most = world->m_pHint ? world->m_pHint->m_nHintMax : 0;
    popup->SetTextFormat(gd->m_anTutorialTexts[TUTORIAL_INTRO_TEXT], STRING_TABLE_MAIN, reward, most);
    popup->OnTextNext();
}

// Moves past the steps that explain something this view or level lacks, then shows the text of the
// step reached. The tests run in rising order, so one call can skip several: with rotation as the
// sole tool, step 13 passes 14 and 15 and stops at 16.
RESULT CTilePuzzleLevel::NextTutorialStep()
{
    GameData* gd = m_pWorldData->m_pGameData;
    int32_t& step = gd->m_nTutorialStep;
    const uint16_t modes = Modes();
    if (step == 13 && !(modes & TILE_MODE_SWAP))
        step = 14;
    if (step == 14 && (!(modes & TILE_MODE_SLIDE) || (modes & TILE_MODE_SHIFT)))
        step = 15;
    if (step == 15 && !(modes & TILE_MODE_SHIFT))
        step = 16;
    if (step == 16 && !(modes & TILE_MODE_ROTATE))
        step = 17;
    if (step == 17 && !(modes & TILE_MODE_FLIP))
        step = 18;
    if (step == 19 && m_anButtonElements[3 * TILE_BUTTON_PREVIEW] == -1)
        step = 20;
    // Writing 21 puts the step past the last one, so the range test below returns ERR_FAILED.
    if (step == 20 && m_anButtonElements[3 * TILE_BUTTON_SOLVE] == -1)
        step = 21;
    if (step <= TUTORIAL_FIRST_STEP || step > TUTORIAL_LAST_STEP)
        return ERR_FAILED;
    CHiddenObjectsWorld* world = World();
    if (CPopupText* popup = world ? world->m_pPopupTextTuto : nullptr) {
        // Step 12 reads entry 19 and step 20 reads entry 27.
        const int32_t text = gd->m_anTutorialTexts[TUTORIAL_FIRST_TOOL_TEXT + step - 12];
        if (step == 19)
            popup->SetTextFormat(text, STRING_TABLE_MAIN, 1);
        else if (step == 20)
            popup->SetTextFormat(text, STRING_TABLE_MAIN, 2);
        else
            popup->SetText(text, STRING_TABLE_MAIN);
        popup->OnTextNext();
    }
    return 0;
}

void CTilePuzzleLevel::RenderTutorial()
{
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    CHiddenObjectsWorld* world = World();
    if (!world)
        return;
    const int32_t step = gd->m_nTutorialStep;
    if (step == TUTORIAL_FIRST_STEP) {
        const CTilePuzzleView* view = TileView();
        RenderTutorialReward(view && view->m_nHintReward != 0);
        return;
    }
    if (step == 12) {
        RenderTutorialPage();
        return;
    }
    if (step < 13 || step > TUTORIAL_LAST_STEP)
        return;
    // The range test above keeps the index within 0 to 7. Step 16, for example, reads entry 3 and
    // gets button state 6.
    const int32_t state = TUTORIAL_BUTTONS[step - 13];
    const int32_t e = m_anButtonElements[state];
    C3DObject* mesh = m_pDisplayObject;
    if (mesh && e >= 0 && static_cast<uint32_t>(e) < std::min(m_nElements, mesh->m_nGroups)) {
        // The scene's scale, with the button's centre moved to the top middle of the screen.
        CMatrix4 matrix = gd->m_mtxScene;
        const float zoom = world->m_fZoom;
        const CVector3& centre = m_avButtonCenters[state];
        // With a width of 1024, a zoom of 1.5 and a centre at x 200, the translation is 512 - 300
        // = 212, and the centre lands at 200 * 1.5 + 212 = 512.
        matrix.m[12] = 0.5f * wd->m_wRealWidth - zoom * centre.x;
        matrix.m[13] = 0.15f * wd->m_wRealHeight - zoom * centre.y;
        matrix.m[14] = -zoom * centre.z;
        mesh->SetMatrix(&matrix);
        mesh->SetColor(WHITE);
        mesh->RenderGroup(e);
    }
    RenderTutorialPopup();
}
