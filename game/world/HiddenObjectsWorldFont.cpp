// The game world's main font: its kind, its glyphs (TrueType, a glyph table or a charset file
// with its page pictures) and the text style every screen draws with.
#include <memory>
#include <new>
#include <vector>

#include "core/Format.h"
#include "core/Log.h"
#include "core/ParameterReader.h"
#include "core/WideString.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DTexture.h"
#include "game/world/HiddenObjectsWorld.h"
#include "ui/text/AutoLoad.h"
#include "ui/text/VorelFont.h"
#include "ui/text/VorelFontCharset.h"

namespace {

// The world's log lines are kept but not written.
constexpr bool LOG_FONT = false;

constexpr uint32_t MAIN_FONT_CHARS = 1024;

// A page pattern from the settings holds exactly one "%d" and nothing else that formats.
bool IsPagePattern(const char16_t* pattern)
{
    // The pattern is later used as a format string with a single integer, so "charset.%d.png"
    // passes while "%s.png", "100%%.png" and "%d_%d.png" are refused.
    int formats = 0;
    for (const char16_t* c = pattern; *c; ++c)
        if (*c == u'%') {
            // Looking one ahead stays inside the string: after a final percent sign comes the
            // terminator, which is not "d" and refuses the pattern.
            if (c[1] != u'd')
                return false;
            ++formats;
            ++c;
        }
    return formats == 1;
}

// The page textures made so far, destroyed unless the font takes them.
class PageTextures {
public:
    explicit PageTextures(C3DEngine* engine) : m_pEngine(engine) {}
    ~PageTextures()
    {
        for (C3DTexture* texture : m_textures)
            if (texture)
                m_pEngine->DestroyTexture(texture);
    }
    PageTextures(const PageTextures&) = delete;
    PageTextures& operator=(const PageTextures&) = delete;

    // The texture is listed as soon as it exists, before its picture is loaded, so a load that
    // fails still has it destroyed. A null result is not listed.
    C3DTexture* Create()
    {
        C3DTexture* texture = m_pEngine->CreateTexture(FONT_TEXTURE_KIND, FONT_TEXTURE_FLAGS);
        if (texture)
            m_textures.push_back(texture);
        return texture;
    }
    C3DTexture** Data() { return m_textures.data(); }
    int32_t Count() const { return static_cast<int32_t>(m_textures.size()); }
    // Forgets the pointers without destroying the textures; the font has them from here on.
    void HandOver() { m_textures.clear(); }

private:
    C3DEngine* m_pEngine;
    std::vector<C3DTexture*> m_textures;
};

} // namespace

// Loads the charset table first, because it gives the number of pages, then one texture for each
// page, then hands the textures to the font. The main font must already be a CVorelFontCharset,
// which LoadMainFont ensures by choosing both from the same type.
RESULT CHiddenObjectsWorld::LoadCharsetFont()
{
    WorldData* wd = m_pWorldData;
    GameData& gd = m_GameData;
    const CParameterReader* game = wd->m_pGameParams;
    auto* font = static_cast<CVorelFontCharset*>(m_pMainFont);
    auto missing = [wd](const char16_t* name) {
        FormatString(wd->m_szLastError, u"Missing file: %s", name);
        return ERR_FAILED;
    };
    // Selects the named entry inside the archive. The load calls take only the archive, so each
    // must directly follow its own lookup. A null archive simply finds nothing, which covers the
    // case of no external one.
    auto lookup = [wd](const char16_t* name, PackerFile* archive) {
        return archive && wd->m_pfnPackerLookup && wd->m_pfnPackerLookup(name, archive) >= 0;
    };

    char16_t file[MAX_PATH_CHARS] = {};
    if (game)
        game->GetString(u"MAIN_FONT", u"MAIN_FONT_CHARSET_FILE_PATH", u"", file, MAX_PATH_CHARS);
    PackerFile* external = ExternalArchive();
    // The external archive is asked first. If it has the file but loading fails, the main archive
    // is not tried as a substitute.
    if (lookup(file, external)) {
        if (font->LoadFontCharsetFromPacker(external) < 0) {
            Log(wd->m_szLogPath, LOG_FONT,
                u"# CManagedWorld::LoadFont LoadFontCharsetFromPacker external failed! (\"%s\")\n", file);
            return missing(file);
        }
    } else if (!lookup(file, &wd->m_Packer) || font->LoadFontCharsetFromPacker(&wd->m_Packer) < 0) {
        Log(wd->m_szLogPath, LOG_FONT, u"# CManagedWorld::LoadFont LoadFontCharsetFromPacker failed! (\"%s\")\n", file);
        return missing(file);
    }

    char16_t pattern[MAX_PATH_CHARS] = {};
    if (game)
        game->GetString(u"MAIN_FONT", u"MAIN_FONT_CHARSET_TEXTURE_PATH", u"charset.%d.png", pattern, MAX_PATH_CHARS);
    else
        StrCopyW(pattern, MAX_PATH_CHARS, u"charset.%d.png");
    // Checked before any texture is made, as the pattern comes from the settings and goes to
    // FormatString below.
    if (!IsPagePattern(pattern))
        return ERR_FAILED;

    // Owns the pages from here, so the early returns below need no cleanup of their own.
    PageTextures textures(m_p3DEngine);
    PackerFile* source = nullptr;
    for (int32_t page = 0; page < font->m_nPages; ++page) {
        C3DTexture* texture = textures.Create();
        if (!texture)
            return ERR_FAILED;
        char16_t name[MAX_PATH_CHARS];
        // Pages count from 0: the default pattern gives charset.0.png, charset.1.png and so on.
        FormatString(name, pattern, page);
        if (page == 0) {
            // Page 0 decides the archive of every page.
            source = lookup(name, external) ? external : lookup(name, &wd->m_Packer) ? &wd->m_Packer : nullptr;
            if (!source) {
                Log(wd->m_szLogPath, LOG_FONT, u"# CManagedWorld::LoadFont failed! Can't retrieve packer file \"%s\"\n",
                    name);
                return missing(name);
            }
        } else if (!lookup(name, source)) {
            Log(wd->m_szLogPath, LOG_FONT,
                source == external ? u"# CManagedWorld::LoadFont failed! Can't retrieve external packer file \"%s\"\n"
                                   : u"# CManagedWorld::LoadFont failed! Can't retrieve packer file \"%s\"\n",
                name);
            return missing(name);
        }
        // Reads the entry selected by the lookup just made for this page.
        if (texture->LoadTextureFromPacker(source) < 0)
            return missing(name);
    }
    if (LoadFontCharsetTextures(font, textures.Data(), textures.Count(), wd) < 0)
        return ERR_FAILED;
    // Only after the font has accepted the pages; on the failure above they are still destroyed
    // here.
    textures.HandOver();
    // Remembers the archive only when the pages came from the external one. Null stands for the
    // main archive, and also results when the font has no pages.
    gd.m_pCharsetPagesPacker = source == external ? external : nullptr;
    return 0;
}

// Picks the kind, makes and creates the matching object, then fills its glyphs. After a failure
// the font object stays in m_pMainFont and is not deleted here.
RESULT CHiddenObjectsWorld::LoadMainFont()
{
    WorldData* wd = m_pWorldData;
    GameData& gd = m_GameData;
    const CParameterReader* game = wd->m_pGameParams;
    // The force flag overrides the settings. Without flag or settings the font is TrueType.
    gd.m_nFontType = gd.m_bForceCharset
                         ? FONT_TYPE_CHARSET
                         : (game ? game->GetInt(u"MAIN_FONT", u"LOAD_FONT_TYPE", FONT_TYPE_TTF) : FONT_TYPE_TTF);
    // Any type other than charset gets the plain class, even an unknown number, which the switch
    // below then refuses.
    m_pMainFont = gd.m_nFontType == FONT_TYPE_CHARSET ? new (std::nothrow) CVorelFontCharset(wd)
                                                      : new (std::nothrow) CVorelFont(wd);
    if (!m_pMainFont || m_pMainFont->Create(FONT_CREATE_SCREEN, MAIN_FONT_CHARS) != 0) {
        Log(wd->m_szLogPath, LOG_FONT, u"# CHiddenObjectsWorld::Load failed! CVorelFont error\n");
        return ERR_FAILED;
    }
    switch (gd.m_nFontType) {
    case FONT_TYPE_TTF: {
        // The cast keeps the size within 0 to 255.
        const auto pixelSize =
            static_cast<uint8_t>(game ? game->GetChar(u"MAIN_FONT", u"MAIN_FONT_TTF_CHAR_SIZE_REF", 30) : 30);
        const auto spacing =
            static_cast<uint8_t>(game ? game->GetChar(u"MAIN_FONT", u"MAIN_FONT_TTF_SPACE_SIZE_REF", 3) : 3);
        return AutoLoadFontTTFFromParam(eLoadTextureFromPacker, m_pMainFont, pixelSize, spacing, game, u"MAIN_FONT",
                                        u"MAIN_FONT_TTF_FILE_PATH", u"MAIN_FONT_TTF_FILE_PATH", wd);
    }
    case FONT_TYPE_GLYPH:
        return AutoLoadFontGlyphFromParam(eLoadTextureFromPacker, m_pMainFont, game, u"MAIN_FONT",
                                          u"MAIN_FONT_GLYPH_TEXTURE_PATH", u"MAIN_FONT_GLYPH_TEXTURE_PATH",
                                          u"MAIN_FONT", u"MAIN_FONT_GLYPH_FILE_PATH", u"MAIN_FONT_GLYPH_FILE_PATH", wd);
    case FONT_TYPE_CHARSET:
        return LoadCharsetFont();
    default:
        Log(wd->m_szLogPath, LOG_FONT, u"# CHiddenObjectsWorld::Load failed! m_pMainFont error\n");
        return ERR_FAILED;
    }
}

// Needs LoadMainFont first, since the font pointer is copied as it stands, and must come before
// LoadPopups, which starts its popups with the game font size set here.
void CHiddenObjectsWorld::LoadTextStyle()
{
    GameData& gd = m_GameData;
    const CParameterReader* game = m_pWorldData->m_pGameParams;
    // Width and height fall back separately: a setting that names only the width keeps a height of
    // 1.
    auto size = [game](const char16_t* width, const char16_t* height) {
        return game ? CVector2(game->GetFloat(u"MAIN_FONT", width, 1.0f), game->GetFloat(u"MAIN_FONT", height, 1.0f))
                    : CVector2(1.0f, 1.0f);
    };
    gd.m_pFont = m_pMainFont;
    gd.m_vMenuFontSize = size(u"MENU_FONT_SIZE_WIDTH", u"MENU_FONT_SIZE_HEIGHT");
    gd.m_vGameFontSize = size(u"GAME_FONT_SIZE_WIDTH", u"GAME_FONT_SIZE_HEIGHT");
    gd.m_vTimerFontSize = size(u"TIMER_FONT_SIZE_WIDTH", u"TIMER_FONT_SIZE_HEIGHT");
    gd.m_vToolbarFontSize = size(u"TOOLBAR_FONT_SIZE_WIDTH", u"TOOLBAR_FONT_SIZE_HEIGHT");
    gd.m_vMoreGamesFontSize = size(u"MOREGAMES_FONT_SIZE_WIDTH", u"MOREGAMES_FONT_SIZE_HEIGHT");
    gd.m_vLegalsFontSize = size(u"LEGALS_FONT_SIZE_WIDTH", u"LEGALS_FONT_SIZE_HEIGHT");
    // Stored in 16 bits, so a setting above 65535 would wrap: 65536 becomes 0.
    gd.m_nPopupBorder = static_cast<uint16_t>(game ? game->GetInt(u"MAIN_FONT", u"POPUP_TEXT_SIZE_BORDER", 100) : 100);
    gd.m_nTextColor = 0xFFFFFFFF;
    gd.m_nTextHighlightColor = 0xFFFF9600;
    gd.m_nLegalsTextColor = 0xFFFFFFFF;
    gd.m_nLegalsHighlightColor = 0xFFFF9600;
    gd.m_nTextFlags = 12;
}
