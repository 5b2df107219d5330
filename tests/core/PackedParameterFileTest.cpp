/*
 * Checks a reader that loads one settings entry from an archive file and then answers from memory.
 * The fixture writes the bytes to a temporary file and keeps it open in m_packer; the reader gets
 * a lookup function that leaves the file at the entry and its size in m_dwEntrySize. An entry that
 * is missing, empty, too large or unreadable gives a reader of size 0 whose getters return their
 * defaults, which ExpectEmpty checks for these cases.
 */
#include "core/PackedParameterFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tools/datakit/PakWriter.h"

namespace {

const std::string kSettings = "[S]\r\nWIDTH = 640\r\nNAME = Velmoraine\r\n";

// The archive file stays open for the reader; closed at the end of the test.
class PackedParameterFileTest : public testing::Test {
protected:
    // This body runs before the members are destroyed, so the file is closed before m_folder goes.
    // A test that closes the file itself must set m_pFile to null, or it would be closed twice.
    ~PackedParameterFileTest() override
    {
        if (m_packer.m_pFile)
            std::fclose(m_packer.m_pFile);
    }

    void OpenBytes(const std::vector<uint8_t>& bytes, const char* mode = "rb")
    {
        const std::string path = (m_folder.Path() / "test.pak").string();
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        // Closing flushes the buffered bytes, so the handle opened next sees the whole file.
        std::fclose(out);
        m_packer.m_pFile = std::fopen(path.c_str(), mode);
        ASSERT_NE(m_packer.m_pFile, nullptr);
    }

    void OpenArchive(const PakWriter& writer)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(writer.Build(bytes, error)) << error;
        OpenBytes(bytes);
    }

    static void ExpectEmpty(const CPackedParameterFile& reader)
    {
        EXPECT_EQ(reader.GetSize(), 0u);
        // The fallbacks differ from the 640 in kSettings, so a reader that did load the entry
        // would fail here.
        EXPECT_EQ(reader.GetInt(u"S", u"WIDTH", 5), 5);
        EXPECT_EQ(reader.GetFloat(u"S", u"WIDTH", 2.5f), 2.5f);
        char16_t out[16];
        EXPECT_EQ(reader.GetString(u"S", u"NAME", u"def", out, 16), ERR_FAILED);
        EXPECT_EQ(std::u16string(out), u"def");
        EXPECT_EQ(reader.GetPath(u"S", u"NAME", u"d.png", out, 16, u"p/"), ERR_FAILED);
        EXPECT_EQ(std::u16string(out), u"p/d.png");
    }

    TempFolder m_folder;
    PackerFile m_packer;
};

TEST_F(PackedParameterFileTest, ReadsItsEntryIntoItsOwnBuffer)
{
    PakWriter writer;
    // This entry has a WIDTH of its own, so reading the wrong entry would give 1 instead of 640.
    writer.Add("fonts/a.glyph", std::string_view("[S]\r\nWIDTH = 1\r\n"));
    writer.Add("HiddenObjects.External.Desktop.ini", kSettings);
    OpenArchive(writer);

    const CPackedParameterFile reader(u"HiddenObjects.External.Desktop.ini", LookupEntry, &m_packer);
    // With the archive closed before the first getter runs, the values can come only from memory
    // the reader filled while it was constructed.
    std::fclose(m_packer.m_pFile);
    m_packer.m_pFile = nullptr;

    EXPECT_EQ(reader.GetSize(), kSettings.size());
    EXPECT_EQ(reader.GetInt(u"S", u"WIDTH", 0), 640);
    char16_t out[32];
    EXPECT_EQ(reader.GetString(u"S", u"NAME", u"", out, 32), ERR_OK);
    EXPECT_EQ(std::u16string(out), u"Velmoraine");
}

TEST_F(PackedParameterFileTest, EntryOfTheLargestAllowedSize)
{
    std::string big = kSettings;
    // Blanks pad the text to exactly the limit while the settings stay at its start, so WIDTH can
    // still be read. One more blank makes the entry that is refused.
    big.resize(PARAM_MAX_ENTRY_BYTES, ' ');
    PakWriter writer;
    writer.Add("small.ini", kSettings);
    writer.Add("big.ini", big);
    writer.Add("bigger.ini", big + " ");
    OpenArchive(writer);

    const CPackedParameterFile fits(u"big.ini", LookupEntry, &m_packer);
    EXPECT_EQ(fits.GetSize(), PARAM_MAX_ENTRY_BYTES);
    EXPECT_EQ(fits.GetInt(u"S", u"WIDTH", 0), 640);

    const CPackedParameterFile tooBig(u"bigger.ini", LookupEntry, &m_packer);
    ExpectEmpty(tooBig);
}

TEST_F(PackedParameterFileTest, MissingOrEmptyEntriesGiveAnEmptyReader)
{
    PakWriter writer;
    writer.Add("empty.ini", std::string_view());
    writer.Add("settings.ini", kSettings);
    OpenArchive(writer);

    ExpectEmpty(CPackedParameterFile(u"missing.ini", LookupEntry, &m_packer));
    ExpectEmpty(CPackedParameterFile(u"empty.ini", LookupEntry, &m_packer));
    ExpectEmpty(CPackedParameterFile(u"settings.ini", nullptr, &m_packer));
    ExpectEmpty(CPackedParameterFile(u"settings.ini", LookupEntry, nullptr));
    ExpectEmpty(CPackedParameterFile(nullptr, LookupEntry, &m_packer));
    // Has never been given a file, so the lookup has no archive to search.
    PackerFile closed;
    ExpectEmpty(CPackedParameterFile(u"settings.ini", LookupEntry, &closed));
}

// A lookup that claims an entry of g_claimedSize bytes at the start of the file.
uint32_t g_claimedSize = 0;

// Ignores the name and does what the reader needs from a lookup: it moves the file to the start of
// the entry, stores the size and reports success. The size is a global because the signature has
// no room for it.
RESULT ClaimingLookup(const char16_t*, PackerFile* packer)
{
    std::fseek(packer->m_pFile, 0, SEEK_SET);
    packer->m_dwEntrySize = g_claimedSize;
    return ERR_OK;
}

TEST_F(PackedParameterFileTest, EntryLargerThanTheRestOfTheFileIsRefused)
{
    OpenBytes(std::vector<uint8_t>(kSettings.begin(), kSettings.end()));
    g_claimedSize = static_cast<uint32_t>(kSettings.size() + 1);
    ExpectEmpty(CPackedParameterFile(u"settings.ini", ClaimingLookup, &m_packer));
    // The largest value the size field can hold; adding 1 to it in 32 bits would wrap to 0.
    g_claimedSize = 0xFFFFFFFFu;
    ExpectEmpty(CPackedParameterFile(u"settings.ini", ClaimingLookup, &m_packer));

    // The exact file size is accepted, which shows that the refusals above come from the claimed
    // size and not from this lookup.
    g_claimedSize = static_cast<uint32_t>(kSettings.size());
    const CPackedParameterFile whole(u"settings.ini", ClaimingLookup, &m_packer);
    EXPECT_EQ(whole.GetInt(u"S", u"WIDTH", 0), 640);
}

TEST_F(PackedParameterFileTest, ShortReadGivesAnEmptyReader)
{
    // A file open for writing only: the size is known but nothing can be read.
    OpenBytes(std::vector<uint8_t>(kSettings.begin(), kSettings.end()), "ab");
    // The claimed size matches the file, so the size check passes and the read itself has to fail.
    // Mode "ab" keeps the contents, whereas "wb" would empty the file and the size check would
    // refuse it first.
    g_claimedSize = static_cast<uint32_t>(kSettings.size());
    ExpectEmpty(CPackedParameterFile(u"settings.ini", ClaimingLookup, &m_packer));
}

} // namespace
