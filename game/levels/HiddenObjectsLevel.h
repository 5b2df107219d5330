// The hidden-object level: a scene whose elements are objects to find, one object type per phase.
// The toolbar lists the names still to find; a click on a listed object fades it and takes it off;
// an emptied toolbar ends the phase and the phase record says what follows. The arrows phase
// (exits clickable) and a quiz of up to four answers close a view. Linked objects, ghosts, hints,
// a per-phase timer in timed mode and the kind's ten-step tutorial complete it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/GameData.h"
#include "game/levels/Level.h"

inline constexpr int PHASE_RECORDS = 4; // phases 0 to 3, one per object type searched
inline constexpr uint8_t QUIZ_NO_CHOICE = 255;
// Failed phase starts stepped over before the arrows phase is taken instead.
inline constexpr int PHASE_FALL_THROUGH_LIMIT = 8;

// A phase of a view: its texts, how its names are listed, the time it adds in timed mode and what
// follows it (a level, else a view, else the next phase), and the tooltips closed and opened when
// it is left.
struct CLevelPhase {
    CViewText m_StartText;
    CViewText m_DoneText;
    uint8_t m_bShuffle = 0;
    int32_t m_nExtraSeconds = 0;
    uint8_t m_bGhosts = 0;
    int32_t m_nView = -1;
    int32_t m_nLevel = -1;
    int32_t m_nNextPhase = PHASE_ARROWS;
    std::unique_ptr<CSceneAction> m_pCloseTooltip;
    std::unique_ptr<CSceneAction> m_pOpenTooltip;
};

enum BranchAction {
    BRANCH_TRIGGER_TOOLTIP,
    BRANCH_SHOW,
    BRANCH_HIDE,
    BRANCH_DISABLE,
    BRANCH_ENABLE,
    BRANCH_SET_VIEW,
    BRANCH_ACTIONS
};

// What an answer leads to: branch 0 for a right answer, 1 for a wrong one.
struct CQuizBranch {
    int32_t m_nMessage = -1;
    std::unique_ptr<CSceneAction> m_aActions[BRANCH_ACTIONS]; // null: nothing to run
    int32_t m_nView = -1;
    int32_t m_nLevel = -1;
    uint16_t m_nSound = NO_SOUND;
};

struct CQuizAnswer {
    uint8_t m_bCorrect = 0;
    int32_t m_nAnswerText = -1; // -1: absent
    CQuizBranch m_aBranch[2];
};

struct CHiddenObjectsView : CLevelView {
    int32_t m_nToolbarMaxVisible = 0;
    int32_t m_nMaxToolbarIds = 0;
    int32_t m_nFirstPhase = 0;
    std::unique_ptr<CSceneAction> m_pLinkAction;
    int32_t m_nLinkView = -1;
    int32_t m_nLinkLevel = -1;
    int32_t m_nLinkPhase = PHASE_ENTER; // 14: the current phase restarts
    CViewText m_LinkText;
    std::unique_ptr<CSceneAction> m_pPinAction;
    CLevelPhase m_aPhases[PHASE_RECORDS];
    uint16_t m_nGhostClickSound = NO_SOUND;
    int32_t m_nQuizQuestion = -1; // -1: no quiz
    int32_t m_nQuizLayout = 0;    // 1: one column of answers, else two
    CQuizAnswer m_aAnswers[QUIZ_ANSWERS];
    uint16_t m_anClickSounds[PHASE_RECORDS] = {NO_SOUND, NO_SOUND, NO_SOUND, NO_SOUND};
    uint16_t m_anAllFoundSounds[PHASE_RECORDS] = {NO_SOUND, NO_SOUND, NO_SOUND, NO_SOUND};
};

// The answer order of a quiz: a permutation of 0 to 3 drawn with draw() (one 32-bit draw each,
// repeated while it names an answer already placed), then the present answers moved to the slots
// their number uses: one to slot 2, two to slots 1 and 3, three to slots 1 to 3.
template <class Draw> void ArrangeQuizOrder(uint8_t order[QUIZ_ANSWERS], const bool present[QUIZ_ANSWERS], Draw draw)
{
    bool placed[QUIZ_ANSWERS] = {};
    for (int slot = 0; slot < QUIZ_ANSWERS; ++slot) {
        uint32_t answer;
        do
            answer = static_cast<uint32_t>(draw()) >> 30;
        while (placed[answer]);
        placed[answer] = true;
        order[slot] = static_cast<uint8_t>(answer);
    }
    int n = 0;
    for (int i = 0; i < QUIZ_ANSWERS; ++i)
        n += present[i] ? 1 : 0;
    auto swap = [&](int a, int b) {
        const uint8_t t = order[a];
        order[a] = order[b];
        order[b] = t;
    };
    auto holds = [&](int slot) { return present[order[slot]]; };
    if (n == 1) {
        for (int slot = 0; slot < QUIZ_ANSWERS; ++slot)
            if (holds(slot)) {
                swap(slot, 2);
                break;
            }
    } else if (n == 2) {
        for (const int slot : {0, 2})
            if (holds(slot))
                swap(slot, holds(1) ? 3 : 1);
    } else if (n == 3) {
        for (int slot = 1; slot < QUIZ_ANSWERS; ++slot)
            if (!holds(slot)) {
                swap(0, slot);
                break;
            }
    }
}

class CHiddenObjectsLevel : public CLevel {
public:
    CHiddenObjectsLevel(WorldData* worldData, int32_t index);

    void Render() override;
    RESULT OnClick(float x, float y) override;
    // Record 1 of the base, then the link state and each view's link, start and done texts.
    RESULT SaveState(CStream* stream) override;
    RESULT LoadState(CStream* stream, int32_t version) override;
    // Record 2 of the base; in a quiz the answers are wrapped and ordered again.
    RESULT LoadCurrent(CStream* stream, int32_t version) override;
    // The common part, then one hidden-object part per view.
    RESULT LoadFromRaw(CStream* stream) override;
    RESULT CheckReferences() override;
    bool IsQuiz() override { return m_nPhase == PHASE_QUIZ; }
    bool IsHintChargePaused() override;
    bool IsHintDisabled() override;
    void OnEnter() override;
    RESULT StartPhase(int32_t phase) override;
    void OnLeaveLevel() override;
    bool IsArrowsPhase() override { return m_nPhase == PHASE_ARROWS; }
    bool IsMiniGame() override { return false; }
    RESULT CreateViews() override;
    CLevelView* GetView(int32_t index) override;
    void StartTimer(int32_t extraSeconds) override;
    bool OnTimeOut() override;
    RESULT Move() override;
    void OnLeaveView() override;
    void UseHint() override;
    void StartTutorial() override;
    RESULT NextTutorialStep() override;
    void RenderTutorial() override;

    // Leaves the current phase for what its record names, or, entering, starts the view's first
    // phase; phases with nothing to find are stepped over.
    virtual RESULT AdvancePhase(bool enter, const CLevelPhase* record);
    // The quiz: its texts wrapped and its answer order drawn; its drawing, which takes its clicks;
    // the chosen answer's branch.
    void SetupQuiz();
    RESULT RenderQuiz();
    RESULT OnQuizAnswer();
    // A clicked link is fading on its way to another level or view, which it asks for at the
    // fade's end.
    bool IsLinkLeaving();

    uint8_t m_abQuizOrder[QUIZ_ANSWERS] = {};
    uint8_t m_nQuizChoice = QUIZ_NO_CHOICE;
    int32_t m_nLinkElement = -1; // the LINK element clicked, while it animates
    uint8_t m_bRestoring = 0;    // elements fade back after a link: clicks wait
    uint8_t m_bLinkShown = 1;    // the LINK element was shown when clicked

protected:
    CHiddenObjectsView* HoView() { return static_cast<CHiddenObjectsView*>(GetView(m_nCurrentView)); }
    // The record of a phase 0 to 3 in the current view, else null.
    CLevelPhase* PhaseRecord(int32_t phase);
    int32_t GetNextPhase();
    // Starts phase after phase while starts fail, at most PHASE_FALL_THROUGH_LIMIT times, then
    // the arrows phase.
    void StartPhaseChain(int32_t phase);
    bool IsCandidate(const CScreenElement& element, int32_t phase) const;
    int32_t CountCandidates(int32_t phase) const;
    void FillToolbar(const CHiddenObjectsView& view, int32_t phase);
    // A phase, link or quiz target level: the exit sound of the first exit to it.
    void PlayExitSoundTo(int32_t level);
    // A sound-table entry in use kept over the next screen change.
    void MarkSound(uint16_t sound);
    // A text queued once, or every time when it repeats; not while the level is stopped when
    // stoppable.
    void QueueText(CViewText& text, bool stoppable);
    void GoToLevelOrEnd(int32_t level);
    void StartFade(CScreenElement& element);
    void OnLinkObjectDone(int32_t element);
    RESULT UpdateObjectFades();
    RESULT UpdateQuizFade();
    void RenderObjects();
    void RenderCollisions();
    // The label ids of the phase's objects and the indexes of the arrows, at their centres.
    void RenderDebugLabels();
    // Whether the quiz of the current view has a question and at least one answer.
    bool HasQuiz();
    // The tutorial's menubar page: the four buttons, each with its line of the page beside it.
    void RenderMenubarRows();
};
