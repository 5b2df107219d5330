/*
 * Carries out wide-path file opening, removal, moves and folder creation with POSIX calls,
 * converting each path to its native form first. The moves and the folder creation record their
 * outcome in the last-error value and return 1 or 0, while opening and removing do not set it. A
 * write-through move goes on to flush the target's folder, and the process-wide observer is told
 * only after that flush succeeded.
 */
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

std::function<void(const std::string&)> g_folderFlushed;

// Puts the folder's entries, a rename among them, on the disk. A file system that cannot flush a
// folder has nothing to flush.
bool FlushFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "a/b/c" gives "a/b", "/c" gives "/" and a bare "c" gives ".", the current folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
    // Kept across close and the observer, either of which may change errno, because MoveFileExW
    // builds its failure code from it.
    const int error = errno;
    ::close(fd);
    errno = error;
    if (flushed && g_folderFlushed)
        g_folderFlushed(folder);
    return flushed;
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
    // A plain rename replaces an existing target in one step, so the name never goes missing in
    // between.
    if (flags & MOVEFILE_REPLACE_EXISTING) {
        if (::rename(source.c_str(), target.c_str()) != 0)
            return Failure(errno);
    } else if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        // These two can mean that the no-replace flag is not supported. Other errors, such as
        // EEXIST for a taken name, are final and must not reach the fallback.
        if (errno != EINVAL && errno != ENOSYS)
            return Failure(errno);
        // File systems without the no-replace rename: a hard link refuses an existing target too.
        if (::link(source.c_str(), target.c_str()) != 0)
            return Failure(errno);
        ::unlink(source.c_str());
    }
    if ((flags & MOVEFILE_WRITE_THROUGH) && !FlushFolderOf(target))
        return Failure(errno);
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

void SetFolderFlushObserver(std::function<void(const std::string& folder)> observer)
{
    g_folderFlushed = std::move(observer);
}
