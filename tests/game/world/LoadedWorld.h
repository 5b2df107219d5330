// A game world after the framework's part of its load, on the recording renderer and, when asked,
// the recording audio module, with its paths set and its log in a folder of its own. The game
// settings are the compiled-in text unless the test gives its own. A sound table made here is
// freed here.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/DefaultSettingsTexts.h"
#include "core/MemoryParameterFile.h"
#include "core/ModuleRegistry.h"
#include "core/Stream.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/SoundEntry.h"
#include "tests/support/RecordingAudioEngine.h"
#include "tests/support/RecordingModule.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/StringsFileWriter.h"

template <class World = CHiddenObjectsWorld> class LoadedWorld {
public:
    struct Options {
        bool audio = true;
        const char* gameText = nullptr; // null: the compiled-in text
    };

    LoadedWorld() : LoadedWorld(Options{}) {}
    explicit LoadedWorld(Options options)
    {
        const SettingsText engine = GetEngineDefaultsText();
        const SettingsText compiled = GetGameDefaultsText();
        m_gameBytes =
            options.gameText ? std::string(options.gameText) : std::string(compiled.m_pData, compiled.m_nSize);
        m_engineParams = std::make_unique<CMemoryParameterFile>(engine.m_pData, engine.m_nSize);
        m_gameParams = std::make_unique<CMemoryParameterFile>(m_gameBytes.data(), m_gameBytes.size());
        m_world = std::make_unique<World>();
        World& world = *m_world;
        const std::u16string log = m_folder.WindowsPath("Tarvimond.log");
        EXPECT_EQ(
            world.SetParameters(m_engineParams.get(), m_gameParams.get(), nullptr, nullptr, 0, nullptr, log.c_str()),
            0);
        EXPECT_EQ(RegisterRecordingModule(&world), 0);
        if (options.audio) {
            EXPECT_EQ(RegisterRecordingAudioModule(&world), 0);
        }
        EXPECT_EQ(ValidateModules(2, options.audio ? 2 : 0, 0, 0, world.m_pWorldData), 0);
        world.InitPaths();
        EXPECT_EQ(
            world.CWorld::Load(nullptr, 1024, 768, 32, false, false, false, 1, u"Data_full_Win32\\", 0xFFFF, 0xFFFF),
            0);
    }
    ~LoadedWorld()
    {
        FreeSoundTable();
        m_world->Unload();
    }
    LoadedWorld(const LoadedWorld&) = delete;
    LoadedWorld& operator=(const LoadedWorld&) = delete;

    World& operator*() { return *m_world; }
    World* operator->() { return m_world.get(); }
    GameData& Game() { return m_world->m_GameData; }
    CRecordingAudioEngine* Audio() { return static_cast<CRecordingAudioEngine*>(m_world->m_pAudioEngine); }

    // The sound table of these names, each entry with its sound and no data, as the world makes it
    // at load time.
    void MakeSoundTable(const std::vector<std::string>& names)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(StringsFileWriter::Build(names, bytes, error)) << error;
        CMemoryStream stream(STREAM_READ, bytes.data(), bytes.size());
        ASSERT_TRUE(Succeeded(stream.Open()));
        ASSERT_EQ(m_world->ReadSoundNames(stream, bytes.size()), 0);
        ASSERT_EQ(m_world->CreateSoundEntries(), 0);
    }
    CRecordingSound& Sound(uint32_t index) { return *static_cast<CRecordingSound*>(Game().m_pSounds[index].m_pSound); }
    uint32_t& State(uint32_t index) { return Game().m_pSounds[index].m_nState; }

    // What the log file holds.
    std::string LogText() const
    {
        std::ifstream in(m_folder.Path() / "Tarvimond.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    void FreeSoundTable()
    {
        m_world->FreeSoundEntries();
        m_world->FreeSoundNames();
    }

    TempFolder m_folder;
    // The options written at Unload, and any key they need, stay in the test's folder.
    ScopedEnv m_appData{"APPDATA", (m_folder.Path() / "appdata").c_str()};
    ScopedEnv m_config{"XDG_CONFIG_HOME", (m_folder.Path() / "config").c_str()};
    std::string m_gameBytes;
    std::unique_ptr<CMemoryParameterFile> m_engineParams;
    std::unique_ptr<CMemoryParameterFile> m_gameParams;
    std::unique_ptr<World> m_world;
};
