/*
 * Runs a countdown kept in frame units and the fade that brings its panel in and out. Start,
 * AddSeconds and Stop only change the time or the fade state; Move, called once a frame, advances
 * both and works out the alpha that the render methods then use. The time goes down only while the
 * timer is shown or fading in, so a stopped timer keeps what was left. RenderAt bypasses this
 * state and draws a given time and alpha.
 */
#include "game/levels/ScreenLayeredTimer.h"

#include <algorithm>
#include <cmath>

#include "core/Format.h"
#include "core/GameData.h"
#include "core/StreamFields.h"
#include "core/WorldData.h"
#include "engine/render/3DObject.h"
#include "game/levels/HudDrawing.h"
#include "game/levels/LevelConstants.h"
#include "game/world/HiddenObjectsWorld.h"
#include "ui/text/AutoLoad.h"
#include "ui/text/VorelFont.h"

namespace {

// Progress per unit of the time factor: at a factor of 1 the fade in takes about 100 frames and
// the fade out about 10.
constexpr double FADE_IN_STEP = 0.01;
constexpr double FADE_OUT_STEP = 0.1;
constexpr size_t TIMER_TEXT_CHARS = 16;

// A fade's progress between 0 and 1, and a time that is not negative; what is not a number is 0.
float Progress(float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; }
// Written as a test for greater than 0, which fails for a value that is not a number, so such a
// value also becomes 0.
float TimeLeft(float value) { return value > 0.0f ? value : 0.0f; }

// Whole seconds of a time in frame units, at most what 32 bits hold.
uint32_t WholeSeconds(float frames)
{
    const double seconds = TimeLeft(frames) / static_cast<double>(FRAMES_PER_SECOND);
    // Converting a double beyond the 32-bit range is undefined, hence the cap. The fraction is
    // dropped, so the text reads 00:00 during the last second.
    return seconds < 4294967295.0 ? static_cast<uint32_t>(seconds) : 0xFFFFFFFFu;
}

} // namespace

void FormatTimerText(uint32_t seconds, char16_t* out, size_t capacity)
{
    // Minutes are not split into hours: 3725 seconds give 62:05. Cutting to 16 bits limits the
    // text to 1092:15, which fits the timer's buffer.
    const auto shown = static_cast<uint16_t>(seconds);
    FormatString(out, capacity, u"%02d:%02d", shown / 60, shown % 60);
}

CScreenLayeredTimer::CScreenLayeredTimer(WorldData* worldData, int32_t index) : CScreenLayered(worldData, index)
{
    m_nType = SCREEN_LAYERED_TIMER;
}

RESULT CScreenLayeredTimer::LoadFromRaw(CStream* stream)
{
    if (CScreenLayered::LoadFromRaw(stream) < 0)
        return ERR_FAILED;
    if (!ReadField(stream, m_vTextPos.x) || !ReadField(stream, m_vTextPos.y) || !ReadField(stream, m_fReserved) ||
        !ReadField(stream, m_fTextSize))
        return ERR_FAILED;
    // The file holds only x and y for the position, so z is set here.
    m_vTextPos.z = 0.0f;
    return 0;
}

RESULT CScreenLayeredTimer::Open()
{
    char16_t name[MAX_PATH_CHARS];
    FormatString(name, u"%s_timer_%d.obj.3dx", m_pWorldData->m_pGameData->m_wszRawFolder, m_nIndex);
    if (LoadObjectFromPacker(m_pDisplayObject, name) < 0)
        return ERR_FAILED;
    return CScreen::Open();
}

RESULT CScreenLayeredTimer::Close() { return CloseMeshes(); }

RESULT CScreenLayeredTimer::SaveState(CStream* stream)
{
    if (CScreenLayered::SaveState(stream) < 0 || !WriteField(stream, m_fAnimation) ||
        !WriteField(stream, m_nFadeState) || !WriteField(stream, m_fTimeLeft))
        return ERR_FAILED;
    return 0;
}

RESULT CScreenLayeredTimer::LoadState(CStream* stream, int32_t version)
{
    if (CScreenLayered::LoadState(stream, version) < 0)
        return ERR_FAILED;
    // All three values go into locals first, so a short read leaves the timer's own fields as they
    // were. The alpha is not stored; the next Move derives it from the state and the progress.
    float progress = 0.0f, timeLeft = 0.0f;
    int32_t state = 0;
    if (!ReadField(stream, progress) || !ReadField(stream, state) || !ReadField(stream, timeLeft))
        return ERR_FAILED;
    // A state no fade knows is a hidden timer.
    m_nFadeState = state >= FADE_SHOWN && state <= FADE_OUT ? state : FADE_HIDDEN;
    m_fAnimation = Progress(progress);
    m_fTimeLeft = TimeLeft(timeLeft);
    return 0;
}

void CScreenLayeredTimer::Start(uint32_t seconds)
{
    m_fTimeLeft = static_cast<float>(static_cast<double>(seconds) * FRAMES_PER_SECOND);
    // The progress is kept, so a timer caught while fading out comes back from where it stands
    // instead of jumping to 0. One that is already shown just gets the new time.
    if (m_nFadeState == FADE_HIDDEN || m_nFadeState == FADE_OUT)
        m_nFadeState = FADE_IN;
}

void CScreenLayeredTimer::AddSeconds(uint32_t seconds)
{
    // Adds to the time without touching the fade: a hidden timer stays hidden and its time stands
    // still.
    m_fTimeLeft = static_cast<float>(m_fTimeLeft + static_cast<double>(seconds) * FRAMES_PER_SECOND);
}

void CScreenLayeredTimer::Stop()
{
    if (m_nFadeState == FADE_SHOWN || m_nFadeState == FADE_IN)
        m_nFadeState = FADE_OUT;
}

int32_t CScreenLayeredTimer::Move()
{
    const double tick = m_pWorldData->m_dTimeFactor;
    switch (m_nFadeState) {
    case FADE_SHOWN:
        m_fAlpha = 1.0f;
        break;
    case FADE_HIDDEN:
        m_fAlpha = 0.0f;
        break;
    case FADE_IN:
        m_fAnimation = static_cast<float>(m_fAnimation + tick * FADE_IN_STEP);
        if (m_fAnimation > 1.0f) {
            m_fAnimation = 1.0f;
            m_nFadeState = FADE_SHOWN;
        }
        // The sine makes the fade quick at first and slow near full: a progress of 0.5 already
        // gives an alpha of about 0.71.
        m_fAlpha = std::sin(m_fAnimation * MATH_HALF_PI);
        break;
    case FADE_OUT:
        m_fAnimation = static_cast<float>(m_fAnimation - tick * FADE_OUT_STEP);
        if (m_fAnimation < 0.0f) {
            m_fAnimation = 0.0f;
            m_nFadeState = FADE_HIDDEN;
        }
        m_fAlpha = std::sin(m_fAnimation * MATH_HALF_PI);
        break;
    default:
        break;
    }
    // The state may have changed above: a timer that just came in counts this frame too.
    if (m_nFadeState != FADE_SHOWN && m_nFadeState != FADE_IN)
        return 0;
    m_fTimeLeft = static_cast<float>(m_fTimeLeft - tick);
    // A time of exactly 0 is not yet reported. After the clamp, the next positive tick takes it
    // below 0 again, which is why the answer repeats until Stop has led to a fade out.
    if (m_fTimeLeft < 0.0f) {
        m_fTimeLeft = 0.0f;
        return TIMER_RAN_OUT;
    }
    return 0;
}

void CScreenLayeredTimer::RenderMesh() { DrawMesh(AlphaByte(m_fAlpha)); }

void CScreenLayeredTimer::RenderText() { DrawText(WholeSeconds(m_fTimeLeft), AlphaByte(m_fAlpha)); }

void CScreenLayeredTimer::RenderAt(uint32_t seconds, uint8_t alpha)
{
    DrawMesh(alpha);
    DrawText(seconds, alpha);
}

void CScreenLayeredTimer::DrawMesh(uint8_t alpha)
{
    C3DObject* mesh = m_pDisplayObject;
    if (!mesh)
        return;
    mesh->SetMatrix(&m_pWorldData->m_pGameData->m_mtxFit);
    mesh->SetAlpha(alpha);
    mesh->Render();
}

void CScreenLayeredTimer::DrawText(uint32_t seconds, uint8_t alpha)
{
    const GameData& gd = *m_pWorldData->m_pGameData;
    CVorelFont* font = gd.m_pGameWorld ? gd.m_pGameWorld->m_pMainFont : nullptr;
    CMathHelper* math = m_pWorldData->m_pMathHelper;
    if (!font || !math)
        return;
    const float eighth = m_fTextSize / 8.0f;
    // The anchor is moved in reference units before the fit matrix is applied, so the shift scales
    // with the screen: a text size of 16 moves it by 2 on each axis.
    const CVector3 anchor(m_vTextPos.x + eighth, m_vTextPos.y + eighth, eighth);
    CVector3 at;
    math->Vec3TransformCoord(&at, &anchor, &gd.m_mtxFit);
    char16_t text[TIMER_TEXT_CHARS];
    FormatTimerText(seconds, text, TIMER_TEXT_CHARS);
    // Must come after the formatting, since it changes the finished text in place for a
    // character-set font.
    if (gd.m_nFontType == FONT_TYPE_CHARSET)
        RemapTextSymbols(text, m_pWorldData);
    // The font draws an alpha of 0 without blending, that is opaque.
    const uint32_t color = (gd.m_nTextColor & 0x00FFFFFFu) | uint32_t{alpha ? alpha : uint8_t{1}} << 24;
    CVector3 end;
    font->DrawText(&end, text, &at, FONT_CENTER_X | FONT_CENTER_Y, color, gd.m_vTimerFontSize.x, gd.m_vTimerFontSize.y,
                   nullptr, nullptr, 0);
}
