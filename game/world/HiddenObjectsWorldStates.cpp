// The game world's screens, frame by frame: Move advances the state of the screen shown and
// Render draws it. A change of screen happens at once or is queued; a queued one takes effect at
// the end of Render, which first captures the finished frame, and that capture fades out over the
// next screen, several states waiting for it. Here the machine itself, the intro logos, the fade
// to the loading picture, the intro menu zooming in, sliding and following the pointer, and the
// developer's level lines; the menus' screens and play have files of their own.
#include <algorithm>
#include <cmath>

#include "core/Format.h"
#include "core/TimerFactor.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/Level.h"
#include "game/world/HiddenObjectsWorld.h"
#include "platform/win32/WinInput.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/MoreGamesScreen.h"
#include "ui/screens/PopupText.h"
#include "ui/screens/ScreenLayeredMenu.h"
#include "ui/screens/TouchScreen.h"
#include "ui/screens/TpxBackground.h"
#include "ui/screens/TpxScreenshot.h"
#include "ui/text/AutoLoad.h"
#include "ui/text/VorelFont.h"

namespace {

constexpr size_t INFO_CHARS = 128;
// The developer's lines are smaller than the game's text.
constexpr float INFO_SCALE = 0.77f;

// The names of the object types, by type: a hidden-object level's phase is the type it searches.
constexpr const char16_t* OBJECT_TYPE_NAMES[] = {u"XO", u"HO", u"CO", u"BO", u"BT", u"FX", u"AO",
                                                 u"QZ", u"GO", u"GT", u"SO", u"BG", u"FG", u"IO"};

// A type outside the table gives an empty name, so the phase of a level can be passed in
// unchecked.
const char16_t* ObjectTypeName(int32_t type)
{
    return type >= 0 && type < static_cast<int32_t>(std::size(OBJECT_TYPE_NAMES)) ? OBJECT_TYPE_NAMES[type] : u"";
}

const char16_t* KindSuffix(int32_t kind)
{
    switch (kind) {
    case SCREEN_LEVEL_TILE_PUZZLE:
        return u" - JIGSAW";
    case SCREEN_LEVEL_CLICK_SCORE:
        return u" - SHOOT";
    case SCREEN_LEVEL_SLIDING_BLOCK:
        return u" - SLIDING";
    default:
        return u" - Tpx";
    }
}

// Maps a pointer position to 1 at the left or top edge, 0 in the middle and -1 at the far edge:
// 300 of 400 gives (0.75 - 0.5) * -2 = -0.5. The clamp covers a pointer outside the window, and a
// size of 0 gives 0 instead of a division by zero.
float PointerOffset(float position, uint16_t size)
{
    return size ? std::clamp((position / size - 0.5f) * -2.0f, -1.0f, 1.0f) : 0.0f;
}

} // namespace

// A change at once replaces the state here, with no capture and so no cross-fade; a queued one
// only notes the state, and Render swaps it in. A developer holding Control turns queued changes
// into immediate ones.
void CHiddenObjectsWorld::SetNextState(int32_t state, bool queued)
{
    WorldData* wd = m_pWorldData;
    const bool now = !queued || (m_GameData.m_bDeveloper && GetKeyState(VK_CONTROL) < 0);
    if (now) {
        m_nPrevState = m_nState;
        m_nState = state;
    } else {
        // Only one state can wait: a second request before the end of Render replaces the first.
        m_nNextState = state;
    }
    // Move lets the camera go only while both counters are 0, so a count left over from the old
    // screen would hold it still.
    m_nLevelBusy = 0;
    m_nTooltipBusy = 0;
    // The click that changed the screen does not act on the next one.
    wd->m_abMouseDown[0] = 0;
    wd->m_abMouseReleased[0] = 0;
    // The observer hears of a queued change twice, here and again from Render when it is applied,
    // but of an immediate one only here.
    if (m_fnStateObserver)
        m_fnStateObserver(state, now ? StateChange::AT_ONCE : StateChange::QUEUED);
}

// Turns the pointer's place in the real window into the parallax offset kept in the game data.
// With slide set, the current menu gets a copy as well, which MoveState asks for just before a
// slide state begins.
void CHiddenObjectsWorld::UpdatePointerOffset(bool slide)
{
    const WorldData* wd = m_pWorldData;
    CVector3& offset = m_GameData.m_vPointerOffset;
    offset = CVector3(PointerOffset(wd->m_vMouse.x, wd->m_wRealWidth), PointerOffset(wd->m_vMouse.y, wd->m_wRealHeight),
                      0.0f);
    if (slide && m_pMenuCurrent)
        m_pMenuCurrent->m_vSlide = offset;
}

// The concluding menu and the current level are closed before the intro menu opens, so their
// objects are not loaded together with its own.
CScreenLayeredMenu* CHiddenObjectsWorld::OpenIntroMenu()
{
    if (m_pMenuConclu && m_pMenuConclu->m_bObjectsLoaded)
        m_pMenuConclu->Close();
    if (CLevel* level = LevelAt(m_nCurrentLevel); level && level->m_bObjectsLoaded)
        level->Close();
    return OpenLayeredMenu(m_pMenuIntro.get(), true);
}

// Returns the menu, ready to be shown from its start, or null when there is none; in that case no
// sound is aged either. A menu that is still loaded is not opened again, but its time is reset all
// the same so that its animation plays anew.
CScreenLayeredMenu* CHiddenObjectsWorld::OpenLayeredMenu(CScreenLayeredMenu* menu, bool dialogSound)
{
    if (!menu)
        return nullptr;
    if (!menu->m_bObjectsLoaded)
        menu->Open();
    menu->ResetTime();
    if (dialogSound && m_pMenuDialog)
        m_pMenuDialog->LoadSound();
    // Comes after Open and LoadSound, so that whatever they registered counts as wanted and is not
    // released here.
    ReleaseUnusedSounds();
    ApplyMusicVolume();
    return menu;
}

// Follows a long load with an extra timer tick, as Move does for each frame without the focus. The
// input lock holds through CWorld::Move of the next focused frame, after which Move lifts it.
void CHiddenObjectsWorld::TickAfterLoad()
{
    if (m_pTimerFactor)
        m_pTimerFactor->Tick();
    m_bInputLocked = 1;
}

// The test is for exactly 0, so the faintest rest of the capture still counts as fading. Without a
// screenshot there is nothing to wait for.
bool CHiddenObjectsWorld::IsFadeOver() const { return !m_pScreenshot || m_pScreenshot->m_fAlpha == 0.0f; }

// Advances one frame in a fixed order: time, base world, camera and view, capture, then the state.
// A level request is looked at last, so a change the state itself has queued goes first and the
// request waits.
RESULT CHiddenObjectsWorld::Move()
{
    WorldData* wd = m_pWorldData;
    // Without the focus the whole world stands still, but the timer is still ticked every frame.
    if (!wd->m_bFocused) {
        if (m_pTimerFactor)
            m_pTimerFactor->Tick();
        return 0;
    }
    // Scaled before anything reads it, so the base class and the timers below run at the same
    // speed.
    wd->m_dTimeFactor *= m_fSpeedFactor;
    CWorld::Move();
    m_bInputLocked = 0;
    if (m_nState == STATE_PLAY)
        MoveCamera(m_nLevelBusy == 0 && m_nTooltipBusy == 0 && IsFadeOver());
    UpdateView();
    // Stops growing at the cap: with a limit of 2 the timer never passes 60.
    m_fAbuseTimer =
        std::min(m_fAbuseTimer + static_cast<float>(wd->m_dTimeFactor), m_GameData.m_fAbuseUnderSeconds * 30.0f);
    // The capture is updated before MoveState, so the fade tests in the states see this frame's
    // alpha.
    if (m_pScreenshot)
        m_pScreenshot->Update();
    if (m_pTouchScreen)
        m_pTouchScreen->Update();

    MoveState();

    // A level asked for: its change starts once the screen is free.
    const bool changing = m_nState >= STATE_LEVEL_FADE && m_nState <= STATE_MESSAGE;
    // The request stays set while its own change is running. The range test keeps that change from
    // being started again, and it relies on the states from STATE_LEVEL_FADE to STATE_MESSAGE
    // being numbered in one block.
    if (m_nRequestedLevel != -1 && m_nNextState == STATE_NONE && !changing && IsFadeOver()) {
        if (m_pBackground)
            m_pBackground->RandomizeLoading();
        SetNextState(STATE_LEVEL_FADE, true);
    }
    return 0;
}

// Runs the one case that matches the state at entry. A state set at once here is already drawn by
// this frame's Render. States that load something have no case, since their work is done in
// RenderState after the picture is drawn.
void CHiddenObjectsWorld::MoveState()
{
    switch (m_nState) {
    case STATE_LOGO_1:
    case STATE_LOGO_2:
    case STATE_LOGO_3:
        MoveLogo(m_nState);
        break;
    case STATE_LOGO_4:
        if (m_pBackground && m_pBackground->AdvanceLogoTime())
            SetNextState(STATE_MENU_FADE, true);
        break;
    case STATE_MENU_FADE:
    case STATE_OUTRO_FADE:
    case STATE_LEVEL_FADE:
        // Ties the old screen's sounds to its picture, so both are gone when alpha reaches 0.
        // Without a screenshot they fall silent at once.
        FadeOldSounds(m_pScreenshot ? m_pScreenshot->m_fAlpha : 0.0f);
        break;
    case STATE_MENU_ZOOM:
        if (m_pMenuCurrent && m_pMenuCurrent->AdvanceTime()) {
            // Taken before the change, so the slide state starts with the pointer's place already
            // in the menu.
            UpdatePointerOffset(true);
            SetNextState(STATE_MENU_SLIDE, false);
        }
        break;
    case STATE_MENU_SLIDE:
        if (m_pMenuCurrent && m_pMenuCurrent->AdvanceTimeFast())
            SetNextState(STATE_MENU, false);
        break;
    case STATE_MENU:
        UpdatePointerOffset(false);
        break;
    case STATE_MORE_GAMES:
        UpdatePointerOffset(false);
        if (m_pMoreGames)
            m_pMoreGames->Update();
        break;
    case STATE_CREDITS:
        MoveCredits();
        break;
    case STATE_LEGALS:
        MoveLegals();
        break;
    case STATE_OUTRO_MESSAGE:
        MoveOutroMessage();
        break;
    case STATE_OUTRO_ZOOM:
        // The fade is tested first, so the menu's time does not run until the capture has gone;
        // the intro menu's zoom does not wait like this.
        if (IsFadeOver() && m_pMenuCurrent && m_pMenuCurrent->AdvanceTime()) {
            UpdatePointerOffset(true);
            SetNextState(STATE_OUTRO_SLIDE, false);
        }
        break;
    case STATE_OUTRO_SLIDE:
        if (m_pMenuCurrent && m_pMenuCurrent->AdvanceTimeFast())
            SetNextState(STATE_OUTRO, false);
        break;
    case STATE_OUTRO:
        UpdatePointerOffset(false);
        if (NavigationInput() == NAV_CLOSE)
            OnOutroClosed();
        break;
    case STATE_LEVEL_INTRO:
        MoveLevelIntro();
        break;
    case STATE_MESSAGE:
        if (MovePopup(m_pPopupTextIngame, false) != 0)
            SetNextState(STATE_PLAY, true);
        break;
    case STATE_PLAY:
        MovePlay();
        break;
    case STATE_PREVIEW:
        // The buttons are set up anew each frame before the input is read, so only the next button
        // can answer here.
        ShowNavigation(false, true, false);
        if (NavigationInput() == NAV_NEXT) {
            PlayClickSound();
            SetNextState(STATE_PLAY, true);
        }
        break;
    case STATE_ABUSE:
        MoveAbuse();
        break;
    case STATE_PAUSE:
        // Only the buttons are prepared here; the click that ends the pause is read in
        // RenderState.
        ShowNavigation(false, true, false);
        break;
    case STATE_TUTORIAL:
        MoveTutorial();
        break;
    default:
        break;
    }
}

// Works out which state follows and queues it once the logo's time is up. If only logo 4 has a
// name and there is no splash screen, logo 1 skips 2 and 3 and leads to STATE_LOGO_4.
void CHiddenObjectsWorld::MoveLogo(int32_t logo)
{
    if (!m_pBackground)
        return;
    // The next logo that has a name, or a splash screen in place of logo 2; the menu after the last.
    const GameData& gd = m_GameData;
    int32_t next = logo + 1;
    const auto shown = [&](int32_t state) {
        return gd.m_awszIntroLogos[state - 1][0] || (state == STATE_LOGO_2 && m_pBackground->m_bSplash2);
    };
    // The limit is tested before the name, so the name array is not read past logo 4. With nothing
    // left to show, next is the state numbered right after STATE_LOGO_4, so the order of the
    // states matters here.
    while (next <= STATE_LOGO_4 && !shown(next))
        ++next;
    if (m_pBackground->AdvanceLogoTimeRestart())
        SetNextState(next, true);
}

// Draws the state, then carries out a queued change or lays the fading capture over the picture,
// and then adds what belongs on top. Changes queued by Move and by RenderState both end here.
void CHiddenObjectsWorld::Render()
{
    const bool popupOver = RenderState();

    // The capture is taken before the touch screen and the developer's lines are drawn, so neither
    // is frozen into the fading picture. The old capture is not drawn in such a frame.
    if (m_nNextState != STATE_NONE) {
        // The frame just drawn fades out over the next screen.
        if (m_pScreenshot)
            m_pScreenshot->Capture(false, false, false, 0);
        // The state left behind is remembered because STATE_LANGUAGE returns to it.
        m_nPrevState = m_nState;
        m_nState = m_nNextState;
        // Cleared once applied, or the same change would be made again at the end of every frame.
        m_nNextState = STATE_NONE;
        if (m_fnStateObserver)
            m_fnStateObserver(m_nState, StateChange::APPLIED);
    } else if (m_pScreenshot) {
        m_pScreenshot->Render();
    }
    if (m_pTouchScreen)
        m_pTouchScreen->Render();

    // The outro's first texts stand on black at once, without the cross-fade.
    if (popupOver) {
        // Setting alpha to 0 also makes IsFadeOver true, so the states that wait for the fade go
        // on at once.
        if (m_pScreenshot)
            m_pScreenshot->m_fAlpha = 0.0f;
        if (m_pPopupTextIngame)
            RenderPopup(m_pPopupTextIngame, true, false);
        RenderNavigation();
    }
    // Nothing moves without the focus, and the screen shows it.
    if (!m_pWorldData->m_bFocused && m_pBackground) {
        m_pBackground->RenderFade(255);
        m_pBackground->RenderFade(255);
    }
    RenderDeveloperInfo();
}

// Draws the state and does the loading of those states that need a picture on the screen first.
// The result is true only when the outro's opening asks Render to put its popup on top.
bool CHiddenObjectsWorld::RenderState()
{
    // Read once before drawing, so every test in this frame gets the same answer.
    const bool fadeOver = IsFadeOver();
    CLevel* level = LevelAt(m_nCurrentLevel);
    switch (m_nState) {
    case STATE_LOGO_1:
    case STATE_LOGO_2:
    case STATE_LOGO_3:
    case STATE_LOGO_4: {
        // Indexed by the distance from STATE_LOGO_1, so the four logo states must follow one
        // another in the table's order.
        static constexpr RESULT (CTpxBackground::*show[])() = {&CTpxBackground::ShowLogo1, &CTpxBackground::ShowLogo2,
                                                               &CTpxBackground::ShowLogo3, &CTpxBackground::ShowLogo4};
        RenderLogo(show[m_nState - STATE_LOGO_1]);
        break;
    }
    case STATE_MENU_FADE:
    case STATE_OUTRO_FADE:
        if (m_pScreenshot)
            m_pScreenshot->RenderOpaque();
        if (m_pBackground)
            m_pBackground->RenderLoading();
        // Changed at once, since the next state draws the same loading picture and needs no
        // cross-fade.
        if (fadeOver)
            SetNextState(m_nState == STATE_MENU_FADE ? STATE_MENU_OPEN : STATE_OUTRO_OPEN, false);
        break;
    case STATE_MENU_OPEN:
        if (m_pScreenshot)
            m_pScreenshot->RenderOpaque();
        if (m_pBackground) {
            m_pBackground->ReleaseLogo();
            m_pBackground->RenderLoading();
        }
        // The two events enclose the load, which blocks this frame until the menu is open.
        SendAppEvent(APP_EVENT_LOAD_BEGIN, 0);
        m_pMenuCurrent = OpenIntroMenu();
        SendAppEvent(APP_EVENT_LOAD_END, 0);
        // Queued, so the loading picture drawn above is captured and fades out over the zooming
        // menu.
        SetNextState(STATE_MENU_ZOOM, true);
        TickAfterLoad();
        break;
    case STATE_MENU_ZOOM:
        if (m_pMenuCurrent)
            m_pMenuCurrent->RenderZoomIn();
        break;
    case STATE_MENU_SLIDE:
    case STATE_OUTRO_SLIDE:
        if (m_pMenuCurrent)
            m_pMenuCurrent->RenderSlide();
        break;
    case STATE_MENU:
        RenderMainMenu();
        break;
    case STATE_LANGUAGE:
        if (m_pScreenshot)
            m_pScreenshot->RenderOpaque();
        if (m_pBackground)
            m_pBackground->RenderLoading();
        // The strings are exchanged only when the old screen has faded. The queued return takes
        // effect in this same Render, so the load runs once.
        if (fadeOver) {
            LoadRequestedLanguage();
            SetNextState(m_nPrevState, true);
        }
        break;
    case STATE_MORE_GAMES_LOAD:
        RenderMoreGamesLoad();
        break;
    case STATE_MORE_GAMES:
        RenderMoreGames();
        break;
    case STATE_CREDITS_LOAD:
        if (m_pBackground)
            m_pBackground->RenderLoading();
        if (fadeOver)
            RenderCreditsLoad();
        break;
    case STATE_CREDITS:
        RenderCredits();
        break;
    case STATE_LEGALS_LOAD:
        if (m_pBackground)
            m_pBackground->RenderLoading();
        if (fadeOver)
            RenderLegalsLoad();
        break;
    case STATE_LEGALS:
        RenderLegals();
        break;
    case STATE_OUTRO_OPEN:
        return RenderOutroOpen();
    case STATE_OUTRO_MESSAGE:
    case STATE_MESSAGE:
        if (m_pPopupTextIngame)
            RenderPopup(m_pPopupTextIngame, true, false);
        RenderNavigation();
        break;
    case STATE_OUTRO_ZOOM:
        if (m_pMenuCurrent)
            m_pMenuCurrent->RenderZoomOut();
        break;
    case STATE_OUTRO:
        if (m_pMenuCurrent)
            m_pMenuCurrent->RenderParallax(false, false);
        ShowNavigation(false, false, true);
        RenderNavigation();
        break;
    case STATE_LEVEL_FADE:
        RenderLevelChange();
        break;
    case STATE_LEVEL_LOAD:
        RenderWaitingPopup();
        // STATE_LEVEL_ENTER draws the same waiting popup and then loads, so the popup is fully
        // visible before the long frame.
        if (fadeOver)
            SetNextState(STATE_LEVEL_ENTER, false);
        break;
    case STATE_LEVEL_ENTER:
        RenderWaitingPopup();
        // Set before the level is entered, so a state that the entering sets itself comes later
        // and wins.
        SetNextState(STATE_LEVEL_INTRO, false);
        EnterRequestedLevel();
        break;
    case STATE_LEVEL_INTRO:
        if (m_pPopupTextWaiting)
            RenderPopup(m_pPopupTextWaiting, false, true);
        RenderNavigation();
        // The intro's last frame: the tick and the input lock come just before play takes over.
        if (m_nNextState != STATE_NONE)
            TickAfterLoad();
        break;
    case STATE_LEVEL_ENTER_DIRECT:
        if (m_pScreenshot)
            m_pScreenshot->RenderOpaque();
        // The background is drawn only when no particular view was asked for, -1 meaning none.
        if (m_nRequestedView == -1 && m_pBackground)
            m_pBackground->RenderBackground(false, true, true, false);
        SetNextState(STATE_PLAY, false);
        EnterRequestedLevel();
        break;
    case STATE_PLAY:
        RenderPlay();
        break;
    case STATE_PREVIEW:
        if (m_pScreenshot)
            m_pScreenshot->RenderOpaque();
        if (m_pBackground)
            m_pBackground->RenderFade(255);
        if (level)
            level->RenderSolution();
        RenderNavigation();
        break;
    case STATE_ABUSE:
        if (m_pScreenshot)
            m_pScreenshot->RenderOpaque();
        if (m_pBackground)
            m_pBackground->RenderAbuse();
        break;
    case STATE_PAUSE:
        if (m_pBackground)
            m_pBackground->RenderBackground(false, true, true, false);
        RenderNavigation();
        // Read after the buttons are drawn; the queued change is applied at the end of this
        // Render.
        if (NavigationInput() == NAV_NEXT) {
            PlayClickSound();
            SetNextState(STATE_PLAY, true);
        }
        break;
    case STATE_TUTORIAL:
        if (m_pPopupTextTuto)
            m_pPopupTextTuto->RenderBackdrop(true, true, false);
        if (level)
            level->RenderTutorial();
        // The buttons are left out of the last frame, so they do not appear in the capture that
        // fades over the next screen.
        if (m_nNextState == STATE_NONE)
            RenderNavigation();
        break;
    default:
        break;
    }
    return false;
}

// A result of 0 or more from show is treated as a load and gets the extra tick; a negative one
// goes straight to drawing.
void CHiddenObjectsWorld::RenderLogo(RESULT (CTpxBackground::*show)())
{
    if (!m_pBackground)
        return;
    // A smart pointer has no operator for member pointers, hence the raw pointer.
    if ((m_pBackground.get()->*show)() >= 0)
        TickAfterLoad();
    m_pBackground->RenderLogo();
}

// All buttons are hidden before the wanted ones are shown, so none stays from the state before;
// the update comes last, to work on the final set.
void CHiddenObjectsWorld::ShowNavigation(bool previous, bool next, bool close)
{
    if (!m_pMenuDialog)
        return;
    m_pMenuDialog->HideNavButtons();
    m_pMenuDialog->ShowNavButtons(previous, next, close);
    m_pMenuDialog->UpdateNavButtons();
}

// Without a menu dialog the answer is 0, which stands for no input.
int32_t CHiddenObjectsWorld::NavigationInput() { return m_pMenuDialog ? m_pMenuDialog->GetNavInput() : 0; }

void CHiddenObjectsWorld::RenderNavigation()
{
    if (m_pMenuDialog)
        m_pMenuDialog->RenderNavButtons();
}

void CHiddenObjectsWorld::PlayClickSound()
{
    if (m_pMenuDialog)
        m_pMenuDialog->PlayClickSound();
}

// Draws either the list of all levels or one line for the current one, and only during play.
void CHiddenObjectsWorld::RenderDeveloperInfo()
{
    WorldData* wd = m_pWorldData;
    const GameData& gd = m_GameData;
    if (!gd.m_bDeveloper || !gd.m_bShowLevelInfo || m_nState != STATE_PLAY || !m_pMainFont)
        return;
    // The text colour is made fully opaque whatever its alpha bits hold.
    const uint32_t color = gd.m_nTextColor | 0xFF000000u;
    char16_t text[INFO_CHARS];
    // Draws what is in text. With a charset font the remapping changes that buffer in place, so it
    // has to be formatted anew before every call.
    const auto draw = [&](float x, float y, uint32_t flags, float scale) {
        if (gd.m_nFontType == FONT_TYPE_CHARSET)
            RemapTextSymbols(text, wd);
        const CVector3 position(x, y, 0.0f);
        CVector3 end;
        m_pMainFont->DrawText(&end, text, &position, flags, color, gd.m_vGameFontSize.x * scale,
                              gd.m_vGameFontSize.y * scale, nullptr, nullptr, 0);
    };

    if (gd.m_bShowDebugInfo) {
        // Every level, in three columns.
        const uint32_t count = m_nLevelCount;
        // Each column keeps its own height, so missing levels leave no gaps.
        float y[3] = {};
        for (uint32_t i = 0; i < count; ++i) {
            const CLevel* level = m_ppLevels ? m_ppLevels[i] : nullptr;
            if (!level)
                continue;
            // Splits the levels by thirds in whole numbers: of 10 levels, 0 to 3 go to the first
            // column, 4 to 6 to the second and 7 to 9 to the third.
            const int column = i * 3 < count ? 0 : i * 3 < 2 * count ? 1 : 2;
            static constexpr float COLUMNS[] = {0.08f, 0.38f, 0.68f};
            const bool current = static_cast<int32_t>(i) == m_nCurrentLevel;
            // Levels and views are counted from 1 for the reader, so a level without a current
            // view, at -1, shows as param 0.
            FormatString(text, current ? u"* lvl %d - param %d/%d%s" : u"lvl %d - param %d/%d%s", i + 1,
                         level->m_nCurrentView + 1, level->m_nViewCount, KindSuffix(level->m_nType));
            draw(COLUMNS[column] * wd->m_wVirtualWidth, y[column], FONT_SHADOW, INFO_SCALE);
            y[column] += gd.m_vGameFontSize.y * INFO_SCALE;
        }
        return;
    }
    const CLevel* level = LevelAt(m_nCurrentLevel);
    // A negative view means none is open, and there is nothing to report.
    if (!level || level->m_nCurrentView < 0)
        return;
    if (level->m_nType == SCREEN_LEVEL_HIDDEN_OBJECTS)
        FormatString(text, u"lvl:%d / param:%d / %s", m_nCurrentLevel + 1, level->m_nCurrentView + 1,
                     ObjectTypeName(level->m_nPhase));
    else
        FormatString(text, u"lvl:%d / param:%d", m_nCurrentLevel + 1, level->m_nCurrentView + 1);
    draw(0.0f, 0.0f, FONT_SHADOW | FONT_CENTER_SCREEN_X, 1.0f);
}
