/*
 * Converts UTF-16 units to and from little-endian bytes in blocks through a local buffer, so a
 * call that fails may already have moved earlier blocks.
 */
#include "core/StreamFields.h"

#include "core/LittleEndian.h"

bool ReadUnits(CStream* stream, char16_t* units, size_t count)
{
    uint8_t bytes[512];
    while (count) {
        // At most 256 units a round: 600 units go as 256, 256 and 88.
        const size_t n = count < sizeof(bytes) / 2 ? count : sizeof(bytes) / 2;
        if (!stream->Read(bytes, 1, n * 2))
            return false;
        for (size_t i = 0; i < n; ++i)
            *units++ = static_cast<char16_t>(ReadLE16(bytes + 2 * i));
        count -= n;
    }
    return true;
}

bool WriteUnits(CStream* stream, const char16_t* units, size_t count)
{
    uint8_t bytes[512];
    while (count) {
        const size_t n = count < sizeof(bytes) / 2 ? count : sizeof(bytes) / 2;
        for (size_t i = 0; i < n; ++i)
            WriteLE16(bytes + 2 * i, *units++);
        if (!stream->Write(bytes, 1, n * 2))
            return false;
        count -= n;
    }
    return true;
}
