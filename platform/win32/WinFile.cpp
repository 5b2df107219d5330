#include "platform/win32/WinFile.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/WideChar.h"
#include "platform/win32/WinError.h"

namespace {

int Failure(int error)
{
    SetLastError(LastErrorFromErrno(error));
    return 0;
}

int Success()
{
    SetLastError(ERROR_SUCCESS);
    return 1;
}

} // namespace

FILE* _wfopen(const char16_t* path, const char16_t* mode)
{
    if (!path || !mode || !path[0])
        return nullptr;
    std::string narrowMode = Utf16ToUtf8(mode);
    narrowMode += 'e';
    return std::fopen(WidePathToNative(path).c_str(), narrowMode.c_str());
}

int _wremove(const char16_t* path)
{
    if (!path || !path[0])
        return -1;
    return ::unlink(WidePathToNative(path).c_str()) == 0 ? 0 : -1;
}

int MoveFileExW(const char16_t* from, const char16_t* to, uint32_t flags)
{
    if (!from || !to || !from[0] || !to[0])
        return Failure(EINVAL);
    const std::string source = WidePathToNative(from);
    const std::string target = WidePathToNative(to);
    if (flags & MOVEFILE_REPLACE_EXISTING)
        return ::rename(source.c_str(), target.c_str()) == 0 ? Success() : Failure(errno);

    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return Success();
    if (errno != EINVAL && errno != ENOSYS)
        return Failure(errno);
    // File systems without the no-replace rename: a hard link refuses an existing target too.
    if (::link(source.c_str(), target.c_str()) != 0)
        return Failure(errno);
    ::unlink(source.c_str());
    return Success();
}

int MoveFileW(const char16_t* from, const char16_t* to) { return MoveFileExW(from, to, 0); }

int CreateDirectoryW(const char16_t* path, SECURITY_ATTRIBUTES* /*attributes*/)
{
    if (!path || !path[0])
        return Failure(EINVAL);
    if (::mkdir(WidePathToNative(path).c_str(), 0700) == 0)
        return Success();
    // A missing parent is a missing path, not a missing file.
    if (errno == ENOENT) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return Failure(errno);
}
