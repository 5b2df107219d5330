#include "core/StreamFields.h"

#include <bit>

#include "core/LittleEndian.h"

namespace {

// Bytes are moved one byte wide, so that a stream's element swapping never applies.
bool ReadBytes(CStream& stream, uint8_t* bytes, size_t count) { return stream.Read(bytes, 1, count); }

bool WriteBytes(CStream& stream, const uint8_t* bytes, size_t count) { return stream.Write(bytes, 1, count); }

} // namespace

bool ReadU8(CStream& stream, uint8_t& value) { return ReadBytes(stream, &value, 1); }

bool ReadU16(CStream& stream, uint16_t& value)
{
    uint8_t bytes[2];
    if (!ReadBytes(stream, bytes, 2))
        return false;
    value = ReadLE16(bytes);
    return true;
}

bool ReadU32(CStream& stream, uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBytes(stream, bytes, 4))
        return false;
    value = ReadLE32(bytes);
    return true;
}

bool ReadI32(CStream& stream, int32_t& value)
{
    uint32_t bits;
    if (!ReadU32(stream, bits))
        return false;
    value = static_cast<int32_t>(bits);
    return true;
}

bool ReadF32(CStream& stream, float& value)
{
    uint32_t bits;
    if (!ReadU32(stream, bits))
        return false;
    value = std::bit_cast<float>(bits);
    return true;
}

bool ReadUnits(CStream& stream, char16_t* units, size_t count)
{
    uint8_t bytes[512];
    while (count) {
        const size_t n = count < sizeof(bytes) / 2 ? count : sizeof(bytes) / 2;
        if (!ReadBytes(stream, bytes, n * 2))
            return false;
        for (size_t i = 0; i < n; ++i)
            *units++ = static_cast<char16_t>(ReadLE16(bytes + 2 * i));
        count -= n;
    }
    return true;
}

bool WriteU8(CStream& stream, uint8_t value) { return WriteBytes(stream, &value, 1); }

bool WriteU16(CStream& stream, uint16_t value)
{
    uint8_t bytes[2];
    WriteLE16(bytes, value);
    return WriteBytes(stream, bytes, 2);
}

bool WriteU32(CStream& stream, uint32_t value)
{
    uint8_t bytes[4];
    WriteLE32(bytes, value);
    return WriteBytes(stream, bytes, 4);
}

bool WriteI32(CStream& stream, int32_t value) { return WriteU32(stream, static_cast<uint32_t>(value)); }

bool WriteF32(CStream& stream, float value) { return WriteU32(stream, std::bit_cast<uint32_t>(value)); }

bool WriteUnits(CStream& stream, const char16_t* units, size_t count)
{
    uint8_t bytes[512];
    while (count) {
        const size_t n = count < sizeof(bytes) / 2 ? count : sizeof(bytes) / 2;
        for (size_t i = 0; i < n; ++i)
            WriteLE16(bytes + 2 * i, *units++);
        if (!WriteBytes(stream, bytes, n * 2))
            return false;
        count -= n;
    }
    return true;
}
