// The kernel's own account of this process, for tests and benches that watch its memory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

// A field of /proc/self/status given in kB ("VmRSS", "RssAnon"), in bytes; -1 when it cannot be
// read.
inline int64_t ProcessStatusBytes(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::strtoll(line.c_str() + field.size() + 1, nullptr, 10) * 1024;
    return -1;
}
