/*
 * Pins down what the printf-like formatter prints, for wide output through FormatString and narrow
 * output through FormatStringA. The tables of wide cases go through Fmt, which formats into a
 * local buffer and returns the text, so expected and actual strings stand side by side. Floats and
 * octals are compared with snprintf instead of fixed text. The rest covers the limits: small and
 * zero capacities, huge widths, arguments of the wrong type and the process locale.
 */
#include "core/Format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

struct FormatCase {
    std::u16string expected;
    std::u16string actual;
};

// Returns at most 255 units, since one of the 256 is the terminator. Longer results are cut, which
// the tests of huge widths rely on.
template <class... Args> std::u16string Fmt(const char16_t* format, const Args&... args)
{
    char16_t buffer[256];
    FormatString(buffer, format, args...);
    return buffer;
}

TEST(Format, WindowsWideMeaningOfStringConversions)
{
    EXPECT_EQ(Fmt(u"# OpenGL implementation (v %S)\n", "4.5 Mesa"), u"# OpenGL implementation (v 4.5 Mesa)\n");
    EXPECT_EQ(Fmt(u"%s%s_full_%s.pak", u"Data_full_Win32\\", u"Tarvimond", u"Win32"),
              u"Data_full_Win32\\Tarvimond_full_Win32.pak");
    EXPECT_EQ(Fmt(u"[%s]", static_cast<const char16_t*>(nullptr)), u"[(null)]");
    // 8-bit bytes are widened one to one, like the settings texts.
    EXPECT_EQ(Fmt(u"%S", "\xE9"), std::u16string(1, char16_t{0xE9}));
    EXPECT_EQ(Fmt(u"%c%c", u'A', 66), u"AB");
}

TEST(Format, NumbersTable)
{
    // A 32-bit argument stays 32 bits wide whatever its sign: -1 under %u gives 4294967295, and
    // 0xFFFFFFFF under %d gives -1. A width is a minimum that counts the sign, so %02d leaves -5
    // as it is.
    const FormatCase cases[] = {
        {u"7", Fmt(u"%d", 7)},
        {u"-42", Fmt(u"%i", -42)},
        {u"05", Fmt(u"%02d", 5)},
        {u"-5", Fmt(u"%02d", -5)},
        {u"007", Fmt(u"%03d", 7)},
        {u"1234", Fmt(u"%03d", 1234)},
        {u"0042", Fmt(u"%04d", 42)},
        {u"   42", Fmt(u"%5d", 42)},
        {u"42   |", Fmt(u"%-5d|", 42)},
        {u"+3", Fmt(u"%+d", 3)},
        {u"4294967295", Fmt(u"%u", -1)},
        {u"ffffffff", Fmt(u"%x", -1)},
        {u"0a", Fmt(u"%02x", 10)},
        {u"FF", Fmt(u"%X", 255u)},
        {u"0x1f", Fmt(u"%#x", 31)},
        {u"18446744073709551615", Fmt(u"%I64u", UINT64_MAX)},
        {u"-9223372036854775808", Fmt(u"%lld", INT64_MIN)},
        {u"65535", Fmt(u"%u", uint16_t{65535})},
        {u"-1", Fmt(u"%d", 0xFFFFFFFFu)},
        {u"1.50", Fmt(u"%.02f", 1.5)},
        {u"1.000000", Fmt(u"%f", 1.0f)},
        {u"-0.3", Fmt(u"%.1f", -0.26)},
        {u"  3.14", Fmt(u"%6.2f", 3.14159)},
        {u"003.14", Fmt(u"%06.2f", 3.14159)},
        {u"2", Fmt(u"%.0f", 2.4)},
        {u"1.5e+02", Fmt(u"%.1e", 150.0)},
        {u"100%", Fmt(u"%d%%", 100)},
        {u"  ab", Fmt(u"%4s", u"ab")},
        {u"ab  |", Fmt(u"%-4s|", u"ab")},
        {u"abc", Fmt(u"%.3s", u"abcdef")},
        {u"   x", Fmt(u"%*s", 4, u"x")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(Format, ArgumentMismatchesShowTheArgument)
{
    // The type of the argument wins over the conversion letter: 12 prints under %s, and 2.9 under
    // %d is cut to 2. A conversion with no argument left prints nothing, and an unknown one or a
    // lone % is copied as it stands.
    EXPECT_EQ(Fmt(u"%s", 12), u"12");
    EXPECT_EQ(Fmt(u"%d", 2.9), u"2");
    EXPECT_EQ(Fmt(u"%f", 2), u"2.000000");
    EXPECT_EQ(Fmt(u"%d and %d", 1), u"1 and ");
    EXPECT_EQ(Fmt(u"%q%", 1), u"%q%");
}

TEST(Format, AlwaysCutsAndTerminates)
{
    char16_t small[8];
    for (auto& c : small)
        c = u'#';
    // The whole text would be abcdef-123, ten units. Capacity 5 leaves room for four and the
    // terminator, and the return value is the count written, not the ten that snprintf would
    // report.
    EXPECT_EQ(FormatString(small, 5, u"%s-%d", u"abcdef", 123), 4u);
    EXPECT_EQ(std::u16string(small), u"abcd");
    EXPECT_EQ(small[5], u'#'); // nothing written past the capacity

    char16_t one[1] = {u'#'};
    EXPECT_EQ(FormatString(one, u"%d", 5), 0u);
    EXPECT_EQ(one[0], 0);

    char16_t untouched[1] = {u'#'};
    // Capacity 0 leaves no room even for a terminator, so the buffer must stay as it was.
    FormatString(untouched, 0, u"%d", 5);
    EXPECT_EQ(untouched[0], u'#');

    std::u16string huge(5000, u'x');
    char16_t line[4096];
    EXPECT_EQ(FormatString(line, u"%s\n", huge.c_str()), 4095u);
    EXPECT_EQ(line[4095], 0);
}

// Formats will come from data files: digits without end, and arguments of any size, are held to
// what fits the buffer instead of overflowing an int or padding for ever.
TEST(Format, HugeWidthsAndPrecisionsAreHeldToTheBuffer)
{
    // 255 is what fits in Fmt's buffer beside the terminator. In the left-justified case the 5 and
    // 254 spaces use that up, so the bar after them is lost. INT_MIN as a * width also means
    // left-justified, and its magnitude does not fit an int.
    const std::u16string spaces(255, u' ');
    const std::u16string zeros(255, u'0');
    const FormatCase cases[] = {
        {spaces, Fmt(u"%3000000000d", 5)},
        {u"5" + spaces.substr(1), Fmt(u"%-3000000000d|", 5)},
        {spaces, Fmt(u"%99999999999999999999999s", u"x")},
        {zeros, Fmt(u"%.3000000000d", 5)},
        {u"x", Fmt(u"%.99999999999999999999999s", u"x")},
        {u"1." + zeros.substr(2), Fmt(u"%.3000000000f", 1.0)},
        {u"5" + spaces.substr(1), Fmt(u"%*d", INT_MIN, 5)},
        {spaces, Fmt(u"%*d", 1e300, 5)},
        {zeros, Fmt(u"%.*d", 1e300, 5)},
        {u"2.500000", Fmt(u"%.*f", -1, 2.5)}, // a negative precision counts as none
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

// The C library's printf is the reference for what the conversions print; precisions beyond the
// digits a double holds go on with zeros.
TEST(Format, FloatsAndOctalsAsTheCLibraryPrintsThem)
{
    // DBL_TRUE_MIN is 2^-1074, which has exactly 1074 decimals, so with precision 1100 the last 26
    // are zeros. Both buffers are large enough for the strings to be compared whole.
    struct FloatCase {
        const char* format;
        double value;
    } floats[] = {
        {"%.400f", 0.1},        {"%.1100f", DBL_TRUE_MIN},  {"%.1100e", 1.0 / 3.0}, {"%.500E", DBL_MAX},
        {"%f", DBL_MAX},        {"%f", -DBL_MAX},           {"%.800g", 0.1},        {"%.17g", 0.1},
        {"%.0e", DBL_TRUE_MIN}, {"%+1200.1074f", -DBL_MIN}, {"%01100.3f", 2.5},
    };
    char expected[4096];
    char actual[4096];
    for (const auto& c : floats) {
        SCOPED_TRACE(c.format);
        std::snprintf(expected, sizeof expected, c.format, c.value);
        FormatStringA(actual, c.format, c.value);
        EXPECT_STREQ(actual, expected);
    }
    // The # flag makes an octal start with 0 but adds none where one is there already: 8 gives
    // 010, and 0 gives a single 0. A zero with precision 0 prints no digits, except under %#o,
    // where the 0 remains.
    struct IntegerCase {
        const char* format;
        int value;
    } integers[] = {
        {"%#o", 0},   {"%#o", 8}, {"%#.0o", 0}, {"%#.3o", 8}, {"%#5o", 8}, {"%-#5o|", 8},
        {"%#05o", 8}, {"%#x", 0}, {"%.0d", 0},  {"%#.0x", 0}, {"%o", 0},
    };
    for (const auto& c : integers) {
        SCOPED_TRACE(c.format);
        std::snprintf(expected, sizeof expected, c.format, c.value);
        FormatStringA(actual, c.format, c.value);
        EXPECT_STREQ(actual, expected);
    }
}

// A double shown by an integer conversion is cut towards zero and held to the 64-bit range.
TEST(Format, DoublesOutsideTheIntegerRangeAreHeldToIt)
{
    // A negative double under %u goes through the signed 64-bit value, so -1.0 gives 2^64 - 1,
    // where the int -1 gives 2^32 - 1. 1e19 is past the signed range but fits the unsigned one,
    // and NaN counts as 0.
    const FormatCase cases[] = {
        {u"ffffffffffffffff", Fmt(u"%x", 1e300)},
        {u"8AC7230489E80000", Fmt(u"%X", 1e19)},
        {u"9223372036854775807", Fmt(u"%d", 1e300)},
        {u"-9223372036854775808", Fmt(u"%d", -1e300)},
        {u"9223372036854775807", Fmt(u"%i", HUGE_VAL)},
        {u"0", Fmt(u"%x", std::nan(""))},
        {u"18446744073709551615", Fmt(u"%u", -1.0)},
        {u"3", Fmt(u"%x", 3.9)},
        {u"-3", Fmt(u"%d", -3.9)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(Format, NarrowFormats)
{
    char buffer[64];
    FormatStringA(buffer, "%s_level_%d.raw", "Tarvimond", 3);
    EXPECT_STREQ(buffer, "Tarvimond_level_3.raw");
    FormatStringA(buffer, "%s=%.2f", u"w", 0.126);
    EXPECT_STREQ(buffer, "w=0.13");
}

TEST(Format, IgnoresTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // A non-fatal check, so the locale is restored below even when it fails.
    EXPECT_EQ(Fmt(u"%.02f", 0.5), u"0.50");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
