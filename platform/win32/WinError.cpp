/*
 * Keeps the last error code and translates errno values into Windows codes; the translation only
 * returns a code, so a caller that wants it kept must pass it to SetLastError.
 */
#include "platform/win32/WinError.h"

#include <cerrno>

namespace {

// Each thread has its own value, so a failure in one does not overwrite another's.
thread_local uint32_t t_lastError = ERROR_SUCCESS;

} // namespace

uint32_t GetLastError() { return t_lastError; }

void SetLastError(uint32_t error) { t_lastError = error; }

uint32_t LastErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EEXIST:
    case ENOTEMPTY:
        return ERROR_ALREADY_EXISTS;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    // An errno value without a case of its own still comes back as a failure, not as success.
    default:
        return ERROR_GEN_FAILURE;
    }
}
