/*
 * Builds small archives in memory and checks both sides of the format: which sets of names
 * PakWriter::Build refuses, and how far PakReader gets in an archive that was cut short. Names are
 * compared without regard to case, and one may not be the beginning of another. The reader keeps
 * the entries it found before the damage, and their data can still be read.
 */
#include "tools/datakit/PakWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/datakit/PakReader.h"

namespace {

TEST(PakWriter, RefusesNamesALookupCouldConfuseOrAnExtractCouldAbuse)
{
    struct Case {
        std::vector<std::string> names;
        const char* why; // a word of the message; null when the archive is fine
    } cases[] = {
        {{"textures/a.png", "textures/b.png", "a"}, nullptr},
        {{std::string(260, 'x')}, nullptr},
        {{"a.png", "A.PNG.bak"}, "prefix"},
        {{"fonts/Times.TTF.glyph", "fonts/times.ttf"}, "prefix"},
        {{"x/Y.png", "b", "X/y.PNG"}, "same"},
        {{""}, "empty"},
        {{std::string(261, 'x')}, "260"},
        {{"../x"}, "\"..\""},
        {{"a/./b"}, "\".\""},
        {{"/etc/passwd"}, "absolute"},
        {{"a\\b"}, "backslash"},
        {{"a//b"}, "empty path component"},
        {{"a/"}, "empty path component"},
        {{std::string("a\0b", 3)}, "0 byte"},
        {{"a\nb"}, "control byte 0x0A"},
        {{"\x1b[2J"}, "control byte 0x1B"},
        {{"del\x7f"}, "control byte 0x7F"},
        {{"\x1f"}, "control byte 0x1F"},
        {{"caf\xc3\xa9 \x80"}, nullptr},
    };
    // Each case gets a fresh writer, because the checks look at all the names added to one archive
    // together.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.front());
        PakWriter writer;
        for (const auto& name : c.names)
            writer.Add(name, std::string_view("d"));
        std::vector<uint8_t> archive;
        std::string error;
        const bool built = writer.Build(archive, error);
        EXPECT_EQ(built, c.why == nullptr) << error;
        if (c.why) {
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
        }
    }
}

TEST(PakReader, ListsEntriesAndStopsAtDamage)
{
    PakWriter writer;
    writer.Add("one", std::string_view("1"));
    writer.Add("two/2.bin", std::string_view("22"));
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(writer.Build(archive, error)) << error;

    struct Case {
        // The second entry takes 8 fixed bytes, 9 of name and 2 of data. Cutting 19 removes it
        // entirely and leaves a sound archive of one entry, while cutting 16 leaves 3 stray bytes,
        // too few for an entry.
        size_t cut; // bytes removed from the end
        bool whole;
        size_t listed;
    } cases[] = {{0, true, 2}, {1, false, 1}, {2 + 9 + 8 - 3, false, 1}, {2 + 9 + 8, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        FILE* file = tmpfile();
        ASSERT_NE(file, nullptr);
        fwrite(archive.data(), 1, archive.size() - c.cut, file);
        // The stream switches from writing to reading here, which C allows only after a flush or a
        // seek.
        fflush(file);
        std::vector<PakReaderEntry> entries;
        EXPECT_EQ(PakReader::ListEntries(file, entries, error), c.whole) << error;
        ASSERT_EQ(entries.size(), c.listed);
        EXPECT_EQ(entries[0].name, "one");
        // The data of "one" starts after the 8 fixed bytes and the 3 of its name.
        EXPECT_EQ(entries[0].offset, 8u + 3u);
        std::vector<uint8_t> data;
        ASSERT_TRUE(PakReader::ReadData(file, entries[0], data, error));
        EXPECT_EQ(data, std::vector<uint8_t>{'1'});
        if (c.listed == 2) {
            EXPECT_EQ(entries[1].size, 2u);
        }
        fclose(file);
    }
}

} // namespace
