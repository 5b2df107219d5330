/*
 * Copies the finished screen into a texture and draws it over the following frames with falling
 * opacity, so that one view dissolves into the next. Load chooses the texture's size and
 * coordinates by the kind of renderer and prepares one quad for each screen orientation. Capture
 * then takes the picture and sets the alpha to 1, Update lowers it, and Render draws the quad that
 * Part selects. An alpha of exactly 0 means that there is nothing to fade.
 */
#include "ui/screens/TpxScreenshot.h"

#include <array>
#include <utility>
#include <vector>

#include "core/Format.h"
#include "core/ModuleRegistry.h"
#include "core/ParameterReader.h"
#include "core/TimerFactor.h"
#include "core/WorldData.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DView.h"
#include "ui/screens/WorldRenderer.h"
#include "ui/text/AutoLoad.h"

namespace {

constexpr uint32_t QUAD_CREATE_FLAGS = OBJECT_FORMAT_SCREEN | OBJECT_INDEX16 | OBJECT_COLOR;
constexpr uint32_t QUAD_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK | RENDER_TEXTURE0 | RENDER_OBJECT_COLOR;
constexpr size_t KEY_CHARS = 64;

// Gives the smallest power of two not below n: 800 gives 1024, 1024 stays, 0 gives 1. Above 2^31 p
// would wrap to 0 and the loop would not end; the sizes passed here come from 16-bit values.
uint32_t PowerOfTwo(uint32_t n)
{
    uint32_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// The descriptor flags of the world's renderer module; 0 without one.
uint32_t RendererFlags(const WorldData* wd)
{
    const ModuleDescriptor* module = wd->m_aModules[MODULE_3D].m_pDescriptor;
    return module ? module->m_dwFlags : 0;
}

struct UV {
    float u, v;
};
using Corners = std::array<UV, 4>; // top left, top right, bottom left, bottom right

} // namespace

// The whole flag word has to match. A renderer with one more flag set, or no renderer module at
// all, lands in the default.
CTpxScreenshot::CaptureKind CTpxScreenshot::KindOf(uint32_t moduleFlags)
{
    switch (moduleFlags) {
    case MODULE_FLAG_3D | MODULE_FLAG_3D_DX81:
    case MODULE_FLAG_3D | MODULE_FLAG_3D_DX90:
    case MODULE_FLAG_3D | MODULE_FLAG_3D_DX100:
    case MODULE_FLAG_3D | MODULE_FLAG_3D_DXMOBILE:
    case MODULE_FLAG_3D | MODULE_FLAG_3D_FLASH:
        return eCaptureScaled;
    case MODULE_FLAG_3D | MODULE_FLAG_3D_GL12:
    case MODULE_FLAG_3D | MODULE_FLAG_3D_GLES11:
        return eCaptureCorner;
    default:
        return eCaptureBlank;
    }
}

// For 800 x 600 a scaled capture gives SCREENSHOT_800x600_TEXTURE, and a corner capture
// SCREENSHOT_1024x1024_TEXTURE, since both sides round up. The blank kind has one fixed key, yet
// still reports the rounded size. The names and sizes must agree with the coordinates worked out
// in Load.
void CTpxScreenshot::CaptureKey(uint32_t moduleFlags, uint16_t width, uint16_t height, char16_t* key, size_t capacity,
                                uint16_t* textureWidth, uint16_t* textureHeight)
{
    const CaptureKind kind = KindOf(moduleFlags);
    uint32_t w = width, h = height;
    if (kind != eCaptureScaled) {
        w = PowerOfTwo(w);
        h = PowerOfTwo(h);
    }
    if (kind == eCaptureBlank)
        FormatString(key, capacity, u"BLANK_TEXTURE_FILE_NAME");
    else
        FormatString(key, capacity, u"SCREENSHOT_%dx%d_TEXTURE", static_cast<int32_t>(w), static_cast<int32_t>(h));
    *textureWidth = static_cast<uint16_t>(w);
    *textureHeight = static_cast<uint16_t>(h);
}

// Tries the picture named in the settings first and falls back to a black texture of the needed
// size. The result, null on failure, belongs to this object, and Unload destroys it.
C3DTexture* CTpxScreenshot::MakeTexture(uint16_t width, uint16_t height)
{
    WorldData* wd = m_pWorldData;
    C3DEngine* engine = WorldRenderer(wd);
    const uint32_t flags = RendererFlags(wd);
    char16_t key[KEY_CHARS];
    uint16_t needWidth = 0, needHeight = 0;
    CaptureKey(flags, width, height, key, KEY_CHARS, &needWidth, &needHeight);
    const char16_t* def = KindOf(flags) == eCaptureBlank ? u"blank.png" : u"screenshot.png";

    // The picture only gives the texture its size and format; every capture overwrites it.
    const CParameterReader* params = wd->m_pGameParams;
    // The text is thrown away; the call just tells whether the key is set, so that without it the
    // black texture is used and not the default picture.
    char16_t ignored[AUTOLOAD_NAME_CHARS];
    const bool named = params && params->GetString(u"TEXTURES", key, u"", ignored, AUTOLOAD_NAME_CHARS) >= 0;
    if (named && AutoCheckFileFromParam(eLoadTextureFromPacker, params, u"TEXTURES", key, def, wd) >= 0) {
        C3DTexture* picture = AutoLoadTextureFromParamEx(eLoadTextureFromPacker, RESOURCE_SHARED, TEXTURE_LINEAR_ALPHA,
                                                         params, u"TEXTURES", key, def, wd);
        if (!picture)
            return nullptr;
        // A scaled copy fills whatever texture it gets, so a larger one will do. A copy into the
        // corner needs the exact size, because Load divides by that power of two to find the
        // window's share.
        const bool fits = KindOf(flags) == eCaptureScaled
                              ? picture->m_wWidth >= needWidth && picture->m_wHeight >= needHeight
                              : picture->m_wWidth == needWidth && picture->m_wHeight == needHeight;
        if (fits)
            return picture;
        engine->DestroyTexture(picture);
    }
    // Not in the shared cache: nothing else may be handed this texture.
    C3DTexture* blank = engine ? engine->CreateTexture(0, TEXTURE_LINEAR_ALPHA) : nullptr;
    // Three bytes per pixel to match the 24 bits asked for below; 1024 x 1024 takes 3,145,728
    // bytes. Starting the product with size_t keeps it from being worked out in int.
    const std::vector<uint8_t> black(size_t{needWidth} * needHeight * 3, 0);
    if (blank && blank->Create(needWidth, needHeight, 24, black.data(), u"screenshot") < 0) {
        engine->DestroyTexture(blank);
        blank = nullptr;
    }
    return blank;
}

RESULT CTpxScreenshot::Load()
{
    WorldData* wd = m_pWorldData;
    C3DEngine* engine = WorldRenderer(wd);
    // The same default applies whether the settings as a whole or just this key is missing.
    m_fFadeSpeed =
        wd->m_pGameParams ? wd->m_pGameParams->GetFloat(u"TEXTURES", u"SCREENSHOT_FADE_RATIO_SPEED", 0.075f) : 0.075f;
    const uint16_t W = wd->m_wRealWidth, H = wd->m_wRealHeight;
    m_pTexture = engine ? MakeTexture(W, H) : nullptr;
    if (!m_pTexture)
        return ERR_FAILED;
    m_pObject = engine->CreateObject(QUAD_CREATE_FLAGS, QUAD_RENDER_FLAGS);
    if (!m_pObject)
        return ERR_FAILED;

    // Part 0: the whole texture for a scaled copy; for a corner copy the window's part, which
    // lies at the bottom of the texture (the frame buffer's rows go up).
    const uint32_t flags = RendererFlags(wd);
    const bool scaled = KindOf(flags) == eCaptureScaled;
    // With an 800 x 600 window in a 1024 x 1024 texture, u is 0.78125 and h about 0.586, so the
    // picture occupies v from about 0.414 to 1.
    const float u = scaled ? 1.0f : static_cast<float>(W) / static_cast<float>(PowerOfTwo(W));
    const float h = scaled ? 1.0f : static_cast<float>(H) / static_cast<float>(PowerOfTwo(H));
    const float uTurned = scaled ? 1.0f : static_cast<float>(H) / static_cast<float>(PowerOfTwo(H));
    const float hTurned = scaled ? 1.0f : static_cast<float>(W) / static_cast<float>(PowerOfTwo(W));
    const Corners upright = {{{0, 1 - h}, {u, 1 - h}, {0, 1}, {u, 1}}};
    // For a scaled copy all the shares are 1, which makes this equal to the upright set.
    const Corners turned = {{{0, 1 - hTurned}, {uTurned, 1 - hTurned}, {0, 1}, {uTurned, 1}}};
    // Parts 1 to 3 (orientations 2, 4 and 3) hold the picture turned by a half and a quarter turn
    // each way; the quarter turns exchange the roles of width and height.
    const std::array<Corners, 4> parts = {
        upright,
        Corners{upright[3], upright[2], upright[1], upright[0]},
        Corners{turned[2], turned[0], turned[3], turned[1]},
        Corners{turned[1], turned[3], turned[0], turned[2]},
    };
    const float x = W / 2.0f, y = H / 2.0f;
    // Listed in the same corner order as Corners, because c indexes both.
    const float positions[4][2] = {{-x, -y}, {x, -y}, {-x, y}, {x, y}};
    m_pObject->Create(4, 16, 16);
    m_pObject->Lock();
    for (int32_t k = 0; k < 4; ++k) {
        for (uint32_t c = 0; c < 4; ++c)
            m_pObject->SetVertex(static_cast<uint32_t>(4 * k) + c, positions[c][0], positions[c][1], 0, 0xFFFFFFFFu,
                                 parts[static_cast<size_t>(k)][c].u, parts[static_cast<size_t>(k)][c].v, 0, 0, 0, 0);
        m_pObject->SetGroup(k, 4 * k, 4, 4 * k, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, k);
        m_pObject->SetIndexRange(static_cast<uint32_t>(4 * k), 4);
    }
    m_pObject->Finalize(true);
    m_pObject->SetTexture(m_pTexture, 0);
    m_pObject->Identity();
    const CVector3 centre(x, y, 0.0f);
    m_pObject->SetPosition(&centre);
    return 0;
}

// Needs the renderer, and without one leaves both pointers alone. The texture is taken off the
// quad before either is destroyed, since this object destroys the texture itself.
RESULT CTpxScreenshot::Unload()
{
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    if (!engine)
        return ERR_FAILED;
    if (m_pObject) {
        m_pObject->SetTexture(nullptr, 0);
        engine->DestroyObject(m_pObject);
        m_pObject = nullptr;
    }
    const RESULT result = m_pTexture ? engine->DestroyTexture(m_pTexture) : 0;
    m_pTexture = nullptr;
    return result;
}

void CTpxScreenshot::Update()
{
    if (m_fAlpha == 0.0f)
        return;
    // At the default speed and a time factor of 1 a capture is gone after 14 updates, as 1 / 0.075
    // is about 13.3. Stopping at exactly 0 matters because Update and Render test for that value.
    m_fAlpha -= static_cast<float>(m_pWorldData->m_dTimeFactor) * m_fFadeSpeed;
    if (m_fAlpha < 0.0f)
        m_fAlpha = 0.0f;
}

// Maps the view's orientation to the quad built for it in Load. A missing renderer or view counts
// as not turned; an unknown orientation gives -1, on which both render calls draw nothing.
int32_t CTpxScreenshot::Part() const
{
    const C3DEngine* engine = WorldRenderer(m_pWorldData);
    switch (engine && engine->m_pView ? engine->m_pView->m_nOrientation : ORIENTATION_0) {
    case ORIENTATION_0:
        return 0;
    case ORIENTATION_180:
        return 1;
    case ORIENTATION_270:
        return 3;
    case ORIENTATION_90:
        return 2;
    default:
        return -1;
    }
}

void CTpxScreenshot::Render()
{
    if (m_fAlpha == 0.0f || !m_pObject || Part() < 0)
        return;
    // Scales 0 to 1 onto 0 to 255 and cuts the fraction, so 0.5 becomes 127.
    m_pObject->SetAlpha(static_cast<int32_t>(m_fAlpha * 255.0f));
    m_pObject->RenderGroup(Part());
}

// Shows the captured picture at full strength whatever the fade has reached, and leaves m_fAlpha
// as it is.
void CTpxScreenshot::RenderOpaque()
{
    if (!m_pObject || Part() < 0)
        return;
    m_pObject->SetAlpha(255);
    m_pObject->RenderGroup(Part());
}

void CTpxScreenshot::Capture(bool subImage, bool screenSize, bool luminance, int32_t stage)
{
    if (m_pTexture)
        m_pTexture->CopyFromScreen(subImage, screenSize, luminance, stage);
    if (m_pObject)
        m_pObject->OnChanged();
    if (m_pWorldData->m_pTimerFactor)
        m_pWorldData->m_pTimerFactor->Tick();
    // The fade restarts even when there was no texture to copy into; Render then still draws
    // nothing, because Load makes no quad without a texture.
    m_fAlpha = 1.0f;
}
