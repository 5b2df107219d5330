// The game world's menu screens: the main menu with its dialog and what its results open, the
// language change behind the loading picture, the more-games screen, the credits rising from the
// bottom of the screen, wrapped and looping, the legal texts with their links, the outro opening
// over the game's last texts, and the end of a game; and the web links, which the player confirms
// in the dialog before the game lets them open.
#include <algorithm>
#include <cmath>

#include "core/ShellOpen.h"
#include "core/WideString.h"
#include "game/levels/Level.h"
#include "game/levels/ScreenLayeredLabels.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/LegalLine.h"
#include "platform/win32/WinMessage.h"
#include "platform/win32/WinShell.h"
#include "ui/screens/InertiaPosition.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/MoreGamesScreen.h"
#include "ui/screens/PopupText.h"
#include "ui/screens/ScreenLayeredMenu.h"
#include "ui/screens/TpxBackground.h"
#include "ui/screens/TpxScreenshot.h"
#include "ui/text/VorelFont.h"

namespace {

// The main menu's results and the navigation ids it acts on.
constexpr int32_t RESULT_MORE_GAMES = 8;
// These numbers must equal those the menu dialog leaves in m_nResult. Each mode has a pair, new
// and continue: 12 and 13 for the story, 14 and 15 for the timed game.
constexpr int32_t RESULT_NEW_STORY = 12;
constexpr int32_t RESULT_CONTINUE_STORY = 13;
constexpr int32_t RESULT_NEW_TIMED = 14;
constexpr int32_t RESULT_CONTINUE_TIMED = 15;
constexpr int32_t RESULT_ENDING = 16;
constexpr int32_t RESULT_CREDITS = 43;
constexpr int32_t RESULT_LEGALS = 44;

// The credits' logos and the pages they lead to: the publisher's and the two studios'.
constexpr int32_t CREDITS_FIRST_LOGO = 6;
// The order must follow the logos' ids, because MoveCredits uses the id minus 6 as the index.
constexpr const char16_t* CREDITS_PAGES[] = {u"https://publisher.example/", u"https://graphics.example/",
                                             u"https://developer.example/"};

// Brings the scroll position into [-half, half] by whole periods of 2 x half, in one step
// however far it went.
float WrapScroll(float position, float half)
{
    // Written as a negated test so that a half that is not a number is caught too. A period of 0
    // would make fmod return no number, and the scroll position would never recover.
    if (!(half > 0.0f) || !std::isfinite(position))
        return position;
    const float period = 2.0f * half;
    // With half 100, -250 lies 150 past the edge and becomes -100 - 150 + 200 = -50, the same as
    // adding one period of 200.
    if (position < -half) {
        const float past = std::fmod(position + half, period); // in (-period, 0]
        // Exactly whole periods past the edge stay on that edge: with half 100, -300 becomes -100
        // and not 100.
        position = past == 0.0f ? -half : -half + past + period;
    } else if (position > half) {
        const float past = std::fmod(position - half, period); // in [0, period)
        position = past == 0.0f ? half : half + past - period;
    }
    return position;
}

} // namespace

// Draws the menu and its dialog and gathers the player's choice on the way. The choice is acted on
// last, since it may change the state or the dialog being drawn.
void CHiddenObjectsWorld::RenderMainMenu()
{
    if (m_pMenuCurrent)
        m_pMenuCurrent->RenderParallax(true, m_pMenuDialog && m_pMenuDialog->m_nDialog != DIALOG_MAIN);
    if (!m_pMenuDialog)
        return;
    CMenuDialog& dialog = *m_pMenuDialog;
    dialog.HideNavButtons();
    dialog.ShowCollectionButton(false);
    dialog.ShowSocialButtons();
    dialog.UpdateNavButtons();
    // Read between the update and the drawing of the buttons, and kept until the dialog has its
    // own result as well.
    const int32_t navigation = dialog.GetNavInput();
    dialog.RenderNavButtons();
    dialog.Update();
    dialog.Render();
    OnMainMenuResult(dialog.m_nResult, navigation);
}

// The dialog's result goes first; the navigation buttons count only when it is none of the known
// ones, so one frame does not start two things.
void CHiddenObjectsWorld::OnMainMenuResult(int32_t result, int32_t navigation)
{
    GameData& gd = m_GameData;
    switch (result) {
    case RESULT_MORE_GAMES:
        SetNextState(STATE_MORE_GAMES_LOAD, true);
        break;
    case RESULT_NEW_STORY:
        NewGame(MODE_NORMAL);
        break;
    case RESULT_CONTINUE_STORY:
        ContinueGame(MODE_NORMAL);
        break;
    case RESULT_NEW_TIMED:
        NewGame(MODE_TIMED);
        break;
    case RESULT_CONTINUE_TIMED:
        ContinueGame(MODE_TIMED);
        break;
    case RESULT_ENDING:
        GameEnd(true);
        break;
    case RESULT_CREDITS:
        SetNextState(STATE_CREDITS_LOAD, true);
        break;
    case RESULT_LEGALS:
        SetNextState(STATE_LEGALS_LOAD, true);
        break;
    default: {
        const char16_t* page = navigation == NAV_COLLECTION ? gd.m_wszMainWebSiteUrl
                               : navigation == NAV_FACEBOOK ? gd.m_wszFacebookUrl
                               : navigation == NAV_TWITTER  ? gd.m_wszTwitterUrl
                                                            : nullptr;
        // Any other navigation value leaves the page null, so frames without input pass silently.
        // OpenURL does not open the page yet but puts the question to the player.
        if (page) {
            PlayClickSound();
            OpenURL(page);
        }
        break;
    }
    }
}

// Loads the language noted by ChangeLanguage and falls back to the current one if that fails.
void CHiddenObjectsWorld::LoadRequestedLanguage()
{
    GameData& gd = m_GameData;
    if (LoadLanguage(m_nLanguageRequest) < 0) {
        // Not offered again; the language of the moment is read anew.
        if (m_nLanguageRequest >= 0 && m_nLanguageRequest < LANGUAGE_SLOTS)
            gd.m_abLanguageAvailable[m_nLanguageRequest] = 0;
        LoadLanguage(gd.m_nLanguage);
        // Makes request and current language equal, so the swap below changes nothing after a
        // failure.
        m_nLanguageRequest = gd.m_nLanguage;
    }
    // After a success the request becomes the current language and the old one stays in the
    // request: from 0 to 3 leaves 3 current and 0 requested.
    std::swap(m_nLanguageRequest, gd.m_nLanguage);
    // The dialog the player returns to was built in the language before: build it anew.
    if (m_pMenuDialog)
        m_pMenuDialog->ShowDialog(m_pMenuDialog->m_nDialog);
}

// Only notes the wish; the loading happens in LoadRequestedLanguage.
void CHiddenObjectsWorld::ChangeLanguage(int32_t language)
{
    m_nLanguageRequest = language;
    SetNextState(STATE_LANGUAGE, true);
}

// Draws the loading picture frame by frame until the fade is over, and only then loads, because
// the load holds up the frame.
void CHiddenObjectsWorld::RenderMoreGamesLoad()
{
    if (m_pMenuCurrent)
        m_pMenuCurrent->RenderParallax(true, true);
    if (m_pBackground)
        m_pBackground->RenderBackground(false, true, false, false);
    if (!IsFadeOver())
        return;
    // Asked for before the load, so that a failure can replace it with the menu.
    SetNextState(STATE_MORE_GAMES, true);
    SendAppEvent(APP_EVENT_LOAD_BEGIN, 0);
    // Tries the player's language, then language 0; the second attempt is made only if the first
    // fails. The end event below is sent in either case, so the pair stays balanced.
    if (OpenMoreGames(m_GameData.m_nLanguage) < 0 && OpenMoreGames(0) < 0)
        SetNextState(STATE_MENU, true);
    SendAppEvent(APP_EVENT_LOAD_END, 0);
}

void CHiddenObjectsWorld::RenderMoreGames()
{
    if (m_pMenuCurrent)
        m_pMenuCurrent->RenderParallax(true, true);
    if (m_pMoreGames)
        m_pMoreGames->Render();
    // A close pressed during the fade is ignored, so the screen is not taken down while it is
    // still coming in.
    if (NavigationInput() == NAV_CLOSE && IsFadeOver()) {
        PlayClickSound();
        CloseMoreGames();
        SetNextState(STATE_MENU, true);
    }
}

// Loads the text in the player's language or else in language 0. Without either, the menu replaces
// the credits as the next state.
void CHiddenObjectsWorld::RenderCreditsLoad()
{
    SetNextState(STATE_CREDITS, true);
    if (OnWhoisText(m_GameData.m_nLanguage) < 0 && OnWhoisText(0) < 0)
        SetNextState(STATE_MENU, true);
    else if (m_pMenuDialog)
        m_pMenuDialog->LoadCredits(); // without its logos the credits still show
}

// The share of a released or held drag added to the scroll position each frame: a quarter of the
// vertical move, so 8 gives 2. A value that is not finite counts as 0, since added once it would
// spoil the position for good.
float CHiddenObjectsWorld::InertiaScroll()
{
    const float move = m_pInertiaCredits ? m_pInertiaCredits->GetMove().y : 0.0f;
    return std::isfinite(move) ? move * 0.25f : 0.0f;
}

// One frame of scrolling: the steady rise, the wrap, the limit during the intro and last the
// drag's inertia.
void CHiddenObjectsWorld::MoveCredits()
{
    const GameData& gd = m_GameData;
    if (m_pMenuDialog) {
        // Ids 6, 7 and 8 become 0, 1 and 2; anything else falls outside the range tested below.
        // The logos are updated even when web links are off.
        const int32_t logo = m_pMenuDialog->UpdateCredits() - CREDITS_FIRST_LOGO;
        if (gd.m_bWebLinks && logo >= 0 && logo < static_cast<int32_t>(std::size(CREDITS_PAGES)))
            OpenURL(CREDITS_PAGES[logo]);
    }
    const float height = m_pWorldData->m_wRealHeight;
    // Two units upwards for a time factor of 1, one for 0.5, so the speed does not depend on the
    // frame rate.
    m_fScrollPos -= 2.0f * static_cast<float>(m_pWorldData->m_dTimeFactor);
    // The half must be computed as in RenderCredits, which places the copies of the text by it;
    // otherwise the text would jump at the wrap.
    m_fScrollPos = WrapScroll(m_fScrollPos, height * 0.5f + m_vScrollExtent.y);
    // Until the text has come in, it cannot be dragged back below the screen.
    if (m_bScrollIntro && m_fScrollPos > height) {
        m_fScrollPos = height;
        if (m_pInertiaCredits)
            m_pInertiaCredits->Stop();
    }
    // Added after the wrap, so the position may be slightly out of range for one frame; the next
    // call brings it back.
    m_fScrollPos += InertiaScroll();
    ShowNavigation(false, false, true);
}

// Draws the text up to three times, half units apart, so that the loop shows no break. At 768
// units of height and a text of 1000, half is 1384, which leaves a gap of 384 between two copies.
void CHiddenObjectsWorld::RenderCredits()
{
    const WorldData* wd = m_pWorldData;
    const GameData& gd = m_GameData;
    if (m_pMenuDialog)
        m_pMenuDialog->RenderCredits();
    RenderNavigation();
    const int32_t input = NavigationInput();
    if (m_pMainFont && m_pCreditsText) {
        const float height = wd->m_wRealHeight;
        const float half = height * 0.5f + m_vScrollExtent.y;
        const float x = 0.15f * wd->m_wRealWidth;
        // The alpha is forced to full, whatever the colour setting holds in its top byte.
        const uint32_t color = gd.m_nTextColor | 0xFF000000u;
        auto draw = [&](float y) {
            const CVector3 position(x, y, 0.0f);
            CVector3 end;
            m_pMainFont->DrawText(&end, m_pCreditsText, &position, FONT_CENTER_SCREEN_X, color, gd.m_vLegalsFontSize.x,
                                  gd.m_vLegalsFontSize.y, nullptr, nullptr, 0);
        };
        // The copy above fills the space over the text. During the intro it is left out, so the
        // text rises into an empty screen.
        if (m_fScrollPos > 0.0f && !m_bScrollIntro)
            draw(m_fScrollPos - half);
        draw(m_fScrollPos);
        // Once the end of the text is above the bottom edge, the following copy is drawn below it.
        if (height > m_fScrollPos + m_vScrollExtent.y)
            draw(half + m_fScrollPos);
        // The intro is over when the text's top has left the screen or its end has come into view;
        // from then on the loop applies.
        if (m_fScrollPos < 0.0f || m_fScrollPos + m_vScrollExtent.y < height)
            m_bScrollIntro = 0;
    }
    if (input == NAV_CLOSE && IsFadeOver()) {
        PlayClickSound();
        if (m_pMenuDialog)
            m_pMenuDialog->UnloadCredits();
        delete[] m_pCreditsText;
        // The text is freed while the state change is only requested. With the pointer null, a
        // further frame of this screen skips the drawing, and a later delete does no harm.
        m_pCreditsText = nullptr;
        SetNextState(STATE_MENU, true);
    }
}

// Loads the legal texts in the player's language or else in language 0. If both fail, whatever was
// read is unloaded before the menu is asked for.
void CHiddenObjectsWorld::RenderLegalsLoad()
{
    SetNextState(STATE_LEGALS, true);
    SendAppEvent(APP_EVENT_LOAD_BEGIN, 0);
    if (Load_Legals(m_GameData.m_nLanguage) < 0 && Load_Legals(0) < 0) {
        Unload_Legals();
        SetNextState(STATE_MENU, true);
    }
    SendAppEvent(APP_EVENT_LOAD_END, 0);
}

// The legals do not move by themselves; only drags and their inertia count, and the result is held
// between the text's top and its end.
void CHiddenObjectsWorld::MoveLegals()
{
    m_fScrollPos += InertiaScroll();
    // A text shorter than the screen stays at the top.
    const float lowest = std::min(0.0f, -(m_vScrollExtent.y - 0.75f * m_pWorldData->m_wRealHeight));
    // The end of the text stops at three quarters of the height: at 768 and a text of 1000 the
    // lowest position is -424. The minimum with 0 above also keeps the bounds in order, which
    // std::clamp requires.
    m_fScrollPos = std::clamp(m_fScrollPos, lowest, 0.0f);
    ShowNavigation(false, false, true);
}

// Draws the lines that are on the screen, one below the other from the scroll position, and lets
// the drawing itself tell whether the pointer is on a link.
void CHiddenObjectsWorld::RenderLegals()
{
    const WorldData* wd = m_pWorldData;
    const GameData& gd = m_GameData;
    RenderNavigation();
    const int32_t input = NavigationInput();
    if (m_pMainFont) {
        const float height = wd->m_wRealHeight;
        const CVector3 pointer(wd->m_vMouse.x, wd->m_vMouse.y, 0.0f);
        float y = m_fScrollPos;
        const char16_t* link = nullptr;
        // The list keeps the place of the walk itself, so it must not be walked a second time
        // inside this loop. A value of 0 ends it.
        for (uintptr_t value = m_listLegals.GetFirst(); value; value = m_listLegals.GetNext()) {
            const LegalLine& line = *reinterpret_cast<const LegalLine*>(value);
            const float lineHeight = line.m_vExtent.y;
            // Lines wholly above or below the screen are not drawn, but their height still counts,
            // or the lines after them would move up.
            if (y < height && y + lineHeight > 0.0f) {
                const CVector3 position(0.1f * wd->m_wRealWidth, y, 0.0f);
                CVector3 end;
                m_pMainFont->DrawText(&end, line.m_wszText, &position, 0,
                                      line.m_bLink ? gd.m_nLegalsHighlightColor : gd.m_nLegalsTextColor,
                                      gd.m_vLegalsFontSize.x, gd.m_vLegalsFontSize.y, line.m_bLink ? &pointer : nullptr,
                                      nullptr, 0);
                // The pointer is passed only for links, and an end.z of 1 is taken as the pointer
                // being on the text. A click also needs web links enabled and an address in the
                // line.
                if (line.m_bLink && end.z == 1.0f && wd->m_abMouseReleased[0] && gd.m_bWebLinks && line.m_wszLink[0])
                    link = line.m_wszLink;
            }
            y += lineHeight;
        }
        // After the walk: the link's dialog changes the screen.
        if (link)
            OpenURL(link);
    }
    if (input == NAV_CLOSE && IsFadeOver()) {
        PlayClickSound();
        Unload_Legals();
        SetNextState(STATE_MENU, true);
    }
}

// Draws the picture, loads the outro within the same frame and chooses what follows: the game's
// last text if there is one, otherwise the zoom at once.
bool CHiddenObjectsWorld::RenderOutroOpen()
{
    if (m_pScreenshot)
        m_pScreenshot->RenderOpaque();
    if (m_pBackground)
        m_pBackground->RenderLoading();
    SendAppEvent(APP_EVENT_LOAD_BEGIN, 0);
    m_pMenuCurrent = OpenOutroMenu();
    SendAppEvent(APP_EVENT_LOAD_END, 0);
    // Tested only after OpenOutroMenu, which may itself put the closing message into this popup.
    if (m_pPopupTextIngame && m_pPopupTextIngame->m_wszText[0]) {
        SetNextState(STATE_OUTRO_MESSAGE, true);
    } else {
        UpdatePointerOffset(true);
        SetNextState(STATE_OUTRO_ZOOM, false);
    }
    // Opening may have failed and left the pointer null; the state goes on regardless.
    if (m_pMenuCurrent)
        m_pMenuCurrent->RenderZoomOut();
    TickAfterLoad();
    return true;
}

// Closes the intro menu and the current level before opening the closing one, so they are not all
// loaded together. The menu opened stays owned by the world.
CScreenLayeredMenu* CHiddenObjectsWorld::OpenOutroMenu()
{
    if (m_pMenuIntro && m_pMenuIntro->m_bObjectsLoaded)
        m_pMenuIntro->Close();
    CLevel* level = LevelAt(m_nCurrentLevel);
    const ProgressRecord* record = GetCurrentRecord();
    if (record && record->m_bFinished && level) {
        // For a finished game the level is left properly and the message asked for while its
        // objects are still loaded; the closing comes afterwards.
        level->OnLeaveView();
        level->OnLeaveLevel();
        // The state this asks for gives way to the outro's own choice.
        ShowIngameMessage(STATE_MESSAGE);
    }
    if (level && level->m_bObjectsLoaded)
        level->Close();
    return OpenLayeredMenu(m_pMenuConclu.get(), m_GameData.m_fSoundVolume != 0.0f);
}

// Waits until MovePopup returns something other than 0, then goes on to the zoom that
// RenderOutroOpen starts directly when there is no text.
void CHiddenObjectsWorld::MoveOutroMessage()
{
    if (MovePopup(m_pPopupTextIngame, false) != 0) {
        UpdatePointerOffset(true);
        SetNextState(STATE_OUTRO_ZOOM, true);
    }
}

// Chooses between the best times and the score service. The times follow when there is no network,
// scoring is off, or a registered player's record has been sent; a finished but unsent record
// leads to the dialog for sending.
void CHiddenObjectsWorld::OnOutroClosed()
{
    const GameData& gd = m_GameData;
    PlayClickSound();
    const ProgressRecord* record = GetCurrentRecord();
    if (!m_pNetworkEngine || !gd.m_bWebScoring || (record && gd.m_bAccountRegistered && record->m_bScoreSent)) {
        ShowBestTimes();
        return;
    }
    // Without an account or a game there is an account to set up; else the scores to send. An
    // account whose password could not be unsealed is set up again: the service refuses scores
    // without it.
    const bool setUp = !gd.m_bAccountRegistered || !gd.m_wszPassword[0] || !record;
    // The dialog is chosen before the fade to the menu is asked for, so it is the one the player
    // finds there.
    if (m_pMenuDialog)
        m_pMenuDialog->ShowDialog(setUp ? DIALOG_SET_UP_ACCOUNT : DIALOG_SEND_SCORES);
    SetNextState(STATE_MENU_FADE, true);
}

void CHiddenObjectsWorld::ShowBestTimes()
{
    if (m_pMenuDialog)
        m_pMenuDialog->ShowDialog(DIALOG_MODES);
    SetNextState(STATE_MENU_FADE, true);
}

// Saves before anything else changes, then sets the main dialog for the menu to fade to.
void CHiddenObjectsWorld::BackToMenu()
{
    SaveStartedProfile();
    if (m_pMenuDialog)
        m_pMenuDialog->ShowDialog(DIALOG_MAIN);
    SetNextState(STATE_MENU_FADE, true);
}

// Works in two steps. With an address it stores it and shows the question; with null it opens the
// stored address, if there is one. No call with an address opens a page directly.
void CHiddenObjectsWorld::OpenURL(const char16_t* url)
{
    GameData& gd = m_GameData;
    if (url) {
        // Only a whole web address is worth the question: data may name anything.
        if (!IsWebAddress(url) || StrLenW(url) >= URL_CHARS)
            return;
        // The text is copied because its source may go first: a legal line is gone once the legals
        // are unloaded. A new address replaces one still waiting. The length test above leaves
        // room for the closing zero.
        StrCopyW(gd.m_wszPendingUrl, URL_CHARS, url);
        if (m_pMenuDialog)
            m_pMenuDialog->ShowDialog(DIALOG_LEAVE_GAME);
        SetNextState(STATE_MENU, true);
        return;
    }
    if (gd.m_wszPendingUrl[0]) {
        ShellOpen(gd.m_wszPendingUrl, false, 0);
        // Emptied after use, so a second call with null does not open the page again.
        gd.m_wszPendingUrl[0] = 0;
    }
}

// The answer to the question when the player agrees to leave: the page is opened before the quit
// message is posted.
void CHiddenObjectsWorld::QuitAndOpenURL()
{
    OpenURL(nullptr);
    PostQuitMessage(0);
}

// The getters here lend their pointers. The world keeps the objects, and a caller must be ready
// for null.
CMenuDialog* CHiddenObjectsWorld::GetMenuDialog() { return m_pMenuDialog; }

CTpxBackground* CHiddenObjectsWorld::GetBackground() { return m_pBackground.get(); }

CTpxScreenshot* CHiddenObjectsWorld::GetScreenshot() { return m_pScreenshot.get(); }

IPopupLabels* CHiddenObjectsWorld::GetPopupLabels() { return m_pLabels; }

// The calls from here on pass questions and orders to the score client. Without one, the questions
// answer false and the orders ERR_FAILED, so the dialogs need no test of their own.
bool CHiddenObjectsWorld::HasScoreClient() { return m_pWebScoring != nullptr; }

bool CHiddenObjectsWorld::HasQueuedScores() { return m_pWebScoring && m_pWebScoring->HasQueuedScores(); }

bool CHiddenObjectsWorld::IsScoreClientBusy() { return m_pWebScoring && m_pWebScoring->IsBusy(); }

void CHiddenObjectsWorld::ResetScoreState()
{
    if (m_pWebScoring)
        m_pWebScoring->ResetState();
}

RESULT CHiddenObjectsWorld::SendUser() { return m_pWebScoring ? m_pWebScoring->SendUser() : ERR_FAILED; }

RESULT CHiddenObjectsWorld::QueueScores() { return m_pWebScoring ? m_pWebScoring->QueueScores() : ERR_FAILED; }

RESULT CHiddenObjectsWorld::SendNextScore() { return m_pWebScoring ? m_pWebScoring->SendNextScore() : ERR_FAILED; }

bool CHiddenObjectsWorld::HasUnsentScores() { return m_pWebScoring && m_pWebScoring->HasUnsentScores(); }

uint32_t CHiddenObjectsWorld::GetScoreLevelCount() { return m_nLevelCount; }

// The web state is reset before the dialog is shown, so it does not start with the outcome of an
// earlier request.
void CHiddenObjectsWorld::ShowWebDialog(int32_t dialog)
{
    if (!m_pMenuDialog)
        return;
    m_pMenuDialog->m_nWebState = 0;
    m_pMenuDialog->ShowDialog(dialog);
}

void CHiddenObjectsWorld::SendScores()
{
    if (m_pMenuDialog)
        m_pMenuDialog->SendScores();
}
