// A game world on the recording renderer, over a main archive and a game settings text of the
// test's making, for the world's strings, languages, font and screens. It runs in a folder of its
// own, with its data folder and its save folder ($APPDATA) there. The archive always holds the
// screens' pictures and menus.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/DefaultSettingsTexts.h"
#include "core/MemoryParameterFile.h"
#include "core/ModuleRegistry.h"
#include "core/PackerFile.h"
#include "core/WideString.h"
#include "engine/audio/AudioEngineDX81.h"
#include "game/levels/Level.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/MiniGames.h"
#include "platform/win32/WideChar.h"
#include "platform/win32/WinFile.h"
#include "tests/game/world/ScreenData.h"
#include "tests/support/RecordingAudioEngine.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/RecordingModule.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/ConstructionWriter.h"
#include "tools/datakit/HudFileWriter.h"
#include "tools/datakit/PakWriter.h"
#include "tools/datakit/SettingsTextWriter.h"
#include "tools/datakit/StringsFileWriter.h"
#include "tools/datakit/TutorialTableWriter.h"
#include "ui/text/LanguageDescriptor.h"

class TextWorld {
public:
    // Registers a module with a world, as the shell does before ValidateModules.
    using ModuleRegistration = RESULT (*)(CWorld* world);
    using RendererRegistration = ModuleRegistration;

    TextWorld()
        : m_appData("APPDATA", (m_folder.Path() / "appdata").c_str()),
          m_config("XDG_CONFIG_HOME", (m_folder.Path() / "config").c_str())
    {
        m_game.Section("PATH");
        m_game.Key("APP_NAME", "Tarvimond");
    }
    virtual ~TextWorld()
    {
        Unload();
        if (m_bRecordingAudio)
            CRecordingAudioEngine::s_startFiles.clear();
        if (m_home)
            std::filesystem::current_path(*m_home);
    }
    TextWorld(const TextWorld&) = delete;
    TextWorld& operator=(const TextWorld&) = delete;

    PakWriter& Archive() { return m_pak; }
    // An external archive beside the main one, opened for the world by Make.
    PakWriter& External()
    {
        m_bExternal = true;
        return m_external;
    }
    // A game settings text of the test's own, starting with [PATH] APP_NAME; without it the
    // compiled-in game text serves. Before the defaults, the compiled-in text follows it, and
    // a section written here hides the compiled-in one of the same name.
    SettingsTextWriter& GameText(bool beforeDefaults = false)
    {
        m_bOwnGameText = true;
        m_bBeforeDefaults = beforeDefaults;
        return m_game;
    }

    // Sections read before those of the compiled-in game text: the first section of a name is
    // the one read, so a section given here hides that section's other keys.
    void PrefixGameText(std::string sections) { m_gameTextPrefix = std::move(sections); }
    // A file of the save folder, by its name after "<APP_NAME>.v1.".
    std::filesystem::path SavePath(const std::string& name) const
    {
        const std::filesystem::path appData = m_playerHome ? *m_playerHome / "appdata" : m_folder.Path() / "appdata";
        return appData / "Tpx Saga" / "Tarvimond" / ("Tarvimond.v1." + name);
    }
    // One run of a player whose save folder and protected-storage key lie under home, where later
    // runs find them: the options an earlier run saved there are read at Make, as the shell reads
    // them before Load. Before Make.
    void RunIn(const std::filesystem::path& home)
    {
        m_playerHome = home;
        m_homeAppData.emplace("APPDATA", (home / "appdata").c_str());
        m_homeConfig.emplace("XDG_CONFIG_HOME", (home / "config").c_str());
    }

    // Files of the data folder beside the archives, by their names there.
    std::map<std::string, std::vector<uint8_t>>& LooseFiles() { return m_looseFiles; }
    // Loaded as the shell loads a game that plays full screen (its window the test's to make so).
    void UseFullscreen(bool fullscreen) { m_bFullscreen = fullscreen; }
    // The audio module on SDL's silent driver beside the recording renderer.
    void UseAudio() { m_bAudio = true; }
    // A renderer module of the catalogue's row in place of the recording renderer, drawing into a
    // window of the test's.
    void UseRenderer(RendererRegistration registration, uint32_t row, HWND window)
    {
        m_pfnRenderer = registration;
        m_nRendererRow = row;
        m_hWindow = window;
    }
    // The recording audio module instead, on which the compiled-in music loads.
    void UseRecordingAudio()
    {
        m_bAudio = true;
        m_bRecordingAudio = true;
        CRecordingAudioEngine::s_startFiles = {u"Data_full_Win32\\sounds/music.wav"};
    }

    // A network module, registered as the shell registers the program's, whose HTTP client the
    // score client sends through.
    void UseNetwork(ModuleRegistration registration) { m_pfnNetwork = registration; }

    // Without the game's tables (external settings, construction, tutorial table) and the screens'
    // pictures and menus in the main archive, for a test that brings its own.
    void WithoutGameData() { m_bGameData = false; }

    // The tables every Load needs: the external settings, a construction without levels or
    // tooltips, a tutorial table, and the hint's and stars' files.
    static void AddGameTables(PakWriter& pak)
    {
        pak.Add("HiddenObjects.External.Desktop.ini",
                std::string_view("[TIME_ATTACK]\r\nENABLE_TIME_ATTACK = 0\r\n"
                                 "[HINT]\r\nHINT_MAX_COUNT = 9\r\nHINT_START_COUNT = 0\r\n"));
        pak.Add("_raw.full.Win32/_construct.raw", ConstructionWriter::Build(ConstructionFile{}, "Tarvimond"));
        pak.Add("_raw.full.Win32/_menu_tuto.raw", TutorialTableWriter::Build({}, "Tarvimond"));
        pak.Add("_raw.full.Win32/_menu_hint.raw", HudFileWriter::BuildHintFile(HudFileWriter::kNoSound, "Tarvimond"));
        pak.Add("_raw.full.Win32/_menu_stars.raw", HudFileWriter::BuildStarsFile(HudFileWriter::kNoSound, "Tarvimond"));
    }

    // The world with its archive and settings texts, the recording renderer chosen, the paths
    // set, in its folder: the external archive is the one Load opens there.
    virtual CHiddenObjectsWorld& Make()
    {
        std::string error;
        if (m_bGameData) {
            AddGameTables(m_pak);
            AddScreenData(m_pak);
        }
        const std::filesystem::path data = m_folder.Path() / "Data_full_Win32";
        std::filesystem::create_directories(data);
        for (const auto& [name, bytes] : m_looseFiles) {
            std::filesystem::create_directories((data / name).parent_path());
            std::ofstream out(data / name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        const std::u16string archive = m_folder.WindowsPath("Data_full_Win32/Tarvimond_full_Win32.pak");
        EXPECT_TRUE(m_pak.WriteFile(archive, error)) << error;
        if (m_bExternal) {
            EXPECT_TRUE(
                m_external.WriteFile(m_folder.WindowsPath("Data_full_Win32/Tarvimond_external_Win32.pak"), error))
                << error;
        }
        m_home = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.Path());
        const SettingsText engine = GetEngineDefaultsText();
        m_engineParams = std::make_unique<CMemoryParameterFile>(engine.m_pData, engine.m_nSize);
        const SettingsText compiled = GetGameDefaultsText();
        const std::string defaults(compiled.m_pData, compiled.m_nSize);
        m_gameBytes =
            m_bOwnGameText ? m_game.Text() + (m_bBeforeDefaults ? defaults : "") : m_gameTextPrefix + defaults;
        m_gameParams = std::make_unique<CMemoryParameterFile>(m_gameBytes.data(), m_gameBytes.size());
        m_world = std::make_unique<CHiddenObjectsWorld>();
        CHiddenObjectsWorld& world = *m_world;
        // The mini-game kinds, as the shell registers them.
        RegisterMiniGames(world);
        EXPECT_EQ(world.SetParameters(m_engineParams.get(), m_gameParams.get(), nullptr, archive.c_str(), 0,
                                      &LookupEntry, LogPath().c_str()),
                  0);
        EXPECT_EQ(m_pfnRenderer(&world), 0);
        if (m_bAudio) {
            EXPECT_EQ(m_bRecordingAudio ? RegisterRecordingAudioModule(&world) : RegisterAudioModuleDX81(&world), 0);
        }
        if (m_pfnNetwork) {
            EXPECT_EQ(m_pfnNetwork(&world), 0);
        }
        EXPECT_EQ(ValidateModules(m_nRendererRow, m_bAudio ? 2 : 0, 0, m_pfnNetwork ? 1 : 0, world.m_pWorldData), 0);
        world.InitPaths();
        if (m_playerHome)
            world.LoadOptions(LANGUAGE_NONE);
        world.m_GameData.m_bForceCharset = 1; // as the shell sets it
        world.m_pfnAppCallback = &RecordEvent;
        g_events.clear();
        return world;
    }

    // Strings files of a language: main and commons, plain or (with codes) for the charset font.
    static void AddLanguage(PakWriter& pak, const std::string& code, const std::vector<std::string>& main,
                            const std::vector<std::string>& commons, const FontCodeMap* codes)
    {
        for (const auto& [part, strings] : {std::pair{"", &main}, std::pair{".commons", &commons}})
            AddStrings(pak, "strings/_strings." + code + part, *strings, codes);
    }
    static void AddStrings(PakWriter& pak, const std::string& stem, const std::vector<std::string>& strings,
                           const FontCodeMap* codes)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(codes ? StringsFileWriter::BuildIndexed(strings, *codes, bytes, error)
                          : StringsFileWriter::Build(strings, bytes, error))
            << error;
        pak.Add(stem + (codes ? ".utf8.indexed.ucs2.raw" : ".utf8.ucs2.raw"), std::move(bytes));
    }

    // Make, then the world's Load on a 1024 x 768 layout, on the window given (a player's main
    // window), else without one unless the renderer has one; the audio module only asks for a
    // handle.
    RESULT Load(HWND window = nullptr)
    {
        CHiddenObjectsWorld& world = m_world ? *m_world : Make();
        if (!window)
            window = m_hWindow ? m_hWindow : m_bAudio ? reinterpret_cast<HWND>(uintptr_t{0x77}) : nullptr;
        return world.Load(window, 1024, 768, 32, m_bFullscreen, false, false, 1, u"Data_full_Win32\\", 0xFFFF, 0xFFFF);
    }

    // The world's Unload, once.
    RESULT Unload()
    {
        if (!m_world || m_bUnloaded)
            return 0;
        m_bUnloaded = true;
        return m_world->Unload();
    }

    // Unloads and deletes the levels game preparation made, for a test that puts its own in.
    void ReleaseLevels()
    {
        CHiddenObjectsWorld& world = *m_world;
        for (uint32_t i = 0; world.m_ppLevels && i < world.m_nLevelCount; ++i) {
            world.m_ppLevels[i]->Unload();
            delete world.m_ppLevels[i];
        }
        delete[] world.m_ppLevels;
        world.m_ppLevels = nullptr;
        world.m_nLevelCount = 0;
    }

    CHiddenObjectsWorld& World() { return *m_world; }
    WorldData* Data() { return m_world->m_pWorldData; }
    GameData& Game() { return m_world->m_GameData; }
    CRecordingEngine& Engine() { return *static_cast<CRecordingEngine*>(m_world->m_p3DEngine); }
    CRecordingAudioEngine& Audio() { return *static_cast<CRecordingAudioEngine*>(m_world->m_pAudioEngine); }
    std::u16string LastError() const { return m_world->m_pWorldData->m_szLastError; }

    std::u16string LogPath() const { return m_folder.WindowsPath("Tarvimond.log"); }
    // What the log file holds, as UTF-8.
    std::string LogText() const
    {
        std::ifstream in(m_folder.Path() / "Tarvimond.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The application events the world sent.
    static inline std::vector<int32_t> g_events;

private:
    static RESULT RecordEvent(int32_t event, uintptr_t)
    {
        g_events.push_back(event);
        return 0;
    }

    TempFolder m_folder;
    ScopedEnv m_appData;
    ScopedEnv m_config; // the protected storage's key
    ScopedEnv m_audioDriver{"SDL_AUDIODRIVER", "dummy"};
    // A player's home of RunIn: they outlive the Unload of the destructor.
    std::optional<std::filesystem::path> m_playerHome;
    std::optional<ScopedEnv> m_homeAppData;
    std::optional<ScopedEnv> m_homeConfig;
    std::optional<std::filesystem::path> m_home; // the working folder before Make
    bool m_bGameData = true;
    bool m_bAudio = false;
    bool m_bFullscreen = false;
    bool m_bRecordingAudio = false;
    ModuleRegistration m_pfnNetwork = nullptr;
    RendererRegistration m_pfnRenderer = &RegisterRecordingModule;
    uint32_t m_nRendererRow = 2;
    HWND m_hWindow = nullptr;
    bool m_bUnloaded = false;
    std::map<std::string, std::vector<uint8_t>> m_looseFiles;
    PakWriter m_pak;
    PakWriter m_external;
    bool m_bExternal = false;
    SettingsTextWriter m_game;
    bool m_bOwnGameText = false;
    bool m_bBeforeDefaults = false;
    std::string m_gameBytes;
    std::string m_gameTextPrefix;
    std::unique_ptr<CMemoryParameterFile> m_engineParams;
    std::unique_ptr<CMemoryParameterFile> m_gameParams;
    std::unique_ptr<CHiddenObjectsWorld> m_world;
};
