// The click-and-score level: objects of a few kinds pop up in the cells of the screen, stay a
// while and fade out. A click on one scores its kind's hit points, letting it fade unclicked its
// miss points; each score floats up as a text and counts once it has faded. A round is won at the
// view's target and lost, with a message and a fresh round, at its floor. A hint adds a bonus.
// Cells are the modelled places of the pop-ups; in grid mode the slots are the places of a grid
// laid over the screen instead, and any cell's picture may show in any of them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MathHelper.h"
#include "game/levels/Level.h"

class C3DTexture;

inline constexpr uint8_t POPUP_FREE = 255;
// A level with more cells than this is refused: a slot keeps its cell in a byte, 255 meaning free.
inline constexpr uint32_t MAX_POPUP_CELLS = 255;
inline constexpr uint32_t POPUP_SLOT_BYTES = 16;
inline constexpr uint32_t POPUP_CELL_BYTES = 8;
inline constexpr uint32_t POPUP_KIND_BYTES = 29;
// Draws of a cell or a slot for one pop-up before that pop-up is dropped.
inline constexpr int POPUP_DRAW_LIMIT = 64;
inline constexpr int POPUP_PLACE_TRIES = 3;
// Frame units per second.
inline constexpr float TICKS_PER_SECOND = 30.0f;

enum PopupState : int32_t {
    POPUP_FADE_IN = 0,
    POPUP_SHOWN = 1,
    POPUP_FADE_OUT = 2, // not clicked
    POPUP_CLICKED = 3,
};

// A place a pop-up may show in, also its saved form (16 bytes, the padding written as zeros).
struct CPopupSlot {
    uint8_t m_nCell = POPUP_FREE;
    float m_fValue = 0.0f; // fade alpha in states 0, 2, 3; the part of the shown time left in state 1
    uint8_t m_nShownSeconds = 0;
    int32_t m_nState = POPUP_FADE_IN;
};

struct CPopupCell {
    int32_t m_nElement = 0; // element drawn for a pop-up in this cell
    uint8_t m_bSpawnable = 0;
};

struct CPopupKind {
    int32_t m_nMissPoints = 0;
    int32_t m_nHitPoints = 0;
    uint16_t m_nClickSound = NO_SOUND;
    float m_fFadeInSeconds = 0.0f;
    float m_fFadeOutSeconds = 0.0f;
    CViewText m_TutorialText; // only its id is used
    uint8_t m_nTutorialCell = 0;
};

// A floating score text, in memory only.
struct CScoreItem {
    float m_fLife = 1.0f; // 1 down to 0
    float m_fDuration = 0.0f;
    CVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    int32_t m_nPoints = 0; // 0 once added to the score
};

struct CClickScoreView : CLevelView {
    uint8_t m_bGrid = 0;
    uint8_t m_nGridColumns = 0;
    uint8_t m_nGridRows = 0;
    float m_fGridTop = 0.0f;
    char m_szTexture[VIEW_BACKGROUND_CHARS] = {}; // empty: cell elements keep their own textures
    uint8_t m_nSpawnDelayMin = 0;
    uint8_t m_nSpawnDelayMax = 0;
    uint8_t m_nSpawnCountLimit = 0;
    uint8_t m_nShownMin = 0;
    uint8_t m_nShownMax = 0;
    int32_t m_nNextView = -1;
    int32_t m_nNextLevel = -1;
    int32_t m_nTargetScore = 0;
    int32_t m_nBonusPoints = 0; // 0: no hints in this view
    int32_t m_nFloorScore = 0;
    float m_fBonusDuration = 0.0f;
    CViewText m_RoundLostText;
    uint16_t m_nMissSound = NO_SOUND;
    uint16_t m_nSecondSound = NO_SOUND; // registered at entry, never played
    uint8_t m_nKindCount = 0;
    std::unique_ptr<CPopupKind[]> m_pKinds;
    std::unique_ptr<uint8_t[]> m_pCellKinds; // one per cell
    std::vector<CVector3> m_pGridPositions;  // columns x rows, built by BuildGrid
    uint16_t m_nHintReward = 0;
};

// A saved slot, 16 bytes field by field: false on a short read or write.
bool ReadPopupSlot(CStream* stream, CPopupSlot& slot);
bool WritePopupSlot(CStream* stream, const CPopupSlot& slot);

class CClickScoreLevel : public CLevel {
public:
    CClickScoreLevel(WorldData* worldData, int32_t index);
    ~CClickScoreLevel() override;

    RESULT Load() override;
    RESULT Unload() override;
    void Render() override;
    // 0 when a pop-up was hit, else ERR_FAILED.
    RESULT OnClick(float x, float y) override;
    RESULT Open() override;
    RESULT Close() override;
    // Record 2 of the base, the slots, the score, the won flag and the round-lost text. A slot
    // whose cell or state the level cannot have, or a value that is not a finite number, fails
    // and leaves the round as it was.
    RESULT SaveCurrent(CStream* stream) override;
    RESULT LoadCurrent(CStream* stream, int32_t version) override;
    // The common part, then the cells once and a click-score part per view. More than
    // MAX_POPUP_CELLS cells, a cell element the scene lacks, a cell kind or tutorial cell beyond
    // the counts is refused.
    RESULT LoadFromRaw(CStream* stream) override;
    RESULT CheckReferences() override;
    int32_t GetZoomMode() override { return 1; }
    bool IsAbuseCheckDisabled() override { return true; }
    bool IsDragInput() override { return true; }
    bool IsToolbarHidden() override { return true; }
    bool IsMenubarHidden() override { return false; }
    // The charge never fills here: each round starts charged, so one hint serves a round.
    bool IsHintChargePaused() override { return true; }
    bool IsHintDisabled() override;
    void OnEnter() override;
    RESULT StartPhase(int32_t phase) override;
    bool IsTutorialRepeated() override { return true; }
    bool IsArrowsPhase() override { return false; }
    RESULT CreateViews() override;
    RESULT Move() override;
    void UseHint() override { AddBonusScore(); }
    void StartTutorial() override;
    RESULT NextTutorialStep() override;
    void RenderTutorial() override;
    // The developer's solve: the round is won.
    void Solve() override { m_bWon = 1; }

    void AddBonusScore();
    void AddScoreItem(const CPopupSlot& slot, uint32_t index);
    // 0 when the round was decided (won, or lost and started again), else ERR_FAILED.
    RESULT CheckRound();
    RESULT BuildGrid();
    void ResetRound();
    void SpawnPopups();
    // Slots of the current view: the grid's places in grid mode, else one per cell.
    uint32_t SlotCount();

    C3DTexture* m_pTexture = nullptr;
    CVector3 m_vCounterPosition{0.0f, 0.0f, 0.0f};
    std::unique_ptr<CPopupSlot[]> m_pSlots;
    uint32_t m_nSlotCount = 0;
    int32_t m_nScore = 0;
    uint8_t m_bWon = 0;
    uint32_t m_nCellCount = 0;
    std::unique_ptr<CPopupCell[]> m_pCellRecords;
    std::unique_ptr<CVector3[]> m_pCellCenters;
    float m_fSpawnCountdown = 0.0f;
    std::vector<CScoreItem> m_listScoreItems;
    int32_t m_nTutorialKind = -1;

protected:
    CClickScoreView* ScoreView() { return static_cast<CClickScoreView*>(GetView(m_nCurrentView)); }
    // The kind of a cell in the current view; null for a cell or kind it does not have.
    const CPopupKind* KindOf(uint32_t cell);
    // The element of a cell, or -1.
    int32_t CellElement(uint32_t cell) const;
    // Grid place i (the origin for a slot the grid does not have), and a cell's modelled centre.
    CVector3 GridPosition(const CClickScoreView& view, uint32_t slot) const;
    CVector3 CellCentre(uint32_t cell) const;
    // The matrix slot i's element is drawn with: the scene's, with the cell's centre moved to the
    // grid place in grid mode.
    CMatrix4 SlotMatrix(const CClickScoreView& view, uint32_t slot, uint32_t cell) const;
    // Where slot i's pop-up shows on the screen: its cell's centre through that matrix.
    CVector3 SlotPosition(const CClickScoreView& view, uint32_t slot, uint32_t cell) const;
    // Spawn placement: a cell that may show a pop-up, a free slot, and whether the cell is clear
    // of every pop-up out; -1 when the draws gave none.
    int32_t DrawCell(const CClickScoreView& view);
    int32_t DrawSlot();
    bool IsClear(uint32_t cell) const;
    // One frame of the pop-ups and of the floating scores.
    void MovePopups(float tick);
    void MoveScoreItems(float tick);
    // The mesh given slot i's matrix.
    void PlaceSlot(C3DObject* mesh, const CClickScoreView& view, uint32_t slot, uint32_t cell);
    void RenderCounter();
    void RenderScoreItems();
    void RenderCollisions(const CClickScoreView& view);
    // The tutorial's text of the kind and the texts of its page.
    void RenderTutorialKind(const CClickScoreView& view);

private:
    // Each cell element's texture in the display mesh as the level opened, which a view without
    // a texture of its own draws with; taken when the grid is first laid out after an open.
    std::vector<C3DTexture*> m_apCellTextures;
};
