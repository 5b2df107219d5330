/*
 * Builds a full-screen mesh of four parts and a second mesh of two loading sprites, fills them
 * from settings and picture files, and draws the parts asked for. Load has to come first: it
 * creates the textures, ties them to the parts and picks the first logo. One logo texture serves
 * the whole intro, so moving to another logo replaces its picture and leaves the mesh alone. The
 * colour is state of the whole mesh, which is why each draw sets it again.
 */
#include "ui/screens/TpxBackground.h"

#include <cstdio>

#include "core/Format.h"
#include "core/GameData.h"
#include "core/ParameterReader.h"
#include "core/Random.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "platform/win32/WinFile.h"
#include "ui/screens/WorldRenderer.h"
#include "ui/text/AutoLoad.h"

namespace {

constexpr uint32_t SCREEN_CREATE_FLAGS = OBJECT_FORMAT_SCREEN | OBJECT_INDEX16 | OBJECT_COLOR;
constexpr uint32_t SCREEN_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK | RENDER_TEXTURE0 | RENDER_OBJECT_COLOR;
// Unlike the full-screen mesh, the sprites have no object colour; they are drawn with the white of
// their vertices.
constexpr uint32_t LOADING_CREATE_FLAGS = OBJECT_FORMAT_SCREEN | OBJECT_INDEX16;
constexpr uint32_t LOADING_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK | RENDER_TEXTURE0;
static_assert(LOADING_CREATE_FLAGS == 0x8010 && LOADING_RENDER_FLAGS == 0xC29);
constexpr uint32_t LOGO_TEXTURE_FLAGS = TEXTURE_MIN_MIPMAP | TEXTURE_MAG_ANISOTROPIC | TEXTURE_ALPHA;
static_assert(LOGO_TEXTURE_FLAGS == 0x64);
constexpr uint32_t WHITE = 0xFFFFFFFFu, BLACK = 0xFF000000u;
constexpr size_t KEY_CHARS = 64;

// The platform rows that look for splash screens: WIN32 and MACOS.
bool HasSplashScreens(const GameData* gd) { return gd->m_nPlatform == 0 || gd->m_nPlatform == 1; }

// A w x h quad centred on (cx, cy) as four strip vertices from the first, uv (0, 0) at its top left.
void WriteQuad(C3DObject* mesh, uint32_t first, float cx, float cy, float w, float h)
{
    // Centred on (0, 0), an 800 x 600 quad runs from (-400, -300) to (400, 300). The order top
    // left, top right, bottom left, bottom right is what lets a strip cover the rectangle with two
    // triangles.
    const float x0 = cx - w / 2, x1 = cx + w / 2, y0 = cy - h / 2, y1 = cy + h / 2;
    mesh->SetVertex(first, x0, y0, 0, WHITE, 0, 0, 0, 0, 0, 0);
    mesh->SetVertex(first + 1, x1, y0, 0, WHITE, 1, 0, 0, 0, 0, 0);
    mesh->SetVertex(first + 2, x0, y1, 0, WHITE, 0, 1, 0, 0, 0, 0);
    mesh->SetVertex(first + 3, x1, y1, 0, WHITE, 1, 1, 0, 0, 0, 0);
}

// Group k owns four vertices and four indices starting at 4k, so group 2 covers 8 to 11. The mesh
// must have been created with room for 4(k + 1) of both.
void SetQuadGroup(C3DObject* mesh, int32_t k)
{
    mesh->SetGroup(k, 4 * k, 4, 4 * k, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, k);
    mesh->SetIndexRange(static_cast<uint32_t>(4 * k), 4);
}

} // namespace

// An early return leaves what was made so far in the members for Unload to release. Running it
// twice without Unload between would overwrite those pointers and lose the first set.
RESULT CTpxBackground::Load()
{
    WorldData* wd = m_pWorldData;
    const GameData* gd = wd->m_pGameData;
    const CParameterReader* params = wd->m_pGameParams;
    C3DEngine* engine = WorldRenderer(wd);
    if (!engine || !params || !gd)
        return ERR_FAILED;

    // The mask keeps each channel to 8 bits, so a setting out of range cannot spill into its
    // neighbour: 256 becomes 0 and -1 becomes 255.
    auto byte = [&](const char16_t* key, int32_t def) {
        return static_cast<uint32_t>(params->GetInt(u"ABUSE", key, def)) & 0xFFu;
    };
    // Packed as alpha, red, green, blue from the top byte down; the defaults give 0xFFFF0000, an
    // opaque red.
    m_dwAbuseColor = byte(u"ABUSE_COLOR_A", 255) << 24 | byte(u"ABUSE_COLOR_R", 255) << 16 |
                     byte(u"ABUSE_COLOR_G", 0) << 8 | byte(u"ABUSE_COLOR_B", 0);

    const float W = wd->m_wRealWidth, H = wd->m_wRealHeight;
    m_pObject = engine->CreateObject(SCREEN_CREATE_FLAGS, SCREEN_RENDER_FLAGS);
    if (!m_pObject)
        return ERR_FAILED;
    // Four groups of one quad each, hence 4 x 4 vertices and as many indices.
    m_pObject->Create(4, 16, 16);
    m_pObject->Lock();
    for (int32_t k = 0; k < 4; ++k) {
        WriteQuad(m_pObject, static_cast<uint32_t>(4 * k), 0, 0, W, H);
        SetQuadGroup(m_pObject, k);
    }
    m_pObject->Finalize(true);
    // The quads are built around the origin and moved as a whole: at 800 x 600 the position (400,
    // 300) makes them span 0 to 800 and 0 to 600.
    const CVector3 centre(W / 2, H / 2, 0);
    m_pObject->SetPosition(&centre);

    m_bSmallRandom = params->GetBool(u"LOADING", u"LOADING_SMALL_ENABLE_RANDOM", true) ? 1 : 0;
    m_bBigRandom = params->GetBool(u"LOADING", u"LOADING_BIG_ENABLE_RANDOM", true) ? 1 : 0;
    m_pLoading = engine->CreateObject(LOADING_CREATE_FLAGS, LOADING_RENDER_FLAGS);
    if (!m_pLoading)
        return ERR_FAILED;
    struct Sprite {
        const char16_t *width, *height, *x, *y, *texture, *def;
    };
    // The row number is also the group number in the loading mesh, so the order must agree with
    // SPRITE_SMALL and SPRITE_BIG.
    const Sprite sprites[2] = {
        {u"LOADING_SMALL_SIZE_WIDTH", u"LOADING_SMALL_SIZE_HEIGHT", u"LOADING_SMALL_POS_X", u"LOADING_SMALL_POS_Y",
         u"LOADING_SMALL_TEXTURE_FILE_NAME", u"loading_lower_right.png"},
        {u"LOADING_BIG_SIZE_WIDTH", u"LOADING_BIG_SIZE_HEIGHT", u"LOADING_BIG_POS_X", u"LOADING_BIG_POS_Y",
         u"LOADING_BIG_TEXTURE_FILE_NAME", u"loading_centered.png"},
    };
    m_pLoading->Create(2, 8, 8);
    m_pLoading->Lock();
    for (int32_t k = 0; k < 2; ++k) {
        const Sprite& s = sprites[k];
        // The position settings give the sprite's centre, not its corner. A setting left out falls
        // back to 1, so a sprite without any is a 1 x 1 quad at (1, 1).
        WriteQuad(m_pLoading, static_cast<uint32_t>(4 * k), params->GetFloat(u"LOADING", s.x, 1.0f),
                  params->GetFloat(u"LOADING", s.y, 1.0f), params->GetFloat(u"LOADING", s.width, 1.0f),
                  params->GetFloat(u"LOADING", s.height, 1.0f));
        SetQuadGroup(m_pLoading, k);
    }
    m_pLoading->Finalize(true);
    for (int32_t k = 0; k < 2; ++k)
        if (AutoLoad3DObjectOneTextureFromParam(eLoadTextureFromPacker, m_pLoading, RESOURCE_SHARED,
                                                TEXTURE_LINEAR_ALPHA, k, 0, params, u"LOADING", sprites[k].texture,
                                                sprites[k].def, wd) < 0)
            return ERR_FAILED;

    m_pBackgroundTexture = engine->CreateTexture(RESOURCE_SHARED, TEXTURE_LINEAR_ALPHA);
    if (!m_pBackgroundTexture ||
        AutoLoadTextureFromParam(eLoadTextureFromPacker, m_pBackgroundTexture, params, u"LOADING",
                                 u"BACKGROUND_TEXTURE_FILE_NAME", u"dlg_background.png", wd) < 0)
        return ERR_FAILED;
    // The tint and the black cover share one picture; what tells them apart is the colour set when
    // they are drawn.
    m_pObject->SetGroupTexture(m_pBackgroundTexture, PART_ABUSE, 0);
    m_pObject->SetGroupTexture(m_pBackgroundTexture, PART_BLACK, 0);
    // Created without a picture: SetBackground loads one later, and until then HasViewBackground
    // keeps the part from being drawn.
    m_pViewTexture = engine->CreateTexture(RESOURCE_SHARED, TEXTURE_LINEAR_ALPHA);
    if (!m_pViewTexture)
        return ERR_FAILED;
    m_pObject->SetGroupTexture(m_pViewTexture, PART_VIEW, 0);
    m_pLogoTexture = engine->CreateTexture(RESOURCE_SHARED, LOGO_TEXTURE_FLAGS);
    if (!m_pLogoTexture)
        return ERR_FAILED;
    m_pObject->SetGroupTexture(m_pLogoTexture, PART_LOGO, 0);
    // Seconds become units of 1/30 s, the unit of m_fLogoTime: the default 3 gives 90.
    m_fLogoDuration = params->GetFloat(u"LOGOS_INTRO", u"LOGOS_SECONDS_SHOWED", 3.0f) * 30.0f;

    // This pass shows nothing yet. It checks that every named logo has its picture, so a gap in
    // the settings fails here and not in the middle of the intro, even when a splash screen will
    // be shown first. It also notes which splash screens exist.
    for (int32_t logo = 0; logo < 4; ++logo) {
        if (gd->m_awszIntroLogos[logo][0]) {
            char16_t key[KEY_CHARS];
            FormatString(key, u"LOGO_TEXTURE_%s", gd->m_awszIntroLogos[logo]);
            if (AutoCheckFileFromParam(eLoadTextureFromPacker, params, u"LOGOS_INTRO", key, u"", wd) < 0) {
                // The loader reports the missing picture by its name, or the key when it has none.
                AutoLoadTextureFromParam(eLoadTextureFromPacker, m_pLogoTexture, params, u"LOGOS_INTRO", key, key, wd);
                return ERR_FAILED;
            }
        }
        // Only the first two logos have a splash screen, numbered one higher than the logo: logo 0
        // goes with splash screen 1.
        if (logo < 2 && HasSplashScreens(gd)) {
            char16_t name[MAX_PATH_CHARS], path[MAX_PATH_CHARS];
            SplashName(logo + 1, name, MAX_PATH_CHARS);
            FormatString(path, u"%s%s", wd->m_szDataPath, name);
            // Opening the file merely tests that it is there; the picture is loaded further down
            // or by ShowLogo.
            if (FILE* file = _wfopen(path, u"rb")) {
                std::fclose(file);
                (logo == 0 ? m_bSplash1 : m_bSplash2) = 1;
            }
        }
    }
    // A splash screen goes before any named logo. If just the second exists, splash is 2 and the
    // intro starts at logo 1, even when logo 0 has a name.
    if (m_bSplash1 || m_bSplash2) {
        const int32_t splash = m_bSplash1 ? 1 : 2;
        if (LoadSplash(splash) < 0)
            return ERR_FAILED;
        // Logos count from 0 and splash screens from 1. ShowLogo relies on this number to see that
        // the picture is already there.
        m_nLogo = splash - 1;
        return 0;
    }
    // Without a splash screen the first named logo is loaded. With no names at all Load still
    // succeeds and the logo texture stays without a picture.
    for (int32_t logo = 0; logo < 4; ++logo) {
        if (!gd->m_awszIntroLogos[logo][0])
            continue;
        m_nLogo = logo;
        return LoadLogoPicture(logo);
    }
    return 0;
}

// Without a renderer nothing is released and the members keep their values.
RESULT CTpxBackground::Unload()
{
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    if (!engine)
        return ERR_FAILED;
    RESULT result = 0;
    if (m_pObject) {
        for (int32_t part = 0; part < 4; ++part)
            m_pObject->SetGroupTexture(nullptr, part, 0);
        result = engine->DestroyObject(m_pObject);
    }
    // The sprite pictures were loaded into their mesh, which gives them up.
    if (m_pLoading)
        result = engine->DestroyObject(m_pLoading);
    // Clearing the pointers makes a second Unload find nothing to destroy and turns the render
    // calls into no-ops.
    m_pObject = m_pLoading = nullptr;
    // The loop goes over the addresses of the members so that it can clear them as well. The logo
    // texture may already be null here, after ReleaseLogo.
    for (C3DTexture** texture : {&m_pBackgroundTexture, &m_pViewTexture, &m_pLogoTexture}) {
        if (*texture)
            result = engine->DestroyTexture(*texture);
        *texture = nullptr;
    }
    return result;
}

// Screen 1 on a 1024 x 768 display is "splashscreen_1_1024x768.jpg"; a picture made for another
// size has another name and is not found.
void CTpxBackground::SplashName(int32_t splash, char16_t* name, size_t capacity) const
{
    FormatString(name, capacity, u"splashscreen_%d_%dx%d.jpg", splash, static_cast<int32_t>(m_pWorldData->m_wRealWidth),
                 static_cast<int32_t>(m_pWorldData->m_wRealHeight));
}

// Splash screens are loaded as files, whereas the named logos come from the packer.
RESULT CTpxBackground::LoadSplash(int32_t splash)
{
    char16_t name[MAX_PATH_CHARS];
    SplashName(splash, name, MAX_PATH_CHARS);
    return AutoLoadTexture(eLoadTextureFromFile, m_pLogoTexture, name, m_pWorldData);
}

// Builds the same key that Load checked: a logo named ABC is looked up under LOGO_TEXTURE_ABC.
RESULT CTpxBackground::LoadLogoPicture(int32_t logo)
{
    char16_t key[KEY_CHARS];
    FormatString(key, u"LOGO_TEXTURE_%s", m_pWorldData->m_pGameData->m_awszIntroLogos[logo]);
    return AutoLoadTextureFromParam(eLoadTextureFromPacker, m_pLogoTexture, m_pWorldData->m_pGameParams, u"LOGOS_INTRO",
                                    key, u"", m_pWorldData);
}

RESULT CTpxBackground::ShowLogo(int32_t logo)
{
    if (!m_pLogoTexture)
        return ERR_FAILED;
    // When a logo has both a splash screen and a name, the splash screen is used.
    const bool splash = (logo == 0 && m_bSplash1) || (logo == 1 && m_bSplash2);
    const bool named = m_pWorldData->m_pGameData->m_awszIntroLogos[logo][0] != 0;
    // The number alone does not prove that the picture is loaded, since m_nLogo starts at 2 before
    // any load; the texture must hold a picture too.
    if ((m_nLogo == logo && m_pLogoTexture->IsCreated()) || (!splash && !named))
        return ERR_FAILED;
    if (splash)
        LoadSplash(logo + 1);
    else
        LoadLogoPicture(logo);
    m_nLogo = logo;
    return 0;
}

// The mesh entry is cleared before the texture is destroyed, so the part does not refer to a dead
// texture. The null pointer then keeps Unload from destroying it twice and makes ShowLogo fail.
void CTpxBackground::ReleaseLogo()
{
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    if (m_pObject)
        m_pObject->SetGroupTexture(nullptr, PART_LOGO, 0);
    if (engine && m_pLogoTexture)
        engine->DestroyTexture(m_pLogoTexture);
    m_pLogoTexture = nullptr;
}

bool CTpxBackground::IsLogoLoaded() { return m_pLogoTexture && m_pLogoTexture->IsCreated(); }

void CTpxBackground::RandomizeLoading()
{
    if (!m_pLoading)
        return;
    // Both tables follow the vertex order of WriteQuad and differ only in u, which flips the
    // picture left to right.
    static constexpr float upright[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    static constexpr float mirrored[4][2] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
    m_pLoading->Lock();
    const uint8_t random[2] = {m_bSmallRandom, m_bBigRandom};
    for (uint32_t sprite = 0; sprite < 2; ++sprite) {
        // A sprite that is switched off also takes no number from the world's random sequence.
        if (!random[sprite])
            continue;
        // The top bit alone decides. Full coordinates are written either way, so a sprite mirrored
        // earlier can turn upright again.
        const auto& uv = (NextRandom(m_pWorldData) & 0x80000000u) ? mirrored : upright;
        for (uint32_t k = 0; k < 4; ++k)
            m_pLoading->SetVertexUV0(4 * sprite + k, uv[k]);
    }
    m_pLoading->Finalize(true);
}

RESULT CTpxBackground::SetBackground(const char16_t* name)
{
    if (!m_pViewTexture || !name)
        return ERR_FAILED;
    if (m_pViewTexture->m_pName && StrCmpW(m_pViewTexture->m_pName, name) == 0)
        return 0;
    return AutoLoadTexture(eLoadTextureFromPacker, m_pViewTexture, name, m_pWorldData) < 0 ? ERR_FAILED : 0;
}

bool CTpxBackground::HasViewBackground() const
{
    return m_pViewTexture && m_pViewTexture->m_pName && m_pViewTexture->m_pName[0];
}

bool CTpxBackground::AdvanceLogoTime()
{
    // The comparison is strict: with a duration of 90 and a time factor of 1 the 91st call is the
    // first to answer true. SkipLogo sets the time equal to the duration, so one more positive
    // step ends the logo.
    m_fLogoTime += static_cast<float>(m_pWorldData->m_dTimeFactor);
    return m_fLogoTime > m_fLogoDuration;
}

bool CTpxBackground::AdvanceLogoTimeRestart()
{
    if (!AdvanceLogoTime())
        return false;
    // Any excess over the duration is dropped, so the next logo gets its full time.
    m_fLogoTime = 0.0f;
    return true;
}

void CTpxBackground::DrawPart(int32_t part, uint32_t argb)
{
    if (!m_pObject)
        return;
    m_pObject->SetColor(argb);
    m_pObject->RenderGroup(part);
}

void CTpxBackground::RenderLogo()
{
    // After ReleaseLogo the part has no picture left to show.
    if (m_pLogoTexture)
        DrawPart(PART_LOGO, WHITE);
}

void CTpxBackground::RenderAbuse() { DrawPart(PART_ABUSE, m_dwAbuseColor); }

void CTpxBackground::RenderFade(int32_t alpha)
{
    if (!m_pObject)
        return;
    m_pObject->SetColor(BLACK);
    // Applied after the colour because BLACK carries an alpha of its own, 0xFF.
    m_pObject->SetAlpha(alpha);
    m_pObject->RenderGroup(PART_BLACK);
}

void CTpxBackground::RenderLoading()
{
    // The black cover goes down first, so the sprite lies on top of it.
    DrawPart(PART_BLACK, BLACK);
    if (m_pLoading)
        m_pLoading->RenderGroup(SPRITE_BIG);
}

// Draws from back to front: the view's picture, the black cover, then the small and the big
// sprite. With both black and background set, the cover lies over the picture.
void CTpxBackground::RenderBackground(bool small, bool big, bool black, bool background)
{
    if (background && HasViewBackground())
        DrawPart(PART_VIEW, WHITE);
    if (black)
        DrawPart(PART_BLACK, BLACK);
    if (small && m_pLoading)
        m_pLoading->RenderGroup(SPRITE_SMALL);
    if (big && m_pLoading)
        m_pLoading->RenderGroup(SPRITE_BIG);
}
