// Little-endian field access for every file and wire layout; records are never copied as structs.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

// The bytes are promoted to int before the shift, so the high byte is not lost: 34 12 reads as
// 0x1234. The pointer needs no alignment.
inline uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t ReadLE32(const uint8_t* p)
{
    // Each byte is made unsigned 32-bit first, because a byte of 0x80 or more shifted by 24 as an
    // int would run into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t ReadLE64(const uint8_t* p)
{
    return static_cast<uint64_t>(ReadLE32(p)) | (static_cast<uint64_t>(ReadLE32(p + 4)) << 32);
}

// The four bytes are the bit pattern of the float, not a number to convert: 00 00 80 3F gives 1.0.
inline float ReadLEFloat(const uint8_t* p) { return std::bit_cast<float>(ReadLE32(p)); }

inline void WriteLE16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void WriteLE32(uint8_t* p, uint32_t v)
{
    // Byte i takes bits 8 * i and up, so the output does not depend on the byte order of the
    // machine.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void WriteLE64(uint8_t* p, uint64_t v)
{
    WriteLE32(p, static_cast<uint32_t>(v));
    WriteLE32(p + 4, static_cast<uint32_t>(v >> 32));
}

inline void WriteLEFloat(uint8_t* p, float v) { WriteLE32(p, std::bit_cast<uint32_t>(v)); }

// Appending forms for the writers that build a file in memory.
inline void AppendLE8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }

inline void AppendLE16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void AppendLE32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void AppendLE64(std::vector<uint8_t>& out, uint64_t v)
{
    AppendLE32(out, static_cast<uint32_t>(v));
    AppendLE32(out, static_cast<uint32_t>(v >> 32));
}

inline void AppendLEFloat(std::vector<uint8_t>& out, float v) { AppendLE32(out, std::bit_cast<uint32_t>(v)); }
