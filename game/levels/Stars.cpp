/*
 * Builds one textured quad for drawing a star, derives the pick radius from the same configured
 * width, and keeps the id of one sound. Load makes the quad and Unload gives it back to the
 * renderer. LoadFromRaw has to run before LoadSound, which registers the id it read, and PlaySound
 * then looks that id up in the world's sound table.
 */
#include "game/levels/Stars.h"

#include <cmath>

#include "core/GameData.h"
#include "core/ParameterReader.h"
#include "core/StreamFields.h"
#include "core/WorldData.h"
#include "engine/audio/Sound.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "game/levels/HudDrawing.h"
#include "game/levels/HudWorld.h"
#include "game/levels/LevelConstants.h"
#include "ui/screens/WorldRenderer.h"
#include "ui/text/AutoLoad.h"

namespace {

constexpr uint32_t STAR_CREATE_FLAGS = OBJECT_FORMAT_SCREEN | OBJECT_INDEX16 | OBJECT_COLOR;
constexpr uint32_t STAR_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK | RENDER_TEXTURE0 | RENDER_OBJECT_COLOR;
static_assert(STAR_CREATE_FLAGS == 0x28010 && STAR_RENDER_FLAGS == 0x20C29);

} // namespace

CStars::~CStars() = default;

RESULT CStars::Load()
{
    WorldData* wd = m_pWorldData;
    const CParameterReader* params = wd->m_pGameParams;
    C3DEngine* engine = WorldRenderer(wd);
    if (!engine || !params)
        return ERR_FAILED;
    const float width = params->GetFloat(u"STARS", u"STARS_WIDTH", 32.0f);
    const float h = width / 2.0f;
    m_fHalfWidth = h;
    // Half the diagonal of the star's square: a width of 32 gives h = 16 and a radius of about
    // 22.6, which reaches the corners.
    m_fPickRadius = std::sqrt(2.0f * h * h);

    m_pStarObject = engine->CreateObject(STAR_CREATE_FLAGS, STAR_RENDER_FLAGS);
    if (!m_pStarObject)
        return ERR_FAILED;
    C3DObject* quad = m_pStarObject;
    quad->Create(1, 4, 4);
    quad->Lock();
    // The lower-left quarter of the picture.
    SetQuad(quad, 0, SquareCorners(h, 0.0f, 0.5f, 0.5f, 1.0f));
    quad->Finalize(true);
    // On failure the quad stays in m_pStarObject, so Unload can still destroy it.
    if (AutoLoad3DObjectOneTextureFromParam(eLoadTextureFromPacker, quad, RESOURCE_SHARED, TEXTURE_FLAGS, 0, 0, params,
                                            u"STARS", u"STARS_TEXTURE_FILE_NAME", u"stars.png", wd) < 0)
        return ERR_FAILED;
    return 0;
}

RESULT CStars::Unload()
{
    if (m_pStarObject) {
        if (C3DEngine* engine = WorldRenderer(m_pWorldData))
            engine->DestroyObject(m_pStarObject);
        // Cleared even without a renderer, so a second Unload does nothing.
        m_pStarObject = nullptr;
    }
    return 0;
}

RESULT CStars::LoadFromRaw(CStream* stream)
{
    int32_t sound = 0;
    if (!stream || !ReadField(stream, sound))
        return ERR_FAILED;
    // A stored -1 becomes 0xFFFF, the value LoadSound and PlaySound take as no sound.
    m_nSound = static_cast<uint16_t>(sound & 0xFFFF);
    return 0;
}

void CStars::LoadSound()
{
    if (m_nSound != 0xFFFF && m_pWorld)
        m_pWorld->AddAudio(m_nSound, false);
}

void CStars::PlaySound()
{
    const GameData* gd = m_pWorldData->m_pGameData;
    if (m_nSound == 0xFFFF || !m_pWorld || !gd || gd->m_fSoundVolume == 0.0f)
        return;
    if (CSound* sound = m_pWorld->GetTableSound(m_nSound))
        sound->Play();
}
