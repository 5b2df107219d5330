// The sliding-block level: a board of cells holding blocks cut from a picture. Each block has a
// shape (its anchor and offsets) and slides along its row, its column or both; the player drags
// blocks until the key block covers every target cell of the layout in use, and the key block then
// slides out of the board while it fades. Three buttons restart the board, switch to an easier
// layout and finish the view; the last two are unlocked by hints.
#pragma once

#include <cstdint>
#include <memory>

#include "game/levels/Level.h"

class C3DTexture;

inline constexpr uint16_t CELL_TARGET = 0x4000;
inline constexpr uint16_t CELL_KEY = 0x8000;
inline constexpr uint16_t NO_PIECE = 0xFFFF;
inline constexpr uint8_t SHAPE_AXIS_HORIZONTAL = 0x1;
inline constexpr uint8_t SHAPE_AXIS_VERTICAL = 0x2;
inline constexpr int32_t BLOCK_EXIT_UP = 1;
inline constexpr int32_t BLOCK_EXIT_DOWN = 2;
inline constexpr int32_t BLOCK_EXIT_LEFT = 3;
inline constexpr int32_t BLOCK_EXIT_RIGHT = 4;

inline constexpr int SLIDING_BUTTON_RESTART = 0;
inline constexpr int SLIDING_BUTTON_ALTERNATIVE = 1;
inline constexpr int SLIDING_BUTTON_SOLVE = 2;
// Three buttons of three state elements each: available or unlocked, locked, used.
inline constexpr int SLIDING_BUTTON_ELEMENTS = 9;
// Board and picture sides above this are refused.
inline constexpr uint16_t SLIDING_MAX_SIDE = 64;
inline constexpr uint32_t BLOCK_CELL_BYTES = 12;
inline constexpr uint32_t BLOCK_OFFSET_BYTES = 12;

// A board cell, 12 bytes in the level file, in memory and in the saved part.
struct CBlockCell {
    int16_t m_nAnchorX;
    int16_t m_nAnchorY;
    uint16_t m_nPiece; // picture cell drawn here; NO_PIECE empty
    uint16_t m_nShape;
    int16_t m_nBlock; // all cells of one id move together
    uint16_t m_wCellFlags;

    bool IsEmpty() const { return m_nPiece == NO_PIECE; }
};

// What a cell becomes when its block leaves it: no block, no key, no target.
inline constexpr CBlockCell EMPTY_BLOCK_CELL = {-1, -1, NO_PIECE, NO_PIECE, -1, 0};

struct CBlockOffset {
    int32_t dx, dy;
    int32_t m_nReserved;
};

// The cells of a block: its anchor and the anchor plus each offset.
struct CBlockShape {
    uint16_t m_nOffsetCount = 0;
    std::unique_ptr<CBlockOffset[]> m_pOffsets;
    uint8_t m_byAxes = 0;
};

struct CSlidingBlockView : CLevelView {
    uint16_t m_nPictureColumns = 0;
    uint16_t m_nPictureRows = 0;
    std::unique_ptr<uint16_t[]> m_pPieceMask;
    uint16_t m_nShapeCount = 0;
    std::unique_ptr<CBlockShape[]> m_pShapes;
    uint16_t m_nBoardColumns = 0;
    uint16_t m_nBoardRows = 0;
    std::unique_ptr<CBlockCell[]> m_pStartCells;
    int32_t m_nStartExit = 0;
    std::unique_ptr<CBlockCell[]> m_pAlternativeCells;
    int32_t m_nAlternativeExit = 0;
    char m_szPicture[VIEW_BACKGROUND_CHARS] = {};
    int32_t m_nNextView = -1;
    int32_t m_nNextLevel = -1;
    int32_t m_nReserved = 0;
    uint16_t m_nMoveSound = NO_SOUND;
    uint16_t m_nSolvedSound = NO_SOUND;
    uint16_t m_nHintReward = 0;

    uint32_t CellCount() const { return uint32_t{m_nBoardColumns} * m_nBoardRows; }
    // A cell a layout or a saved board may hold: an empty one, or a piece of the picture with one
    // of the view's shapes.
    bool IsCellValid(const CBlockCell& cell) const;
    // A layout or saved board of the view's size whose cells are all valid and whose every block
    // is exactly its anchor plus its shape's offsets, each of those cells on the board and naming
    // the same block, anchor and shape.
    bool IsBoardValid(const CBlockCell* cells) const;
    // Whether the key flags of a board of the view's size mark exactly the non-empty cells of the
    // blocks that carry the key in the layout: none on an empty cell or on another block.
    bool AreKeysHeld(const CBlockCell* cells, const CBlockCell* layout) const;
};

class CSlidingBlockLevel : public CLevel {
public:
    CSlidingBlockLevel(WorldData* worldData, int32_t index);
    ~CSlidingBlockLevel() override;

    RESULT Load() override;
    RESULT Unload() override;
    void Render() override;
    // Drags; nothing in the arrows phase or while the key block leaves. ERR_FAILED always.
    RESULT OnMouseDown(float x, float y) override;
    RESULT OnMouseMove(float x, float y, const CVector3& delta) override;
    RESULT OnMouseUp(float x, float y) override;
    // The buttons: 0 when one took the click.
    RESULT OnClick(float x, float y) override;
    RESULT Open() override;
    RESULT Close() override;
    // Record 2 of the base, the working board, the layout in use, finished and the buttons. A
    // player's solve is stored finished, the solve button's not; a board whose blocks are not
    // their anchor plus their shape, or whose key flags are not on the cells of the key block of
    // the layout in use alone, fails with one log line and leaves the board as it was.
    RESULT SaveCurrent(CStream* stream) override;
    RESULT LoadCurrent(CStream* stream, int32_t version) override;
    // The common part, the level-wide part, then one sliding part per view. Sides of 0 or above
    // SLIDING_MAX_SIDE, a layout cell naming a piece or shape the view lacks, a block whose
    // cells are not its anchor plus its shape, or key flags on part of a block or on an empty
    // cell, are refused.
    RESULT LoadFromRaw(CStream* stream) override;
    RESULT CheckReferences() override;
    int32_t GetZoomMode() override { return 1; }
    bool IsAbuseCheckDisabled() override { return true; }
    bool IsDragInput() override { return true; }
    bool IsToolbarHidden() override { return true; }
    bool IsMenubarHidden() override { return false; }
    bool IsHintChargePaused() override;
    bool IsHintDisabled() override { return m_bSolving != 0; }
    void OnEnter() override;
    RESULT StartPhase(int32_t phase) override;
    bool IsArrowsPhase() override { return false; }
    RESULT CreateViews() override { return CreateViewsOf<CSlidingBlockView>(); }
    RESULT Move() override;
    void UseHint() override;
    void StartTutorial() override;
    RESULT NextTutorialStep() override;
    void RenderTutorial() override;
    void RenderSolution() override;
    // The developer's solve: the view is finished.
    void Solve() override { m_bFinished = 1; }

    // Geometry of the board at fit zoom, the backdrop and the piece mesh.
    RESULT BuildBoard();
    // The layout in use back on the board, nothing finished; with relock the alternative and
    // solve buttons locked again.
    void ResetBoard(bool relock);
    // The board cell under a screen point.
    bool CellAt(float x, float y, int32_t* column, int32_t* row) const;
    bool IsSolved() const;
    void OnSolved(bool award);
    void PlayMoveSound();
    void PlaySolvedSound();
    // Travel of the block of a cell: min (left, up: 0 or less) and max (right, down), in scene
    // units.
    void ComputeDragRange(int32_t column, int32_t row, float min[2], float max[2]);
    // Whether the block of a cell fits moved by (dx, dy): every cell of it on the board and empty
    // or of the same block. 0 or ERR_FAILED.
    RESULT CanMove(int32_t cell, int32_t dx, int32_t dy) const;
    CVector3 ScaleToCells(const CVector3& v) const { return {v.x * m_fCellWidth, v.y * m_fCellHeight, v.z}; }
    CSlidingBlockView* SlidingView() { return static_cast<CSlidingBlockView*>(GetView(m_nCurrentView)); }
    const CSlidingBlockView* SlidingView() const;
    // The layout in use and its exit.
    const CBlockCell* Layout() const;
    int32_t LayoutExit() const;

    C3DObject* m_pPieceObject = nullptr;
    C3DObject* m_pBackdropObject = nullptr;
    C3DTexture* m_pPicture = nullptr;
    int32_t m_nBackgroundElement = -1;
    int32_t m_nBoardElement = -1;
    std::unique_ptr<CBlockCell[]> m_pCells; // the view's board columns x rows
    uint32_t m_nCells = 0;
    float m_fCellWidth = 0.0f, m_fCellHeight = 0.0f;
    float m_fBoardLeft = 0.0f, m_fBoardTop = 0.0f;
    uint8_t m_bAlternative = 0;
    uint8_t m_bFinished = 0;
    uint8_t m_bSolving = 0;
    int32_t m_nDragCellH = -1;
    int32_t m_nDragCellV = -1;
    CVector3 m_vDrag{0.0f, 0.0f, 0.0f};
    CVector3 m_vLastPointer{0.0f, 0.0f, 0.0f};
    float m_vRangeMin[2] = {0.0f, 0.0f};
    float m_vRangeMax[2] = {0.0f, 0.0f};
    int32_t m_anButtonElements[SLIDING_BUTTON_ELEMENTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t m_abButtonShown[SLIDING_BUTTON_ELEMENTS] = {};
    CVector3 m_avButtonCenters[SLIDING_BUTTON_ELEMENTS] = {};

private:
    const CBlockShape* ShapeOf(const CBlockCell& cell) const;
    // Whether button state element b exists (is an element of the level).
    bool HasButton(int b) const;
    void ShowButton(int b, bool shown);
    // Moves the block of the drag cell by (dx, dy) cells when it fits: whether it moved.
    bool MoveBlock(int32_t cell, int32_t dx, int32_t dy);
    void RenderPieces();
    void RenderButtons();
    void RenderButton(int b);
};
