// The header of every binary scene description: u16 version 119, u32 signature length n, then
// n bytes of the application name in 8-bit characters with its NUL. The body follows it.
#pragma once

#include <cstdint>

inline constexpr uint16_t RAW_FILE_VERSION = 119;
// The longest signature a reader takes.
inline constexpr uint32_t RAW_SIGNATURE_CHARS = 252;

struct RawHeader {
    uint16_t m_nVersion;
    uint32_t m_nLength;
    char m_szSignature[RAW_SIGNATURE_CHARS];
};

inline constexpr const char16_t* RAW_ERROR_MISSING = u"Invalid construction,\na new construction must be made";
inline constexpr const char16_t* RAW_ERROR_VERSION = u"The raw version files changed,\na new construction must be made";

// The prefix of the binary scene description names of a platform row ("_raw.full.Win32/").
const char16_t* GetRawFolderName(int32_t platform);
