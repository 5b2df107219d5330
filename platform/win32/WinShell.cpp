/*
 * Decides whether a target may be opened and, if so, hands it to a child process. A call first
 * reaps earlier children, then checks the request, then tries the target as a web address and,
 * failing that, as a document under the data root; both ways end in StartOpener. The data root,
 * the recorder and the list of child process ids are shared without a lock, so calls must not
 * overlap across threads.
 */
#include "platform/win32/WinShell.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/win32/WideChar.h"

namespace {

std::string g_dataRoot;
std::function<void(const std::string&)> g_recorder;
std::vector<pid_t> g_openers;

char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
bool IsAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    return true;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    // Equal lengths turn the prefix test into a full comparison.
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool IsEmpty(const char16_t* text) { return !text || !*text; }

// "name:" at the start, as in mailto:, file: or javascript:.
bool HasScheme(std::u16string_view text)
{
    if (text.empty() || !IsAsciiAlpha(text[0]))
        return false;
    for (size_t i = 1; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u':')
            return true;
        // Another character before the colon means a plain path: docs/a:b stops at the slash and
        // gives false.
        if (!IsAsciiAlpha(c) && !IsAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return false;
}

std::string Canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist, so an empty result also means "no such file".
    if (path.empty() || !realpath(path.c_str(), resolved))
        return {};
    return resolved;
}

// The canonical path of a regular file inside the data root, or an empty string.
std::string DocumentInDataRoot(const char16_t* target)
{
    if (g_dataRoot.empty())
        return {};
    const std::string root = Canonical(g_dataRoot);
    // Both paths are resolved first, so ".." and symbolic links are gone before the prefixes are
    // compared.
    std::string file = Canonical(WidePathToNative(target));
    if (root.empty() || file.empty())
        return {};
    // The slash after the root matters: with root /data, /data/x passes and /database/x does not.
    // The root "/" already ends in its slash, so it needs its own test.
    const bool inside = root == "/" ? file.size() > 1
                                    : file.size() > root.size() + 1 && file.compare(0, root.size(), root) == 0 &&
                                          file[root.size()] == '/';
    struct stat info {};
    if (!inside || stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return file;
}

void ReapOpeners()
{
    // WNOHANG keeps this from blocking: a child still running gives 0 and stays listed. ECHILD
    // means there is no such child left to wait for, so its id is dropped too.
    std::erase_if(g_openers, [](pid_t pid) {
        int status = 0;
        const pid_t result = waitpid(pid, &status, WNOHANG);
        return result == pid || (result < 0 && errno == ECHILD);
    });
}

bool StartOpener(const std::string& argument)
{
    if (g_recorder) {
        g_recorder(argument);
        return true;
    }
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    // The child reads end of file instead of sharing the program's standard input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // argv takes writable char pointers, so both strings are local copies that outlive the spawn
    // call.
    std::string program = "xdg-open";
    std::string arg = argument;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    g_openers.push_back(pid);
    return true;
}

} // namespace

bool IsWebAddress(std::u16string_view text)
{
    size_t rest;
    if (StartsWithNoCase(text, u"http://"))
        rest = 7;
    else if (StartsWithNoCase(text, u"https://"))
        rest = 8;
    else
        return false;
    if (rest >= text.size() || text[rest] == u'/')
        return false; // no host
    // Blanks and control characters have no place in an address.
    return std::none_of(text.begin(), text.end(), [](char16_t c) { return c <= u' ' || c == 0x7F; });
}

int ShellExecuteExW(SHELLEXECUTEINFOW* info)
{
    // Openers started before have had time to finish; reap them so none stays a zombie.
    ReapOpeners();
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW) || IsEmpty(info->lpFile))
        return 0;
    // A null verb counts as "open".
    if (info->lpVerb && !EqualsNoCase(info->lpVerb, u"open"))
        return 0;
    if (!IsEmpty(info->lpParameters) || !IsEmpty(info->lpDirectory))
        return 0;

    const std::u16string_view target = info->lpFile;
    if (IsWebAddress(target))
        return StartOpener(Utf16ToUtf8(target)) ? 1 : 0;
    if (HasScheme(target))
        return 0;
    const std::string document = DocumentInDataRoot(info->lpFile);
    if (document.empty())
        return 0;
    return StartOpener(document) ? 1 : 0;
}

void SetShellDataRoot(const char16_t* folder)
{
    g_dataRoot = IsEmpty(folder) ? std::string() : WidePathToNative(folder);
}

void SetShellOpenRecorder(std::function<void(const std::string&)> recorder) { g_recorder = std::move(recorder); }
