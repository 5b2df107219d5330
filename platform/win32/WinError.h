// kernel32's last-error value: the reason the last failing call of this layer gave, per thread.
//
// Only the calls that say so set it (the file, folder and environment calls). The codes are the
// Windows ones; a reason Windows has no code for reads as ERROR_GEN_FAILURE.
#pragma once

#include <cstdint>

inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_DATA = 13;
inline constexpr uint32_t ERROR_NOT_SAME_DEVICE = 17;
inline constexpr uint32_t ERROR_WRITE_PROTECT = 19;
inline constexpr uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_DISK_FULL = 112;
inline constexpr uint32_t ERROR_INVALID_NAME = 123;
inline constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr uint32_t ERROR_ENVVAR_NOT_FOUND = 203;
inline constexpr uint32_t ERROR_FILENAME_EXCED_RANGE = 206;

uint32_t GetLastError();
void SetLastError(uint32_t error);

// The code of an errno value.
uint32_t LastErrorFromErrno(int error);
