/*
 * Checks that settings text is either written so that it reads back unchanged or refused. The
 * first test writes sections, comments and keys in several styles and looks each value up again
 * through CMemoryParameterFile. The second pins the exact bytes of the decorated layout, and the
 * third feeds in names and values that must be turned down. A section has to be open before a key
 * is written.
 */
#include "tools/datakit/SettingsTextWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "core/MemoryParameterFile.h"

namespace {

TEST(SettingsTextWriter, WrittenValuesReadBack)
{
    // WIDTH stands in both sections with different values, so a lookup that ignored the section
    // would fail. TITLE holds characters that could pass for a separator or a comment, and
    // TRAILING must keep its two spaces.
    struct Entry {
        const char* section;
        const char* key;
        const char* value;
        const char16_t* expected;
    } entries[] = {
        {"WORLD", "WIDTH", "1024", u"1024"},
        {"WORLD", "TITLE", "a = b ; c // d", u"a = b ; c // d"},
        {"WORLD", "EMPTY", "", u""},
        {"WORLD", "TRAILING", "x  ", u"x  "},
        {"MORE_GAMES", "MORE_GAMES_1_APP_NAME", "Ombrelune", u"Ombrelune"},
        {"MORE_GAMES", "WIDTH", "32", u"32"},
    };
    const SettingsTextStyle styles[] = {
        {true, false, false},
        {false, false, false},
        {true, true, true},
        {false, true, true},
    };
    for (const SettingsTextStyle& style : styles) {
        SettingsTextWriter writer(style);
        const char* section = "";
        for (const auto& e : entries) {
            // Entries of one section have to stand together in the table, since the header is
            // written whenever the name changes.
            if (std::string(section) != e.section) {
                ASSERT_TRUE(writer.Section(e.section)) << writer.Error();
                ASSERT_TRUE(writer.Comment("values of " + std::string(e.section)));
                section = e.section;
            }
            ASSERT_TRUE(writer.Key(e.key, e.value)) << writer.Error();
        }
        const std::string& text = writer.Text();
        const CMemoryParameterFile reader(text.data(), text.size());
        for (const auto& e : entries) {
            char16_t out[64];
            // The names are plain ASCII, so widening them character by character gives the UTF-16
            // the reader takes.
            const std::u16string section16(e.section, e.section + std::char_traits<char>::length(e.section));
            const std::u16string key16(e.key, e.key + std::char_traits<char>::length(e.key));
            // No entry expects a question mark, so this fallback can't be mistaken for a written
            // value, not even for the empty one.
            EXPECT_EQ(reader.GetString(section16.c_str(), key16.c_str(), u"?", out, 64), ERR_OK) << e.key;
            EXPECT_EQ(std::u16string(out), e.expected) << e.key;
        }
        EXPECT_EQ(text.substr(0, 3) == "\xEF\xBB\xBF", style.byteOrderMark);
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text.find('\r') != std::string::npos, style.crlf);
    }
}

TEST(SettingsTextWriter, DecoratedLayoutBytes)
{
    // The row of six dashes is as long as [PATH], and a blank line follows both the dashes and the
    // key.
    SettingsTextWriter writer({true, true, true});
    ASSERT_TRUE(writer.Section("PATH"));
    ASSERT_TRUE(writer.Key("APP_NAME", "Tarvimond"));
    const std::string rule(72, '/');
    EXPECT_EQ(writer.Text(), "\xEF\xBB\xBF" + rule + "\r\n" + rule +
                                 "\r\n\r\n[PATH]\r\n------\r\n\r\n"
                                 "APP_NAME = Tarvimond\r\n\r\n");
}

TEST(SettingsTextWriter, RefusesWhatWouldReadBackDifferently)
{
    SettingsTextWriter writer;
    EXPECT_FALSE(writer.Key("EARLY", "1")) << "a key before any section is never found";
    const char* badSections[] = {"", "A B", "A]B", "[A", "A\nB"};
    for (const char* name : badSections)
        EXPECT_FALSE(writer.Section(name)) << name;
    ASSERT_TRUE(writer.Section("S"));
    // clang-format off
    const struct {
        // A std::string rather than a C string, because one of the values has a zero byte in its
        // middle and would end there.
        std::string key;
        std::string value;
    } badKeys[] = {
        {"", "1"},          {"A B", "1"},      {"A=B", "1"},         {"A/B", "1"},
        {"A;B", "1"},       {"[A", "1"},       {"A\rB", "1"},        {"A", "x\ny"},
        {"A", " lead"},     {"A", "\tlead"},   {"A", std::string("x\0y", 3)},
        {"A", std::string(SettingsTextWriter::kMaxLine, 'v')},
    };
    // clang-format on
    for (const auto& b : badKeys) {
        EXPECT_FALSE(writer.Key(b.key, b.value)) << b.key;
        EXPECT_FALSE(writer.Error().empty());
    }
    EXPECT_FALSE(writer.Comment("a\nb"));
    // Only the accepted section has left a trace: a refused call adds nothing to the text.
    EXPECT_EQ(writer.Text(), "[S]\r\n");
    // A value of kMaxLine characters was refused above, because the key and the separator need
    // room on the same line.
    EXPECT_TRUE(writer.Key("A", std::string(SettingsTextWriter::kMaxLine - 4, 'v')));
}

} // namespace
