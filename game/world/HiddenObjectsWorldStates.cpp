// The game world's screens, frame by frame: the intro logos, the fade to the loading picture, the
// intro menu zooming in, sliding and following the pointer, and the credits rising from the bottom
// of the screen, wrapped, looping. A queued change of screen captures the frame it ends, and that
// capture fades out over the next screen.
#include <algorithm>
#include <cmath>

#include "core/TimerFactor.h"
#include "game/world/HiddenObjectsWorld.h"
#include "platform/win32/WinInput.h"
#include "ui/screens/ScreenLayeredMenu.h"
#include "ui/screens/TouchScreen.h"
#include "ui/screens/TpxBackground.h"
#include "ui/screens/TpxScreenshot.h"
#include "ui/text/VorelFont.h"

namespace {

// Brings the scroll position into [-half, half] by whole periods of 2 x half.
float WrapScroll(float position, float half)
{
    if (!(half > 0.0f) || !std::isfinite(position))
        return position;
    const float period = 2.0f * half;
    if (position < -half)
        position += period * std::ceil((-half - position) / period);
    if (position > half)
        position -= period * std::ceil((position - half) / period);
    return position;
}

float PointerOffset(float position, uint16_t size)
{
    return size ? std::clamp((position / size - 0.5f) * -2.0f, -1.0f, 1.0f) : 0.0f;
}

} // namespace

void CHiddenObjectsWorld::SetNextState(int32_t state, bool queued)
{
    WorldData* wd = m_pWorldData;
    if (!queued || (m_GameData.m_bDeveloper && GetKeyState(VK_CONTROL) < 0)) {
        m_nPrevState = m_nState;
        m_nState = state;
    } else {
        m_nNextState = state;
    }
    // The click that changed the screen does not act on the next one.
    wd->m_abMouseDown[0] = 0;
    wd->m_abMouseReleased[0] = 0;
}

void CHiddenObjectsWorld::UpdatePointerOffset(bool slide)
{
    const WorldData* wd = m_pWorldData;
    CVector3& offset = m_GameData.m_vPointerOffset;
    offset = CVector3(PointerOffset(wd->m_vMouse.x, wd->m_wRealWidth), PointerOffset(wd->m_vMouse.y, wd->m_wRealHeight),
                      0.0f);
    if (slide && m_pMenuCurrent)
        m_pMenuCurrent->m_vSlide = offset;
}

CScreenLayeredMenu* CHiddenObjectsWorld::OpenIntroMenu()
{
    if (m_pMenuConclu && m_pMenuConclu->m_bObjectsLoaded)
        m_pMenuConclu->Close();
    if (!m_pMenuIntro)
        return nullptr;
    if (!m_pMenuIntro->m_bObjectsLoaded)
        m_pMenuIntro->Open();
    m_pMenuIntro->ResetTime();
    ReleaseUnusedSounds();
    ApplyMusicVolume();
    return m_pMenuIntro.get();
}

void CHiddenObjectsWorld::TickAfterLoad()
{
    if (m_pTimerFactor)
        m_pTimerFactor->Tick();
    m_bInputLocked = 1;
}

RESULT CHiddenObjectsWorld::Move()
{
    WorldData* wd = m_pWorldData;
    if (!wd->m_bFocused) {
        if (m_pTimerFactor)
            m_pTimerFactor->Tick();
        return 0;
    }
    wd->m_dTimeFactor *= m_fSpeedFactor;
    CWorld::Move();
    m_bInputLocked = 0;
    UpdateView();
    if (m_pScreenshot)
        m_pScreenshot->Update();
    if (m_pTouchScreen)
        m_pTouchScreen->Update();

    switch (m_nState) {
    case STATE_LOGO_1:
    case STATE_LOGO_2:
    case STATE_LOGO_3:
        MoveLogo(m_nState);
        break;
    case STATE_MENU_FADE:
        FadeOldSounds(m_pScreenshot ? m_pScreenshot->m_fAlpha : 0.0f);
        break;
    case STATE_LOGO_4:
        if (m_pBackground && m_pBackground->AdvanceLogoTime())
            SetNextState(STATE_MENU_FADE, true);
        break;
    case STATE_MENU_ZOOM:
        if (m_pMenuCurrent && m_pMenuCurrent->AdvanceTime()) {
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
    case STATE_CREDITS:
        MoveCredits();
        break;
    default:
        break;
    }
    return 0;
}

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
    while (next <= STATE_LOGO_4 && !shown(next))
        ++next;
    if (m_pBackground->AdvanceLogoTimeRestart())
        SetNextState(next, true);
}

void CHiddenObjectsWorld::Render()
{
    const bool fadeOver = !m_pScreenshot || m_pScreenshot->m_fAlpha == 0.0f;
    switch (m_nState) {
    case STATE_LOGO_1:
    case STATE_LOGO_2:
    case STATE_LOGO_3:
    case STATE_LOGO_4: {
        static constexpr RESULT (CTpxBackground::*show[])() = {&CTpxBackground::ShowLogo1, &CTpxBackground::ShowLogo2,
                                                               &CTpxBackground::ShowLogo3, &CTpxBackground::ShowLogo4};
        RenderLogo(show[m_nState - STATE_LOGO_1]);
        break;
    }
    case STATE_MENU_FADE:
        if (m_pScreenshot)
            m_pScreenshot->RenderOpaque();
        if (m_pBackground)
            m_pBackground->RenderLoading();
        if (fadeOver)
            SetNextState(STATE_MENU_OPEN, false);
        break;
    case STATE_MENU_OPEN:
        if (m_pScreenshot)
            m_pScreenshot->RenderOpaque();
        if (m_pBackground) {
            m_pBackground->ReleaseLogo();
            m_pBackground->RenderLoading();
        }
        SendAppEvent(APP_EVENT_LOAD_BEGIN, 0);
        m_pMenuCurrent = OpenIntroMenu();
        SendAppEvent(APP_EVENT_LOAD_END, 0);
        SetNextState(STATE_MENU_ZOOM, true);
        TickAfterLoad();
        break;
    case STATE_MENU_ZOOM:
        if (m_pMenuCurrent)
            m_pMenuCurrent->RenderZoomIn();
        break;
    case STATE_MENU_SLIDE:
        if (m_pMenuCurrent)
            m_pMenuCurrent->RenderSlide();
        break;
    case STATE_MENU:
        if (m_pMenuCurrent)
            m_pMenuCurrent->RenderParallax(true, false);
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
    default:
        break;
    }

    if (m_nNextState != STATE_NONE) {
        // The frame just drawn fades out over the next screen.
        if (m_pScreenshot)
            m_pScreenshot->Capture(false, false, false, 0);
        m_nPrevState = m_nState;
        m_nState = m_nNextState;
        m_nNextState = STATE_NONE;
    } else if (m_pScreenshot) {
        m_pScreenshot->Render();
    }
    if (m_pTouchScreen)
        m_pTouchScreen->Render();
}

void CHiddenObjectsWorld::RenderLogo(RESULT (CTpxBackground::*show)())
{
    if (!m_pBackground)
        return;
    if ((m_pBackground.get()->*show)() >= 0)
        TickAfterLoad();
    m_pBackground->RenderLogo();
}

void CHiddenObjectsWorld::RenderCreditsLoad()
{
    SetNextState(STATE_CREDITS, true);
    if (OnWhoisText(m_GameData.m_nLanguage) < 0 && OnWhoisText(0) < 0)
        SetNextState(STATE_MENU, true);
}

void CHiddenObjectsWorld::MoveCredits()
{
    const float height = m_pWorldData->m_wRealHeight;
    m_fScrollPos -= 2.0f * static_cast<float>(m_pWorldData->m_dTimeFactor);
    m_fScrollPos = WrapScroll(m_fScrollPos, height * 0.5f + m_vScrollExtent.y);
    if (m_bScrollIntro && m_fScrollPos > height)
        m_fScrollPos = height;
}

void CHiddenObjectsWorld::RenderCredits()
{
    const WorldData* wd = m_pWorldData;
    const GameData& gd = m_GameData;
    if (!m_pMainFont || !m_pCreditsText)
        return;
    const float height = wd->m_wRealHeight;
    const float half = height * 0.5f + m_vScrollExtent.y;
    const float x = 0.15f * wd->m_wRealWidth;
    const uint32_t color = gd.m_nTextColor | 0xFF000000u;
    auto draw = [&](float y) {
        const CVector3 position(x, y, 0.0f);
        CVector3 end;
        m_pMainFont->DrawText(&end, m_pCreditsText, &position, FONT_CENTER_SCREEN_X, color, gd.m_vLegalsFontSize.x,
                              gd.m_vLegalsFontSize.y, nullptr, nullptr, 0);
    };
    if (m_fScrollPos > 0.0f && !m_bScrollIntro)
        draw(m_fScrollPos - half);
    draw(m_fScrollPos);
    if (height > m_fScrollPos + m_vScrollExtent.y)
        draw(half + m_fScrollPos);
    if (m_fScrollPos < 0.0f || m_fScrollPos + m_vScrollExtent.y < height)
        m_bScrollIntro = 0;
}
