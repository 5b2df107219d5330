// The sliding-block level's drawing: the pieces in play with the dragged block and the key
// block on its way out, the buttons, the backdrop of the preview, and the tutorial's pages with the
// button each one explains.
#include <algorithm>

#include "core/GameData.h"
#include "core/WorldData.h"
#include "engine/render/3DObject.h"
#include "game/levels/Hint.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/SlidingBlockLevel.h"
#include "ui/screens/PopupText.h"
#include "ui/text/StringTable.h"

namespace {

// Tutorial steps and their texts.
constexpr int32_t TUTORIAL_FIRST_STEP = 28, TUTORIAL_LAST_STEP = 32;
// Entries follow the steps in order: step 28 uses entry 35, step 30 entry 37, step 32 entry 39.
constexpr int32_t TUTORIAL_TEXT_FIRST = 35;

} // namespace

// Draws the pieces cell by cell, working out each position from the cell's index, then adding the
// drag for the held block and the exit movement for the key block.
void CSlidingBlockLevel::RenderPieces()
{
    const CSlidingBlockView* view = SlidingView();
    C3DObject* pieces = m_pPieceObject;
    if (!view || !pieces || !m_pCells)
        return;
    const GameData* gd = m_pWorldData->m_pGameData;
    // Each piece starts from an identity matrix below, so the scene's translation has to be added
    // to its position by hand.
    const float ox = gd->m_mtxScene.m[12], oy = gd->m_mtxScene.m[13];
    // A horizontal drag cell takes precedence over a vertical one; -1 in both means nothing is
    // held.
    const int32_t dragCell = m_nDragCellH != -1 ? m_nDragCellH : m_nDragCellV;
    const bool dragging = dragCell >= 0 && static_cast<uint32_t>(dragCell) < m_nCells;
    // The 0 is only a filler: the block number is compared below only while dragging is true.
    const int16_t dragBlock = dragging ? m_pCells[dragCell].m_nBlock : int16_t{0};
    const float t = m_fAnimation;
    const int32_t exit = LayoutExit();
    // The exit movement is t cells towards the layout's exit side and zero on the other axis. With
    // t at 0.5, a cell width of 64 and the exit on the right, it is (32, 0).
    const CVector3 away(exit == BLOCK_EXIT_LEFT    ? -t * m_fCellWidth
                        : exit == BLOCK_EXIT_RIGHT ? t * m_fCellWidth
                                                   : 0.0f,
                        exit == BLOCK_EXIT_UP     ? -t * m_fCellHeight
                        : exit == BLOCK_EXIT_DOWN ? t * m_fCellHeight
                                                  : 0.0f,
                        0.0f);
    const int32_t bc = view->m_nBoardColumns;
    for (uint32_t i = 0; i < m_nCells; ++i) {
        const CBlockCell& cell = m_pCells[i];
        const bool key = (cell.m_wCellFlags & CELL_KEY) != 0;
        // The group check keeps RenderGroup within the mesh, and the key block is left out once
        // the level is finished, having slid away.
        if (cell.IsEmpty() || cell.m_nPiece >= pieces->m_nGroups || (key && m_bFinished))
            continue;
        // Cells are stored row by row: with 5 columns, cell 7 is column 2, row 1. The column count
        // must not be 0 when there are cells.
        const float col = static_cast<float>(static_cast<int32_t>(i) % bc);
        const float row = static_cast<float>(static_cast<int32_t>(i) / bc);
        CVector3 at(col * m_fCellWidth + m_fBoardLeft + m_fCellWidth / 2.0f + ox,
                    row * m_fCellHeight + m_fBoardTop + m_fCellHeight / 2.0f + oy, 0.0f);
        // Every cell of the held block gets the same offset, so the block moves as one.
        if (dragging && cell.m_nBlock == dragBlock) {
            at.x += m_vDrag.x;
            at.y += m_vDrag.y;
        }
        pieces->ResetMatrixPointer();
        pieces->Identity();
        // White is set for each piece before any alpha, so the fade of a key cell does not carry
        // over to the next piece.
        pieces->SetColor(WHITE);
        if (m_bSolving && key) {
            at.x += away.x;
            at.y += away.y;
            // The key fades as it moves: t at 0.25 gives an alpha of 191. The clamp keeps the
            // value in range if t runs past 1.
            pieces->SetAlpha(static_cast<int32_t>(std::clamp(1.0f - t, 0.0f, 1.0f) * 255.0f));
        }
        pieces->SetPosition(&at);
        pieces->RenderGroup(cell.m_nPiece);
    }
}

// Draws with whatever matrix the mesh already has, so the caller sets it first: RenderButtons the
// scene's, RenderTutorial its own placement.
void CSlidingBlockLevel::RenderButton(int b)
{
    C3DObject* mesh = m_pDisplayObject;
    // The cast turns a negative element into a very large number, so one comparison refuses both
    // ends of the range.
    if (!mesh || !HasButton(b) || static_cast<uint32_t>(m_anButtonElements[b]) >= mesh->m_nGroups)
        return;
    mesh->SetColor(WHITE);
    mesh->RenderGroup(m_anButtonElements[b]);
}

void CSlidingBlockLevel::RenderButtons()
{
    C3DObject* mesh = m_pDisplayObject;
    if (!mesh)
        return;
    mesh->SetMatrix(&m_pWorldData->m_pGameData->m_mtxScene);
    for (int b = 0; b < SLIDING_BUTTON_ELEMENTS; ++b)
        if (m_abButtonShown[b])
            RenderButton(b);
}

void CSlidingBlockLevel::Render()
{
    GameData* gd = m_pWorldData->m_pGameData;
    C3DObject* mesh = m_pDisplayObject;
    if (!mesh || !gd)
        return;
    mesh->SetMatrix(&gd->m_mtxScene);
    mesh->SetColor(WHITE);
    // The index is used for the element records and for the mesh groups, so the smaller count
    // bounds the loop.
    const uint32_t groups = std::min(m_nElements, mesh->m_nGroups);
    for (uint32_t i = 0; i < groups; ++i)
        if (m_pElements[i].m_nType == OBJECT_TYPE_BG)
            mesh->RenderGroup(static_cast<int32_t>(i));
    // The order is the layering: backgrounds first, pieces over them, then arrows or buttons, and
    // the collision display last.
    RenderPieces();
    if (m_nPhase == PHASE_ARROWS)
        RenderArrows();
    else
        RenderButtons();
    if (gd->m_bShowCollisions)
        RenderStarDebug();
}

void CSlidingBlockLevel::RenderSolution()
{
    const GameData* gd = m_pWorldData->m_pGameData;
    if (m_pDisplayObject) {
        m_pDisplayObject->SetMatrix(&gd->m_mtxScene);
        m_pDisplayObject->SetColor(WHITE);
    }
    if (!m_pBackdropObject)
        return;
    m_pBackdropObject->ResetMatrixPointer();
    m_pBackdropObject->SetMatrix(&gd->m_mtxScene);
    m_pBackdropObject->RenderGroup(0);
}

// ---------------------------------------------------------------------------------------------
// The tutorial

void CSlidingBlockLevel::StartTutorial()
{
    GameData* gd = m_pWorldData->m_pGameData;
    CHiddenObjectsWorld* world = World();
    const CSlidingBlockView* view = SlidingView();
    if (!gd)
        return;
    gd->m_nTutorialStep = TUTORIAL_FIRST_STEP;
    if (CPopupText* popup = world ? world->m_pPopupTextTuto : nullptr) {
        const int32_t reward = view ? view->m_nHintReward : 0;
        const int32_t most = world->m_pHint ? world->m_pHint->m_nHintMax : 0;
        popup->SetTextFormat(gd->m_anTutorialTexts[TUTORIAL_TEXT_FIRST], STRING_TABLE_MAIN, reward, most);
        popup->OnTextNext();
    }
}

RESULT CSlidingBlockLevel::NextTutorialStep()
{
    GameData* gd = m_pWorldData->m_pGameData;
    if (!gd)
        return ERR_FAILED;
    // A reference, so a skipped step is also skipped in the game data that RenderTutorial reads.
    int32_t& step = gd->m_nTutorialStep;
    // The two checks run in this order so that they chain: at step 31 with neither button 3 nor
    // button 6, the step becomes 32, then 33, and the range check below ends the tutorial.
    if (step == 31 && !HasButton(3))
        step = 32;
    if (step == 32 && !HasButton(6))
        step = 33;
    // The first step is refused too, since StartTutorial has already shown its text.
    if (step <= TUTORIAL_FIRST_STEP || step > TUTORIAL_LAST_STEP)
        return ERR_FAILED;
    CHiddenObjectsWorld* world = World();
    CPopupText* popup = world ? world->m_pPopupTextTuto : nullptr;
    if (!popup)
        return 0;
    const int32_t text = gd->m_anTutorialTexts[TUTORIAL_TEXT_FIRST + step - TUTORIAL_FIRST_STEP];
    if (step == 31)
        popup->SetTextFormat(text, STRING_TABLE_MAIN, 1);
    else if (step == 32)
        popup->SetTextFormat(text, STRING_TABLE_MAIN, 2);
    else
        popup->SetText(text, STRING_TABLE_MAIN);
    popup->OnTextNext();
    return 0;
}

void CSlidingBlockLevel::RenderTutorial()
{
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    CHiddenObjectsWorld* world = World();
    if (!gd || !world)
        return;
    const int32_t step = gd->m_nTutorialStep;
    if (step == TUTORIAL_FIRST_STEP) {
        const CSlidingBlockView* view = SlidingView();
        RenderTutorialReward(view && view->m_nHintReward != 0);
        return;
    }
    if (step == TUTORIAL_FIRST_STEP + 1) {
        RenderTutorialPage();
        return;
    }
    if (step < 30 || step > TUTORIAL_LAST_STEP)
        return;
    // Steps 30, 31 and 32 explain buttons 0, 3 and 6, the same pairing NextTutorialStep uses for
    // its skips.
    const int b = 3 * (step - 30);
    C3DObject* mesh = m_pDisplayObject;
    if (mesh && HasButton(b)) {
        const float s = world->GetFitZoom(m_fRefWidth, m_fRefHeight, IsToolbarHidden(), IsMenubarHidden());
        const CVector3 c = m_pElements[m_anButtonElements[b]].m_vCenter;
        // A uniform scale with a shift that brings the button's centre to half the width and 0.15
        // of the height. With s at 0.5, c.x at 400 and a width of 1024, the shift is 312, and 0.5
        // * 400 + 312 gives 512, the middle.
        CMatrix4 placed{};
        placed.m[0] = placed.m[5] = s;
        placed.m[10] = placed.m[15] = 1.0f;
        placed.m[12] = 0.5f * wd->m_wRealWidth - s * c.x;
        placed.m[13] = 0.15f * wd->m_wRealHeight - s * c.y;
        mesh->SetMatrix(&placed);
        RenderButton(b);
    }
    // Drawn after the button, and also when the button or the mesh is absent, so the step still
    // shows its text.
    RenderTutorialPopup();
}
