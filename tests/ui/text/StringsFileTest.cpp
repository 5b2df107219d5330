// Strings files, the merged string table, the symbol table and the languages.
#include "ui/text/StringsFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/Stream.h"
#include "platform/win32/WideChar.h"
#include "tools/datakit/StringsFileWriter.h"
#include "ui/text/AutoLoad.h"
#include "ui/text/LanguageDescriptor.h"
#include "ui/text/StringTable.h"
#include "ui/text/SymbolTable.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Units = std::vector<uint16_t>;

// A failed build is reported with the writer's message but does not stop the test, which runs on
// with whatever bytes came back.
Bytes Strings(const std::vector<std::string>& strings)
{
    Bytes out;
    std::string error;
    EXPECT_TRUE(StringsFileWriter::Build(strings, out, error)) << error;
    return out;
}

RESULT Read(const Bytes& bytes, StringsFile& file)
{
    CMemoryStream stream(STREAM_READ, bytes.data(), bytes.size());
    return ReadStringsFile(stream, bytes.size(), file);
}

// Offsets count UTF-16 units from the start of the text, and the string runs to its NUL. Nothing
// is checked here: i must be below m_nStrings.
std::u16string At(const StringsFile& file, uint32_t i) { return file.m_pText.get() + file.m_pOffsets[i]; }

TEST(StringsFile, TakesOnlyAWholeFile)
{
    // "ab", "c": text a b 0 c 0, offsets 0 and 3.
    const Units text = {'a', 'b', 0, 'c', 0};
    const Units offsets = {0, 3};
    struct Case {
        const char* name;
        Bytes bytes;
        bool taken;
    };
    // Raw writes the header fields as given, in the order character size, C, offset size and
    // string count, so they can contradict the data behind them.
    Bytes truncated = StringsFileWriter::Raw(2, 5, 2, 2, text, offsets);
    // The whole file is 10 header bytes, 10 of text and 4 of offsets. Of these 24 bytes 21 remain,
    // so a single byte of the first offset is left.
    truncated.resize(truncated.size() - 3);
    // An offset has to be below C: with C = 5, offset 5 is the first out of range. The last unit
    // must be NUL, or the last string would run past the text. The huge counts also probe the
    // arithmetic: 0x7FFFFFFF units are 0xFFFFFFFE bytes, and the 10 header bytes on top would wrap
    // a 32-bit sum to 8.
    const Case cases[] = {
        {"a good file", StringsFileWriter::Raw(2, 5, 2, 2, text, offsets), true},
        {"bytes after the offsets",
         [&] {
             Bytes b = StringsFileWriter::Raw(2, 5, 2, 2, text, offsets);
             b.push_back(0x55);
             return b;
         }(),
         true},
        {"character size 1", StringsFileWriter::Raw(1, 5, 2, 2, text, offsets), false},
        {"offset size 4", StringsFileWriter::Raw(2, 5, 4, 2, text, offsets), false},
        {"truncated offsets", truncated, false},
        {"truncated text", StringsFileWriter::Raw(2, 5, 2, 2, {'a', 'b', 0}, {}), false},
        {"an offset at C", StringsFileWriter::Raw(2, 5, 2, 2, text, {0, 5}), false},
        {"no final NUL", StringsFileWriter::Raw(2, 5, 2, 2, {'a', 'b', 0, 'c', 'd'}, offsets), false},
        {"C = 0", StringsFileWriter::Raw(2, 0, 2, 0, {}, {}), false},
        {"a count beyond the file", StringsFileWriter::Raw(2, 0x7FFFFFFF, 2, 2, text, offsets), false},
        {"a string count beyond the file", StringsFileWriter::Raw(2, 5, 2, 0xFFFFFFFF, text, offsets), false},
        {"a header alone", StringsFileWriter::Raw(2, 5, 2, 2, {}, {}), false},
        {"less than a header", Bytes{2, 5, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringsFile file;
        // 99 matches no C in the table, so both a write and a reset by a refused file would show.
        file.m_nChars = 99;
        EXPECT_EQ(Read(c.bytes, file) >= 0, c.taken);
        if (c.taken) {
            ASSERT_EQ(file.m_nStrings, 2u);
            EXPECT_EQ(file.m_nChars, 5u);
            EXPECT_EQ(At(file, 0), u"ab");
            EXPECT_EQ(At(file, 1), u"c");
        } else {
            EXPECT_EQ(file.m_nChars, 99u) << "a refused file leaves the record alone";
            EXPECT_EQ(file.m_pText, nullptr);
        }
    }
}

TEST(StringsFile, GoldenBytesOfTheWriter)
{
    // Typed from the layout: sizes and counts, "hé" and "" as UTF-16LE, offsets 0 and 3.
    const Bytes expected = {2, 4, 0, 0, 0, 2, 2, 0, 0, 0, 'h', 0, 0xE9, 0, 0, 0, 0, 0, 0, 0, 3, 0};
    // The UTF-8 bytes C3 A9 become the single unit 0x00E9, so the text is 4 units: h, é, NUL, NUL.
    // The empty string is just its NUL, at offset 3.
    EXPECT_EQ(Strings({"h\xC3\xA9", ""}), expected);
}

TEST(StringsFile, IndexedFormGoesThroughTheCodeMapAndRefusesWhatItLacks)
{
    const FontCodeMap codes = {{u'a', 0x0061}, {u' ', 0x0020}, {u'\u0416', 0x0105}};
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(StringsFileWriter::BuildIndexed({"a \xD0\x96\n"}, codes, bytes, error)) << error;
    StringsFile file;
    ASSERT_EQ(Read(bytes, file), 0);
    // The newline passes unchanged although the map has no entry for it, while the unmapped b
    // below makes the build fail.
    EXPECT_EQ(At(file, 0), (std::u16string{0x61, 0x20, 0x105, u'\n'}));
    EXPECT_FALSE(StringsFileWriter::BuildIndexed({"ab"}, codes, bytes, error));
    EXPECT_FALSE(StringsFileWriter::Build({"\xF0\x9F\x98\x80"}, bytes, error)) << "beyond U+FFFF";
}

TEST(StringTable, CommonsStringJIsAtMainCountPlusJ)
{
    struct Case {
        const char* name;
        std::vector<std::string> main;
    };
    const Case cases[] = {
        {"two main strings", {"zero", "one"}},
        {"four main strings", {"a", "bb", "", "dddd"}},
        {"no main string", {}},
    };
    const std::vector<std::string> commons = {"common 0", "common 1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringsFile main, common;
        // C = 0 is refused, so a file without strings still carries a lone NUL: C is 1 and the
        // string count 0.
        Bytes mainBytes = c.main.empty() ? StringsFileWriter::Raw(2, 1, 2, 0, {0}, {}) : Strings(c.main);
        ASSERT_EQ(Read(mainBytes, main), 0);
        ASSERT_EQ(Read(Strings(commons), common), 0);
        MergedStrings merged;
        ASSERT_EQ(MergeStringsFiles(main, common, merged), 0);
        // With two main strings, common 0 has index 2 and common 1 index 3. An empty main string
        // takes an index too, so in the second case common 0 is at 4.
        const size_t m = c.main.size();
        ASSERT_EQ(merged.m_nStrings, static_cast<int32_t>(m + 2));
        EXPECT_EQ(merged.m_nCommons, 2);
        for (size_t i = 0; i < m; ++i)
            EXPECT_EQ(std::u16string(merged.m_pText.get() + merged.m_pOffsets[i]), Utf8ToUtf16(c.main[i]));
        EXPECT_EQ(std::u16string(merged.m_pText.get() + merged.m_pOffsets[m]), u"common 0");
        EXPECT_EQ(std::u16string(merged.m_pText.get() + merged.m_pOffsets[m + 1]), u"common 1");
    }
}

TEST(StringTable, MergedOffsetsReachBeyondSixteenBits)
{
    const std::string long40k(40000, 'x');
    StringsFile main, common;
    ASSERT_EQ(Read(Strings({"title", long40k}), main), 0);
    ASSERT_EQ(Read(Strings({long40k, "after"}), common), 0);
    MergedStrings merged;
    ASSERT_EQ(MergeStringsFiles(main, common, merged), 0);
    // Each file alone fits 16-bit offsets. The main text is 6 + 40001 = 40007 units long and
    // "after" lies 40001 units into the common text, so its merged offset is 80008; cut to 16 bits
    // it would be 14472.
    EXPECT_GT(merged.m_pOffsets[3], 0xFFFFu);
    EXPECT_EQ(std::u16string(merged.m_pText.get() + merged.m_pOffsets[3]), u"after");
}

TEST(StringTable, LookupsOutsideATableReadMissing)
{
    GameData gd{};
    WorldData wd{};
    wd.m_pGameData = &gd;
    // "zero" and its NUL fill units 0 to 4, "one" starts at 5 and "more" at 9. Both tables point
    // into this array and differ in their offsets.
    char16_t text[] = u"zero\0one\0more";
    uint32_t offsets[] = {0, 5};
    uint16_t moreOffsets[] = {9};
    gd.m_pStringsText = text;
    gd.m_pStringsOffsets = offsets;
    gd.m_nStringsCount = 2;
    gd.m_pMoreGamesText = text;
    gd.m_pMoreGamesOffsets = moreOffsets;
    gd.m_nMoreGamesCount = 1;
    // An index outside table 0 or 1, negative or too large, gives MISSING_STRING. A table number
    // of 2 or -1 gives null instead, which a caller has to tell apart.
    struct Case {
        int32_t index, table;
        const char16_t* expected; // null: no string
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, u"zero"},  {1, 0, u"one"},          {2, 0, MISSING_STRING}, {-1, 0, MISSING_STRING},
        {INT32_MIN, 0, MISSING_STRING}, {0, 1, u"more"}, {1, 1, MISSING_STRING}, {-5, 1, MISSING_STRING},
        {0, 2, nullptr},  {0, -1, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " of table " + std::to_string(c.table));
        const char16_t* found = GetStringFromTable(c.index, c.table, &wd);
        if (!c.expected) {
            EXPECT_EQ(found, nullptr);
        } else {
            // Building a std::u16string from a null pointer is undefined, so null is swapped for a
            // text that fails the comparison readably.
            EXPECT_EQ(std::u16string(found ? found : u"(null)"), std::u16string(c.expected));
        }
    }
}

// In the first case the bar and the NULs between strings become newlines, and the last NUL stays
// as terminator: "one|two", "three" and "" are 8 + 6 + 1 = 15 units, giving 14 characters and the
// closing NUL.
TEST(StringsLines, CreditsTextsBecomeLinesWithinTheirBuffer)
{
    constexpr size_t kCapacity = 4096;
    const char16_t bar = u'|';
    struct Case {
        const char* name;
        Bytes bytes;
        bool read;
        std::u16string expected;
        uint32_t count; // what the caller learns of C
    };
    Units full(4096, 'x');
    full.back() = 'y'; // not the closing NUL: the buffer still ends within its capacity
    // The count tells how far the header was read. Character size 1 is refused before C is stored
    // and leaves 0; a wrong offset size, a C beyond the buffer and a short text are refused later,
    // so the caller still learns C.
    const Case cases[] = {
        {"NUL and the line-break symbol", Strings({"one|two", "three", ""}), true, u"one\ntwo\nthree\n", 15},
        {"exactly 4096 units", StringsFileWriter::Raw(2, 4096, 2, 0, full, {}), true, std::u16string(4095, u'x'), 4096},
        {"4097 units", StringsFileWriter::Raw(2, 4097, 2, 0, Units(4097, 'x'), {}), false, u"", 4097},
        {"offset size 4", StringsFileWriter::Raw(2, 2, 4, 0, {'a', 0}, {}), false, u"", 2},
        {"character size 1", StringsFileWriter::Raw(1, 2, 2, 0, {'a', 0}, {}), false, u"", 0},
        {"short text", StringsFileWriter::Raw(2, 8, 2, 0, {'a', 0}, {}), false, u"", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with '#', so the closing NUL has to come from the reader and not from a zeroed
        // buffer.
        std::vector<char16_t> buffer(kCapacity, u'#');
        CMemoryStream stream(STREAM_READ, c.bytes.data(), c.bytes.size());
        uint32_t count = 0;
        EXPECT_EQ(ReadStringsLines(stream, c.bytes.size(), buffer.data(), kCapacity, bar, &count) >= 0, c.read);
        EXPECT_EQ(count, c.count);
        if (c.read) {
            EXPECT_EQ(std::u16string(buffer.data()), c.expected);
        }
    }
}

TEST(SymbolTable, BuiltInEntriesAndTheCharsetFile)
{
    const std::pair<uint32_t, char16_t> spots[] = {
        {0, 32},   {9, 32},    {10, 10},  {13, 13},   {31, 32},  {32, 32},   {65, 65},   {126, 126}, {127, 32},
        {160, 32}, {161, 161}, {164, 32}, {165, 165}, {184, 32}, {185, 185}, {255, 255}, {256, 0}};
    for (const auto& [c, entry] : spots)
        EXPECT_EQ(BuiltInSymbol(c), entry) << c;

    FontCodeMap codes;
    for (char16_t c = 32; c < 256; ++c)
        codes[c] = c;
    Bytes file;
    std::string error;
    ASSERT_TRUE(StringsFileWriter::BuildSymbols(codes, file, error)) << error;
    char16_t symbols[SYMBOL_COUNT] = {};
    CMemoryStream stream(STREAM_READ, file.data(), file.size());
    ASSERT_EQ(ReadSymbolsFile(stream, file.size(), symbols), 0);
    EXPECT_EQ(symbols[10], 10);
    EXPECT_EQ(symbols[5], 32);
    EXPECT_EQ(symbols[200], 200);
    EXPECT_EQ(symbols[256], 0);

    // Count 256 is not a symbol file.
    Units table(256, 32);
    const Bytes wrong = StringsFileWriter::Raw(2, 256, 2, 1, table, {0});
    CMemoryStream wrongStream(STREAM_READ, wrong.data(), wrong.size());
    symbols[1] = 0x1234;
    EXPECT_LT(ReadSymbolsFile(wrongStream, wrong.size(), symbols), 0);
    EXPECT_EQ(symbols[1], 0x1234);
}

// Unmapping needs a table that gives each character a code of its own; in the built-in one several
// characters share 32 and could not be told apart. Here 'A', 65, becomes 0x341 and must come back
// as 65.
TEST(SymbolTable, UnmapUndoesTheRemapOfNameCharacters)
{
    GameData gd{};
    WorldData wd{};
    wd.m_pGameData = &gd;
    // A charset-like table: letters, digits, space and punctuation on codes of their own.
    for (uint32_t c = 0; c < SYMBOL_COUNT; ++c)
        gd.m_aSymbols[c] = static_cast<char16_t>(c < 256 ? 0x300 + c : 0);
    std::u16string name = u"Ann-Marie 2 (x_y).";
    std::u16string text = name;
    RemapTextSymbols(text.data(), &wd);
    // Without this check a remap that did nothing would pass the round trip too.
    EXPECT_EQ(text[0], 0x300 + u'A');
    UnmapSymbols(text.data(), &wd);
    EXPECT_EQ(text, name);
}

TEST(SymbolTable, RemapLeavesCharactersAboveTheTable)
{
    GameData gd{};
    WorldData wd{};
    wd.m_pGameData = &gd;
    FillBuiltInSymbols(gd.m_aSymbols);
    gd.m_aSymbols[65] = 0x141;
    // data() of an empty string points at its NUL. The built-in entry for 0 is a space, so the
    // loop must stop at the NUL before looking it up.
    std::u16string empty;
    RemapTextSymbols(empty.data(), &wd);
    EXPECT_TRUE(empty.empty());
    // 256 is still inside the table and becomes 0, while 300 is above it and stays. The string
    // object keeps its length of 5, so the comparison covers what follows the 0.
    std::u16string text = {65, 7, 256, 300, 0xFFFF};
    RemapTextSymbols(text.data(), &wd);
    EXPECT_EQ(text, (std::u16string{0x141, 32, 0, 300, 0xFFFF}));
}

// The low 10 bits of a Windows language identifier are the language, the bits above them the
// regional variant. 0x140C is variant 5 of language 0x0C and gives 1; variant 6, 0x180C, falls
// back to 0, as unknown identifiers do. The neutral 0x000C is taken, the neutral 0x0013 is not.
TEST(Languages, SystemIdentifiersGiveTheirLanguage)
{
    struct Case {
        uint16_t id;
        int32_t language;
    };
    // Belgian Dutch (0x0813) is not taken for Dutch.
    const Case cases[] = {
        {0x0409, 0},  {0x0809, 0},  {0x000C, 1},  {0x040C, 1}, {0x140C, 1}, {0x180C, 0}, {0x000A, 2}, {0x040A, 2},
        {0x0C0A, 2},  {0x500A, 2},  {0x540A, 0},  {0x0407, 3}, {0x1407, 3}, {0x0810, 4}, {0x0411, 5}, {0x0804, 6},
        {0x1004, 6},  {0x0412, 7},  {0x0419, 8},  {0x0019, 8}, {0x0413, 9}, {0x0813, 0}, {0x0013, 0}, {0x0416, 10},
        {0x0816, 10}, {0x041D, 11}, {0x081D, 11}, {0x0000, 0}, {0xFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageFromLangId(c.id), c.language) << std::hex << c.id;
    EXPECT_EQ(std::u16string(g_aLanguages[LANGUAGE_RU].m_pszCode), u"ru");
    EXPECT_EQ(g_aLanguages[LANGUAGE_RU].m_dwCharsetMask, 2u);
    EXPECT_EQ(g_aLanguages[7].m_dwCharsetMask, 0x10u);
}

} // namespace
