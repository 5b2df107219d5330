// Stand-in of the level base until the levels are built: the interface the game world calls, a
// level that holds no views, elements or exits, cannot be read from its file or opened, animates
// nothing and draws nothing, answers every question of the camera and the pointer with the neutral
// value, and keeps the queue of its texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"
#include "ui/screens/ScreenLayered.h" // the elements, and the screen type codes of the kinds

// Phases besides the object types 0 to 3 that the hidden-object level searches.
inline constexpr int32_t PHASE_ARROWS = 6;
inline constexpr int32_t PHASE_QUIZ = 7;
inline constexpr int32_t PHASE_ENTER = 14;

inline constexpr size_t VIEW_BACKGROUND_CHARS = 260;

// The object type of the arrows that lead to other levels.
inline constexpr int32_t OBJECT_TYPE_AO = 6;

// An exit: an arrow element and the level it leads to (the level count: the end of the game).
struct CLevelExit {
    int32_t m_nElement;
    int32_t m_nTarget;
};

// A text of a view: the string id (-1 none), whether it is used every time, and whether it was.
struct CViewText {
    int32_t m_nText = -1;
    uint8_t m_bRepeat = 0;
    int32_t m_nTextReserved = 0;
    uint8_t m_bShown = 0;
};

// What every kind's view record begins with, as far as the world reads it.
struct CLevelView {
    float m_fExtraZoom = 0.0f;
    uint16_t m_nIntroSound = 0xFFFF; // 0xFFFF none
    CViewText m_IntroText;
    char m_szBackground[VIEW_BACKGROUND_CHARS] = {}; // shown behind the intro text while loading
};

class CLevel : public CWorldModule {
public:
    CLevel(WorldData* worldData, int32_t index) : CWorldModule(worldData), m_nIndex(index) {}
    ~CLevel() override = default;
    CLevel(const CLevel&) = delete;
    CLevel& operator=(const CLevel&) = delete;

    // The level's part of its file: ERR_FAILED, no level can be read yet.
    virtual RESULT LoadFromRaw(CStream* stream);
    // The profile records: ERR_FAILED, a level that was never read has none.
    virtual RESULT SaveState(CStream* stream);
    virtual RESULT SaveCurrent(CStream* stream);
    virtual RESULT LoadState(CStream* stream, int32_t version);
    virtual RESULT LoadCurrent(CStream* stream, int32_t version);
    // Puts found elements of a type back; false: nothing was found.
    virtual bool RestoreFound(int32_t type, int32_t exceptIndex);
    // The timer ran out.
    virtual bool OnTimeOut();
    // View record index; null: the level has none.
    virtual CLevelView* GetView(int32_t index);

    // The screen: its geometry, which the stand-in cannot load, and the view's rules (none hides
    // anything).
    virtual RESULT Open();
    virtual RESULT Close();
    virtual bool IsMenubarHidden();
    virtual bool IsToolbarHidden();
    virtual bool IsHintChargePaused();
    // Entering and leaving: the view's sounds registered, a phase started, the flags kept for a
    // restore, the view and the level left.
    virtual void OnEnter();
    virtual RESULT StartPhase(int32_t phase);
    virtual void SnapshotFlags();
    virtual void OnLeaveLevel();
    virtual void OnLeaveView();
    // The first-time tutorial of the kind is shown again at every entry.
    virtual bool IsTutorialRepeated();
    // One frame: 3 while something animates, else 0.
    virtual RESULT Move();
    // The tutorial (no step follows the first: ERR_FAILED) and the solution picture.
    virtual void StartTutorial();
    virtual RESULT NextTutorialStep();
    virtual void RenderTutorial();
    virtual void RenderSolution();

    // What the camera and the pointer routing ask of the current view: the free zoom, the
    // world's maximum (0), no quiz, and nothing hidden, disabled or taken over.
    virtual int32_t GetZoomMode();
    virtual float GetMaxZoom();
    virtual bool IsQuiz();
    virtual bool IsDragInput();
    virtual bool IsPanInverted();
    virtual bool IsHintDisabled();
    virtual bool IsAbuseCheckDisabled();
    // The pointer at layout positions; a drag-input level takes the press, each move with its step
    // and the release that ends a drag. ERR_FAILED: not handled.
    virtual RESULT OnMouseDown(float x, float y);
    virtual RESULT OnMouseMove(float x, float y, const CVector3& delta);
    virtual RESULT OnMouseUp(float x, float y);
    // A click: 0 when something was hit, ERR_FAILED for a miss.
    virtual RESULT OnClick(float x, float y);
    // The hint button gave a hint.
    virtual void UseHint();
    // An exit to the level count was taken.
    virtual void OnGameEnd();
    // The developer's solve key on a mini-game: its board is finished, and its Move leaves the
    // view. The hidden-object phases are solved by the world.
    virtual void Solve();

    // The texts waiting for the in-game popup, first in first out; -1 when none waits.
    int32_t FrontMessage() const;
    void PopMessage();
    void PushMessage(int32_t text);
    // The intro text of a view (-1 the current one), handed out once unless it repeats.
    int32_t GetIntroText(int32_t view);
    void UpdateAmbientSounds();
    void ResetAmbientSounds();
    // The stars: their fade (false) and their drawing.
    bool UpdateStarFade();
    void RenderStar();

    int32_t m_nIndex; // the number in the level's file names
    int32_t m_nType = SCREEN_LEVEL;
    uint8_t m_bObjectsLoaded = 0; // between Open and Close
    uint8_t m_bSaveState = 1;
    int32_t m_nViewCount = 0;
    int32_t m_nKindIndex = 4;
    int32_t m_nCurrentView = 0;
    int32_t m_nPhase = 14;
    int32_t m_nIntroText = -1;
    std::unique_ptr<int32_t[]> m_pMessages;
    uint32_t m_nMessageCount = 0;
    // The layered screen's reference size and elements.
    float m_fRefWidth = 1024.0f;
    float m_fRefHeight = 768.0f;
    std::unique_ptr<CScreenElement[]> m_pElements;
    uint32_t m_nElements = 0;
    std::unique_ptr<CLevelExit[]> m_pExits;
    uint32_t m_nExitCount = 0;
};
