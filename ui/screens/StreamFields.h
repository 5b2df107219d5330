// Little-endian fields of a binary stream, one at a time: the layered screens' definitions and
// profile records are read and written through these, never as structs.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "core/Stream.h"

namespace stream_fields {

template <class T>
using Bits = std::conditional_t<sizeof(T) == 1, uint8_t, std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>>;

} // namespace stream_fields

// 8-, 16- and 32-bit integers and 32-bit floats.
template <class T>
requires((std::is_integral_v<T> || std::is_same_v<T, float>)&&sizeof(T) <= 4) bool ReadField(CStream* stream, T& value)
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

template <class T>
requires((std::is_integral_v<T> || std::is_same_v<T, float>)&&sizeof(T) <= 4) bool WriteField(CStream* stream, T value)
{
    const auto bits = std::bit_cast<stream_fields::Bits<T>>(value);
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    return stream->Write(bytes, 1, sizeof(T));
}
