// The game world's screens, frame by frame. So far the credits: their loading state and the
// text rising from the bottom of the screen, wrapped, looping.
#include <cmath>

#include "core/TimerFactor.h"
#include "game/world/HiddenObjectsWorld.h"
#include "platform/win32/WinInput.h"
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
    if (m_nState == STATE_CREDITS)
        MoveCredits();
    return 0;
}

void CHiddenObjectsWorld::Render()
{
    switch (m_nState) {
    case STATE_CREDITS_LOAD:
        SetNextState(STATE_CREDITS, true);
        if (OnWhoisText(m_GameData.m_nLanguage) < 0 && OnWhoisText(0) < 0)
            SetNextState(STATE_MENU, true);
        break;
    case STATE_CREDITS:
        RenderCredits();
        break;
    default:
        break;
    }
    if (m_nNextState != STATE_NONE) {
        m_nPrevState = m_nState;
        m_nState = m_nNextState;
        m_nNextState = STATE_NONE;
    }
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
