// A save folder, a data folder and a folder of the protected storage's key of the fuzz process's own, in memory where
// the system has /dev/shm, and a game world that keeps its files there.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/DefaultSettingsTexts.h"
#include "core/MemoryParameterFile.h"
#include "core/WideString.h"
#include "game/world/HiddenObjectsWorld.h"
#include "platform/win32/WideChar.h"

// Gives a fuzz target a real game world whose files all live in one throwaway directory. The
// constructor creates that directory and redirects the environment variables to it before it
// constructs the world, so that any lookup of them from then on lands there. A target writes its
// input with Write to SavePath or DataPath, then has World() load it. The destructor deletes the
// whole tree.
class FuzzSaveFolder {
public:
    FuzzSaveFolder() : m_gameText(GetGameDefaultsText().m_pData, GetGameDefaultsText().m_nSize)
    {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = (base / "tarvimond-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so pattern holds the real, unique name
        // afterwards.
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        setenv("APPDATA", m_root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        std::filesystem::create_directories(m_root / "data");
        m_world = std::make_unique<CHiddenObjectsWorld>();
        m_world->m_pWorldData->m_pGameParams = &m_gameText;
        StrCopyW(m_world->m_pWorldData->m_szDataPath, MAX_PATH_CHARS, Utf8ToUtf16((m_root / "data/").string()).c_str());
    }
    ~FuzzSaveFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    CHiddenObjectsWorld& World() { return *m_world; }
    std::filesystem::path SavePath(const std::string& name) const
    {
        return m_root / "Tpx Saga" / "Tarvimond" / ("Tarvimond.v1." + name);
    }
    std::filesystem::path DataPath(const std::string& name) const { return m_root / "data" / name; }

    static void Write(const std::filesystem::path& path, const uint8_t* data, size_t size)
    {
        // "wb" truncates, so a shorter input keeps no tail of the one before. Parent folders are
        // not created: the path's folder must exist or this aborts.
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            std::abort();
        if (size && std::fwrite(data, 1, size, file) != size)
            std::abort();
        std::fclose(file);
    }

private:
    std::filesystem::path m_root;
    // Declared before m_world, which points into it, so it is destroyed after the world.
    CMemoryParameterFile m_gameText;
    std::unique_ptr<CHiddenObjectsWorld> m_world;
};
