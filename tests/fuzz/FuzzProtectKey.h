// The fixed key the protected-storage target and its seeds are sealed under, put in a
// configuration folder of the process's own ($XDG_CONFIG_HOME), never the user's.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "tests/support/FileBytes.h"

// A configuration folder under base, holding the fixed key; aborts when it cannot be made.
inline std::filesystem::path UseFixedProtectKey(const std::filesystem::path& base)
{
    std::string pattern = (base / "tarvimond-protect-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    std::filesystem::path config = pattern;
    const std::filesystem::path folder = config / "Tpx Saga";
    Bytes key(32);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0xA5 ^ (i * 7));
    WriteFileBytes(folder / "protect.key", key);
    if (::chmod(folder.c_str(), 0700) != 0 || ::chmod((folder / "protect.key").c_str(), 0600) != 0)
        std::abort();
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    return config;
}
