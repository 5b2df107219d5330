// Little-endian fields of a binary stream, one at a time: the layered screens' definitions and
// profile records are read and written through these, never as structs.
#pragma once

#include <cstdint>

#include "core/LittleEndian.h"
#include "core/Stream.h"

inline bool ReadField(CStream* stream, uint8_t& value) { return stream->Read(&value, 1, 1); }

inline bool ReadField(CStream* stream, uint16_t& value)
{
    uint8_t bytes[2];
    if (!stream->Read(bytes, 1, 2))
        return false;
    value = ReadLE16(bytes);
    return true;
}

inline bool ReadField(CStream* stream, uint32_t& value)
{
    uint8_t bytes[4];
    if (!stream->Read(bytes, 1, 4))
        return false;
    value = ReadLE32(bytes);
    return true;
}

inline bool ReadField(CStream* stream, int32_t& value)
{
    uint32_t bits = 0;
    if (!ReadField(stream, bits))
        return false;
    value = static_cast<int32_t>(bits);
    return true;
}

inline bool ReadField(CStream* stream, float& value)
{
    uint8_t bytes[4];
    if (!stream->Read(bytes, 1, 4))
        return false;
    value = ReadLEFloat(bytes);
    return true;
}

inline bool WriteField(CStream* stream, uint32_t value)
{
    uint8_t bytes[4];
    WriteLE32(bytes, value);
    return stream->Write(bytes, 1, 4);
}

inline bool WriteField(CStream* stream, float value)
{
    uint8_t bytes[4];
    WriteLEFloat(bytes, value);
    return stream->Write(bytes, 1, 4);
}
