/*
 * Holds two constant tables tied together by row number, and bounds-checked lookups that return
 * pointers into them. A platform names its default size by row, so inserting a resolution in the
 * middle would silently change the defaults that point past it.
 */
#include "core/PlatformTables.h"

// Sorted by width, then height, with m_wIndex repeating the row number. LINUX, for example, has
// default row 16, which is 1024 x 768.
const ResolutionInfo g_aResolutions[RESOLUTION_COUNT] = {
    {0, 200, 200, u"200 x 200"},    {1, 320, 200, u"320 x 200"},      {2, 320, 240, u"320 x 240"},
    {3, 320, 480, u"320 x 480"},    {4, 480, 272, u"480 x 272"},      {5, 480, 320, u"480 x 320"},
    {6, 480, 360, u"480 x 360"},    {7, 512, 512, u"512 x 512"},      {8, 640, 360, u"640 x 360"},
    {9, 640, 480, u"640 x 480"},    {10, 760, 570, u"760 x 570"},     {11, 800, 480, u"800 x 480"},
    {12, 800, 600, u"800 x 600"},   {13, 845, 480, u"845 x 480"},     {14, 960, 640, u"960 x 640"},
    {15, 1024, 600, u"1024 x 600"}, {16, 1024, 768, u"1024 x 768"},   {17, 1280, 1024, u"1280 x 1024"},
    {18, 1440, 900, u"1440 x 900"}, {19, 1600, 1200, u"1600 x 1200"}, {20, 1920, 1080, u"1920 x 1080"},
};

// WIN32 keeps row 5 as its built-in size; the game text's [CAMERA] keys give the real one.
const PlatformInfo g_aPlatforms[PLATFORM_COUNT] = {
    {u"WIN32", u"Win32", PLATFORM_GROUP_DESKTOP, 5},        {u"MACOS", u"MacOS", PLATFORM_GROUP_DESKTOP, 16},
    {u"LINUX", u"Linux", PLATFORM_GROUP_DESKTOP, 16},       {u"IPHONE", u"iPhone", PLATFORM_GROUP_EMBEDDED, 5},
    {u"IPAD", u"iPad", PLATFORM_GROUP_DESKTOP, 16},         {u"ANDROID", u"Android", PLATFORM_GROUP_EMBEDDED, 11},
    {u"FLASHAS3", u"FlashAS3", PLATFORM_GROUP_DESKTOP, 16}, {u"XBOX360", u"Xbox360", PLATFORM_GROUP_DESKTOP, 16},
    {u"PS3", u"PS3", PLATFORM_GROUP_DESKTOP, 20},           {u"WII", u"Wii", PLATFORM_GROUP_DESKTOP, 16},
    {u"WINCE", u"WinCE", PLATFORM_GROUP_EMBEDDED, 9},       {u"S60", u"S60", PLATFORM_GROUP_EMBEDDED, 8},
    {u"PSP", u"PSP", PLATFORM_GROUP_EMBEDDED, 4},
};

// The row is signed, so a negative index is caught as well: 0 and 20 give a row, -1 and 21 give
// null.
const ResolutionInfo* GetResolutionInfo(int32_t row)
{
    return row >= 0 && row < RESOLUTION_COUNT ? &g_aResolutions[row] : nullptr;
}

// Rows stand in the order of the PLATFORM_* constants, so these can be passed directly.
const PlatformInfo* GetPlatformInfo(int32_t row)
{
    return row >= 0 && row < PLATFORM_COUNT ? &g_aPlatforms[row] : nullptr;
}
