// The platforms the framework knows and the screen sizes it offers. On this system the row in
// use is always PLATFORM_WIN32.
#pragma once

#include <cstdint>

struct ResolutionInfo {
    uint16_t m_wIndex;
    uint16_t m_wWidth;
    uint16_t m_wHeight;
    const char16_t* m_szLabel; // "W x H"
};

inline constexpr int32_t PLATFORM_GROUP_DESKTOP = 0;
inline constexpr int32_t PLATFORM_GROUP_EMBEDDED = 1;

struct PlatformInfo {
    const char16_t* m_szUpperName; // settings keys ("DEFAULT_%s_WIDTH"), score requests
    const char16_t* m_szMixedName; // archive and settings-file names
    int32_t m_nGroup;              // PLATFORM_GROUP_DESKTOP or PLATFORM_GROUP_EMBEDDED
    int32_t m_nDefaultResolution;  // row of g_aResolutions
};

inline constexpr int32_t RESOLUTION_COUNT = 21;
inline constexpr int32_t PLATFORM_COUNT = 13;

inline constexpr int32_t PLATFORM_WIN32 = 0;
inline constexpr int32_t PLATFORM_MACOS = 1;
inline constexpr int32_t PLATFORM_LINUX = 2;
inline constexpr int32_t PLATFORM_IPHONE = 3;
inline constexpr int32_t PLATFORM_IPAD = 4;
inline constexpr int32_t PLATFORM_ANDROID = 5;
inline constexpr int32_t PLATFORM_FLASHAS3 = 6;
inline constexpr int32_t PLATFORM_XBOX360 = 7;
inline constexpr int32_t PLATFORM_PS3 = 8;
inline constexpr int32_t PLATFORM_WII = 9;
inline constexpr int32_t PLATFORM_WINCE = 10;
inline constexpr int32_t PLATFORM_S60 = 11;
inline constexpr int32_t PLATFORM_PSP = 12;

extern const ResolutionInfo g_aResolutions[RESOLUTION_COUNT];
extern const PlatformInfo g_aPlatforms[PLATFORM_COUNT];

// The row, or null for an index outside the table.
const ResolutionInfo* GetResolutionInfo(int32_t row);
const PlatformInfo* GetPlatformInfo(int32_t row);
