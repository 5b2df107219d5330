// The tile puzzle: a picture cut into columns x rows tiles, shuffled by random legal moves, put
// back by the player with the tools the view enables (slide into the blank, shift a row or a
// column, swap two tiles, turn one, flip one to its back picture). Seven buttons select the
// tools, reshuffle, show the finished picture and solve the board; the last two open with hints.
// A solved board shows the finished picture, then the level leaves as the view says.
#pragma once

#include <cstdint>
#include <memory>

#include "core/MathHelper.h"
#include "game/levels/Level.h"

class C3DObject;
class C3DTexture;

inline constexpr uint8_t TILE_DIR_UP = 0x1;
inline constexpr uint8_t TILE_DIR_DOWN = 0x2;
inline constexpr uint8_t TILE_DIR_LEFT = 0x4;
inline constexpr uint8_t TILE_DIR_RIGHT = 0x8;

inline constexpr uint16_t TILE_MODE_SLIDE = 0x01;
inline constexpr uint16_t TILE_MODE_HORIZONTAL = 0x02;
inline constexpr uint16_t TILE_MODE_VERTICAL = 0x04;
inline constexpr uint16_t TILE_MODE_SHIFT = 0x08;
inline constexpr uint16_t TILE_MODE_SWAP = 0x10;
inline constexpr uint16_t TILE_MODE_ROTATE = 0x20;
inline constexpr uint16_t TILE_MODE_FLIP = 0x40;

// Buttons b = 0 to 6, each with three state elements 3b + s.
enum TileButton : int32_t {
    TILE_BUTTON_SLIDE,
    TILE_BUTTON_SWAP,
    TILE_BUTTON_ROTATE,
    TILE_BUTTON_FLIP,
    TILE_BUTTON_SHUFFLE,
    TILE_BUTTON_PREVIEW,
    TILE_BUTTON_SOLVE,
    TILE_BUTTONS
};
inline constexpr int32_t TILE_BUTTON_STATES = 3 * TILE_BUTTONS;
inline constexpr uint16_t TILE_NO_CELL = 0xFFFF;
inline constexpr uint16_t TILE_NO_BLANK = 0xFFFF;
// Bytes of a tile in the profile.
inline constexpr uint32_t PUZZLE_TILE_BYTES = 6;
// Shuffle bounds: draws of one loop before that move is skipped, and passes before the board is
// kept as it is.
inline constexpr int TILE_SHUFFLE_DRAWS = 64;
inline constexpr int TILE_SHUFFLE_PASSES = 100;

// A cell of the board, also its stored form: the tile it holds (its home cell, and its group in
// the tile mesh), whether it shows its back, its quarter turns and the directions it may slide.
struct CPuzzleTile {
    uint16_t m_nHome = 0;
    uint8_t m_bFlipped = 0;
    uint8_t m_nRotation = 0;
    uint8_t m_nSlideDirs = 0;
    uint8_t m_byPad = 0;
};

struct CTilePuzzleView : CLevelView {
    uint8_t m_nColumns = 0;
    uint8_t m_nRows = 0;
    std::unique_ptr<uint8_t[]> m_pColumnFlags; // non-zero: the column is left out of the preview
    std::unique_ptr<uint8_t[]> m_pRowFlags;
    uint16_t m_nBlankTile = TILE_NO_BLANK;
    uint16_t m_wModes = 0;
    uint32_t m_nSelectionColor = 0;
    uint8_t m_nShuffleMoves = 0;
    char m_szPicture[VIEW_BACKGROUND_CHARS] = {};
    char m_szFlipPicture[VIEW_BACKGROUND_CHARS] = {};
    uint8_t m_bDrawBoard = 0;
    int32_t m_nNextView = -1;
    int32_t m_nNextLevel = -1;
    int32_t m_nUnused = 0;
    uint16_t m_nMoveSound = NO_SOUND;
    uint16_t m_nSolvedSound = NO_SOUND;
    uint16_t m_nHintReward = 0;
};

class CTilePuzzleLevel : public CLevel {
public:
    CTilePuzzleLevel(WorldData* worldData, int32_t index);
    ~CTilePuzzleLevel() override;

    // The base's, then the three meshes and the two pictures.
    RESULT Load() override;
    RESULT Unload() override;
    void Render() override;
    // Presses, held moves and releases beyond the click distance; always ERR_FAILED.
    RESULT OnMouseDown(float x, float y) override;
    RESULT OnMouseMove(float x, float y, const CVector3& delta) override;
    RESULT OnMouseUp(float x, float y) override;
    RESULT OnClick(float x, float y) override;
    RESULT Open() override;
    RESULT Close() override;
    // The base's record 2, then the board, the solved flag, the selection and the buttons shown.
    RESULT SaveCurrent(CStream* stream) override;
    // A tile out of the board, a home held twice, a turn or side no play gives (or none of the
    // view's tools undoes), or a selection outside the board fails and leaves the board as it was.
    RESULT LoadCurrent(CStream* stream, int32_t version) override;
    // The common part, the level-wide buttons, then one tile part per view. Columns or rows of
    // 0, a blank outside the board, a missing board element, or a background or button element
    // beyond the elements are refused.
    RESULT LoadFromRaw(CStream* stream) override;
    RESULT CheckReferences() override;
    int32_t GetZoomMode() override { return 1; }
    bool IsAbuseCheckDisabled() override { return true; }
    bool IsDragInput() override { return true; }
    bool IsToolbarHidden() override { return true; }
    bool IsMenubarHidden() override { return false; }
    // The charge waits once nothing is left for a hint to open.
    bool IsHintChargePaused() override;
    bool IsHintDisabled() override { return false; }
    void OnEnter() override;
    RESULT StartPhase(int32_t phase) override;
    bool IsArrowsPhase() override { return false; }
    RESULT CreateViews() override;
    RESULT Move() override;
    void UseHint() override;
    void StartTutorial() override;
    RESULT NextTutorialStep() override;
    void RenderTutorial() override;
    void RenderSolution() override;
    void Solve() override;

    // The current view's board: meshes at the fit zoom and the pictures; ERR_FAILED when the
    // board element has no group or a picture cannot be loaded. Open builds it, and a phase
    // start builds it again for a view it was not built for.
    RESULT BuildTiles();
    // Every tile home, then random moves until the board is no longer solved (bounded).
    void ShuffleTiles(bool reset);
    // The cell strictly inside whose rectangle the screen point lies.
    bool CellAt(float x, float y, int32_t& column, int32_t& row) const;
    bool IsSolved() const;
    void OnSolved(bool award);
    void PlayMoveSound();
    void PlaySolvedSound();
    bool FlipTile(uint32_t cell);
    bool RotateTile(uint32_t cell);
    bool SwapTiles(uint32_t a, uint32_t b);
    bool SlideTiles(int32_t column, int32_t row, uint32_t cell);
    uint8_t GetBlankNeighbours(int32_t column, int32_t row) const;

    CTilePuzzleView* TileView() { return static_cast<CTilePuzzleView*>(GetView(m_nCurrentView)); }
    const CTilePuzzleView* TileView() const;
    // The cell count of the board the tile array holds.
    uint32_t TileCount() const { return m_nTileCount; }
    // Which tool button shows its selected state.
    bool IsToolSelected(int32_t button) const { return m_abButtonShown[3 * button] != 0; }

    C3DObject* m_pTileObject = nullptr;
    C3DObject* m_pMaskObject = nullptr;
    C3DObject* m_pBackdropObject = nullptr;
    int32_t m_nBackgroundElement = -1;
    int32_t m_nBoardElement = -1;
    C3DTexture* m_pPicture = nullptr;
    C3DTexture* m_pFlipPicture = nullptr;
    std::unique_ptr<CPuzzleTile[]> m_pTiles;
    float m_fTileWidth = 0.0f, m_fTileHeight = 0.0f;
    float m_fBoardLeft = 0.0f, m_fBoardTop = 0.0f;
    uint8_t m_bSolved = 0;
    uint16_t m_nSelectedCell = TILE_NO_CELL;
    int32_t m_nDragColumn = -1, m_nDragRow = -1;
    CVector3 m_vDrag{0.0f, 0.0f, 0.0f};
    CVector3 m_vLastPointer{0.0f, 0.0f, 0.0f};
    int32_t m_anButtonElements[TILE_BUTTON_STATES] = {};
    uint8_t m_abButtonShown[TILE_BUTTON_STATES] = {};
    CVector3 m_avButtonCenters[TILE_BUTTON_STATES] = {};

private:
    uint32_t m_nTileCount = 0;

    uint16_t Modes() const;
    uint16_t BlankTile() const;
    bool IsBlank(uint32_t cell) const;
    // The board's cell count when the tile array holds it, else 0.
    uint32_t BoardCells() const;
    int32_t BlankCell() const;
    CPuzzleTile& Tile(int32_t column, int32_t row);
    // Tools: the selected one shown, the other enabled ones selectable, the rest unavailable.
    void SelectTool(int32_t button);
    void RandomMove(uint32_t cells);
    void ShiftColumn(int32_t column, int32_t down);
    void ShiftRow(int32_t row, int32_t right);
    // The tiles marked at the press for a direction move one cell that way: true when one did.
    bool SlideMarked(uint8_t direction);
    void ResetDrag();
    void AfterMove();
    // The tile, mask and backdrop meshes released with the textures they carry, and the pictures.
    void ReleaseBoard();
    // Whether a button state's element exists and is a button.
    bool IsButtonElement(int32_t state) const;
    void RenderTile(const CPuzzleTile& tile, float x, float y, bool selected);
    void RenderBoardTiles();
    void RenderElements(bool background);
};
