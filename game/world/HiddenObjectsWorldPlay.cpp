// The game world's play: a level or view asked for, the change to it behind the loading picture
// (through the waiting popup when the view has an intro text), the entry, the frames of play with
// the HUD and the tooltips, and the screens over play: its messages, a puzzle's solution, the
// click-abuse penalty, the pause and the tutorial.
#include "core/ProgressRecord.h"
#include "engine/audio/Sound.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/Hint.h"
#include "game/levels/Level.h"
#include "game/levels/ScreenLayeredTimer.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Stars.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/SoundEntry.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/PopupText.h"
#include "ui/screens/ScreenLayeredMenu.h"
#include "ui/screens/TpxBackground.h"
#include "ui/screens/TpxScreenshot.h"

namespace {

// A busy result: the level or a tooltip animates, and play's messages wait.
constexpr int32_t BUSY = 3;

// The page pointer starts at the text itself; once it points elsewhere there is an earlier page to
// go back to.
bool ShowsPreviousPage(const CPopupText& popup) { return popup.m_pPage && popup.m_pPage != popup.m_wszText; }

} // namespace

// Gives null for an index out of range and also for an empty slot, so callers test the result.
CScreenLayeredTooltip* CHiddenObjectsWorld::TooltipAt(int32_t index) const
{
    if (!m_ppTooltips || index < 0 || static_cast<uint32_t>(index) >= m_nTooltipCount)
        return nullptr;
    return m_ppTooltips[index];
}

// Only notes the request. RenderLevelChange leaves the old level and EnterLevel makes the change.
// A level out of range is ignored, and an earlier request stands.
void CHiddenObjectsWorld::GoToLevel(int32_t level)
{
    if (level < 0 || static_cast<uint32_t>(level) >= m_nLevelCount)
        return;
    // The current view is told it is being left, except when the same level is asked for again
    // without a view.
    if (CLevel* current = LevelAt(m_nCurrentLevel); current && (m_nCurrentLevel != level || m_nRequestedView != -1))
        current->OnLeaveView();
    m_nRequestedLevel = level;
}

void CHiddenObjectsWorld::GoToView(int32_t view)
{
    // A view belongs to the current level; without one, or outside its views, there is nothing
    // to go to.
    if (!IsViewOfLevel(m_nCurrentLevel, view) || view == -1)
        return;
    // Must be set before GoToLevel, which reads it to decide whether the current view is being
    // left.
    m_nRequestedView = view;
    GoToLevel(m_nCurrentLevel);
}

// A view of -1 means that none was asked for, so it is accepted even when the level does not
// exist. Otherwise a level with 3 views accepts 0, 1 and 2.
bool CHiddenObjectsWorld::IsViewOfLevel(int32_t level, int32_t view) const
{
    if (view == -1)
        return true;
    const CLevel* entered = LevelAt(level);
    return entered && view >= 0 && view < entered->m_nViewCount;
}

// The range test relies on the order of the state values: the states from STATE_OUTRO_FADE to
// STATE_OUTRO must stay together.
bool CHiddenObjectsWorld::IsLevelChangePending() const
{
    return m_nRequestedLevel != -1 || m_nNextState == STATE_OUTRO_FADE ||
           (m_nState >= STATE_OUTRO_FADE && m_nState <= STATE_OUTRO);
}

// Draws the screenshot while the fade runs, then leaves the old level and picks the next state.
// That is STATE_LEVEL_LOAD when there is an intro text to show and STATE_LEVEL_ENTER_DIRECT when
// there is none.
void CHiddenObjectsWorld::RenderLevelChange()
{
    if (m_pScreenshot)
        m_pScreenshot->RenderOpaque();
    // A view of the same level needs no loading picture and does not wait.
    const bool viewRequested = m_nRequestedView != -1;
    if (!IsFadeOver() && !viewRequested)
        return;
    // Runs for a new level and also for a new view of the same level, but not when the same level
    // is simply asked for again.
    if (CLevel* current = LevelAt(m_nCurrentLevel); current && (m_nCurrentLevel != m_nRequestedLevel || viewRequested))
        current->OnLeaveLevel();
    CLevel* requested = LevelAt(m_nRequestedLevel);
    const CLevelView* view =
        requested ? requested->GetView(viewRequested ? m_nRequestedView : requested->m_nCurrentView) : nullptr;
    if (ShowLevelIntroText() >= 0) {
        if (view && view->m_szBackground[0] && m_pBackground) {
            char16_t name[VIEW_BACKGROUND_CHARS] = {};
            // Widens the name unit by unit. The cast to unsigned char keeps a byte such as 0xE9 as
            // 0x00E9, where a signed char would give 0xFFE9. The loop stops one short of the end,
            // so the zero from the initialiser always ends the name.
            for (size_t i = 0; i + 1 < VIEW_BACKGROUND_CHARS && view->m_szBackground[i]; ++i)
                name[i] = static_cast<unsigned char>(view->m_szBackground[i]);
            m_pBackground->SetBackground(name);
        }
        SetNextState(STATE_LEVEL_LOAD, true);
    } else {
        SetNextState(STATE_LEVEL_ENTER_DIRECT, false);
    }
    if (!viewRequested && m_pBackground)
        m_pBackground->RenderLoading();
}

void CHiddenObjectsWorld::RenderWaitingPopup()
{
    if (m_pPopupTextWaiting)
        RenderPopup(m_pPopupTextWaiting, false, true);
    if (m_pBackground)
        m_pBackground->RenderBackground(true, false, false, false);
}

void CHiddenObjectsWorld::EnterRequestedLevel()
{
    EnterLevel(m_nRequestedLevel);
    TickAfterLoad();
}

// An answer given while the fade still runs is not acted on; afterwards any answer but 0 starts
// play.
void CHiddenObjectsWorld::MoveLevelIntro()
{
    const int32_t answer = MovePopup(m_pPopupTextWaiting, false);
    if (IsFadeOver() && answer != 0)
        SetNextState(STATE_PLAY, true);
}

// Either goes on with the level the player is already in, or closes the old level and starts a
// phase in the new one. Both ways then mark the record as started, load the sounds and reset the
// camera, the toolbar and the tooltips.
void CHiddenObjectsWorld::EnterLevel(int32_t level)
{
    GameData& gd = m_GameData;
    CLevel* entered = LevelAt(level);
    if (!entered)
        return;
    if (m_pMenuCurrent && m_pMenuCurrent->m_bObjectsLoaded)
        m_pMenuCurrent->Close();
    // A view the level does not have would leave it with no view record: no phase, nothing drawn.
    if (!IsViewOfLevel(level, m_nRequestedView))
        m_nRequestedView = -1;

    const ProgressRecord* normal = GetProfileRecord(MODE_NORMAL, gd.m_nProfile);
    const ProgressRecord* timed = GetProfileRecord(MODE_TIMED, gd.m_nProfile);
    // A start in either mode counts, whichever mode is being played now.
    const bool started = (normal && normal->m_bStarted) || (timed && timed->m_bStarted);
    if (started && level == m_nCurrentLevel && m_nRequestedView == -1) {
        // The game goes on where it was: the phase is not restarted.
        m_nRequestedLevel = -1;
        const CLevelView* view = entered->GetView(entered->m_nCurrentView);
        // The intro sound plays again only while the view's intro text has not been marked as
        // shown. The index is checked against m_nSoundCount because it goes straight into
        // m_pSounds below.
        if (m_pAudioEngine && gd.m_fSoundVolume != 0.0f && view && view->m_nIntroSound < gd.m_nSoundCount &&
            !view->m_IntroText.m_bShown) {
            AddAudio(view->m_nIntroSound, false);
            gd.m_pSounds[view->m_nIntroSound].m_pSound->Play();
        }
        if (!entered->m_bObjectsLoaded)
            entered->Open();
        entered->ResetAmbientSounds();
    } else {
        // Noted now because m_nRequestedView is reset further down. GoToView asks only for views
        // of the current level, so on a view change the level keeps its objects loaded instead of
        // being closed and opened again.
        const bool viewRequested = m_nRequestedView != -1;
        if (CLevel* current = LevelAt(m_nCurrentLevel); current && current->m_bObjectsLoaded && !viewRequested)
            current->Close();
        // Changed only after the old level is closed, since the lookup above needs the old index.
        m_nCurrentLevel = level;
        m_nRequestedLevel = -1;
        if (viewRequested) {
            entered->m_nCurrentView = m_nRequestedView;
            m_nRequestedView = -1;
        }
        if (!entered->m_bObjectsLoaded)
            entered->Open();
        // The type test is what makes both casts below valid. The phase indexes a table of
        // PHASE_RECORDS entries, so a phase outside it passes a null record to AdvancePhase.
        if (entered->m_nType == SCREEN_LEVEL_HIDDEN_OBJECTS) {
            auto* view = static_cast<CHiddenObjectsView*>(entered->GetView(entered->m_nCurrentView));
            const int32_t phase = entered->m_nPhase;
            const CLevelPhase* record = view && phase >= 0 && phase < PHASE_RECORDS ? &view->m_aPhases[phase] : nullptr;
            static_cast<CHiddenObjectsLevel*>(entered)->AdvancePhase(true, record);
        } else {
            entered->StartPhase(PHASE_ENTER);
        }
        entered->SnapshotFlags();
        for (uint32_t i = 0; m_ppTooltips && i < m_nTooltipCount; ++i)
            if (m_ppTooltips[i])
                m_ppTooltips[i]->SnapshotFlags();
        // Clearing the seen flag makes RenderPlay show the tutorial again for a level that asks
        // for it each time.
        ProgressRecord* record = GetCurrentRecord();
        const int32_t kind = entered->m_nKindIndex;
        if (record && entered->IsTutorialRepeated() && kind >= 0 && kind < TUTORIAL_KINDS)
            record->m_abTutorialSeen[kind] = 0;
    }

    // With this flag set, a later entry to the same level without a view takes the branch that
    // goes on. In developer mode the flag is set in memory, but the profile file is not written
    // here.
    if (ProgressRecord* record = GetCurrentRecord()) {
        record->m_bStarted = 1;
        if (!gd.m_bDeveloper)
            SaveProfileFile(gd.m_nMode, gd.m_nProfile);
    }
    // With the sound volume at zero, neither the OnEnter calls nor the sound loads are made.
    if (gd.m_fSoundVolume != 0.0f) {
        entered->OnEnter();
        for (uint32_t i = 0; m_ppTooltips && i < m_nTooltipCount; ++i)
            if (m_ppTooltips[i])
                m_ppTooltips[i]->OnEnter();
        if (m_pHint)
            m_pHint->LoadSound();
        if (m_pStars)
            m_pStars->LoadSound();
        if (m_pMenuDialog)
            m_pMenuDialog->LoadSound();
    }
    ReleaseUnusedSounds();
    if (m_pHint)
        m_pHint->StopEffect();
    ResetCamera();
    if (m_pToolbar)
        m_pToolbar->UpdateMenubarButtons();
    for (uint32_t i = 0; m_ppTooltips && i < m_nTooltipCount; ++i)
        if (m_ppTooltips[i])
            m_ppTooltips[i]->Hide();
    ApplyMusicVolume();
}

// Runs one frame of play: tooltips, then the level, the HUD and the timer. The two busy results it
// stores are what RenderPlay reads before it lets a message or the tutorial appear.
void CHiddenObjectsWorld::MovePlay()
{
    GameData& gd = m_GameData;
    int32_t tooltips = 0;
    // Each tooltip moves even after one has reported busy; the last result that is not 0 is kept.
    for (uint32_t i = 0; m_ppTooltips && i < m_nTooltipCount; ++i)
        if (m_ppTooltips[i])
            if (const int32_t result = m_ppTooltips[i]->Move())
                tooltips = result;
    m_nTooltipBusy = tooltips;

    if (CLevel* level = LevelAt(m_nCurrentLevel)) {
        level->UpdateAmbientSounds();
        m_nLevelBusy = level->Move();
        level->UpdateStarFade();
        // The HUD stands still while a text waits for the in-game popup.
        if (level->FrontMessage() == -1) {
            if (m_pToolbar)
                m_pToolbar->Update();
            if (m_pHint) {
                m_pHint->UpdateEffect();
                if (!level->IsHintChargePaused())
                    m_pHint->UpdateCharge();
            }
        }
    }
    // The mode is tested first, so the timer does not run down in the other modes.
    if (gd.m_nMode == MODE_TIMED && m_pTimer && m_pTimer->Move() == TIMER_RAN_OUT)
        OnTimeOut();
    AddPlayTime(gd.m_nMode, gd.m_nProfile);
}

// Draws from back to front: the level, the timer, the hint effect, the toolbar, the menu bar and
// the tooltips. Only then does it decide whether a message, the quiz or a tutorial comes up, so it
// changes state as well as drawing.
void CHiddenObjectsWorld::RenderPlay()
{
    GameData& gd = m_GameData;
    CLevel* level = LevelAt(m_nCurrentLevel);
    if (!level)
        return;
    level->Render();
    level->RenderStar();
    if (gd.m_nMode == MODE_TIMED && m_pTimer) {
        m_pTimer->RenderMesh();
        int32_t input = 0;
        if (m_pMenuDialog) {
            m_pMenuDialog->HideNavButtons();
            // The button fades with the timer: an alpha of 0.5 is passed as 127, the fraction
            // being cut.
            m_pMenuDialog->ShowTimerButton(static_cast<int32_t>(m_pTimer->m_fAlpha * 255.0f));
            m_pMenuDialog->UpdateNavButtons();
            input = m_pMenuDialog->GetNavInput();
            m_pMenuDialog->RenderNavButtons();
        }
        m_pTimer->RenderText();
        // A click on the timer button ends the time just as MovePlay does when the timer runs out.
        if (input == NAV_TIMER) {
            PlayClickSound();
            OnTimeOut();
        }
    }
    if (m_pHint)
        m_pHint->RenderEffect();
    if (!level->IsToolbarHidden() && m_pToolbar) {
        m_pToolbar->RenderBar();
        m_pToolbar->RenderItems();
    }
    if (!level->IsMenubarHidden()) {
        if (m_pToolbar)
            m_pToolbar->RenderMenubar();
        if (m_pHint)
            m_pHint->RenderTimer(0.0f);
        RenderTooltips();
    }

    // One message at most, and none while something animates or the tutorial comes.
    if (m_nLevelBusy != 0 || m_nTooltipBusy != 0 || m_nNextState == STATE_TUTORIAL)
        return;
    m_nPrevState = STATE_NONE;
    const bool shown = ShowIngameMessage(STATE_MESSAGE) >= 0;
    // The quiz is drawn only when no message has come up, no state is waiting and the fade is
    // over; until then the full fade covers it. The return also keeps the tutorial from starting
    // during the quiz.
    if (level->m_nType == SCREEN_LEVEL_HIDDEN_OBJECTS && level->m_nPhase == PHASE_QUIZ) {
        if (!shown && m_nNextState == STATE_NONE && IsFadeOver())
            static_cast<CHiddenObjectsLevel*>(level)->RenderQuiz();
        else if (m_pBackground)
            m_pBackground->RenderFade(255);
        return;
    }
    // Every kind of level shows its tutorial the first time it is played in a profile and mode.
    ProgressRecord* record = GetCurrentRecord();
    const int32_t kind = level->m_nKindIndex;
    if (!shown && record && kind >= 0 && kind < TUTORIAL_KINDS && !record->m_abTutorialSeen[kind] &&
        !level->IsMenubarHidden()) {
        // Set before the tutorial is asked for, so the next frame does not ask again. The call
        // passes true because without it developer mode would solve the phase instead.
        record->m_abTutorialSeen[kind] = 1;
        ShowTutorial(true);
    }
}

// Makes two passes over the tooltips: first those that are at least partly shown, then the hidden
// ones.
void CHiddenObjectsWorld::RenderTooltips()
{
    for (const bool hidden : {false, true})
        for (uint32_t i = 0; m_ppTooltips && i < m_nTooltipCount; ++i)
            if (CScreenLayeredTooltip* tooltip = m_ppTooltips[i];
                tooltip && (tooltip->m_nFadeState == FADE_HIDDEN) == hidden)
                tooltip->Render();
}

// Only the low byte of the index counts, so 0x102 means tooltip 2. A tooltip already shown does
// not fade in again. The busy mark holds back messages until MovePlay works it out afresh.
void CHiddenObjectsWorld::OpenTooltip(int32_t index)
{
    CScreenLayeredTooltip* tooltip = TooltipAt(index & 0xFF);
    if (!tooltip)
        return;
    m_nTooltipBusy = BUSY;
    if (tooltip->m_nFadeState != FADE_SHOWN)
        tooltip->m_nFadeState = FADE_IN;
    tooltip->m_bClosed = 0;
}

void CHiddenObjectsWorld::CloseTooltip(int32_t index)
{
    CScreenLayeredTooltip* tooltip = TooltipAt(index & 0xFF);
    if (!tooltip)
        return;
    // A hidden tooltip has nothing to fade out, so it is marked closed without making play busy.
    if (tooltip->m_nFadeState != FADE_HIDDEN) {
        m_nTooltipBusy = BUSY;
        tooltip->m_nFadeState = FADE_OUT;
    }
    tooltip->m_bClosed = 1;
}

// Sets up the navigation buttons before reading their input: the way back appears only past the
// first page. A missing popup answers 0, the same as no answer.
int32_t CHiddenObjectsWorld::MovePopup(CPopupText* popup, bool close)
{
    if (!popup)
        return 0;
    ShowNavigation(ShowsPreviousPage(*popup), true, close);
    return popup->Update(NavigationInput(), 0.0f);
}

// Unlike MovePopup, this does not accept a null popup; the caller checks first.
void CHiddenObjectsWorld::RenderPopup(CPopupText* popup, bool black, bool background)
{
    popup->RenderBackdrop(true, black, background);
    popup->RenderText();
}

// Counts the penalty down by the frame's time factor and returns to play once it falls below zero;
// at exactly zero it waits one more frame. The click count restarts at 1, and the timer is
// refilled at 30 units a second, so a setting of 2 seconds gives 60. The time spent here still
// counts as play time.
void CHiddenObjectsWorld::MoveAbuse()
{
    GameData& gd = m_GameData;
    m_fAbusePenalty -= static_cast<float>(m_pWorldData->m_dTimeFactor);
    if (m_fAbusePenalty < 0.0f) {
        m_nAbuseClicks = 1;
        m_fAbusePenalty = 0.0f;
        m_fAbuseTimer = gd.m_fAbuseUnderSeconds * 30.0f;
        SetNextState(STATE_PLAY, true);
    }
    AddPlayTime(gd.m_nMode, gd.m_nProfile);
}

// Closing ends the tutorial at once, while going past the last page of a step moves to the next
// one. Other answers leave the state as it is.
void CHiddenObjectsWorld::MoveTutorial()
{
    const int32_t answer = MovePopup(m_pPopupTextTuto, true);
    if (answer == NAV_CLOSE) {
        SetNextState(STATE_PLAY, true);
    } else if (answer == NAV_NEXT) {
        // The pages of this step are read: the next step, or play when there is none.
        ++m_GameData.m_nTutorialStep;
        // The step is counted up before NextTutorialStep is called; a negative result means that
        // no step is left.
        CLevel* level = LevelAt(m_nCurrentLevel);
        if (!level || level->NextTutorialStep() < 0)
            SetNextState(STATE_PLAY, true);
    }
}

// In developer mode a call without force solves the current phase and shows no tutorial. Without a
// current level nothing happens.
void CHiddenObjectsWorld::ShowTutorial(bool force)
{
    if (m_GameData.m_bDeveloper && !force) {
        SolveCurrentPhase();
        return;
    }
    if (CLevel* level = LevelAt(m_nCurrentLevel)) {
        level->StartTutorial();
        SetNextState(STATE_TUTORIAL, true);
    }
}

// Only asks for the state; the level, the hint and the timer are not touched here.
void CHiddenObjectsWorld::ShowPause() { SetNextState(STATE_PAUSE, true); }

void CHiddenObjectsWorld::ShowPicturePreview() { SetNextState(STATE_PREVIEW, true); }
