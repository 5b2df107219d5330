/*
 * Keeps a stock of hints, the charge that must fill before one can be used, and a sprite that
 * fades and turns on its own. UpdateCharge turns elapsed time into a segment number, which both
 * gates OnClick and picks the picture RenderTimer draws. OnClick only spends the hint; the sprite
 * begins with StartEffect and is moved on by UpdateEffect until its state is off. Load has to come
 * before LoadState, which checks a profile's values against the maximum and the charge total set
 * there. Code that changes the count also calls UpdateCounterText, so the drawn number keeps up.
 */
#include "game/levels/Hint.h"

#include <algorithm>
#include <cmath>

#include "core/Format.h"
#include "core/GameData.h"
#include "core/PackedParameterFile.h"
#include "core/ParameterReader.h"
#include "core/StreamFields.h"
#include "core/WorldData.h"
#include "engine/audio/Sound.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTextContainer.h"
#include "game/levels/HudDrawing.h"
#include "game/levels/HudWorld.h"
#include "game/levels/LevelConstants.h"
#include "ui/screens/WorldRenderer.h"
#include "ui/text/AutoLoad.h"
#include "ui/text/VorelFont.h"

namespace {

constexpr uint32_t TIMER_CREATE_FLAGS = OBJECT_FORMAT_SCREEN | OBJECT_INDEX16;
constexpr uint32_t TIMER_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK | RENDER_TEXTURE0;
// The sprite adds the object colour flags to the timer's, as it is the object whose alpha changes
// while it fades.
constexpr uint32_t SPRITE_CREATE_FLAGS = TIMER_CREATE_FLAGS | OBJECT_COLOR;
constexpr uint32_t SPRITE_RENDER_FLAGS = TIMER_RENDER_FLAGS | RENDER_OBJECT_COLOR;
// These pin the combined values, so a change to a flag constant that alters them stops the build.
static_assert(TIMER_CREATE_FLAGS == 0x8010 && TIMER_RENDER_FLAGS == 0xC29);
static_assert(SPRITE_CREATE_FLAGS == 0x28010 && SPRITE_RENDER_FLAGS == 0x20C29);
constexpr uint32_t TEXTURE_KIND = RESOURCE_SHARED;

// Ample for the largest 16-bit count, 65535, and its terminator.
constexpr size_t COUNTER_CHARS = 16;

// A count of the settings as the 16 bits it is kept in.
uint16_t CountSetting(const CParameterReader* params, const char16_t* key)
{
    const int32_t value = params ? params->GetInt(u"HINT", key, 9) : 9;
    // Clamped before narrowing: 70000 becomes 65535 instead of wrapping to 4464, and a negative
    // setting becomes 0.
    return static_cast<uint16_t>(std::clamp<int32_t>(value, 0, 0xFFFF));
}

} // namespace

RESULT CHint::Load()
{
    WorldData* wd = m_pWorldData;
    const GameData* gd = wd->m_pGameData;
    const CParameterReader* external = gd ? gd->m_pExternalParams : nullptr;
    m_nHintMax = CountSetting(external, u"HINT_MAX_COUNT");
    // The maximum must be read first, as it limits the starting stock: a start of 9 with a maximum
    // of 5 gives 5.
    m_nHintCount = std::min(CountSetting(external, u"HINT_START_COUNT"), m_nHintMax);

    const CParameterReader* params = wd->m_pGameParams;
    const auto getFloat = [params](const char16_t* key, float def) {
        return params ? params->GetFloat(u"HINT", key, def) : def;
    };
    // Seconds become frame units because UpdateCharge adds m_dTimeFactor to the charge each frame.
    m_fChargeTotal = getFloat(u"TIMER_CHARGE_SECONDS", 10.0f) * FRAMES_PER_SECOND;
    m_fTimerHalfWidth = getFloat(u"TIMER_WIDTH", 32.0f) / 2.0f;
    m_vTimerPos = CVector3(getFloat(u"TIMER_POS_X", 0.0f), getFloat(u"TIMER_POS_Y", 0.0f), 0.0f);

    C3DEngine* engine = WorldRenderer(wd);
    m_pTimerObject = engine ? engine->CreateObject(TIMER_CREATE_FLAGS, TIMER_RENDER_FLAGS) : nullptr;
    // A null engine ends here too, so the later uses of engine need no check. On any failure the
    // objects already made stay in their members for Unload to destroy.
    if (!m_pTimerObject)
        return ERR_FAILED;
    m_pTimerObject->Create(HINT_TIMER_GROUPS, 4 * HINT_TIMER_GROUPS, 4 * HINT_TIMER_GROUPS);
    m_pTimerObject->Lock();
    // A 4 x 4 atlas, one cell a segment.
    for (int32_t g = 0; g < HINT_TIMER_GROUPS; ++g) {
        // Cells run left to right, then down: group 6 is column 2 of row 1, so u0 = 0.5 and v0 =
        // 0.25.
        const float u0 = static_cast<float>(g % 4) / 4.0f, v0 = static_cast<float>(g / 4) / 4.0f;
        SetQuad(m_pTimerObject, g, SquareCorners(m_fTimerHalfWidth, u0, v0, u0 + 0.25f, v0 + 0.25f));
    }
    m_pTimerObject->Finalize(true);
    m_pTimerObject->ResetMatrixPointer();
    m_pTimerObject->Identity();
    if (AutoLoad3DObjectTextureFromParam(eLoadTextureFromPacker, m_pTimerObject, TEXTURE_KIND, TEXTURE_FLAGS, 0, params,
                                         u"HINT", u"TIMER_TEXTURE_FILE_NAME", u"timer.png", wd) < 0)
        return ERR_FAILED;

    m_pHintObject = engine->CreateObject(SPRITE_CREATE_FLAGS, SPRITE_RENDER_FLAGS);
    if (!m_pHintObject)
        return ERR_FAILED;
    m_fFadeInSpeed = getFloat(u"HINT_FADE_IN_SPEED", 0.1f);
    m_fRenderingSpeed = getFloat(u"HINT_RENDERING_SPEED", 0.01f);
    m_fFadeOutSpeed = getFloat(u"HINT_FADE_OUT_SPEED", 0.1f);
    const float s = getFloat(u"HINT_WIDTH", 256.0f) / 2.0f;
    m_pHintObject->Create(1, 4, 4);
    m_pHintObject->Lock();
    SetQuad(m_pHintObject, 0, SquareCorners(s, 0.0f, 0.0f, 1.0f, 1.0f));
    m_pHintObject->ResetIndices();
    m_pHintObject->Finalize(true);
    m_pHintObject->ResetMatrixPointer();
    m_pHintObject->Identity();
    if (AutoLoad3DObjectTextureFromParam(eLoadTextureFromPacker, m_pHintObject, TEXTURE_KIND, TEXTURE_FLAGS, 0, params,
                                         u"HINT", u"HINT_TEXTURE_FILE_NAME", u"hint.png", wd) < 0)
        return ERR_FAILED;

    m_pCounterText = engine->CreateTextContainer(0, true);
    if (!m_pCounterText)
        return ERR_FAILED;
    m_pCounterText->SetCallback(&DrawTextCallback);
    // The callback can reach the world data only through this value, so that data must stay valid
    // as long as the container may draw.
    m_pCounterText->SetUserValue(reinterpret_cast<uintptr_t>(wd));
    if (gd)
        m_pCounterText->SetScale(gd->m_vGameFontSize.x, gd->m_vGameFontSize.y);
    m_pCounterText->SetFlags(static_cast<uint16_t>(FONT_CENTER_X | FONT_CENTER_Y | FONT_SHADOW));
    m_pCounterText->SetColor((gd ? gd->m_nTextColor : 0xFFFFFFFFu) | 0xFF000000u, false, 0);
    UpdateCounterText();
    return 0;
}

RESULT CHint::Unload()
{
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    if (!engine)
        return 0;
    // Each pointer is cleared after its object is destroyed, so a second Unload has nothing left
    // to destroy and the null checks in the drawing methods hold.
    for (C3DObject** object : {&m_pTimerObject, &m_pHintObject}) {
        if (*object)
            engine->DestroyObject(*object);
        *object = nullptr;
    }
    if (m_pCounterText)
        engine->DestroyContainer(m_pCounterText);
    m_pCounterText = nullptr;
    return 0;
}

RESULT CHint::LoadFromRaw(CStream* stream)
{
    int32_t sound = 0;
    if (!stream || !ReadField(stream, sound))
        return ERR_FAILED;
    // Only the low half counts: a stored -1 gives 0xFFFF, which is HINT_NO_SOUND. A failed read
    // leaves the previous sound in place.
    m_nSound = static_cast<uint16_t>(sound & 0xFFFF);
    return 0;
}

void CHint::LoadSound()
{
    if (m_nSound != HINT_NO_SOUND && m_pWorld)
        m_pWorld->AddAudio(m_nSound, false);
}

void CHint::UpdateCharge()
{
    // Without hints the charge stands still; it is not cleared.
    if (m_nHintCount == 0)
        return;
    // A charge of no length is full at once.
    if (m_fChargeTotal <= 0.0f) {
        m_fChargeTime = m_fChargeTotal;
        m_nSegment = HINT_SEGMENTS;
        return;
    }
    m_fChargeTime = std::min(m_fChargeTime + static_cast<float>(m_pWorldData->m_dTimeFactor), m_fChargeTotal);
    // A charge read from a profile may be anything, not a number included.
    const float segment = m_fChargeTime / m_fChargeTotal * HINT_SEGMENTS;
    // Truncation means the last segment is reached only by a full charge: half the total gives 0.5
    // * 14 = 7. The negated comparison sends a value that is not a number to 0, and the cast sees
    // only values in range.
    m_nSegment = !(segment > 0.0f) ? 0 : segment >= HINT_SEGMENTS ? HINT_SEGMENTS : static_cast<uint8_t>(segment);
}

// The arguments are ignored; the mouse positions come from the world data.
RESULT CHint::OnClick(float /*x*/, float /*y*/)
{
    const WorldData* wd = m_pWorldData;
    const GameData* gd = wd->m_pGameData;
    const bool developer = gd && gd->m_bDeveloper;
    if (!developer && (m_nSegment != HINT_SEGMENTS || m_nHintCount == 0))
        return ERR_FAILED;
    const float w = m_fTimerHalfWidth;
    const auto inside = [this, w](const CVector2& p) {
        // The edges are excluded: a half width of 16 around x = 100 accepts positions above 84 and
        // below 116.
        return p.x > m_vTimerPos.x - w && p.x < m_vTimerPos.x + w && p.y > m_vTimerPos.y - w && p.y < m_vTimerPos.y + w;
    };
    if (!inside(wd->m_vMouse) || !inside(wd->m_vMouseDown))
        return ERR_FAILED;
    // The developer switch lets a click through with no hints left, and the unsigned count would
    // then wrap to 65535.
    if (m_nHintCount > 0)
        --m_nHintCount;
    UpdateCounterText();
    m_fChargeTime = 0.0f;
    m_nSegment = 0;
    return 0;
}

void CHint::AddHints(int32_t count)
{
    // Summed in 32 bits so that a negative count works: 3 hints and -5 give 0, while 8 and 5 with
    // a maximum of 9 give 9.
    const int32_t total = static_cast<int32_t>(m_nHintCount) + count;
    m_nHintCount = static_cast<uint16_t>(std::clamp<int32_t>(total, 0, m_nHintMax));
    UpdateCounterText();
}

void CHint::FullCharge()
{
    if (m_nHintCount == 0)
        return;
    m_nSegment = HINT_SEGMENTS;
    m_fChargeTime = m_fChargeTotal;
}

void CHint::ResetCharge()
{
    m_fChargeTime = 0.0f;
    m_nSegment = 0;
}

void CHint::StartEffect(const CVector3& position)
{
    m_vEffectPos = position;
    m_nEffectState = HINT_EFFECT_FADE_IN;
    m_fEffectAlpha = 0.0f;
    // Only the time is cleared here; m_nSegment follows at the next UpdateCharge that finds a hint
    // left.
    m_fChargeTime = 0.0f;
    if (m_pHintObject)
        m_pHintObject->SetAlpha(0);
    const GameData* gd = m_pWorldData->m_pGameData;
    // The sprite is already started by now, so a missing or muted sound only skips the playing.
    if (m_nSound == HINT_NO_SOUND || !m_pWorld || !gd || gd->m_fSoundVolume == 0.0f)
        return;
    if (CSound* sound = m_pWorld->GetTableSound(m_nSound))
        sound->Play();
}

void CHint::FadeOutEffect()
{
    // A sprite that is off or already fading out is left alone, so repeated clicks do not restart
    // the fade. The fade out begins at full alpha however far the fade in had come.
    if (m_nEffectState == HINT_EFFECT_FADE_IN || m_nEffectState == HINT_EFFECT_SHOWN) {
        m_nEffectState = HINT_EFFECT_FADE_OUT;
        m_fEffectAlpha = 1.0f;
    }
}

void CHint::StopEffect()
{
    m_nEffectState = HINT_EFFECT_OFF;
    m_fEffectAlpha = 0.0f;
}

void CHint::UpdateEffect()
{
    if (m_nEffectState == HINT_EFFECT_OFF)
        return;
    const float tick = static_cast<float>(m_pWorldData->m_dTimeFactor);
    switch (m_nEffectState) {
    case HINT_EFFECT_FADE_IN:
        // At a time factor of 1 and the default speed of 0.1, the fade in takes about ten frames.
        m_fEffectAlpha += tick * m_fFadeInSpeed;
        if (m_fEffectAlpha > 1.0f) {
            m_nEffectState = HINT_EFFECT_SHOWN;
            m_fEffectAlpha = 1.0f;
        }
        if (m_pHintObject)
            m_pHintObject->SetAlpha(AlphaByte(m_fEffectAlpha));
        break;
    case HINT_EFFECT_SHOWN:
        // In this state m_fEffectAlpha is a countdown and is not passed to the sprite, which stays
        // fully visible. The default speed of 0.01 holds it for about 100 frames at a time factor
        // of 1.
        m_fEffectAlpha -= tick * m_fRenderingSpeed;
        if (m_fEffectAlpha < 0.0f) {
            m_nEffectState = HINT_EFFECT_FADE_OUT;
            m_fEffectAlpha = 1.0f;
        }
        break;
    case HINT_EFFECT_FADE_OUT:
        m_fEffectAlpha -= tick * m_fFadeOutSpeed;
        if (m_fEffectAlpha < 0.0f) {
            m_nEffectState = HINT_EFFECT_OFF;
            m_fEffectAlpha = 0.0f;
        }
        if (m_pHintObject)
            m_pHintObject->SetAlpha(AlphaByte(m_fEffectAlpha));
        break;
    default:
        break;
    }
    // Back into [0, 2 pi) whatever the step: a long frame may turn it more than once.
    m_fEffectAngle = std::fmod(m_fEffectAngle - tick * 0.1f, TWO_PI);
    if (m_fEffectAngle < 0.0f)
        m_fEffectAngle += TWO_PI;
    // Catches what the addition can leave: a tiny negative angle that rounds up to exactly TWO_PI,
    // or a value that is not a number.
    if (!(m_fEffectAngle >= 0.0f && m_fEffectAngle < TWO_PI))
        m_fEffectAngle = 0.0f;
    const GameData* gd = m_pWorldData->m_pGameData;
    if (!m_pHintObject || !gd)
        return;
    m_pHintObject->ResetMatrixPointer();
    // SetMatrix is given the address of a local copy, not of the shared scene matrix. The scene
    // matrix, the move and the turn must keep this order, as swapping matrix steps changes the
    // result.
    CMatrix4 matrix = gd->m_mtxScene;
    m_pHintObject->SetMatrix(&matrix);
    m_pHintObject->Translate(&m_vEffectPos);
    m_pHintObject->RotateZ(m_fEffectAngle);
}

void CHint::RenderEffect()
{
    if (m_nEffectState != HINT_EFFECT_OFF && m_pHintObject)
        m_pHintObject->Render();
}

void CHint::RenderTimerGroup(int32_t group, float x, float y)
{
    if (!m_pTimerObject)
        return;
    m_pTimerObject->ResetMatrixPointer();
    m_pTimerObject->Identity();
    const CVector3 at(x, y, 0.0f);
    m_pTimerObject->SetPosition(&at);
    m_pTimerObject->RenderGroup(group);
}

void CHint::RenderTimer(float y)
{
    // A y of 0 is the signal for the timer's own place, so it cannot be used to ask for the top
    // edge.
    const float x = y != 0.0f ? static_cast<float>(m_pWorldData->m_wRealWidth) / 2.0f : m_vTimerPos.x;
    const float at = y != 0.0f ? y : m_vTimerPos.y;
    // Segments 0 to 14 are used directly as group numbers, so the sixteenth atlas cell is not
    // drawn from here.
    RenderTimerGroup(std::min<int32_t>(m_nSegment, HINT_SEGMENTS), x, at);
    if (!m_pCounterText)
        return;
    m_pCounterText->Identity();
    const CVector3 position(x, at, 0.0f);
    m_pCounterText->SetPosition(&position);
    m_pCounterText->Update();
    m_pCounterText->Render(0);
}

void CHint::RenderTutorialTimers(float y)
{
    const float w = static_cast<float>(m_pWorldData->m_wRealWidth);
    // Fixed samples, independent of the player's charge: two partly filled timers and the full
    // one, at 256, 512 and 768 on a screen 1024 wide.
    RenderTimerGroup(6, w / 4.0f, y);
    RenderTimerGroup(10, w / 2.0f, y);
    RenderTimerGroup(14, 3.0f * w / 4.0f, y);
}

void CHint::UpdateCounterText()
{
    // AddHints and LoadState may change the count while there is no container; Load fills in the
    // text when it makes one.
    if (!m_pCounterText)
        return;
    char16_t text[COUNTER_CHARS];
    FormatString(text, COUNTER_CHARS, u"%d", static_cast<int32_t>(m_nHintCount));
    const GameData* gd = m_pWorldData->m_pGameData;
    // A charset font needs its own codes, so the digits are remapped before the container gets
    // them.
    if (gd && gd->m_nFontType == FONT_TYPE_CHARSET)
        RemapTextSymbols(text, m_pWorldData);
    m_pCounterText->SetTextCopy(text);
}

RESULT CHint::SaveState(CStream* stream)
{
    // Writes 4 bytes of charge and 2 of count, the 6 of HINT_STATE_BYTES. LoadState must read them
    // in the same order.
    return stream && WriteField(stream, m_fChargeTime) && WriteField(stream, m_nHintCount) ? 0 : ERR_FAILED;
}

RESULT CHint::LoadState(CStream* stream, int32_t /*version*/)
{
    // Read into locals first, so a stream that ends early leaves the current charge and count
    // untouched.
    float charge = 0.0f;
    uint16_t count = 0;
    if (!stream || !ReadField(stream, charge) || !ReadField(stream, count))
        return ERR_FAILED;
    // A profile may hold anything: more hints than the most would make the next AddHints take
    // the surplus away, and a charge that is no number, or beyond the total, never fills.
    m_nHintCount = std::min(count, m_nHintMax);
    // A charge outside the range is dropped, not clamped: 700 of a total of 600 gives 0. The
    // segment is not restored here; UpdateCharge derives it from the time.
    m_fChargeTime = std::isfinite(charge) && charge >= 0.0f && charge <= m_fChargeTotal ? charge : 0.0f;
    UpdateCounterText();
    return 0;
}
