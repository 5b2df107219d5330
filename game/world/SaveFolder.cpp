/*
 * Finds the application-data folder and creates a path folder by folder, both working in the
 * caller's buffer.
 */
#include "game/world/SaveFolder.h"

#include "core/WideString.h"
#include "platform/win32/WinEnvironment.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"

bool GetAppDataFolder(char16_t* out, size_t capacity)
{
    if (!out || capacity < 2)
        return false;
    out[0] = 0;
    // One unit is held back for the slash. With a capacity of 260 the longest value taken is 258
    // units, the slash at 258 and the zero at 259.
    const uint32_t length = GetEnvironmentVariableW(u"APPDATA", out, static_cast<uint32_t>(capacity - 1));
    // An empty variable names no folder: the save folder would land at the file system's root.
    if (length == 0 || length >= capacity - 1) {
        out[0] = 0;
        return false;
    }
    out[length] = u'/';
    out[length + 1] = 0;
    return true;
}

RESULT CreateFolderPath(char16_t* path, size_t capacity)
{
    if (!path)
        return ERR_FAILED;
    ReplaceChar(path, u'/', u'\\');
    size_t length = StrLenW(path);
    if (length == 0 || path[length - 1] != u'\\') {
        if (length + 2 > capacity)
            return ERR_FAILED;
        path[length++] = u'\\';
        path[length] = 0;
    }

    size_t at = 0;
    while (path[at] != u'\\')
        ++at;
    // For "C:\Games\" this moves from index 2 to 3, so the first folder made is the one ending at
    // index 8.
    if (at > 0 && path[at - 1] == u':')
        ++at; // the drive root
    for (; at < length; ++at) {
        if (path[at] != u'\\')
            continue;
        // Ends the string just after this separator for the call, then puts the unit back; at the
        // last separator that unit is the terminator itself.
        const char16_t kept = path[at + 1];
        path[at + 1] = 0;
        const bool made = CreateDirectoryW(path, nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
        path[at + 1] = kept;
        if (!made)
            return ERR_FAILED;
    }
    return 0;
}
