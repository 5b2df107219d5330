// The ".pak" archive: entries back to back, each a 32-bit data size, a 32-bit name length, the
// scrambled 8-bit name and the data. An entry is found by a linear scan from the base offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/Result.h"

inline constexpr int MAX_PATH_CHARS = 260;
// Longest stored entry name; longer names end the scan.
inline constexpr uint32_t PACKER_MAX_NAME = 260;

// Entry names are stored XORed with this key, byte i with key byte (i mod 4), lowest byte first.
// Every reader and writer of archives takes it from here.
inline constexpr uint32_t PACKER_NAME_KEY = 0xC3A95E27u;

inline constexpr uint8_t PackerKeyByte(size_t index)
{
    return static_cast<uint8_t>(PACKER_NAME_KEY >> (8 * (index % 4)));
}

struct PackerFile {
    FILE* m_pFile = nullptr;     // opened "rb", shared by every record made from it
    uint32_t m_dwBaseOffset = 0; // position of the first entry
    char16_t m_szPath[MAX_PATH_CHARS] = {};
    uint32_t m_dwEntrySize = 0;                  // data size of the entry found last
    char16_t m_szEntryName[MAX_PATH_CHARS] = {}; // name of that entry, as requested
};

// Archive lookup callback type, as kept in WorldData and handed to the settings reader.
using PackerLookupFunc = RESULT (*)(const char16_t* name, PackerFile* packer);

// Positions the archive at the data of the named entry: 0, or ERR_FAILED when it is not there.
RESULT LookupEntry(const char16_t* name, PackerFile* packer);

// Whether a stored entry name, still scrambled, answers a request of length bytes with its ASCII
// letters in lower case: only the request's length is compared, ASCII letters without case, and
// a shorter stored name never answers.
bool PackerNameMatches(const uint8_t* stored, uint32_t storedLength, const uint8_t* request, size_t length);
