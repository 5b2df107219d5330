/*
 * Builds a screen mesh from an archive entry, exchanging its texture names for those of the
 * current language on the way. The entry is looked up, parsed into a temporary raw object, and its
 * stored names are edited in place before the mesh is made from that object. The exchange must
 * come first, because the mesh takes its textures from the names it finds there. Opening and
 * closing a screen here only set and clear its loaded flag.
 */
#include "ui/screens/Screen.h"

#include "core/GameData.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectRaw.h"
#include "ui/text/LanguageDescriptor.h"

RESULT BuildLocalizedFileName(const char16_t* name, int32_t language, char16_t* out, size_t capacity)
{
    if (!name || !out || language < 0 || language >= LANGUAGE_COUNT)
        return ERR_FAILED;
    const char16_t* dot = nullptr;
    // The last dot wins, so "a.b.png" splits into "a.b" and ".png".
    for (const char16_t* p = name; *p; ++p)
        if (*p == u'.')
            dot = p;
    if (!dot)
        return ERR_FAILED;
    const size_t stem = static_cast<size_t>(dot - name), extension = StrLenW(dot);
    const char16_t* code = g_aLanguages[language].m_pszCode;
    // For "sign.png" with code "fr" the sum is 4 + 1 + 2 + 4 + 1 = 12 units, terminator included.
    if (extension > LOCALIZED_EXTENSION_CHARS || stem + 1 + StrLenW(code) + extension + 1 > capacity)
        return ERR_FAILED;
    char16_t* at = out;
    for (size_t i = 0; i < stem; ++i)
        *at++ = name[i];
    *at++ = u'.';
    for (const char16_t* c = code; *c; ++c)
        *at++ = *c;
    for (const char16_t* e = dot; *e; ++e)
        *at++ = *e;
    *at = 0;
    return 0;
}

RESULT CScreen::Open()
{
    m_bObjectsLoaded = 1;
    return 0;
}

RESULT CScreen::Close()
{
    m_bObjectsLoaded = 0;
    return 0;
}

RESULT CScreen::LoadObjectFromPacker(C3DObject* mesh, const char16_t* entryName)
{
    WorldData* wd = m_pWorldData;
    if (!mesh || !wd->m_pfnPackerLookup)
        return ERR_FAILED;
    C3DObjectRaw raw(wd);
    RESULT result = ERR_FAILED;
    if (wd->m_pfnPackerLookup(entryName, &wd->m_Packer) >= 0 && raw.LoadObjectFromPacker(&wd->m_Packer) >= 0) {
        if (mesh->m_dwRenderFlags & RENDER_TEXTURE0)
            LocalizeTextureNames(&raw);
        if (mesh->LoadFromRaw(&raw, nullptr, wd->m_pfnPackerLookup, nullptr) >= 0)
            result = 0;
    }
    // Reached whether or not the load succeeded, so the raw data never outlives the call.
    raw.Release();
    return result;
}

void CScreen::LocalizeTextureNames(C3DObjectRaw* raw)
{
    WorldData* wd = m_pWorldData;
    C3DObjectRawData* data = raw ? raw->m_pData : nullptr;
    if (!data || !wd->m_pfnPackerLookup || !wd->m_pGameData)
        return;
    const int32_t language = wd->m_pGameData->m_nLanguage;
    // The last stored name looked up and whether its variant exists, kept for this call only:
    // a later call may run in another language.
    RawName cachedName{};
    bool cached = false, cachedExists = false;
    char16_t wide[RAW_NAME_CHARS];
    char16_t* localized = wd->m_szScratch;
    for (RawName& name : data->m_aTextureNames) {
        if (!name[0])
            continue;
        NarrowToWide(name.data(), wide);
        if (BuildLocalizedFileName(wide, language, localized, sizeof(wd->m_szScratch) / sizeof(char16_t)) < 0)
            continue;
        // Neighbouring groups that share a texture cost one archive lookup. The key is copied
        // before the name is overwritten below, and localized is rebuilt for each name, so a
        // repeat still has the right text to store.
        if (!cached || cachedName != name) {
            cachedName = name;
            cached = true;
            cachedExists = wd->m_pfnPackerLookup(localized, &wd->m_Packer) >= 0;
        }
        // The length leaves out the terminator, so the strict comparison keeps a place for it.
        if (cachedExists && StrLenW(localized) < RAW_NAME_CHARS)
            WideToNarrow(localized, name.data());
    }
}
