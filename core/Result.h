// Result codes: 0 is success, every failure is negative, and callers test for a negative value.
#pragma once

#include <cstdint>

using RESULT = int32_t;

inline constexpr RESULT ERR_OK = 0;
// The set top bit makes the signed value negative, which is what Failed tests. That holds for
// every error constant here.
inline constexpr RESULT ERR_FAILED = static_cast<RESULT>(0x80000001u);
inline constexpr RESULT ERR_OUT_OF_MEMORY = static_cast<RESULT>(0x80000002u);
inline constexpr RESULT ERR_NOT_AVAILABLE = static_cast<RESULT>(0x80000006u);
inline constexpr RESULT ERR_DEVICE = static_cast<RESULT>(0x80000007u);
inline constexpr RESULT ERR_MISSING_TEXTURE = static_cast<RESULT>(0x80000009u);
inline constexpr RESULT ERR_INVALID_OBJECT = static_cast<RESULT>(0x8100000Au);
inline constexpr RESULT ERR_FILE_OPEN = static_cast<RESULT>(0x8100000Bu);
// Some codes share their low byte and differ only higher up, as this one and ERR_MEMORY_NOT_POW2
// do, so compare whole values.
inline constexpr RESULT ERR_FILE_NOT_POW2 = static_cast<RESULT>(0x8100000Cu);
inline constexpr RESULT ERR_MEMORY_NOT_POW2 = static_cast<RESULT>(0x8300000Cu);
inline constexpr RESULT ERR_PACKER_OPEN = static_cast<RESULT>(0x8400000Bu);
inline constexpr RESULT ERR_FILE_CREATE = static_cast<RESULT>(0x8500000Bu);

inline constexpr bool Failed(RESULT r) { return r < 0; }
// The exact opposite of Failed: positive values also count as success.
inline constexpr bool Succeeded(RESULT r) { return r >= 0; }
