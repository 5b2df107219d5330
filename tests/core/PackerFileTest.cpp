#include "core/PackerFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/PakEntryStream.h"
#include "core/WideString.h"
#include "platform/win32/WinFile.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/PakWriter.h"

namespace {

// Typed by hand for this key; a new key needs new bytes.
static_assert(PACKER_NAME_KEY == 0xC3A95E27u);

// Three entries: "a.pn" (1 byte), "A.PNG.bak" ("BAK"), "textures/blank.png" (DE AD BE EF).
// clang-format off
const std::vector<uint8_t> kGolden = {
    // 0: "a.pn", data at 12
    0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
    0x46, 0x70, 0xD9, 0xAD,
    0x11,
    // 13: "A.PNG.bak", data at 30
    0x03, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00,
    0x66, 0x70, 0xF9, 0x8D, 0x60, 0x70, 0xCB, 0xA2, 0x4C,
    0x42, 0x41, 0x4B,
    // 33: "textures/blank.png", data at 59
    0x04, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00,
    0x53, 0x3B, 0xD1, 0xB7, 0x52, 0x2C, 0xCC, 0xB0, 0x08, 0x3C, 0xC5, 0xA2, 0x49, 0x35, 0x87, 0xB3, 0x49, 0x39,
    0xDE, 0xAD, 0xBE, 0xEF,
};
// clang-format on
const char16_t* const kStoredNames[] = {u"a.pn", u"A.PNG.bak", u"textures/blank.png"};

// An archive file in a temporary folder, open as the program opens it.
class ArchiveFile {
public:
    explicit ArchiveFile(const std::vector<uint8_t>& bytes, uint32_t base = 0)
    {
        const std::u16string path = m_folder.WindowsPath("test.pak");
        std::ofstream((m_folder.Path() / "test.pak"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        m_packer.m_pFile = _wfopen(path.c_str(), u"rb");
        m_packer.m_dwBaseOffset = base;
    }
    ~ArchiveFile()
    {
        if (m_packer.m_pFile)
            fclose(m_packer.m_pFile);
    }
    PackerFile* Packer() { return &m_packer; }
    std::vector<uint8_t> ReadHere(size_t count)
    {
        std::vector<uint8_t> out(count);
        out.resize(fread(out.data(), 1, count, m_packer.m_pFile));
        return out;
    }

private:
    TempFolder m_folder;
    PackerFile m_packer;
};

TEST(PackerFile, GoldenLookups)
{
    struct Case {
        const char16_t* request;
        bool found;
        uint32_t size;
        int64_t dataAt; // in the golden bytes
        std::vector<uint8_t> data;
    } cases[] = {
        {u"a.pn", true, 1, 12, {0x11}},
        // Only the request's length is compared: the first entry that starts with it wins.
        {u"a.png", true, 3, 30, {'B', 'A', 'K'}},
        {u"A.png.BAK", true, 3, 30, {'B', 'A', 'K'}},
        {u"Textures/Blank.PNG", true, 4, 59, {0xDE, 0xAD, 0xBE, 0xEF}},
        // Units above 0xFF are compared by their low byte: U+0174 stands for 't'.
        {u"\u0174extures/blank.png", true, 4, 59, {0xDE, 0xAD, 0xBE, 0xEF}},
        {u"textures/blank.png.x", false, 0, 0, {}},
        {u"a.pnx", false, 0, 0, {}},
        {u"missing.png", false, 0, 0, {}},
        // Only ASCII letters fold.
        {u"\u00C1.pn", false, 0, 0, {}},
    };
    for (const uint32_t base : {0u, 7u}) {
        std::vector<uint8_t> bytes(base, 0xAA);
        bytes.insert(bytes.end(), kGolden.begin(), kGolden.end());
        ArchiveFile archive(bytes, base);
        ASSERT_NE(archive.Packer()->m_pFile, nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "base " << base << " request " << std::u16string(c.request).size());
            PackerFile* packer = archive.Packer();
            packer->m_dwEntrySize = 0xCDCDCDCD;
            StrCopyW(packer->m_szEntryName, MAX_PATH_CHARS, u"before");
            const RESULT r = LookupEntry(c.request, packer);
            if (!c.found) {
                EXPECT_EQ(r, ERR_FAILED);
                EXPECT_EQ(packer->m_dwEntrySize, 0xCDCDCDCDu);
                EXPECT_EQ(std::u16string(packer->m_szEntryName), u"before");
                continue;
            }
            ASSERT_EQ(r, ERR_OK);
            EXPECT_EQ(packer->m_dwEntrySize, c.size);
            EXPECT_EQ(std::u16string(packer->m_szEntryName), c.request);
            EXPECT_EQ(ftello(packer->m_pFile), base + c.dataAt);
            EXPECT_EQ(archive.ReadHere(c.size), c.data);
        }
    }
}

TEST(PackerFile, WriterMatchesTheGoldenBytes)
{
    PakWriter writer;
    writer.Add("a.pn", std::vector<uint8_t>{0x11});
    writer.Add("A.PNG.bak", std::string_view("BAK"));
    writer.Add("textures/blank.png", std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF});
    // "a.pn" is a prefix of "A.PNG.bak": the golden archive is exactly what the writer refuses.
    std::vector<uint8_t> built;
    std::string error;
    EXPECT_FALSE(writer.Build(built, error));
    EXPECT_NE(error.find("prefix"), std::string::npos) << error;

    std::vector<uint8_t> raw;
    for (const auto& entry : writer.Entries())
        PakWriter::AppendRawEntry(raw, entry.name, entry.data.data(), static_cast<uint32_t>(entry.data.size()));
    EXPECT_EQ(raw, kGolden);
}

TEST(PackerFile, DamagedArchivesEndTheScan)
{
    struct Case {
        const char* what;
        size_t keep;    // bytes of the golden archive kept
        size_t patchAt; // 0: no patch, else a 32-bit value written there
        uint32_t patch;
        size_t firstBroken; // entries from this one on are not found
        size_t padding = 0; // zero bytes added at the end
    } cases[] = {
        {"cut inside the third header", 37, 0, 0, 2},
        {"cut inside the third name", 50, 0, 0, 2},
        {"cut inside the third data", 61, 0, 0, 2},
        {"cut inside the second data", 31, 0, 0, 1},
        // With enough bytes behind it, a 261-byte name would begin with the stored one.
        {"second name length 261", kGolden.size(), 17, 261, 1, 300},
        {"second data size 0xFFFFFFFF", kGolden.size(), 13, 0xFFFFFFFFu, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(kGolden.begin(), kGolden.begin() + static_cast<std::ptrdiff_t>(c.keep));
        if (c.patchAt)
            for (int i = 0; i < 4; ++i)
                bytes[c.patchAt + i] = static_cast<uint8_t>(c.patch >> (8 * i));
        bytes.resize(bytes.size() + c.padding, 0);
        ArchiveFile archive(bytes);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(LookupEntry(kStoredNames[i], archive.Packer()), i < c.firstBroken ? ERR_OK : ERR_FAILED)
                << "entry " << i;
        EXPECT_EQ(LookupEntry(u"missing", archive.Packer()), ERR_FAILED);
    }
}

TEST(PackerFile, ScansAcrossManyReadsFindEveryEntryAndStopAtACut)
{
    // Thousands of small entries of every name length, with a few too large for one read among
    // them, so that headers, names and data fall across the ends of the scan's reads.
    struct Stored {
        std::string name;
        uint64_t dataAt;
        uint32_t size;
    };
    std::vector<uint8_t> bytes;
    std::vector<Stored> stored;
    for (int i = 0; i < 3000; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "e%04d", i);
        const std::string name = number + std::string(static_cast<size_t>(i % 250), 'x');
        const size_t size = i % 500 == 250 ? 300000 : static_cast<size_t>(i * 37 % 301);
        const std::vector<uint8_t> data(size, static_cast<uint8_t>(i));
        stored.push_back({name, bytes.size() + 8 + name.size(), static_cast<uint32_t>(size)});
        PakWriter::AppendRawEntry(bytes, name, data.data(), static_cast<uint32_t>(size));
    }
    auto request = [](std::string name, bool upper) {
        if (upper)
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return std::u16string(name.begin(), name.end());
    };

    ArchiveFile whole(bytes);
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(stored[i].name.substr(0, 5));
        ASSERT_EQ(LookupEntry(request(stored[i].name, i % 2).c_str(), whole.Packer()), ERR_OK);
        EXPECT_EQ(whole.Packer()->m_dwEntrySize, stored[i].size);
        ASSERT_EQ(ftello(whole.Packer()->m_pFile), static_cast<off_t>(stored[i].dataAt));
        if (stored[i].size > 0) {
            EXPECT_EQ(whole.ReadHere(1), std::vector<uint8_t>{static_cast<uint8_t>(i)});
        }
    }
    EXPECT_EQ(LookupEntry(u"e3000", whole.Packer()), ERR_FAILED);

    // Cut anywhere, the archive keeps exactly the entries whose data lie wholly before the cut.
    for (size_t cut : {size_t{4095}, size_t{4100}, size_t{65536}, size_t{65541}, bytes.size() / 3,
                       static_cast<size_t>(stored[250].dataAt + 1000), bytes.size() / 2 + 7, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> kept(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        ArchiveFile archive(kept);
        size_t first = 0;
        while (stored[first].dataAt + stored[first].size <= cut)
            ++first;
        ASSERT_GT(first, 0u);
        EXPECT_EQ(LookupEntry(request(stored[first - 1].name, false).c_str(), archive.Packer()), ERR_OK);
        EXPECT_EQ(LookupEntry(request(stored[first].name, false).c_str(), archive.Packer()), ERR_FAILED);
        EXPECT_EQ(LookupEntry(u"missing", archive.Packer()), ERR_FAILED);
    }
}

TEST(PackerFile, BadArgumentsFail)
{
    ArchiveFile archive(kGolden);
    EXPECT_EQ(LookupEntry(u"", archive.Packer()), ERR_FAILED);
    EXPECT_EQ(LookupEntry(nullptr, archive.Packer()), ERR_FAILED);
    EXPECT_EQ(LookupEntry(u"a.pn", nullptr), ERR_FAILED);
    PackerFile closed;
    EXPECT_EQ(LookupEntry(u"a.pn", &closed), ERR_FAILED);
    EXPECT_EQ(LookupEntry(std::u16string(261, u'a').c_str(), archive.Packer()), ERR_FAILED);
}

TEST(PackerFile, WrittenArchiveReadsBackThroughEntryStreams)
{
    std::vector<uint8_t> big(70000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7 + 3);
    PakWriter writer;
    writer.Add("strings/_strings.en.utf8.ucs2.raw", std::string_view("\x02\x00\x05\x00", 4));
    writer.Add("empty.bin", std::vector<uint8_t>{});
    writer.Add("textures/big.tga", big);
    writer.Add(std::string(260, 'n'), std::string_view("longest"));

    TempFolder folder;
    std::string error;
    ASSERT_TRUE(writer.WriteFile(folder.WindowsPath("round.pak"), error)) << error;
    PackerFile packer;
    packer.m_pFile = _wfopen(folder.WindowsPath("round.pak").c_str(), u"rb");
    ASSERT_NE(packer.m_pFile, nullptr);

    // Looked up last to first, so every lookup starts the scan again from the top.
    for (auto it = writer.Entries().rbegin(); it != writer.Entries().rend(); ++it) {
        const std::u16string request(it->name.begin(), it->name.end());
        SCOPED_TRACE(it->name.substr(0, 40));
        ASSERT_EQ(LookupEntry(request.c_str(), &packer), ERR_OK);
        ASSERT_EQ(packer.m_dwEntrySize, it->data.size());
        CPakEntryStream stream(STREAM_READ, &packer);
        ASSERT_EQ(stream.Open(), ERR_OK);
        std::vector<uint8_t> data(it->data.size() + 1, 0x5A);
        // In two parts, then one byte past the end, which must be refused and read nothing.
        const size_t half = it->data.size() / 2;
        EXPECT_TRUE(stream.Read(data.data(), 1, half));
        EXPECT_TRUE(stream.Read(data.data() + half, 1, it->data.size() - half));
        const long before = ftell(packer.m_pFile);
        EXPECT_FALSE(stream.Read(data.data() + it->data.size(), 1, 1));
        EXPECT_EQ(ftell(packer.m_pFile), before);
        EXPECT_EQ(data.back(), 0x5A);
        data.pop_back();
        EXPECT_EQ(data, it->data);
        EXPECT_EQ(stream.Close(), ERR_OK);
        uint8_t byte;
        EXPECT_FALSE(stream.Read(&byte, 1, 1)); // the record is forgotten
    }
    fclose(packer.m_pFile);
}

TEST(PakEntryStream, OpenRefusesWritingAndMissingArchives)
{
    ArchiveFile archive(kGolden);
    PackerFile closed;
    struct Case {
        uint32_t flags;
        PackerFile* packer;
        RESULT result;
    } cases[] = {
        {STREAM_READ, archive.Packer(), ERR_OK},      {STREAM_READ | STREAM_WRITE, archive.Packer(), ERR_FAILED},
        {STREAM_WRITE, archive.Packer(), ERR_FAILED}, {STREAM_READ, nullptr, ERR_FAILED},
        {STREAM_READ, &closed, ERR_FAILED},
    };
    for (const auto& c : cases) {
        CPakEntryStream stream(c.flags, c.packer);
        EXPECT_EQ(stream.Open(), c.result) << c.flags;
    }
    // A stream over a null record reads nothing and does not crash.
    CPakEntryStream none(STREAM_READ, nullptr);
    uint8_t byte = 0;
    EXPECT_FALSE(none.Read(&byte, 1, 1));
}

} // namespace
