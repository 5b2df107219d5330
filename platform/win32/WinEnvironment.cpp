/*
 * Looks up a process variable by its UTF-16 name and copies the value out under the Windows
 * buffer-size rules. APPDATA takes its own path through a chain of folders, each tried only when
 * the one before gives nothing, with the home folder last. The result and the thread's last-error
 * value together tell the caller what happened.
 */
#include "platform/win32/WinEnvironment.h"

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/win32/WideChar.h"
#include "platform/win32/WinError.h"

namespace {

std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> HomeFolder()
{
    if (auto home = Variable("HOME"); home && !home->empty())
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it knows no limit, hence the fixed size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, and then leaves found null. The
    // strings of the entry lie in buffer, so the folder is copied before returning.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        !found->pw_dir[0])
        return std::nullopt;
    return std::string(found->pw_dir);
}

// An empty or relative value names no folder of the user's: the saves would land at the file
// system's root or wherever the program was started.
std::optional<std::string> AbsoluteFolder(const char* name)
{
    auto folder = Variable(name);
    if (!folder || folder->empty() || (*folder)[0] != '/')
        return std::nullopt;
    return folder;
}

std::optional<std::string> AppDataFolder()
{
    if (auto appData = AbsoluteFolder("APPDATA"))
        return appData;
    if (auto xdg = AbsoluteFolder("XDG_DATA_HOME"))
        return xdg;
    if (auto home = HomeFolder())
        return *home + "/.local/share";
    return std::nullopt;
}

} // namespace

uint32_t GetEnvironmentVariableW(const char16_t* name, char16_t* buffer, uint32_t size)
{
    if (!name || !name[0]) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const std::string narrowName = Utf16ToUtf8(name);
    const std::optional<std::string> value = narrowName == "APPDATA" ? AppDataFolder() : Variable(narrowName.c_str());
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const std::u16string wide = Utf8ToUtf16(*value);
    const uint64_t needed = static_cast<uint64_t>(wide.size()) + 1;
    // A value of 5 units needs 6: size 5 returns 6 and writes nothing, while size 6 copies it and
    // returns 5.
    if (!buffer || needed > size)
        return static_cast<uint32_t>(needed);
    wide.copy(buffer, wide.size());
    buffer[wide.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<uint32_t>(wide.size());
}

std::string UserHomeFolder() { return HomeFolder().value_or(std::string()); }
