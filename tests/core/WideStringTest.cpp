/*
 * Checks the string helpers on small literals and stack buffers, with null, empty and too-small
 * cases among them. Within a test the same buffer often passes from one step to the next, so
 * statements there can't be reordered freely. Where room matters, the memory is first filled with
 * marker characters, which shows a write that goes too far.
 */
#include "core/WideString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(WideString, FileNameAndExtension)
{
    struct Case {
        const char16_t* path;
        std::u16string extension;
        std::u16string name;
    } cases[] = {
        {u"fonts/times.ttf.1024x256.30.3.glyph", u".glyph", u"times.ttf.1024x256.30.3.glyph"},
        {u"noextension", u"", u"noextension"},
        {u"a\\b/c.png", u".png", u"b/c.png"},
        {u"a/b/c.png", u".png", u"c.png"},
        // A dotted folder with an extension-less name: the last dot of the whole path wins.
        {u"textures.Desktop/toolbar", u".Desktop/toolbar", u"toolbar"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileExtension(c.path), c.extension) << std::u16string(c.path).size();
        EXPECT_EQ(GetFileName(c.path), c.name);
    }
    // A null path gives an empty extension but a null file name, so callers have to handle the two
    // results differently.
    EXPECT_EQ(std::u16string(GetFileExtension(nullptr)), u"");
    EXPECT_EQ(GetFileName(static_cast<const char16_t*>(nullptr)), nullptr);
}

TEST(WideString, CompareNoCaseNeedsTheSameLength)
{
    EXPECT_EQ(CompareNoCase(u".PNG", u".png"), 0);
    // The lengths are 4 and 5, and the result is ERR_FAILED rather than a signed order, so this
    // function can't be used for sorting.
    EXPECT_EQ(CompareNoCase(u".png", u".png "), ERR_FAILED);
    EXPECT_EQ(CompareNoCase(u".jpeg", u".jpg"), ERR_FAILED);
    EXPECT_EQ(CompareNoCase(u"", u""), 0);
    // Only ASCII letters fold: U+00C9 is not U+00E9.
    EXPECT_EQ(CompareNoCase(u"\u00C9", u"\u00E9"), ERR_FAILED);
}

TEST(WideString, InvertCharsIsItsOwnInverse)
{
    char16_t text[] = u"Ab";
    InvertChars(text);
    // All 16 bits flip: 'A' is 0x0041 and becomes 0xFFBE, 'b' is 0x0062 and becomes 0xFF9D.
    EXPECT_EQ(text[0], char16_t{0xFFBE});
    EXPECT_EQ(text[1], char16_t{0xFF9D});
    InvertChars(text);
    EXPECT_EQ(std::u16string(text), u"Ab");
    char16_t empty[] = u"";
    InvertChars(empty);
    // The terminator is left alone; inverted, it would be 0xFFFF and the string would have no end.
    EXPECT_EQ(empty[0], 0);
}

TEST(WideString, NarrowWideRoundTripKeepsHighBytes)
{
    char16_t wide[8];
    NarrowToWide("a\xE9", wide);
    EXPECT_EQ(wide[0], u'a');
    // The byte 0xE9 is widened with its sign, giving 0xFFE9 and not U+00E9. Narrowing below brings
    // the same byte back.
    EXPECT_EQ(wide[1], char16_t{0xFFE9});
    EXPECT_EQ(wide[2], 0);
    char narrow[8];
    WideToNarrow(wide, narrow);
    EXPECT_STREQ(narrow, "a\xE9");
}

TEST(WideString, EditingHelpers)
{
    char16_t path[] = u"Data_full_Win32\\sub\\file";
    // The last backslash is at index 19 (15 + 1 + 3). The text is cut there and the cut position
    // is returned.
    EXPECT_EQ(TruncateAtLastChar(path, u'\\'), path + 19);
    EXPECT_EQ(std::u16string(path), u"Data_full_Win32\\sub");
    EXPECT_EQ(TruncateAtLastChar(path, u'#'), nullptr);
    EXPECT_EQ(ReplaceChar(path, u'\\', u'/'), 1);
    EXPECT_EQ(std::u16string(path), u"Data_full_Win32/sub");
    EXPECT_EQ(CountChar(path, u'_'), 2);
    EXPECT_EQ(StrLenA("abc"), 3u);
}

TEST(WideString, BoundedCopyAndAppend)
{
    char16_t buffer[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    // The size counts the terminator: room for 4 takes "abc" and a zero, and index 4 keeps its
    // marker.
    StrCopyW(buffer, 4, u"abcdef");
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(buffer[4], u'#');
    StrCopyW(buffer, 6, u"ab");
    // The size is that of the whole buffer, not of the free room: "ab", "cde" and the terminator
    // make 6.
    StrCatW(buffer, 6, u"cdefgh");
    EXPECT_EQ(std::u16string(buffer), u"abcde");
    StrCopyW(buffer, 6, nullptr);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_LT(StrCmpW(u"abc", u"abd"), 0);
    EXPECT_EQ(StrCmpW(u"abc", u"abc"), 0);
}

// A wipe takes every unit a buffer holds, past its terminator too, and nothing beside it.
TEST(WideString, WipeTextZeroesTheWholeBufferAndNothingBeside)
{
    struct Fields {
        char16_t before[2];
        char16_t password[13];
        uint8_t bytes[5];
        char16_t after[2];
    } fields;
    std::fill(std::begin(fields.before), std::end(fields.before), u'b');
    std::fill(std::begin(fields.password), std::end(fields.password), u'p');
    fields.password[3] = 0; // a short password, with an older one's tail behind it
    std::fill(std::begin(fields.bytes), std::end(fields.bytes), uint8_t{0xA5});
    std::fill(std::begin(fields.after), std::end(fields.after), u'a');
    WipeText(fields.password);
    WipeText(fields.bytes);
    // The explicit length 13 matters: a string built up to the first zero would end at index 3 and
    // miss the tail.
    EXPECT_EQ(std::u16string(fields.password, 13), std::u16string(13, u'\0'));
    EXPECT_EQ(std::vector<uint8_t>(fields.bytes, fields.bytes + 5), std::vector<uint8_t>(5, 0));
    EXPECT_EQ(std::u16string(fields.before, 2), u"bb");
    EXPECT_EQ(std::u16string(fields.after, 2), u"aa");

    // A string's units, whatever its room; what lies past its end is not its own.
    std::u16string text = u"secret42";
    text.reserve(64);
    // Taken after reserve, which may move the storage. The wipe keeps the length, so the old units
    // can still be read through this pointer.
    const char16_t* units = text.data();
    WipeText(text);
    EXPECT_EQ(text.size(), 8u);
    EXPECT_EQ(std::u16string(units, 8), std::u16string(8, u'\0'));
    std::u16string empty;
    WipeText(empty);
    EXPECT_TRUE(empty.empty());
}

} // namespace
