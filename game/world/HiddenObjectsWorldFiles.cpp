// The game world's names and folders, and the opener of its binary scene descriptions.
#include <cstring>
#include <new>

#include "core/PakEntryStream.h"
#include "core/ParameterReader.h"
#include "core/StreamFields.h"
#include "core/WideString.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/RawHeader.h"

namespace {

constexpr const char16_t* DATA_FOLDER = u"Data_full_Win32\\";

// Reading nothing succeeds without touching the stream.
bool ReadBytes(CStream& stream, void* out, size_t size) { return size == 0 || stream.Read(out, 1, size); }

} // namespace

// Also runs for a stream whose Open failed, since OpenRaw drops such a stream through its owner.
void RawStreamCloser::operator()(CPakEntryStream* stream) const
{
    stream->Close();
    delete stream;
}

// Numbers without a folder, such as 2 or 7, give "undefined/", so a wrong platform shows up as
// files that cannot be found. The names end in a slash because file patterns are appended
// directly.
const char16_t* GetRawFolderName(int32_t platform)
{
    switch (platform) {
    case 0:
        return u"_raw.full.Win32/";
    case 1:
        return u"_raw.full.MacOS/";
    case 3:
        return u"_raw.full.iPhone/";
    case 4:
        return u"_raw.full.iPad/";
    case 5:
        return u"_raw.full.Android/";
    case 6:
        return u"_raw.full.FlashAS3/";
    case 10:
        return u"_raw.full.WinCE/";
    case 11:
        return u"_raw.full.S60/";
    default:
        return u"undefined/";
    }
}

// Must run before checked scene files are opened: OpenRaw compares their signature with the narrow
// name made here and file names start with the raw folder set here.
RESULT CHiddenObjectsWorld::InitPaths()
{
    GameData& gd = m_GameData;
    WorldData* wd = m_pWorldData;
    if (wd->m_pGameParams)
        wd->m_pGameParams->GetString(u"PATH", u"APP_NAME", u"undefined", gd.m_wszAppName, APP_NAME_CHARS);
    else
        StrCopyW(gd.m_wszAppName, APP_NAME_CHARS, u"undefined");
    WideToNarrow(gd.m_wszAppName, gd.m_szAppName);
    StrCopyW(wd->m_szDataPath, MAX_PATH_CHARS, DATA_FOLDER);
    StrCopyW(gd.m_wszRawFolder, MAX_PATH_CHARS, GetRawFolderName(gd.m_nPlatform));
    return 0;
}

// Null stands for no external archive, so callers can test the pointer alone.
PackerFile* CHiddenObjectsWorld::ExternalArchive()
{
    return m_GameData.m_ExternalPak.m_pFile ? &m_GameData.m_ExternalPak : nullptr;
}

// The lookup selects the entry inside the archive and the stream is then made on that same
// archive, so nothing may look up another name in between. The caller owns the returned stream.
CPakEntryStream* CHiddenObjectsWorld::OpenRaw(const char16_t* name, bool check, PackerFile* archive)
{
    WorldData* wd = m_pWorldData;
    PackerFile* packer = archive ? archive : &wd->m_Packer;
    RawStream stream;
    if (name && wd->m_pfnPackerLookup && wd->m_pfnPackerLookup(name, packer) >= 0)
        stream.reset(new (std::nothrow) CPakEntryStream(STREAM_READ, packer));
    // Reached for a null name, an absent lookup function, an entry not found and a failed
    // allocation alike.
    if (!stream) {
        StrCopyW(wd->m_szLastError, MAX_PATH_CHARS, RAW_ERROR_MISSING);
        return nullptr;
    }
    if (stream->Open() < 0)
        return nullptr;
    if (!check)
        return stream.release();

    RawHeader header{};
    if (!ReadField(stream.get(), header.m_nVersion))
        return nullptr;
    if (header.m_nVersion != RAW_FILE_VERSION) {
        StrCopyW(wd->m_szLastError, MAX_PATH_CHARS, RAW_ERROR_VERSION);
        return nullptr;
    }
    if (!ReadField(stream.get(), header.m_nLength))
        return nullptr;
    // The length is checked before the read, so the bytes fit the signature buffer. A terminator
    // must lie within them, or the comparison would run past what was read: a nine-letter name
    // needs a length of at least 10, and a length of 0 is refused. On success the stream stands
    // just behind the header.
    const bool same = header.m_nLength <= RAW_SIGNATURE_CHARS &&
                      ReadBytes(*stream, header.m_szSignature, header.m_nLength) &&
                      std::memchr(header.m_szSignature, 0, header.m_nLength) &&
                      std::strcmp(header.m_szSignature, m_GameData.m_szAppName) == 0;
    return same ? stream.release() : nullptr;
}
