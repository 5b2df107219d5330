/*
 * Converts text between UTF-16 and UTF-8 both ways and turns Windows path strings into native byte
 * paths, with malformed input as well as good.
 */
#include "platform/win32/WideChar.h"

#include <gtest/gtest.h>

namespace {

TEST(WideChar, Utf8AndUtf16RoundTrip)
{
    // One, two, three and four UTF-8 bytes per character; the last is a surrogate pair in UTF-16.
    const std::u16string text = u"caf\u00E9 \u20AC \U0001F600";
    const std::string utf8 = Utf16ToUtf8(text);
    EXPECT_EQ(utf8, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16(utf8), text);
}

TEST(WideChar, MalformedInputBecomesReplacementCharacters)
{
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD");
    // A malformed run gives one U+FFFD, not one per byte: two bytes here, three below.
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD");     // overlong "/"
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD"); // encoded surrogate
}

TEST(WideChar, WindowsPathsBecomeNativePaths)
{
    EXPECT_EQ(WidePathToNative(u"Data_full_Win32\\textures/blank.png"), "Data_full_Win32/textures/blank.png");
    EXPECT_EQ(WidePathToNative(u"caf\u00E9"), "caf\xC3\xA9");
    // A sign-extended 8-bit name goes back to its own byte, not to a 3-byte sequence.
    const char16_t widened[] = {u'x', 0xFFE9, 0};
    EXPECT_EQ(WidePathToNative(widened), "x\xE9");
    EXPECT_EQ(WidePathToNative(nullptr), "");
}

} // namespace
