// The opener of binary scene descriptions and its header check, and the raw folder names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "core/PakEntryStream.h"
#include "game/world/RawHeader.h"
#include "tests/game/world/TextWorld.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Typed from the layout: u16 version, u32 length, the signature, then the body.
Bytes RawFile(uint16_t version, const std::string& signature, uint32_t length, const Bytes& body)
{
    // The length field is written as given and isn't checked against the signature, so a case can
    // make the two disagree: short.raw declares 10 and supplies the 4 characters of "Tarv".
    Bytes bytes;
    AppendLE16(bytes, version);
    AppendLE32(bytes, length);
    bytes.insert(bytes.end(), signature.begin(), signature.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// The count of 10 keeps the NUL after the nine letters, which a string made from the bare literal
// would lose. The header is then 2 + 4 + 10 = 16 bytes and the body starts at offset 16.
Bytes Signed(uint16_t version, const Bytes& body) { return RawFile(version, std::string("Tarvimond\0", 10), 10, body); }

TEST(OpenRaw, ChecksTheHeaderOfEveryDescription)
{
    const Bytes body = {0xB0, 0xD1};
    struct Case {
        const char* name;
        const char* entry;
        bool check;
        bool opened;
        const char16_t* error; // the last error text afterwards
        Bytes expected;        // the bytes the stream gives when opened
    };
    // A wrong version and a missing entry each leave a text of their own, while a bad signature or
    // a cut header gives null with the text still empty. For good.raw the checked stream starts at
    // the body and gives 2 bytes; the unchecked one gives 16 + 2 = 18.
    const Case cases[] = {
        {"version 119", "good.raw", true, true, u"", body},
        {"unchecked: from the first byte", "good.raw", false, true, u"", Signed(RAW_FILE_VERSION, body)},
        {"version 118", "old.raw", true, false, RAW_ERROR_VERSION, {}},
        {"version 120", "new.raw", true, false, RAW_ERROR_VERSION, {}},
        {"a foreign signature", "foreign.raw", true, false, u"", {}},
        {"a signature length of 253", "long.raw", true, false, u"", {}},
        {"a signature without its NUL", "unterminated.raw", true, false, u"", {}},
        {"a header cut short", "short.raw", true, false, u"", {}},
        {"a missing entry", "missing.raw", true, false, RAW_ERROR_MISSING, {}},
        {"a missing entry, unchecked", "missing.raw", false, false, RAW_ERROR_MISSING, {}},
    };
    TextWorld text;
    text.Archive().Add("good.raw", Signed(RAW_FILE_VERSION, body));
    text.Archive().Add("old.raw", Signed(118, body));
    text.Archive().Add("new.raw", Signed(120, body));
    text.Archive().Add("foreign.raw", RawFile(RAW_FILE_VERSION, std::string("Ombrelune\0", 10), 10, body));
    // The 243 filler characters bring the signature to the declared 253, so this entry is complete
    // and is refused for its signature, not for being cut short.
    text.Archive().Add("long.raw",
                       RawFile(RAW_FILE_VERSION, std::string("Tarvimond\0", 10) + std::string(243, 'x'), 253, body));
    // The tenth character stands where the NUL belongs, so the declared length of 10 is right and
    // the content alone is wrong.
    text.Archive().Add("unterminated.raw", RawFile(RAW_FILE_VERSION, "Tarvimond!", 10, body));
    text.Archive().Add("short.raw", RawFile(RAW_FILE_VERSION, "Tarv", 10, {}));
    CHiddenObjectsWorld& world = text.Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one world, so a text left by the case before would spoil the comparison
        // in those that expect none.
        world.m_pWorldData->m_szLastError[0] = 0;
        const std::u16string name = Utf8ToUtf16(c.entry);
        CPakEntryStream* stream = world.OpenRaw(name.c_str(), c.check, nullptr);
        EXPECT_EQ(stream != nullptr, c.opened);
        EXPECT_EQ(text.LastError(), std::u16string(c.error));
        if (!stream)
            continue;
        Bytes read(c.expected.size());
        EXPECT_TRUE(read.empty() || stream->Read(read.data(), 1, read.size()));
        EXPECT_EQ(read, c.expected);
        uint8_t more;
        // One more byte must fail even though other entries follow in the archive, so the stream
        // is bounded by its entry and not by the archive file.
        EXPECT_FALSE(stream->Read(&more, 1, 1)) << "the stream ends with its entry";
        stream->Close();
        delete stream;
    }
}

TEST(OpenRaw, LooksInTheArchiveItIsGiven)
{
    TextWorld text;
    text.Archive().Add("main-only.raw", Signed(RAW_FILE_VERSION, {1}));
    CHiddenObjectsWorld& world = text.Make();
    PackerFile other;
    // Both records reach the same entries through this file, so a successful open doesn't tell
    // which was used. The entry name left in the record does.
    other.m_pFile = world.m_pWorldData->m_Packer.m_pFile; // the same file, a record of its own
    std::unique_ptr<CPakEntryStream> stream(world.OpenRaw(u"main-only.raw", true, &other));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::u16string(other.m_szEntryName), u"main-only.raw");
    EXPECT_EQ(world.m_pWorldData->m_Packer.m_szEntryName[0], 0) << "the main record was not used";
    stream->Close();
    // An archive passed for one call is not kept as the world's external archive.
    EXPECT_EQ(world.ExternalArchive(), nullptr);
}

TEST(RawFolder, ByPlatformRow)
{
    // Numbers between and beyond the known rows, such as 2, 7, 12 and -1, give "undefined/" and
    // not a null pointer, so the result can be used as a string for each row here.
    const std::pair<int32_t, const char16_t*> rows[] = {
        {0, u"_raw.full.Win32/"},  {1, u"_raw.full.MacOS/"},   {2, u"undefined/"},          {3, u"_raw.full.iPhone/"},
        {4, u"_raw.full.iPad/"},   {5, u"_raw.full.Android/"}, {6, u"_raw.full.FlashAS3/"}, {7, u"undefined/"},
        {10, u"_raw.full.WinCE/"}, {11, u"_raw.full.S60/"},    {12, u"undefined/"},         {-1, u"undefined/"},
    };
    for (const auto& [platform, folder] : rows)
        EXPECT_EQ(std::u16string(GetRawFolderName(platform)), std::u16string(folder)) << platform;

    TextWorld text;
    CHiddenObjectsWorld& world = text.Make();
    EXPECT_EQ(std::u16string(world.m_GameData.m_wszAppName), u"Tarvimond");
    EXPECT_STREQ(world.m_GameData.m_szAppName, "Tarvimond");
    EXPECT_EQ(std::u16string(world.m_GameData.m_wszRawFolder), u"_raw.full.Win32/");
    EXPECT_EQ(std::u16string(world.m_pWorldData->m_szDataPath), u"Data_full_Win32\\");
}

} // namespace
