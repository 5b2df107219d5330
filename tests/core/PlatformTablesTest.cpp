/*
 * Checks the tables of screen resolutions and platforms against each other and against values
 * typed by hand. A resolution row must carry its own index and a label built from its width and
 * height. A platform row names its default resolution by row index, which must resolve through the
 * lookup. Both lookups must answer null for a row just past the end.
 */
#include "core/PlatformTables.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Format.h"

namespace {

TEST(PlatformTables, ResolutionRowsAreIndexedAndLabelledBySize)
{
    for (int32_t row = 0; row < RESOLUTION_COUNT; ++row) {
        const ResolutionInfo& r = g_aResolutions[row];
        EXPECT_EQ(r.m_wIndex, row);
        char16_t label[32];
        // The expected label comes from the row's own numbers, so a size changed without its text
        // fails here.
        FormatString(label, u"%d x %d", r.m_wWidth, r.m_wHeight);
        EXPECT_EQ(std::u16string(r.m_szLabel), label);
        if (row > 0) {
            EXPECT_GE(r.m_wWidth, g_aResolutions[row - 1].m_wWidth) << row;
        }
    }
    // The loop would still pass if a row were inserted and the rest renumbered; these two pin
    // sizes to fixed row numbers.
    EXPECT_EQ(std::u16string(g_aResolutions[16].m_szLabel), u"1024 x 768");
    EXPECT_EQ(std::u16string(g_aResolutions[13].m_szLabel), u"845 x 480");
}

TEST(PlatformTables, PlatformRows)
{
    struct Case {
        int32_t row;
        const char16_t* upper;
        const char16_t* mixed;
        int32_t group;
        uint16_t width, height;
    } cases[] = {
        {PLATFORM_WIN32, u"WIN32", u"Win32", PLATFORM_GROUP_DESKTOP, 480, 320},
        {PLATFORM_IPHONE, u"IPHONE", u"iPhone", PLATFORM_GROUP_EMBEDDED, 480, 320},
        {PLATFORM_IPAD, u"IPAD", u"iPad", PLATFORM_GROUP_DESKTOP, 1024, 768},
        {PLATFORM_ANDROID, u"ANDROID", u"Android", PLATFORM_GROUP_EMBEDDED, 800, 480},
        {PLATFORM_FLASHAS3, u"FLASHAS3", u"FlashAS3", PLATFORM_GROUP_DESKTOP, 1024, 768},
        {PLATFORM_PS3, u"PS3", u"PS3", PLATFORM_GROUP_DESKTOP, 1920, 1080},
        {PLATFORM_WINCE, u"WINCE", u"WinCE", PLATFORM_GROUP_EMBEDDED, 640, 480},
        {PLATFORM_S60, u"S60", u"S60", PLATFORM_GROUP_EMBEDDED, 640, 360},
        {PLATFORM_PSP, u"PSP", u"PSP", PLATFORM_GROUP_EMBEDDED, 480, 272},
    };
    for (const auto& c : cases) {
        const PlatformInfo* p = GetPlatformInfo(c.row);
        ASSERT_NE(p, nullptr) << c.row;
        EXPECT_EQ(std::u16string(p->m_szUpperName), c.upper);
        EXPECT_EQ(std::u16string(p->m_szMixedName), c.mixed);
        EXPECT_EQ(p->m_nGroup, c.group) << c.row;
        const ResolutionInfo* r = GetResolutionInfo(p->m_nDefaultResolution);
        ASSERT_NE(r, nullptr) << c.row;
        EXPECT_EQ(r->m_wWidth, c.width) << c.row;
        EXPECT_EQ(r->m_wHeight, c.height) << c.row;
    }
    // Walks the whole table, so a platform added later also needs a default that is a valid
    // resolution row.
    for (int32_t row = 0; row < PLATFORM_COUNT; ++row)
        EXPECT_NE(GetResolutionInfo(g_aPlatforms[row].m_nDefaultResolution), nullptr) << row;
    EXPECT_EQ(GetPlatformInfo(-1), nullptr);
    EXPECT_EQ(GetPlatformInfo(PLATFORM_COUNT), nullptr);
    EXPECT_EQ(GetResolutionInfo(RESOLUTION_COUNT), nullptr);
}

} // namespace
