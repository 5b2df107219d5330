/*
 * Converts one UTF-16 line to UTF-8 and sends the same bytes to standard error and then, if a path
 * is given, to a file opened for that line alone. Errors end the output without being reported.
 */
#include "core/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "core/WideString.h"
#include "platform/win32/WideChar.h"

namespace {

void WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // write may take just part of the text, so the loop goes on from done.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

} // namespace

void WriteLogLine(const char16_t* logPath, const char16_t* line)
{
    if (!line)
        return;
    const std::string text = Utf16ToUtf8(std::u16string_view(line, StrLenW(line)));
    WriteAll(STDERR_FILENO, text);

    if (!logPath || !*logPath)
        return;
    // O_NOFOLLOW: a link planted at the log's place must not redirect the writes elsewhere.
    const std::string path = WidePathToNative(logPath);
    int fd;
    do {
        // O_APPEND puts each write at the file's current end.
        fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    WriteAll(fd, text);
    close(fd);
}
