// One log line to the standard error stream and, when a path is given, to the end of the log file.
//
// On Windows the line also goes to the debugger output; there is no such channel here, and the
// standard error stream serves for it. Lines are formatted into 4096 units (longer ones are cut),
// written as UTF-8 with the program's own "\n" line ends, and the file is opened, written and
// closed again for every line. A log file that cannot be opened, or that is a symbolic link, is
// skipped without a word. Callers must never pass passwords, keys or addresses carrying
// credentials: the log is a plain file beside the data folder.
#pragma once

#include <cstddef>

#include "core/Format.h"

inline constexpr size_t LOG_LINE_CHARS = 4096;

// Writes an already formatted, terminated line.
void WriteLogLine(const char16_t* logPath, const char16_t* line);

template <class... Args> void Log(const char16_t* logPath, bool enabled, const char16_t* format, const Args&... args)
{
    if (!enabled || !format)
        return;
    char16_t line[LOG_LINE_CHARS];
    FormatString(line, LOG_LINE_CHARS, format, args...);
    WriteLogLine(logPath, line);
}
