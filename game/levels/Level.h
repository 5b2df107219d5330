// The base of every playable level: a layered screen whose elements are the parts of the level's
// meshes, with its views (sub-scenes with their own camera rules, texts, scene actions and ambient
// sounds), its exits, the collectible stars, the queue of texts waiting for the in-game popup, the
// stopped and time-out flags, the common part of its file and its profile records. The kinds
// derive from it and replace what they do differently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/Stream.h"
#include "game/levels/LevelConstants.h"
#include "game/levels/SceneAction.h"
#include "ui/screens/ScreenLayered.h"

class CHiddenObjectsWorld;

// Phases besides the object types 0 to 3 that the hidden-object level searches.
inline constexpr int32_t PHASE_ARROWS = 6;
inline constexpr int32_t PHASE_QUIZ = 7;
inline constexpr int32_t PHASE_ENTER = 14;

inline constexpr size_t VIEW_BACKGROUND_CHARS = 260;
// A level file with more views than this is refused.
inline constexpr int32_t MAX_LEVEL_VIEWS = 1024;
// Bytes of a text record in files and profiles.
inline constexpr uint32_t VIEW_TEXT_BYTES = 10;

inline constexpr uint16_t NO_SOUND = 0xFFFF;
inline constexpr uint16_t NO_STAR = 0xFFFF;
// Draws of one star's place before the last one is kept.
inline constexpr int STAR_PLACE_TRIES = 200;
// Draws of the next star before the one after the current is taken.
inline constexpr int STAR_PICK_TRIES = 64;

// An exit: an arrow element and the level it leads to (the level count: the end of the game).
struct CLevelExit {
    int32_t m_nElement;
    int32_t m_nTarget;
};

// A collectible star, in the 1024 x 768 reference layout.
struct CLevelStar {
    float m_fX, m_fY, m_fZ;
    uint32_t m_dwFlags; // element flags
    float m_fAlpha;
};

// A text of a view: the string id (-1 none), whether it is used every time, and whether it was.
struct CViewText {
    int32_t m_nText = -1;
    uint8_t m_bRepeat = 0;
    int32_t m_nTextReserved = 0; // kept and saved, never read
    uint8_t m_bShown = 0;

    // Marks the text used: shown again next time only when it repeats.
    void MarkUsed() { m_bShown = !m_bRepeat; }
};

// A text record of a level file or profile, 10 bytes field by field: false on a short read or write.
bool ReadViewText(CStream* stream, CViewText& text);
bool WriteViewText(CStream* stream, const CViewText& text);

// An ambient sound of a view; delays in frame units.
struct CLevelAmbient {
    float m_fMinDelay = 0.0f;
    float m_fMaxDelay = 0.0f;
    uint16_t m_nSound = NO_SOUND;
    uint8_t m_bLoop = 0;
    uint8_t m_bFinished = 0; // in memory only
};

// The entry actions in stored order, and the leave actions in stored order.
enum EntryAction {
    ENTRY_SHOW,
    ENTRY_HIDE,
    ENTRY_DISABLE,
    ENTRY_ENABLE,
    ENTRY_CLOSE_TOOLTIP,
    ENTRY_OPEN_TOOLTIP,
    ENTRY_ACTIONS
};
enum LeaveAction {
    LEAVE_CLOSE_TOOLTIP,
    LEAVE_OPEN_TOOLTIP,
    LEAVE_SET_VIEW,
    LEAVE_SHOW,
    LEAVE_HIDE,
    LEAVE_DISABLE,
    LEAVE_ENABLE,
    LEAVE_ACTIONS
};

// The common part of every kind's view record; each kind derives its own.
struct CLevelView {
    CLevelView() = default;
    virtual ~CLevelView() = default;
    CLevelView(CLevelView&&) = default;
    CLevelView& operator=(CLevelView&&) = default;

    uint8_t m_bNoAbuseCheck = 0;
    int32_t m_nZoomMode = 0; // 0 free, 1 fit zoom, 2 maximum zoom
    uint8_t m_bDragInput = 0;
    uint8_t m_bPanInverted = 0;
    uint8_t m_bNoMenubar = 0;
    uint8_t m_bNoToolbar = 0;
    float m_fExtraZoom = 0.0f;
    float m_fToolbarSpeed = 1.0f;
    uint16_t m_nIntroSound = NO_SOUND;
    CViewText m_IntroText;
    char m_szBackground[VIEW_BACKGROUND_CHARS] = {}; // shown behind the intro text while loading
    CViewText m_EntryText;
    std::unique_ptr<CSceneAction> m_aEntryActions[ENTRY_ACTIONS]; // null: nothing to run
    CViewText m_TimeOutText;
    uint16_t m_nTimeOutSound = NO_SOUND;
    CViewText m_LeaveText;
    std::unique_ptr<CSceneAction> m_aLeaveActions[LEAVE_ACTIONS];
    CLevelAmbient m_aAmbient[2];
    std::unique_ptr<uint16_t[]> m_pExitSounds; // one per exit, only when the level has exits
};

class CLevel : public CScreenLayered {
public:
    CLevel(WorldData* worldData, int32_t index);
    ~CLevel() override = default;

    // The layered screen's meshes and the stars' array, none current.
    RESULT Load() override;
    RESULT Unload() override;
    void Render() override {}
    // The level's meshes, then the stars placed when none is current.
    RESULT Open() override;
    RESULT Close() override;
    // Record 1: the layered state, phase, view, intro text, queue, flags and each view's intro,
    // entry and leave texts. Record 2: the layered current part, the ambient timers and the stars.
    RESULT SaveState(CStream* stream) override;
    RESULT SaveCurrent(CStream* stream) override;
    RESULT LoadState(CStream* stream, int32_t version) override;
    RESULT LoadCurrent(CStream* stream, int32_t version) override;
    // The layered definition, then the common part of the level file: views, start view, exits and
    // each view's common record. A view count outside 1 to MAX_LEVEL_VIEWS, a start view outside
    // them, counts beyond the bytes left or a short read fail.
    RESULT LoadFromRaw(CStream* stream) override;
    // Once every level and tooltip exists: the file's exits, views and scene actions must name
    // existing ones. ERR_FAILED with one log line naming the file, record and field, and the
    // world's last error set.
    virtual RESULT CheckReferences();

    // What the camera and the pointer routing ask of the current view.
    int32_t GetZoomMode() override;
    float GetMaxZoom() override { return 0.0f; } // the world's MAX_ZOOM_REF_RATIO
    float GetToolbarSpeed() override;
    bool IsAbuseCheckDisabled() override;
    bool IsDragInput() override;
    bool IsPanInverted() override;
    bool IsMenubarHidden() override;
    bool IsToolbarHidden() override;
    bool IsHintChargePaused() override;
    bool IsHintDisabled() override;
    // Star pick, then exits in the arrows phase: 0 when consumed, ERR_FAILED for a miss.
    RESULT OnClick(float x, float y) override;

    // Entering and leaving: the view's sounds registered, a phase started, the level left.
    void OnEnter() override;
    RESULT StartPhase(int32_t phase) override;
    void OnLeaveLevel() override;
    // A view is left for another view or level: its leave text is queued, once unless it
    // repeats, unless the level was stopped.
    virtual void OnLeaveView();
    // Whether the kind's first-time tutorial is shown at every entry.
    virtual bool IsTutorialRepeated() { return false; }
    // True while stars are out of play (the base and the arrows phase).
    virtual bool IsArrowsPhase() { return true; }
    virtual bool IsMiniGame() { return true; }
    // The kind's view records; ERR_FAILED in the base.
    virtual RESULT CreateViews() { return ERR_FAILED; }
    // View record index; null when the level has no such view.
    virtual CLevelView* GetView(int32_t index);
    // Timed mode: the base stops the timer and clears the time-out.
    virtual void StartTimer(int32_t extraSeconds);
    virtual bool OnTimeOut();
    // An exit to the level count was taken: the ambient sounds stop, the game ends.
    virtual void OnGameEnd();
    // One frame: 3 while something animates, else 0.
    virtual RESULT Move() { return 0; }
    // The arrows of the exits, fading or shown: through the scene, or the pinned ones on the
    // screen as the fit places it.
    virtual void RenderArrows();
    // The hint button gave a hint: the star rule.
    virtual void UseHint();
    virtual void OnStarFound();
    // The tutorial (no step follows the first: ERR_FAILED) and the solution picture.
    virtual void StartTutorial() {}
    virtual RESULT NextTutorialStep() { return ERR_FAILED; }
    virtual void RenderTutorial() {}
    virtual void RenderSolution() {}
    // The developer's solve key on a mini-game: its board is finished, and its Move leaves the
    // view. The hidden-object phases are solved by the world.
    virtual void Solve() {}

    // The texts waiting for the in-game popup, first in first out; -1 when none waits.
    int32_t FrontMessage() const;
    void PopMessage();
    void PushMessage(int32_t text);
    // The intro text of a view (-1 the current one), handed out once unless it repeats.
    int32_t GetIntroText(int32_t view);
    void UpdateAmbientSounds();
    void ResetAmbientSounds();
    // The stars: placement at Open, the next one in play, its fade (false), its drawing.
    void PlaceStars();
    void PickNextStar();
    bool UpdateStarFade();
    void RenderStar();
    void RenderStarDebug();
    // Tutorial drawing shared by the kinds.
    void RenderTutorialPage();
    void RenderTutorialIcon(float y);
    void RenderTutorialPopup();
    // A mini-game's first tutorial page: the popup's page, its format symbol a line feed when
    // the view rewards hints, else the end of the text.
    void RenderTutorialReward(bool reward);

    int32_t m_nViewCount = 0;
    std::vector<std::unique_ptr<CLevelView>> m_pViews; // made by CreateViews, m_nViewCount of them
    int32_t m_nKindIndex = 4;
    int32_t m_nCurrentView = 0;
    int32_t m_nPhase = PHASE_ENTER;
    std::unique_ptr<CLevelExit[]> m_pExits;
    uint32_t m_nExitCount = 0;
    int32_t m_nIntroText = -1;
    std::unique_ptr<int32_t[]> m_pMessages;
    uint32_t m_nMessageCount = 0;
    uint8_t m_bStopped = 0; // time-out or link taken: the leave actions are skipped
    uint8_t m_bTimeOut = 0;
    struct AmbientTimer {
        float m_fElapsed = 0.0f;
        float m_fDelay = 0.0f;
    } m_aAmbientTimers[2];
    std::unique_ptr<CLevelStar[]> m_pStarList;
    uint16_t m_nCurrentStar = NO_STAR;
    float m_fStarAngle = 0.0f;
    uint16_t m_nStarCount = 0;

protected:
    CHiddenObjectsWorld* World() const;
    CLevelView* CurrentView() { return GetView(m_nCurrentView); }
    // V views of the kind's record type into m_pViews.
    template <class View> RESULT CreateViewsOf()
    {
        m_pViews.clear();
        for (int32_t i = 0; i < m_nViewCount; ++i) {
            std::unique_ptr<CLevelView> view(new (std::nothrow) View());
            if (!view)
                return ERR_FAILED;
            m_pViews.push_back(std::move(view));
        }
        return 0;
    }
    // A refused field: logs "record index: field" with the file's name, sets the world's last
    // error and gives ERR_FAILED.
    RESULT Refuse(const char16_t* record, int32_t index, const char16_t* field) const;
    // Whether a phase, link or quiz target names -1 or an existing view or level (the level count
    // included: the end of the game).
    bool IsViewTarget(int32_t view) const { return view == -1 || (view >= 0 && view < m_nViewCount); }
    bool IsLevelTarget(int32_t level) const;
    // A scene action of a view record whose references must exist: 0, or the refusal.
    RESULT CheckAction(const CSceneAction* action, int32_t view, const char16_t* field) const;
    // Whether a sound-table index names an entry (0xffff and beyond the table: none).
    bool IsSound(uint16_t sound) const;
    // Gives a sound-table entry its data through the world, when the index names one: each
    // level's OnEnter does it for the sounds its view may play.
    void AddSound(uint16_t sound, bool loop = false);
    // Plays a sound-table entry with an audio module at a sound volume not 0; mark: in use,
    // it is kept over the next screen change.
    void PlaySound(uint16_t sound, bool mark);
    // The way out of a finished mini-game view, asked by Move every frame while it is finished:
    // its next view, its next level, the end of the game (the level count) or, naming neither,
    // the exits. False while the level or a tooltip animates, after a time-out, or while the
    // finished picture shows or is on its way; true once asked, the change then on its way.
    bool LeaveFinishedView(int32_t nextView, int32_t nextLevel);
    // Both ambient timers re-armed with fresh delays.
    void RestartAmbientTimers();
    // Runs an action, skipping a missing one.
    static void Run(const std::unique_ptr<CSceneAction>& action, int32_t param);
    // Every tooltip not completed checks whether it is now.
    void CheckTooltipsDone();
    // Whether a mini-game's board or grid is laid out for the current view. Open lays it out; a
    // view entered without the level opening again (a view change) is laid out at its phase start.
    bool IsLaidOut() const { return m_nLaidOutView == m_nCurrentView; }
    // Laid out for the current view, or for none (its geometry released).
    void SetLaidOut(bool laidOut) { m_nLaidOutView = laidOut ? m_nCurrentView : -1; }

private:
    int32_t m_nLaidOutView = -1;
};
