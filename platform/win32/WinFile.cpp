#include "platform/win32/WinFile.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <unistd.h>

#include "platform/win32/WideChar.h"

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
        return 0;
    const std::string source = WidePathToNative(from);
    const std::string target = WidePathToNative(to);
    if (flags & MOVEFILE_REPLACE_EXISTING)
        return ::rename(source.c_str(), target.c_str()) == 0 ? 1 : 0;

    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 1;
    if (errno != EINVAL && errno != ENOSYS)
        return 0;
    // File systems without the no-replace rename: a hard link refuses an existing target too.
    if (::link(source.c_str(), target.c_str()) != 0)
        return 0;
    ::unlink(source.c_str());
    return 1;
}
