/*
 * Reads strings files from a stream in three forms: as text with checked offsets, as one buffer of
 * lines, or as the fixed-size symbol table. The readers share ReadHeader and ReadText, and each
 * one applies its own rules to the header fields before it reads the units that follow.
 */
#include "ui/text/StringsFile.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/LittleEndian.h"
#include "core/Stream.h"

namespace {

struct Header {
    uint8_t charSize;
    uint32_t chars;
    uint8_t offsetSize;
    uint32_t strings;
};

bool ReadHeader(CStream& stream, uint64_t size, Header& header)
{
    uint8_t bytes[STRINGS_HEADER_BYTES];
    if (size < STRINGS_HEADER_BYTES || !stream.Read(bytes, 1, sizeof bytes))
        return false;
    // The fields are picked out byte by byte because the 32-bit counts sit unaligned at offsets 1
    // and 6, while Header has padding in memory.
    header = Header{bytes[0], ReadLE32(bytes + 1), bytes[5], ReadLE32(bytes + 6)};
    return true;
}

// count 16-bit units into out, which has room for them.
bool ReadUnits(CStream& stream, uint32_t count, uint16_t* out)
{
    if (count == 0)
        return true;
    std::vector<uint8_t> bytes(size_t{count} * 2);
    if (!stream.Read(bytes.data(), 2, count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        out[i] = ReadLE16(bytes.data() + 2 * size_t{i});
    return true;
}

// The units go through a temporary vector, so a short read leaves out unchanged.
bool ReadText(CStream& stream, uint32_t count, char16_t* out)
{
    std::vector<uint16_t> units(count);
    if (!ReadUnits(stream, count, units.data()))
        return false;
    std::copy(units.begin(), units.end(), out);
    return true;
}

} // namespace

RESULT ReadStringsFile(CStream& stream, uint64_t size, StringsFile& out)
{
    Header h{};
    if (!ReadHeader(stream, size, h) || h.charSize != STRINGS_UNIT_BYTES || h.offsetSize != STRINGS_UNIT_BYTES ||
        h.chars == 0)
        return ERR_FAILED;
    // Five units and two offsets need 10 + 2 * 7 = 24 bytes. The sum is 64-bit, so large counts
    // cannot wrap, and it comes before the allocations, so they stay within what the size covers.
    // Bytes beyond the sum are accepted.
    if (STRINGS_HEADER_BYTES + 2 * (uint64_t{h.chars} + h.strings) > size)
        return ERR_FAILED;

    StringsFile file;
    file.m_pText.reset(new (std::nothrow) char16_t[h.chars]);
    file.m_pOffsets.reset(new (std::nothrow) uint16_t[std::max<uint32_t>(h.strings, 1)]);
    if (!file.m_pText || !file.m_pOffsets)
        return ERR_OUT_OF_MEMORY;
    if (!ReadText(stream, h.chars, file.m_pText.get()) || !ReadUnits(stream, h.strings, file.m_pOffsets.get()))
        return ERR_FAILED;
    // With a final NUL and each offset below h.chars, a string read from any offset ends inside
    // the text.
    if (file.m_pText[h.chars - 1] != 0)
        return ERR_FAILED;
    for (uint32_t i = 0; i < h.strings; ++i)
        if (file.m_pOffsets[i] >= h.chars)
            return ERR_FAILED;
    file.m_nChars = h.chars;
    file.m_nStrings = h.strings;
    out = std::move(file);
    return 0;
}

RESULT ReadStringsLines(CStream& stream, uint64_t size, char16_t* buffer, size_t capacity, char16_t lineBreak,
                        uint32_t* count)
{
    if (!buffer || capacity == 0)
        return ERR_FAILED;
    Header h{};
    if (!ReadHeader(stream, size, h) || h.charSize != STRINGS_UNIT_BYTES)
        return ERR_FAILED;
    // Set before the capacity check, so a caller whose buffer was too small learns the size it
    // needs.
    if (count)
        *count = h.chars;
    if (h.chars > capacity || h.offsetSize != STRINGS_UNIT_BYTES)
        return ERR_FAILED;
    // The zeros after a shorter text terminate it.
    std::fill(buffer, buffer + capacity, char16_t{0});
    if (!ReadText(stream, h.chars, buffer)) {
        buffer[0] = 0;
        return ERR_FAILED;
    }
    // The last unit is left alone: "a", NUL, "b", NUL becomes "a\nb" and its NUL.
    for (uint32_t i = 0; i + 1 < h.chars; ++i)
        if (buffer[i] == 0 || buffer[i] == lineBreak)
            buffer[i] = u'\n';
    // A full buffer whose last unit is not the closing NUL still ends here.
    buffer[capacity - 1] = 0;
    return 0;
}

RESULT ReadSymbolsFile(CStream& stream, uint64_t size, char16_t (&symbols)[SYMBOL_COUNT])
{
    Header h{};
    if (!ReadHeader(stream, size, h) || h.charSize != STRINGS_UNIT_BYTES || h.chars != SYMBOL_COUNT ||
        h.offsetSize != STRINGS_UNIT_BYTES)
        return ERR_FAILED;
    // Read aside first, so that a short read leaves symbols untouched.
    char16_t table[SYMBOL_COUNT];
    if (!ReadText(stream, SYMBOL_COUNT, table))
        return ERR_FAILED;
    std::copy(table, table + SYMBOL_COUNT, symbols);
    return 0;
}
