// Strings files: one part of a language's texts, or the symbol table of the charset font.
//
// Little-endian, no RawHeader: u8 character size (2), u32 character count C, u8 offset size (2),
// u32 string count N, C 16-bit units in which every string ends with a NUL and the last unit is
// the NUL of the last string, then N 16-bit offsets of the strings' starts in units. The units are
// UTF-16 characters (".utf8.ucs2.raw") or, for the charset font, its codes page x 256 + index
// (".utf8.indexed.ucs2.raw").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/GameData.h"
#include "core/Result.h"

class CStream;

inline constexpr size_t STRINGS_HEADER_BYTES = 10;
inline constexpr uint8_t STRINGS_UNIT_BYTES = 2;

struct StringsFile {
    std::unique_ptr<char16_t[]> m_pText;
    std::unique_ptr<uint16_t[]> m_pOffsets;
    uint32_t m_nChars = 0;
    uint32_t m_nStrings = 0;
};

// Reads a strings file of `size` bytes, taken only whole: both sizes 2, text and offsets within
// the size, every offset below C and the last unit NUL. ERR_FAILED otherwise, with out untouched.
RESULT ReadStringsFile(CStream& stream, uint64_t size, StringsFile& out);

// Reads the text of a strings file as lines into buffer (capacity units), which is always left
// terminated: every NUL and every lineBreak unit but the last becomes a line feed. The offsets
// are not read. ERR_FAILED for a bad header, a short read or a text of more than capacity units;
// count gets the file's C once its character size was found right.
RESULT ReadStringsLines(CStream& stream, uint64_t size, char16_t* buffer, size_t capacity, char16_t lineBreak,
                        uint32_t* count);

// Reads the symbol file of the charset font: sizes 2, count 257, any string count, then the 257
// font codes of the characters 0 to 256. ERR_FAILED otherwise, with symbols untouched.
RESULT ReadSymbolsFile(CStream& stream, uint64_t size, char16_t (&symbols)[SYMBOL_COUNT]);
