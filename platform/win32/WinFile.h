// The C runtime's wide-path file calls and the kernel32 file move, over POSIX stdio.
//
// Provides _wfopen, _wremove and MoveFileExW for the program's Windows-form paths (UTF-16,
// backslashes), converted with WidePathToNative at the call. Where they differ from what they
// stand in for:
// - names are matched exactly as the file system stores them (no case folding);
// - _wfopen passes the mode on to fopen and adds close-on-exec, so no file reaches a child
//   process; there are no sharing modes;
// - MoveFileExW honours only MOVEFILE_REPLACE_EXISTING, never copies across file systems, and
//   leaves the reason of a failure in errno (there is no GetLastError).
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr uint32_t MOVEFILE_REPLACE_EXISTING = 0x1;

// Opens the file at a Windows-form path; null when it cannot be opened.
FILE* _wfopen(const char16_t* path, const char16_t* mode);
// Removes the file: 0 on success, -1 otherwise.
int _wremove(const char16_t* path);
// Renames from over to (replacing it only with MOVEFILE_REPLACE_EXISTING); nonzero on success.
int MoveFileExW(const char16_t* from, const char16_t* to, uint32_t flags);
