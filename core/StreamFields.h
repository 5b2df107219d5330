// Little-endian fields moved one at a time through a stream, for the file layouts that are read
// and written field by field. A read that finds the stream ended gives false and leaves the value
// as it was; a write gives false when the stream refused it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Stream.h"

bool ReadU8(CStream& stream, uint8_t& value);
bool ReadU16(CStream& stream, uint16_t& value);
bool ReadU32(CStream& stream, uint32_t& value);
bool ReadI32(CStream& stream, int32_t& value);
bool ReadF32(CStream& stream, float& value);
// count UTF-16 units; when the stream ends first, the units hold what came before.
bool ReadUnits(CStream& stream, char16_t* units, size_t count);

bool WriteU8(CStream& stream, uint8_t value);
bool WriteU16(CStream& stream, uint16_t value);
bool WriteU32(CStream& stream, uint32_t value);
bool WriteI32(CStream& stream, int32_t value);
bool WriteF32(CStream& stream, float value);
bool WriteUnits(CStream& stream, const char16_t* units, size_t count);
