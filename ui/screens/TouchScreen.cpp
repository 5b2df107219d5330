/*
 * Builds one textured quad and draws it at each active touch position while its opacity runs down.
 * Init has to succeed before anything appears; after that Show arms a marker, Update lowers its
 * alpha and Render draws it. The markers keep their own position and alpha, but the alpha reaches
 * the screen through the shared quad.
 */
#include "ui/screens/TouchScreen.h"

#include "core/WorldData.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "ui/screens/WorldRenderer.h"
#include "ui/text/AutoLoad.h"

namespace {

constexpr uint32_t TOUCH_CREATE_FLAGS = OBJECT_FORMAT_SCREEN | OBJECT_INDEX16 | OBJECT_COLOR;
constexpr uint32_t TOUCH_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_STATE_BLOCK | RENDER_TEXTURE0 | RENDER_OBJECT_COLOR;
// The build stops here if the named flags no longer combine to these exact values.
static_assert(TOUCH_CREATE_FLAGS == 0x28010 && TOUCH_RENDER_FLAGS == 0x20C09);

// Alpha lost per update at a time factor of 1: 13 updates leave 0.025 of the full 1, and the 14th
// takes the marker below 0 and ends it.
constexpr float FADE_SPEED = 0.075f;

} // namespace

RESULT CTouchScreen::Init(float halfWidth, uint32_t argb, const char16_t* section, const char16_t* key)
{
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    m_pObject = engine ? engine->CreateObject(TOUCH_CREATE_FLAGS, TOUCH_RENDER_FLAGS) : nullptr;
    if (!m_pObject)
        return ERR_FAILED;
    const float a = halfWidth;
    m_pObject->Create(1, 4, 4);
    m_pObject->Lock();
    // The picture is turned by a quarter turn.
    m_pObject->SetVertex(0, -a, -a, 0, 0xFFFFFFFFu, 1, 0, 0, 0, 0, 0);
    m_pObject->SetVertex(1, a, -a, 0, 0xFFFFFFFFu, 1, 1, 0, 0, 0, 0);
    m_pObject->SetVertex(2, -a, a, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
    m_pObject->SetVertex(3, a, a, 0, 0xFFFFFFFFu, 0, 1, 0, 0, 0, 0);
    m_pObject->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, 0);
    m_pObject->ResetIndices();
    m_pObject->Finalize(true);
    // On failure the quad stays in m_pObject, where Unload finds and destroys it.
    if (AutoLoad3DObjectTextureFromParam(eLoadTextureFromPacker, m_pObject, RESOURCE_SHARED, TEXTURE_LINEAR_ALPHA, 0,
                                         m_pWorldData->m_pGameParams, section, key, u"touch.png", m_pWorldData) < 0)
        return ERR_FAILED;
    m_pObject->SetColor(argb);
    return 0;
}

RESULT CTouchScreen::Unload()
{
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    // With no renderer or no quad there is nothing to destroy, and that counts as success.
    const RESULT result = engine && m_pObject ? engine->DestroyObject(m_pObject) : 0;
    m_pObject = nullptr;
    return result;
}

void CTouchScreen::Show(float x, float y, bool second)
{
    // Showing a marker that is still fading moves it and starts its fade afresh.
    Marker& marker = m_aMarkers[second ? 1 : 0];
    marker.position = CVector3(x, y, 0.0f);
    marker.alpha = 1.0f;
    marker.active = 1;
}

void CTouchScreen::Update()
{
    // Rebuilt on each update from the markers active on entry. A marker that ends in this very
    // update still sets the flag, so it drops one update later.
    m_bAnyActive = 0;
    for (Marker& marker : m_aMarkers) {
        if (!marker.active)
            continue;
        if (marker.alpha != 0.0f) {
            marker.alpha -= static_cast<float>(m_pWorldData->m_dTimeFactor) * FADE_SPEED;
            if (marker.alpha < 0.0f) {
                marker.alpha = 0.0f;
                marker.active = 0;
            }
        }
        if (m_pObject)
            m_pObject->SetAlpha(static_cast<int32_t>(marker.alpha * 255.0f));
        m_bAnyActive = 1;
    }
}

void CTouchScreen::Render()
{
    if (!m_pObject)
        return;
    for (const Marker& marker : m_aMarkers) {
        if (!marker.active || marker.alpha == 0.0f)
            continue;
        m_pObject->SetPosition(&marker.position);
        m_pObject->Render();
    }
}
