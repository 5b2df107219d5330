// Little-endian fields moved one at a time through a stream, for every file layout that is read
// and written field by field, never as a struct. Bytes are moved one byte wide, so that a stream's
// element swapping never applies. A read that finds the stream ended gives false and leaves the
// value as it was; a write gives false when the stream refused it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/Stream.h"

namespace stream_fields {

template <class T>
using Bits = std::conditional_t<sizeof(T) == 1, uint8_t, std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>>;

template <class T>
concept Field = (std::is_integral_v<T> || std::is_same_v<T, float>)&&sizeof(T) <= 4;

} // namespace stream_fields

// 8-, 16- and 32-bit integers and 32-bit floats, as wide as the value's type.
template <stream_fields::Field T> bool ReadField(CStream* stream, T& value)
{
    uint8_t bytes[sizeof(T)];
    if (!stream->Read(bytes, 1, sizeof(T)))
        return false;
    stream_fields::Bits<T> bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits = static_cast<stream_fields::Bits<T>>(bits | static_cast<stream_fields::Bits<T>>(bytes[i]) << (8 * i));
    value = std::bit_cast<T>(bits);
    return true;
}

template <stream_fields::Field T> bool WriteField(CStream* stream, T value)
{
    const auto bits = std::bit_cast<stream_fields::Bits<T>>(value);
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    return stream->Write(bytes, 1, sizeof(T));
}

// count UTF-16 units; when the stream ends first, the units hold what came before.
bool ReadUnits(CStream* stream, char16_t* units, size_t count);
bool WriteUnits(CStream* stream, const char16_t* units, size_t count);
