/*
 * Checks an INI-style reader that works on a byte buffer in memory. A parser fixture, run once
 * with LF and once with CR LF, pins down how sections, keys and over-long lines are found. The
 * later tests build small buffers of their own and follow single values through the typed getters,
 * the string getter and the path getter. The getters take a section, a key and a fallback, so a
 * missing key shows as the fallback coming back. The process locale is the one piece of outside
 * state touched, and the test that changes it also restores it.
 */
#include "core/MemoryParameterFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

namespace {

// No number in the fixture equals this fallback, so getting it back means the key was not found.
// With 0 as the fallback, a found value that converts to 0 would look the same.
constexpr int32_t kMissing = -777;

// Expects text with bare LF line ends: "A\n" becomes "A\r\n", but text that already has CR LF
// would end up with two CRs per line.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Has to be longer than the PARAM_MAX_LINE_CHARS characters a line keeps, so that the E line is
// cut and its rest must be skipped before F can be found.
std::string LongValue() { return std::string(5000, 'x'); }

// Written with LF; the tests also run it with CR LF.
std::string ParserFixture()
{
    // The order of the lines matters: BEFORE stands ahead of [LIGHT], C follows an indented header
    // and D follows a second [WORLD]. LAST must stay without a line end, since a case depends on
    // it.
    return "\xEF\xBB\xBF[BOMMED]\n"
           "K = 1\n"
           "BEFORE = 1\n"
           "[LIGHT]\n"
           "LIGHT_1_TYPE        = 1 // 0=DIRECTIONAL, 1=POINT\n"
           "\n"
           "[COMMENTS]\n"
           "// WIDTH = 800\n"
           "; WIDTH = 800\n"
           "WIDTH2 = 5\n"
           "WIDT = 4\n"
           "WI DTH = 700\n"
           "[ OPENED ]\n"
           "A = 1\n"
           "[TRAILED] trailing text\n"
           "A = 2\n"
           "x[PREFIXED]\n"
           "A = 3\n"
           "[world]\n"
           "A = 4\n"
           "[ W OR LD ]\n"
           "A = 5\n"
           "B = 6\n"
           "B = 7\n"
           " \t[INDENTED]\n"
           "C = 8\n"
           "[WORLD]\n"
           "D = 9\n"
           "[LONG]\n"
           "E = " +
           LongValue() +
           "\n"
           "F = 10\n"
           "G = abcdefgh\n"
           "LAST = 11";
}

// The parameter picks the line ends: false gives LF, true gives CR LF. Both runs share the same
// expected values, so a CR must not change a lookup or show up in a value.
class ParserTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { m_text = GetParam() ? WithCrLf(ParserFixture()) : ParserFixture(); }
    std::string m_text;
};

TEST_P(ParserTest, FindsKeysOnlyInTheirSection)
{
    const CMemoryParameterFile reader(m_text.data(), m_text.size());
    // Equal keys carry different numbers, so a hit in the wrong place shows as a wrong number: A
    // is 4 in [world] and 5 in [ W OR LD ]. Likewise WIDTH can give 700 only from the "WI DTH"
    // line, as its neighbours hold 800, 5 and 4.
    struct Case {
        const char16_t* section;
        const char16_t* key;
        int32_t expected;
        const char* why;
    } cases[] = {
        {u"BOMMED", u"K", kMissing, "the byte-order mark stands before the \"[\""},
        {u"LIGHT", u"BEFORE", kMissing, "a key before any header belongs to no section"},
        {u"LIGHT", u"LIGHT_1_TYPE", 1, "trailing comment ends the number"},
        {u"COMMENTS", u"WIDTH", 700, "comment lines skipped, blanks inside the key ignored"},
        {u"COMMENTS", u"WIDT", 4, "names match in full"},
        {u"OPENED", u"A", 1, "blanks around the name"},
        {u"TRAILED", u"A", 2, "text after \"]\" ignored; x[PREFIXED] is no header"},
        {u"PREFIXED", u"A", kMissing, "text before \"[\""},
        {u"world", u"A", 4, "names are case-sensitive"},
        {u"WORLD", u"A", 5, "[world] is not WORLD; blanks inside the name ignored"},
        {u"WORLD", u"B", 6, "first of a duplicated key wins"},
        {u"WORLD", u"C", kMissing, "an indented header ends the section"},
        {u"INDENTED", u"C", 8, "an indented header opens its section"},
        {u"WORLD", u"D", kMissing, "only the first occurrence of a section is searched"},
        {u"LONG", u"F", 10, "keys after an over-long line are still found"},
        {u"LONG", u"LAST", kMissing, "a last line without line end is lost"},
        {u"NOWHERE", u"A", kMissing, "missing section"},
        {u"", u"A", kMissing, "empty section name"},
        {u"WORLD", u"", kMissing, "empty key"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reader.GetInt(c.section, c.key, kMissing), c.expected) << c.why;
}

TEST_P(ParserTest, StringValuesAreCutToTheLineAndTheCapacity)
{
    const CMemoryParameterFile reader(m_text.data(), m_text.size());
    // The spare characters make sure that the cut of E below comes from the line limit and not
    // from this capacity.
    char16_t out[PARAM_LINE_CHARS + 8];

    // A string value keeps the comment at which GetInt stops with 1. In the CR LF run it must
    // still end at "POINT", without the CR.
    ASSERT_EQ(reader.GetString(u"LIGHT", u"LIGHT_1_TYPE", u"", out, 64), ERR_OK);
    EXPECT_EQ(std::u16string(out), u"1 // 0=DIRECTIONAL, 1=POINT");

    // The line keeps its first PARAM_MAX_LINE_CHARS characters, "E = " included.
    ASSERT_EQ(reader.GetString(u"LONG", u"E", u"", out, std::size(out)), ERR_OK);
    EXPECT_EQ(std::u16string(out), std::u16string(PARAM_MAX_LINE_CHARS - 4, u'x'));

    // Capacity 4 includes the terminator, so "abcdefgh" gives three characters and a zero in
    // small[0] to small[3]. The "#" at index 4 would reveal a write past the capacity. A cut value
    // still counts as success.
    char16_t small[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    ASSERT_EQ(reader.GetString(u"LONG", u"G", u"", small, 4), ERR_OK);
    EXPECT_EQ(std::u16string(small), u"abc");
    EXPECT_EQ(small[4], u'#');

    // Capacity 0 leaves no room even for a terminator, so nothing may be written. The result still
    // tells a found key (ERR_OK) from a missing one (ERR_FAILED).
    char16_t untouched[2] = {u'#', u'#'};
    EXPECT_EQ(reader.GetString(u"LONG", u"G", u"", untouched, 0), ERR_OK);
    EXPECT_EQ(reader.GetString(u"LONG", u"NONE", u"default", untouched, 0), ERR_FAILED);
    EXPECT_EQ(untouched[0], u'#');
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ParserTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "CrLf" : "Lf"; });

TEST(MemoryParameterFile, FindKeyReportsTheLineAndItsEquals)
{
    const std::string text = "[S]\r\n  KEY\t = v\r\n";
    const CMemoryParameterFile reader(text.data(), text.size());
    // FindKey is expected to leave this buffer alone even when it finds the key; what it reports
    // is in line and equals.
    char16_t value[4] = {u'#', 0, 0, 0};
    char16_t line[PARAM_LINE_CHARS];
    size_t equals = 0;
    ASSERT_TRUE(reader.FindKey(text.data(), text.size(), u"S", u"KEY", value, equals, line));
    // The LF is dropped but the blanks and the CR stay. Two blanks take indexes 0 and 1, KEY takes
    // 2 to 4, the tab 5 and a blank 6, which puts "=" at 7.
    EXPECT_EQ(std::u16string(line), u"  KEY\t = v\r");
    EXPECT_EQ(equals, 7u);
    EXPECT_EQ(value[0], u'#');
    // A null text is refused even with a length of 10 beside it, and a valid pointer is refused
    // when the length is 0.
    EXPECT_FALSE(reader.FindKey(nullptr, 10, u"S", u"KEY", value, equals, line));
    EXPECT_FALSE(reader.FindKey(text.data(), 0, u"S", u"KEY", value, equals, line));
}

// Each byte becomes one char16_t of the same number: 0xC3 0xA9 gives U+00C3 and U+00A9 instead of
// the single U+00E9.
TEST(MemoryParameterFile, BytesWidenWithoutDecoding)
{
    // An UTF-8 "é" stays two characters.
    const std::string text = "[S]\nNAME = \xC3\xA9!\n";
    const CMemoryParameterFile reader(text.data(), text.size());
    char16_t out[8];
    ASSERT_EQ(reader.GetString(u"S", u"NAME", u"", out, 8), ERR_OK);
    EXPECT_EQ(std::u16string(out), u"\u00C3\u00A9!");
}

// Each key here has a row in the table of the next test, which also needs NOT_THERE to stay
// absent.
const char kValues[] =
    "[V]\n"
    "COMMENTED = 1 // comment\n"
    "EMPTY =\n"
    "BIG_SHORT = 70000\n"
    "MINUS = -3\n"
    "PLUS = +7\n"
    "SCI = 1.5e2\n"
    "TRAILING = 12abc\n"
    "ALPHA = abc\n"
    "HUGE = 99999999999\n"
    "NEG_HUGE = -99999999999\n"
    "INF = inf\n"
    "NAN = nan\n"
    "HEX = 0x1p3\n"
    "COMMA = 2,75\n"
    "FRACTION = .5\n"
    "BARE_EXPONENT = 1e+\n"
    "BLANKED = \t  42  \n";

TEST(MemoryParameterFile, TypedGettersConvertOrFallBack)
{
    // sizeof counts the zero that ends the literal, so one is taken off to pass just the text.
    const CMemoryParameterFile reader(kValues, sizeof(kValues) - 1);
    // The short and the char match the low bits of the int. 70000 is 0x11170, which leaves 0x1170
    // = 4464 and 0x70. HUGE stops at 0x7FFFFFFF, whose low bits are all ones, hence -1; NEG_HUGE
    // stops at 0x80000000, whose low bits are 0. The bool is false just where the int is 0, so
    // ".5" is false.
    struct Case {
        const char16_t* key;
        int32_t i;
        int16_t s;
        int8_t c;
        bool b;
        // Fraction and exponent count here: "1.5e2" is 150, while the int stops at the dot with 1.
        // "1e+" has no exponent digits, so the number ends before the "e". The inf, nan and
        // hexadecimal forms, which strtod would accept, give 0.
        double d;
        const char16_t* text;
        // Tells EMPTY from NOT_THERE, whose numeric results are the same: the first succeeds with
        // an empty string, the second fails with the fallback text.
        RESULT textResult;
    } cases[] = {
        {u"COMMENTED", 1, 1, 1, true, 1.0, u"1 // comment", ERR_OK},
        // Empty: numeric defaults, an empty string with success.
        {u"EMPTY", 99, 98, 97, true, 9.5, u"", ERR_OK},
        {u"BIG_SHORT", 70000, 4464, 0x70, true, 70000.0, u"70000", ERR_OK},
        {u"MINUS", -3, -3, -3, true, -3.0, u"-3", ERR_OK},
        {u"PLUS", 7, 7, 7, true, 7.0, u"+7", ERR_OK},
        {u"SCI", 1, 1, 1, true, 150.0, u"1.5e2", ERR_OK},
        {u"TRAILING", 12, 12, 12, true, 12.0, u"12abc", ERR_OK},
        // Found, so a number without digits is 0 and not the default.
        {u"ALPHA", 0, 0, 0, false, 0.0, u"abc", ERR_OK},
        {u"HUGE", std::numeric_limits<int32_t>::max(), -1, -1, true, 99999999999.0, u"99999999999", ERR_OK},
        {u"NEG_HUGE", std::numeric_limits<int32_t>::min(), 0, 0, true, -99999999999.0, u"-99999999999", ERR_OK},
        {u"INF", 0, 0, 0, false, 0.0, u"inf", ERR_OK},
        {u"NAN", 0, 0, 0, false, 0.0, u"nan", ERR_OK},
        {u"HEX", 0, 0, 0, false, 0.0, u"0x1p3", ERR_OK},
        {u"COMMA", 2, 2, 2, true, 2.0, u"2,75", ERR_OK},
        {u"FRACTION", 0, 0, 0, false, 0.5, u".5", ERR_OK},
        {u"BARE_EXPONENT", 1, 1, 1, true, 1.0, u"1e+", ERR_OK},
        // Leading blanks and tabs are dropped, trailing ones kept.
        {u"BLANKED", 42, 42, 42, true, 42.0, u"42  ", ERR_OK},
        {u"NOT_THERE", 99, 98, 97, true, 9.5, u"fallback", ERR_FAILED},
    };
    for (const auto& c : cases) {
        // Narrows the key character by character for the trace message, which works because the
        // keys are plain ASCII.
        SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
        EXPECT_EQ(reader.GetInt(u"V", c.key, 99), c.i);
        EXPECT_EQ(reader.GetShort(u"V", c.key, 98), c.s);
        EXPECT_EQ(reader.GetChar(u"V", c.key, 97), c.c);
        EXPECT_EQ(reader.GetBool(u"V", c.key, true), c.b);
        EXPECT_EQ(reader.GetDouble(u"V", c.key, 9.5), c.d);
        // 9.5 is exact in both types, so the double column also serves as the expected float
        // fallback.
        EXPECT_EQ(reader.GetFloat(u"V", c.key, 9.5f), static_cast<float>(c.d));
        char16_t out[32];
        EXPECT_EQ(reader.GetString(u"V", c.key, u"fallback", out, 32), c.textResult);
        EXPECT_EQ(std::u16string(out), c.text);
    }
}

// A found number out of range does not turn into the fallback: 1e999 gives infinity, and 1e-999
// gives 0 rather than 5. The value -1e39 would fit a double but exceeds the float limit of about
// 3.4e38, so GetFloat gives minus infinity.
TEST(MemoryParameterFile, FloatLimits)
{
    const std::string text =
        "[F]\nBIG = 1e999\nTINY = 1e-999\nFLOAT_BIG = -1e39\nLONG = 1." + std::string(300, '1') + "\n";
    const CMemoryParameterFile reader(text.data(), text.size());
    EXPECT_EQ(reader.GetDouble(u"F", u"BIG", 0.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(reader.GetDouble(u"F", u"TINY", 5.0), 0.0);
    EXPECT_EQ(reader.GetFloat(u"F", u"FLOAT_BIG", 0.0f), -std::numeric_limits<float>::infinity());
    // With 300 ones after the point the text differs from 1 + 1/9 by about 1e-301, so the
    // tolerance only has to cover rounding in the conversion.
    EXPECT_NEAR(reader.GetDouble(u"F", u"LONG", 0.0), 1.0 + 1.0 / 9.0, 1e-12);
}

TEST(MemoryParameterFile, FloatsIgnoreTheProcessLocale)
{
    // A later setlocale call may overwrite the returned string, so the name is copied before the
    // loop runs.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"};
    const char* chosen = nullptr;
    // setlocale returns null and changes nothing for a name the system lacks, so a skipped test
    // has nothing to restore.
    for (const char* name : names)
        if ((chosen = std::setlocale(LC_ALL, name)) != nullptr)
            break;
    if (!chosen)
        GTEST_SKIP() << "no locale with a decimal comma is installed";

    const std::string text = "[F]\nDOT = 2.75\nCOMMA = 2,75\n";
    const CMemoryParameterFile reader(text.data(), text.size());
    // Both values must be read while the comma locale is active. A conversion that followed it
    // would give 2 for "2.75" and 2.75 for "2,75", the reverse of what is expected.
    const float dot = reader.GetFloat(u"F", u"DOT", 0.0f);
    const double comma = reader.GetDouble(u"F", u"COMMA", 0.0);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(dot, 2.75f);
    EXPECT_EQ(comma, 2.0);
}

// An accepted value is written behind the prefix with ERR_OK. A missing, empty or refused value
// gives the prefix and the default with ERR_FAILED, and if the default is null, empty or refused
// too, the output stays unwritten.
TEST(MemoryParameterFile, PathsArePrefixedAndKeptInsideTheDataFolder)
{
    const char text[] =
        "[P]\n"
        "REL = textures/blank.png\n"
        "EMPTY =\n"
        "DOTS = a/..b/c..\n"
        "UP = ../x\n"
        "ABS = /etc/passwd\n"
        "MID = a/../../b\n"
        "BACK = ..\\x\n"
        "WIN_ROOT = \\x\n"
        "DRIVE = C:\\x\n"
        "TAIL = a/..\n";
    const CMemoryParameterFile reader(text, sizeof(text) - 1);
    const char16_t* kUntouched = u"#";
    // A ".." counts only as a whole path part, so "a/..b/c.." passes while "a/.." is refused. The
    // third row shows that a bad default does no harm as long as the value itself is used.
    struct Case {
        const char16_t* key;
        const char16_t* def;
        const char16_t* prefix;
        const char16_t* expected;
        RESULT result;
    } cases[] = {
        {u"REL", u"d.png", u"data/", u"data/textures/blank.png", ERR_OK},
        {u"REL", u"d.png", nullptr, u"textures/blank.png", ERR_OK},
        {u"REL", u"../d.png", nullptr, u"textures/blank.png", ERR_OK},
        {u"DOTS", nullptr, u"data/", u"data/a/..b/c..", ERR_OK},
        {u"EMPTY", u"d.png", u"data/", u"data/d.png", ERR_FAILED},
        {u"EMPTY", nullptr, u"data/", kUntouched, ERR_FAILED},
        {u"EMPTY", u"", u"data/", kUntouched, ERR_FAILED},
        {u"NOT_THERE", u"d.png", nullptr, u"d.png", ERR_FAILED},
        {u"NOT_THERE", u"../d.png", u"data/", kUntouched, ERR_FAILED},
        {u"NOT_THERE", u"/d.png", u"data/", kUntouched, ERR_FAILED},
        {u"UP", u"d.png", u"data/", u"data/d.png", ERR_FAILED},
        {u"ABS", u"d.png", u"data/", u"data/d.png", ERR_FAILED},
        {u"MID", u"d.png", u"data/", u"data/d.png", ERR_FAILED},
        {u"BACK", u"d.png", u"data/", u"data/d.png", ERR_FAILED},
        {u"WIN_ROOT", u"d.png", u"data/", u"data/d.png", ERR_FAILED},
        {u"DRIVE", u"d.png", u"data/", u"data/d.png", ERR_FAILED},
        {u"TAIL", u"d.png", u"data/", u"data/d.png", ERR_FAILED},
    };
    for (const auto& c : cases) {
        char16_t out[64] = u"#";
        EXPECT_EQ(reader.GetPath(u"P", c.key, c.def, out, 64, c.prefix), c.result) << "case " << (&c - cases);
        EXPECT_EQ(std::u16string(out), c.expected) << "case " << (&c - cases);
    }

    char16_t cut[10];
    std::fill(std::begin(cut), std::end(cut), u'#');
    // Capacity 8 leaves seven characters and the terminator of "data/textures/blank.png". The
    // limit covers prefix and value together, and the cut still returns ERR_OK.
    EXPECT_EQ(reader.GetPath(u"P", u"REL", nullptr, cut, 8, u"data/"), ERR_OK);
    EXPECT_EQ(std::u16string(cut), u"data/te");
    EXPECT_EQ(cut[8], u'#');
}

TEST(MemoryParameterFile, SettersAlwaysRefuse)
{
    const char text[] = "[S]\nK = 1\n";
    CMemoryParameterFile reader(text, sizeof(text) - 1);
    CParameterReader& base = reader;
    EXPECT_EQ(base.SetBool(u"S", u"K", false), ERR_FAILED);
    EXPECT_EQ(base.SetChar(u"S", u"K", 2), ERR_FAILED);
    EXPECT_EQ(base.SetShort(u"S", u"K", 2), ERR_FAILED);
    EXPECT_EQ(base.SetInt(u"S", u"K", 2), ERR_FAILED);
    EXPECT_EQ(base.SetFloat(u"S", u"K", 2.0f), ERR_FAILED);
    EXPECT_EQ(base.SetDouble(u"S", u"K", 2.0), ERR_FAILED);
    EXPECT_EQ(base.SetString(u"S", u"K", u"2"), ERR_FAILED);
    // The refused calls must leave the text as it was, so K still reads 1.
    EXPECT_EQ(base.GetInt(u"S", u"K", 0), 1);
}

TEST(MemoryParameterFile, SafeRelativePaths)
{
    // Slash and backslash both separate parts, and either one at the start is refused, as is a
    // drive letter even without a slash after it. Three dots are an ordinary name.
    struct Case {
        const char16_t* path;
        bool safe;
    } cases[] = {
        {u"textures/a.png", true}, {u"a..b", true},  {u"...", true},  {u"./a", true},  {u"..", false},
        {u"a\\..\\b", false},      {u"/a", false},   {u"\\a", false}, {u"c:a", false}, {u"Z:/a", false},
        {u"a/..", false},          {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << "case " << (&c - cases);
}

} // namespace
