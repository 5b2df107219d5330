// The C runtime's wide-path file calls and the kernel32 file moves and folder creation, over
// POSIX.
//
// Provides _wfopen, _wremove, MoveFileExW, MoveFileW and CreateDirectoryW for the program's
// Windows-form paths (UTF-16, backslashes), converted with WidePathToNative at the call. Where
// they differ from what they stand in for:
// - names are matched exactly as the file system stores them (no case folding);
// - _wfopen passes the mode on to fopen and adds close-on-exec, so no file reaches a child
//   process; there are no sharing modes;
// - MoveFileExW honours only MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH and never
//   copies across file systems; without the first the move is atomic and never replaces a file,
//   also where the file system has no no-replace rename (a hard link then stands in); with the
//   second the target's folder is flushed to the disk once the file is in it, so that the move
//   survives a power cut, and a flush that fails fails the move (the file is then in place, but
//   perhaps not for good);
// - CreateDirectoryW ignores its security attributes: a new folder is readable by its owner
//   only (0700);
// - the moves and CreateDirectoryW leave the reason of a failure for GetLastError (WinError.h),
//   ERROR_ALREADY_EXISTS when the target is there already.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

inline constexpr uint32_t MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr uint32_t MOVEFILE_WRITE_THROUGH = 0x8;

struct SECURITY_ATTRIBUTES;

// Opens the file at a Windows-form path; null when it cannot be opened.
FILE* _wfopen(const char16_t* path, const char16_t* mode);
// Removes the file: 0 on success, -1 otherwise.
int _wremove(const char16_t* path);
// Renames from over to (replacing it only with MOVEFILE_REPLACE_EXISTING, flushing its folder
// with MOVEFILE_WRITE_THROUGH); nonzero on success.
int MoveFileExW(const char16_t* from, const char16_t* to, uint32_t flags);
// Renames from to a name that must not exist yet; nonzero on success.
int MoveFileW(const char16_t* from, const char16_t* to);
// Creates one folder, whose parent must exist; nonzero on success.
int CreateDirectoryW(const char16_t* path, SECURITY_ATTRIBUTES* attributes);

// Test seam: told of each folder that a write-through move flushed, by its native path, once the
// flush is done; an empty function stops it.
void SetFolderFlushObserver(std::function<void(const std::string& folder)> observer);
