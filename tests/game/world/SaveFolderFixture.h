// A game world whose save folder is a fresh one of the test's ($APPDATA), and so is the folder of
// the protected storage's key ($XDG_CONFIG_HOME), with the application
// name the compiled-in settings give, and the bytes of the files it keeps there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/DefaultSettingsTexts.h"
#include "core/MemoryParameterFile.h"
#include "core/PackerFile.h"
#include "core/WideString.h"
#include "game/world/HiddenObjectsWorld.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/PakWriter.h"

// Gives its profile tables back when it goes, as the game's Unload does.
class SaveTestWorld : public CHiddenObjectsWorld {
public:
    ~SaveTestWorld() override { FreeProfileTables(); }
};

class SaveFolderTest : public ::testing::Test {
protected:
    SaveFolderTest()
        : m_appData("APPDATA", (m_folder.Path() / "appdata").c_str()),
          m_config("XDG_CONFIG_HOME", (m_folder.Path() / "config").c_str()),
          m_engineText(GetEngineDefaultsText().m_pData, GetEngineDefaultsText().m_nSize),
          m_gameText(GetGameDefaultsText().m_pData, GetGameDefaultsText().m_nSize)
    {
    }

    // A world as the shell makes it, with its paths, before the options are read.
    std::unique_ptr<CHiddenObjectsWorld> NewWorld()
    {
        std::unique_ptr<CHiddenObjectsWorld> world = std::make_unique<SaveTestWorld>();
        world->m_pWorldData->m_pGameParams = &m_gameText;
        world->InitPaths();
        return world;
    }

    // Opens an archive of the test's making as the world's main archive.
    void UseArchive(CHiddenObjectsWorld& world, const PakWriter& archive)
    {
        const std::u16string path = m_folder.WindowsPath("Tarvimond_full_Win32.pak");
        std::string error;
        ASSERT_TRUE(archive.WriteFile(path, error)) << error;
        ASSERT_EQ(world.SetParameters(&m_engineText, &m_gameText, nullptr, path.c_str(), 0, &LookupEntry, nullptr), 0);
    }

    std::filesystem::path SaveFolder() const { return m_folder.Path() / "appdata" / "Tpx Saga" / "Tarvimond"; }
    std::filesystem::path SavePath(const std::string& name) const { return SaveFolder() / ("Tarvimond.v1." + name); }

    static Bytes ReadBytes(const std::filesystem::path& path) { return ReadFileBytes(path); }
    static void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) { WriteFileBytes(path, bytes); }

    TempFolder m_folder;
    ScopedEnv m_appData;
    ScopedEnv m_config; // where the protected storage keeps its key
    CMemoryParameterFile m_engineText;
    CMemoryParameterFile m_gameText;
};
