/*
 * Turns a settings key or plain name into a loaded texture, mesh texture or font, taking the data
 * from an address callback, an archive or a file as the mode says. Most helpers go through
 * LoadByMode, which reads the name, does the mode's lookup and hands the result to the lambda that
 * makes the final load call. Lookups fill the address entry and archive record kept in WorldData,
 * so the next lookup replaces what the last one found; code that needs two entries or must leave
 * the shared ones alone uses local records. The rest keeps charset pages loaded by language, reads
 * sizes from names, and draws and remaps text.
 */
#include "ui/text/AutoLoad.h"

#include <cstdio>
#include <string_view>

#include "core/Format.h"
#include "core/GameData.h"
#include "core/Log.h"
#include "core/ParameterReader.h"
#include "core/WideString.h"
#include "core/World.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "platform/win32/WinFile.h"
#include "ui/text/VorelFont.h"
#include "ui/text/VorelFontCharset.h"

namespace {

// The one family of log lines that is always written: resources that could not be loaded.
constexpr bool LOG_AUTOLOAD = true;

// A helper's failure line for each mode.
struct ModeLines {
    // Each line is used as a format with one string argument, the name given to ReportMissing, so
    // a new line must hold exactly one %s.
    const char16_t* address;
    const char16_t* packer;
    const char16_t* file;

    // The file line is also the fallback for a value outside the enum; callers rule such values
    // out with IsKnownMode first.
    const char16_t* For(AutoLoadMode mode) const
    {
        return mode == eMakeTextureFromAddress ? address : mode == eLoadTextureFromPacker ? packer : file;
    }
};

// One set of lines per helper, because the log line is what tells which helper and which mode
// failed; the error text is the same for all of them.
constexpr ModeLines TEXTURE_EX_LINES = {
    u"# AutoLoadTextureFromParamEx::eMakeTextureFromAddress failed! (\"%s\")\n",
    u"# AutoLoadTextureFromParamEx::eLoadTextureFromPacker failed! (\"%s\")\n",
    u"# AutoLoadTextureFromParamEx::eLoadTextureFromFile failed! (\"%s\")\n",
};
constexpr ModeLines TEXTURE_LINES = {
    u"# AutoLoadTextureFromParam::MakeTextureFromAddress failed! (\"%s\")\n",
    u"# AutoLoadTextureFromParam::LoadTextureFromPacker failed! (\"%s\")\n",
    u"# AutoLoadTextureFromParam::LoadTextureFromFile failed! (\"%s\")\n",
};
constexpr ModeLines OBJECT_LINES = {
    u"# AutoLoad3DObjectTextureFromParam::MakeTextureFromAddress failed! (\"%s\")\n",
    u"# AutoLoad3DObjectTextureFromParam::LoadTextureFromPacker failed! (\"%s\")\n",
    u"# AutoLoad3DObjectTextureFromParam::LoadTextureFromFile failed! (\"%s\")\n",
};
constexpr ModeLines OBJECT_ONE_LINES = {
    u"# AutoLoad3DObjectOneTextureFromParam::MakeOneTextureFromAddress failed! (\"%s\")\n",
    u"# AutoLoad3DObjectOneTextureFromParam::LoadOneTextureFromPacker failed! (\"%s\")\n",
    u"# AutoLoad3DObjectOneTextureFromParam::LoadOneTextureFromFile failed! (\"%s\")\n",
};
constexpr ModeLines FONT_TTF_LINES = {
    u"# AutoLoadFontTTFFromParam::MakeFontTTFFromAddress failed! (\"%s\")\n",
    u"# AutoLoadFontTTFFromParam::LoadFontTTFFromPacker failed! (\"%s\")\n",
    u"# AutoLoadFontTTFFromParam::LoadFontTTFFromFile failed! (\"%s\")\n",
};
constexpr ModeLines FONT_GLYPH_LINES = {
    u"# AutoLoadFontGlyphFromParam::MakeFontGlyphFromAddress failed! (\"%s\")\n",
    u"# AutoLoadFontGlyphFromParam::LoadFontGlyphFromPacker failed! (\"%s\")\n",
    u"# AutoLoadFontGlyphFromParam::LoadFontGlyphFromFile failed! (\"%s\")\n",
};
constexpr ModeLines NAMED_TEXTURE_LINES = {
    u"# AutoLoadTexture::MakeTextureFromAddress failed! (\"%s\")\n",
    u"# AutoLoadTexture::LoadTextureFromPacker failed! (\"%s\")\n",
    u"# AutoLoadTexture::LoadTextureFromFile failed! (\"%s\")\n",
};

// The values 1, 2 and 4 look like bits but are compared whole: 3 is not "address or archive", it
// is unknown, and the helpers then return 0 without reading the name or loading.
bool IsKnownMode(AutoLoadMode mode)
{
    return mode == eMakeTextureFromAddress || mode == eLoadTextureFromPacker || mode == eLoadTextureFromFile;
}

// The log and the error text can carry different names: a file-mode load by plain name logs the
// full path but puts the bare name in the error text. The error text is overwritten by each
// failure, so only the latest remains.
void ReportMissing(WorldData* wd, const char16_t* line, const char16_t* logged, const char16_t* missing)
{
    Log(wd->m_szLogPath, LOG_AUTOLOAD, line, logged);
    FormatString(wd->m_szLastError, u"Missing file: %s", missing);
}

// A settings key that names a resource, with the name taken when the key is missing.
struct SettingsKey {
    // The reader may be null; the name then comes from def alone.
    const CParameterReader* params;
    const char16_t* section;
    const char16_t* key;
    // May be null, which ReadName treats as an empty name when there is no reader.
    const char16_t* def;
};

// The key's value: a name in address and archive modes, a path under the data folder in file mode.
void ReadName(AutoLoadMode mode, const SettingsKey& k, const WorldData* wd, char16_t (&name)[AUTOLOAD_NAME_CHARS])
{
    // Set first because file mode without a reader and without a default writes nothing more, and
    // the callers go on to use the buffer as a terminated string.
    name[0] = 0;
    // Without a reader the data folder is joined by hand, but only to a default that is not empty;
    // otherwise the name would be the folder itself. With folder "data/" and default "a.png" the
    // name is "data/a.png".
    if (mode == eLoadTextureFromFile) {
        if (k.params)
            k.params->GetPath(k.section, k.key, k.def, name, AUTOLOAD_NAME_CHARS, wd->m_szDataPath);
        else if (k.def && k.def[0])
            FormatString(name, u"%s%s", wd->m_szDataPath, k.def);
    } else if (k.params) {
        k.params->GetString(k.section, k.key, k.def, name, AUTOLOAD_NAME_CHARS);
    } else {
        StrCopyW(name, AUTOLOAD_NAME_CHARS, k.def ? k.def : u"");
    }
}

// False without a callback as well as when the callback returns a negative result, so both end up
// reported as a missing file.
bool LookupAddress(const char16_t* name, AddressEntry* entry, const WorldData* wd)
{
    return wd->m_pfnAddressLookup && wd->m_pfnAddressLookup(name, entry) >= 0;
}

// The lookup works on the record it is given: the archive it searches and the entry it finds are
// in the same object. A caller that still needs an earlier entry must pass another record.
bool LookupPacker(const char16_t* name, PackerFile* packer, const WorldData* wd)
{
    return wd->m_pfnPackerLookup && packer && wd->m_pfnPackerLookup(name, packer) >= 0;
}

// The common pattern: the key's name, the mode's lookup, then its load (address gets the block
// and the name); a failure of either is reported with the mode's line. Unknown modes load
// nothing and succeed.
template <class Address, class Packer, class File>
RESULT LoadByMode(AutoLoadMode mode, const SettingsKey& key, WorldData* wd, const ModeLines& lines, Address address,
                  Packer packer, File file)
{
    // Checked before anything is read, so an unknown mode touches neither the shared records nor
    // the last error text.
    if (!IsKnownMode(mode))
        return 0;
    char16_t name[AUTOLOAD_NAME_CHARS];
    ReadName(mode, key, wd, name);
    bool loaded = false;
    switch (mode) {
    case eMakeTextureFromAddress:
        // The && keeps the load from running on an entry that the lookup did not fill. The entry
        // is the shared one in WorldData, and the callback gets it by reference, so it must use it
        // before another lookup is made.
        loaded = LookupAddress(name, &wd->m_AddressEntry, wd) && address(wd->m_AddressEntry, name);
        break;
    case eLoadTextureFromPacker:
        // Leaves the main archive's record on the entry just found, even when the load then fails.
        loaded = LookupPacker(name, &wd->m_Packer, wd) && packer(&wd->m_Packer);
        break;
    case eLoadTextureFromFile:
        loaded = file(name);
        break;
    default:
        return 0;
    }
    if (loaded)
        return 0;
    // In file mode the name already includes the data folder, so here the error text shows the
    // full path too.
    ReportMissing(wd, lines.For(mode), name, name);
    return ERR_FAILED;
}

// A record of its own over an open archive's file, so that a second lookup leaves the first
// one's entry alone.
PackerFile FreshRecord(const PackerFile& archive)
{
    // Only the open file, its base offset and the path are copied. The file itself is shared with
    // the source record, not opened a second time, so the copy is good only while the archive
    // stays open.
    PackerFile record;
    record.m_pFile = archive.m_pFile;
    record.m_dwBaseOffset = archive.m_dwBaseOffset;
    StrCopyW(record.m_szPath, MAX_PATH_CHARS, archive.m_szPath);
    return record;
}

// A named texture from one archive: 0, or ERR_FAILED reported as AutoLoadTexture reports it.
RESULT LoadNamedTextureFromArchive(C3DTexture* texture, const char16_t* name, PackerFile* archive, WorldData* wd)
{
    // A null texture, a name not in the archive and a picture that cannot be loaded all give the
    // same report. The texture is tested first, so a null one leaves the archive's record as it
    // was.
    if (texture && LookupPacker(name, archive, wd) && texture->LoadTextureFromPacker(archive) >= 0)
        return 0;
    ReportMissing(wd, NAMED_TEXTURE_LINES.packer, name, name);
    return ERR_FAILED;
}

// One side of the size in a texture's name: ASCII digits only, 1 to 65535; -1 otherwise.
int32_t SizeSide(std::u16string_view digits)
{
    // Starts at 0, so an empty side such as the one after the 'x' in "64x" ends as 0 and is
    // refused by the last test.
    int32_t value = 0;
    for (const char16_t unit : digits) {
        if (unit < u'0' || unit > u'9')
            return -1;
        // The limit is tested after each digit, so the value never passes 65535 * 10 + 9 = 655359
        // and cannot overflow, however long the run of digits. Leading zeros are accepted: "0064"
        // gives 64.
        value = value * 10 + (unit - u'0');
        if (value > 65535)
            return -1;
    }
    return value >= 1 ? value : -1;
}

} // namespace

C3DTexture* AutoLoadTextureFromParamEx(AutoLoadMode mode, uint32_t kind, uint32_t textureFlags,
                                       const CParameterReader* params, const char16_t* section, const char16_t* key,
                                       const char16_t* def, WorldData* worldData)
{
    // A world without a renderer is not refused here; the lambdas turn the null engine into a
    // failed load, so it is logged like a missing resource.
    C3DEngine* engine = worldData->m_pWorld ? worldData->m_pWorld->m_p3DEngine : nullptr;
    C3DTexture* texture = nullptr;
    // The result code is dropped because the texture captured by reference already tells the
    // outcome: it stays null for an unknown mode and after any failure.
    LoadByMode(
        mode, {params, section, key, def}, worldData, TEXTURE_EX_LINES,
        [&](const AddressEntry& entry, const char16_t* name) {
            texture = engine
                          ? engine->MakeTextureFromAddress(kind, textureFlags, entry.m_pAddress, entry.m_dwSize, name)
                          : nullptr;
            return texture != nullptr;
        },
        [&](PackerFile* packer) {
            texture = engine ? engine->LoadTextureFromPacker(kind, textureFlags, packer) : nullptr;
            return texture != nullptr;
        },
        [&](const char16_t* path) {
            texture = engine ? engine->LoadTextureFromFile(kind, textureFlags, path) : nullptr;
            return texture != nullptr;
        });
    return texture;
}

RESULT AutoLoadTextureFromParam(AutoLoadMode mode, C3DTexture* texture, const CParameterReader* params,
                                const char16_t* section, const char16_t* key, const char16_t* def, WorldData* worldData)
{
    // Each lambda tests the texture before using it, so a null one becomes a reported failure
    // after the name has been looked up, not a crash.
    return LoadByMode(
        mode, {params, section, key, def}, worldData, TEXTURE_LINES,
        [&](const AddressEntry& entry, const char16_t* name) {
            return texture && texture->MakeTextureFromAddress(entry.m_pAddress, entry.m_dwSize, name) >= 0;
        },
        [&](PackerFile* packer) { return texture && texture->LoadTextureFromPacker(packer) >= 0; },
        [&](const char16_t* path) { return texture && texture->LoadTextureFromFile(path) >= 0; });
}

RESULT AutoLoad3DObjectTextureFromParam(AutoLoadMode mode, C3DObject* object, uint32_t kind, uint32_t textureFlags,
                                        int32_t stage, const CParameterReader* params, const char16_t* section,
                                        const char16_t* key, const char16_t* def, WorldData* worldData)
{
    // The mesh makes the texture itself from the kind and flags, so no texture pointer comes back
    // to the caller, only the result code.
    return LoadByMode(
        mode, {params, section, key, def}, worldData, OBJECT_LINES,
        [&](const AddressEntry& entry, const char16_t* name) {
            return object && object->MakeTextureFromAddress(kind, textureFlags, entry.m_pAddress, entry.m_dwSize, stage,
                                                            name) >= 0;
        },
        [&](PackerFile* packer) {
            return object && object->LoadTextureFromPacker(kind, textureFlags, packer, stage) >= 0;
        },
        [&](const char16_t* path) {
            return object && object->LoadTextureFromFile(kind, textureFlags, path, stage) >= 0;
        });
}

RESULT AutoLoad3DObjectOneTextureFromParam(AutoLoadMode mode, C3DObject* object, uint32_t kind, uint32_t textureFlags,
                                           int32_t group, int32_t stage, const CParameterReader* params,
                                           const char16_t* section, const char16_t* key, const char16_t* def,
                                           WorldData* worldData)
{
    // Same path as the whole-mesh helper with a group added. Group and stage are both int32_t and
    // stand side by side, so swapping them would compile without a word.
    return LoadByMode(
        mode, {params, section, key, def}, worldData, OBJECT_ONE_LINES,
        [&](const AddressEntry& entry, const char16_t* name) {
            return object && object->MakeOneTextureFromAddress(kind, textureFlags, entry.m_pAddress, entry.m_dwSize,
                                                               group, stage, name) >= 0;
        },
        [&](PackerFile* packer) {
            return object && object->LoadOneTextureFromPacker(kind, textureFlags, packer, group, stage) >= 0;
        },
        [&](const char16_t* path) {
            return object && object->LoadOneTextureFromFile(kind, textureFlags, path, group, stage) >= 0;
        });
}

RESULT AutoLoadFontTTFFromParam(AutoLoadMode mode, CVorelFont* font, uint8_t pixelSize, uint8_t spacing,
                                const CParameterReader* params, const char16_t* section, const char16_t* key,
                                const char16_t* def, WorldData* worldData)
{
    // Pixel size and spacing go to the font unchanged in all three modes; no range is checked
    // here.
    return LoadByMode(
        mode, {params, section, key, def}, worldData, FONT_TTF_LINES,
        [&](const AddressEntry& entry, const char16_t* name) {
            // The font call takes the name first, while the texture calls take it last.
            return font &&
                   font->MakeFontTTFFromAddress(name, entry.m_pAddress, entry.m_dwSize, pixelSize, spacing) >= 0;
        },
        [&](PackerFile* packer) { return font && font->LoadFontTTFFromPacker(packer, pixelSize, spacing) >= 0; },
        [&](const char16_t* path) { return font && font->LoadFontTTFFromFile(path, pixelSize, spacing) >= 0; });
}

RESULT AutoLoadFontGlyphFromParam(AutoLoadMode mode, CVorelFont* font, const CParameterReader* params,
                                  const char16_t* textureSection, const char16_t* textureKey,
                                  const char16_t* textureDef, const char16_t* tableSection, const char16_t* tableKey,
                                  const char16_t* tableDef, WorldData* worldData)
{
    // LoadByMode cannot serve here, since it handles one name per call and a glyph font needs two
    // resources; its steps are repeated with the same rules for unknown modes and reports.
    if (!IsKnownMode(mode))
        return 0;
    char16_t texture[AUTOLOAD_NAME_CHARS];
    char16_t table[AUTOLOAD_NAME_CHARS];
    ReadName(mode, {params, textureSection, textureKey, textureDef}, worldData, texture);
    // The name a failure reports is the last one read: the table's once the texture is loaded.
    const char16_t* last = texture;
    bool loaded = false;
    switch (mode) {
    case eMakeTextureFromAddress: {
        ReadName(mode, {params, tableSection, tableKey, tableDef}, worldData, table);
        last = table;
        // Both blocks are passed to the font in one call, so each needs an entry of its own; with
        // the shared entry the second lookup would overwrite the first block's address and size.
        AddressEntry textureBlock{}, tableBlock{};
        loaded = LookupAddress(texture, &textureBlock, worldData) && LookupAddress(table, &tableBlock, worldData) &&
                 font &&
                 font->MakeFontGlyphFromAddress(textureBlock.m_pAddress, textureBlock.m_dwSize, tableBlock.m_pAddress,
                                                tableBlock.m_dwSize) >= 0;
        break;
    }
    case eLoadTextureFromPacker: {
        // Here the font loads in two calls, the picture with a null table and then the table with
        // a null picture. Working on a copy keeps the main archive's record unchanged.
        PackerFile textureEntry = FreshRecord(worldData->m_Packer);
        if (!font || !LookupPacker(texture, &textureEntry, worldData) ||
            font->LoadFontGlyphFromPacker(&textureEntry, nullptr) < 0)
            break;
        // Read only after the picture has loaded, so a failure before this point still reports the
        // picture's name.
        ReadName(mode, {params, tableSection, tableKey, tableDef}, worldData, table);
        last = table;
        PackerFile tableEntry = FreshRecord(worldData->m_Packer);
        loaded =
            LookupPacker(table, &tableEntry, worldData) && font->LoadFontGlyphFromPacker(nullptr, &tableEntry) >= 0;
        break;
    }
    default:
        ReadName(mode, {params, tableSection, tableKey, tableDef}, worldData, table);
        last = table;
        loaded = font && font->LoadFontGlyphFromFile(texture, table) >= 0;
        break;
    }
    if (loaded)
        return 0;
    ReportMissing(worldData, FONT_GLYPH_LINES.For(mode), last, last);
    return ERR_FAILED;
}

RESULT AutoCheckFileFromParam(AutoLoadMode mode, const CParameterReader* params, const char16_t* section,
                              const char16_t* key, const char16_t* def, WorldData* worldData)
{
    if (!IsKnownMode(mode))
        return 0;
    char16_t name[AUTOLOAD_NAME_CHARS];
    ReadName(mode, {params, section, key, def}, worldData, name);
    switch (mode) {
    case eMakeTextureFromAddress: {
        // A local entry, so that a mere check does not replace the block a previous load left in
        // WorldData.
        AddressEntry entry{};
        return LookupAddress(name, &entry, worldData) ? 0 : ERR_FAILED;
    }
    case eLoadTextureFromPacker: {
        // Same reason as the local address entry: the main archive's record keeps its current
        // entry.
        PackerFile record = FreshRecord(worldData->m_Packer);
        return LookupPacker(name, &record, worldData) ? 0 : ERR_FAILED;
    }
    default: {
        // Existence is tested by opening for reading, so a file that is there but cannot be opened
        // counts as missing.
        FILE* file = _wfopen(name, u"rb");
        if (!file)
            return ERR_FAILED;
        std::fclose(file);
        return 0;
    }
    }
}

RESULT AutoLoadTexture(AutoLoadMode mode, C3DTexture* texture, const char16_t* name, WorldData* worldData)
{
    if (!IsKnownMode(mode))
        return 0;
    // The name goes into lookups and formats below, which then get an empty string and not a null
    // pointer.
    if (!name)
        name = u"";
    switch (mode) {
    case eMakeTextureFromAddress:
        if (LookupAddress(name, &worldData->m_AddressEntry, worldData) && texture &&
            texture->MakeTextureFromAddress(worldData->m_AddressEntry.m_pAddress, worldData->m_AddressEntry.m_dwSize,
                                            name) >= 0)
            return 0;
        ReportMissing(worldData, NAMED_TEXTURE_LINES.address, name, name);
        return ERR_FAILED;
    case eLoadTextureFromPacker:
        // Passes the main archive's own record, which therefore moves to this entry.
        return LoadNamedTextureFromArchive(texture, name, &worldData->m_Packer, worldData);
    default: {
        char16_t path[AUTOLOAD_NAME_CHARS];
        FormatString(path, u"%s%s", worldData->m_szDataPath, name);
        if (texture && texture->LoadTextureFromFile(path) >= 0)
            return 0;
        // The log gets the path that was tried, the error text only the name the caller gave.
        ReportMissing(worldData, NAMED_TEXTURE_LINES.file, path, name);
        return ERR_FAILED;
    }
    }
}

RESULT LoadFontCharsetTextures(CVorelFontCharset* font, C3DTexture** textures, int32_t count, WorldData* worldData)
{
    if (font && font->LoadTexturesCharset(textures, count) >= 0)
        return 0;
    // Unlike the other helpers this sets no error text, as there is no file name to put in it.
    Log(worldData->m_szLogPath, LOG_AUTOLOAD, u"# LoadFontCharsetTextures::LoadTexturesCharset failed!\n");
    return ERR_FAILED;
}

RESULT UpdateFontCharsetTextures(CVorelFontCharset* font, uint32_t languageMask, WorldData* worldData)
{
    if (!font)
        return ERR_FAILED;
    const GameData* gd = worldData->m_pGameData;
    PackerFile* main = &worldData->m_Packer;
    // The charset archive is preferred when the game state has one; otherwise both pointers are
    // the same and the probe in the loop is skipped.
    PackerFile* source = gd && gd->m_pCharsetPagesPacker ? gd->m_pCharsetPagesPacker : main;
    // Only the low 16 bits count, so 0x10002 is treated as 0x0002.
    const auto needed = static_cast<uint16_t>(languageMask);
    for (int32_t page = 0; page < font->m_nPages; ++page) {
        C3DTexture* texture = font->GetTexture(page);
        if (!texture)
            continue;
        // A page stays only if its mask holds all the needed bits, not just one of them. With
        // needed 0x0006, a page of mask 0x0002 gives 0x0002 and is released, while 0x000E gives
        // 0x0006 and is kept. A needed value of 0 matches every page, so all of them are loaded.
        if (static_cast<uint16_t>(font->m_pPages[page].mask & needed) != needed) {
            if (texture->Release() < 0)
                return ERR_FAILED;
        } else if (!texture->IsCreated()) {
            // The page is found again by the name stored in the texture object, so that name must
            // outlive Release.
            const char16_t* name = texture->m_pName ? texture->m_pName : u"";
            // Read again from the archive that supplied the page, or the main one without it.
            PackerFile* archive = source != main && !LookupPacker(name, source, worldData) ? main : source;
            // Pages before the failing one keep their new state; nothing is rolled back. A later
            // call with the same mask skips those already created and goes on from there.
            if (LoadNamedTextureFromArchive(texture, name, archive, worldData) < 0)
                return ERR_FAILED;
        }
    }
    return 0;
}

void GetTextureSizeFromName(const char16_t* name, int32_t* width, int32_t* height)
{
    // Read strictly rather than scanned with "%d": a scan takes a size from a folder's name,
    // passes what follows the numbers, overflows on a long number and, on 8-bit units, finds a
    // dot in a character that only narrows to one.
    constexpr size_t NONE = std::u16string_view::npos;
    int32_t w = -1, h = -1;
    const std::u16string_view text = name ? name : u"";
    // The last path segment: the whole name when there is no folder (NONE + 1 is 0).
    const std::u16string_view segment = text.substr(text.find_last_of(u"/\\") + 1);
    // For "button.64x32.png" the last dot is at 12 and the one before it at 6, so the middle part
    // starts at 7 and is 12 - 6 - 1 = 5 units long: "64x32".
    const size_t last = segment.rfind(u'.');
    // A dot at position 0 needs its own test: last - 1 would wrap to the largest value, the search
    // would find the same dot again, and the length computed below would wrap too.
    const size_t before = last == NONE || last == 0 ? NONE : segment.rfind(u'.', last - 1);
    if (before != NONE) {
        const std::u16string_view size = segment.substr(before + 1, last - before - 1);
        // Splits at the first 'x'; a second one lands in the height and fails its digit test, so
        // "64x32x2" gives no size. A capital 'X' is not a separator.
        const size_t x = size.find(u'x');
        if (x != NONE) {
            w = SizeSide(size.substr(0, x));
            h = SizeSide(size.substr(x + 1));
        }
        // One bad side discards both, so a caller never sees a half-valid pair such as 64 x -1.
        if (w < 0 || h < 0)
            w = h = -1;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

RESULT DrawTextCallback(const CVector3* position, uint32_t argb, const float scale[2], uint16_t flags,
                        const char16_t* text, uintptr_t userValue)
{
    // The user value must be the address of a WorldData that is still alive; 0 is the only bad
    // value that can be noticed here.
    const auto* wd = reinterpret_cast<const WorldData*>(userValue);
    CVorelFont* font = wd && wd->m_pGameData ? wd->m_pGameData->m_pFont : nullptr;
    if (!font || !position || !scale || !text)
        return ERR_FAILED;
    // Required by the draw call; its content is not used afterwards.
    CVector3 end;
    font->DrawText(&end, text, position, flags, argb, scale[0], scale[1], nullptr, nullptr, 0);
    return 0;
}

void RemapTextSymbols(char16_t* text, const WorldData* worldData)
{
    const GameData* gd = worldData ? worldData->m_pGameData : nullptr;
    if (!text || !gd)
        return;
    // Each unit is replaced where it stands, so the text must be writable and keeps its length.
    // Run it once per text: a second pass would map the already mapped codes again.
    for (char16_t* c = text; *c; ++c)
        if (*c < SYMBOL_COUNT)
            *c = gd->m_aSymbols[*c];
}
