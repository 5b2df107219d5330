// One frame of the main menu on the demo data, the world's Move and Render on the recording
// renderer and audio module, against replaying the draws that frame recorded on the same
// renderer. The world runs from its first logo to the main menu before anything is measured.
// A record, not a goal: the recording renderer draws nothing, so its replay costs next to nothing
// and the ratio mostly counts the world's own work of a frame, which a change can be seen to move.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/DefaultSettingsTexts.h"
#include "core/MemoryParameterFile.h"
#include "core/ModuleRegistry.h"
#include "core/PackerFile.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/MiniGames.h"
#include "platform/win32/WideChar.h"
#include "tests/support/RecordingAudioEngine.h"
#include "tests/support/RecordingModule.h"
#include "tools/demodata/DemoData.h"
#include "ui/screens/TpxScreenshot.h"

namespace {

// The demo in a folder of its own, removed at exit, the world loaded there and run to the main
// menu with its cross-fade over; and the draws of one of its frames.
class MainMenu {
public:
    MainMenu()
        : m_engine(GetEngineDefaultsText().m_pData, GetEngineDefaultsText().m_nSize),
          m_game(GetGameDefaultsText().m_pData, GetGameDefaultsText().m_nSize)
    {
        m_home = std::filesystem::current_path();
        std::string pattern = (m_home / "menuframe-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        m_folder = pattern;
        DemoData demo;
        std::string error;
        if (!demo.Build(m_folder / "work", error) || !demo.Write(m_folder, error))
            return;
        std::filesystem::current_path(m_folder);
        setenv("APPDATA", (m_folder / "appdata").c_str(), 1);
        const std::u16string archive = Utf8ToUtf16((m_folder / "Data_full_Win32" / DemoData::kArchiveName).string());
        CRecordingAudioEngine::s_startFiles = {u"Data_full_Win32\\sounds/music.wav"};
        RegisterMiniGames(m_world); // the construction names them
        WorldData* wd = m_world.m_pWorldData;
        if (m_world.SetParameters(&m_engine, &m_game, nullptr, archive.c_str(), 0, &LookupEntry, nullptr) != 0 ||
            RegisterRecordingModule(&m_world) != 0 || RegisterRecordingAudioModule(&m_world) != 0 ||
            ValidateModules(2, 2, 0, 0, wd) != 0)
            return;
        m_world.InitPaths();
        m_world.m_GameData.m_bForceCharset = 1;
        // The audio module asks only for a handle.
        const HWND window = reinterpret_cast<HWND>(uintptr_t{0x77});
        if (m_world.Load(window, 1024, 768, 32, false, false, false, 1, u"Data_full_Win32\\", 0xFFFF, 0xFFFF) < 0)
            return;
        m_loaded = true;
        wd->m_bFocused = 1;
        wd->m_vMouse = CVector2(300.0f, 500.0f);
        m_world.m_fSpeedFactor = 10.0f;
        for (int frame = 0; frame < 2000 && !AtRest(); ++frame)
            Frame();
        m_world.m_fSpeedFactor = 1.0f;
        if (!AtRest())
            return;
        Frame();
        m_draws = Recorder().m_draws;
        m_ready = !m_draws.empty();
    }

    ~MainMenu()
    {
        if (m_loaded)
            m_world.Unload();
        if (!m_home.empty())
            std::filesystem::current_path(m_home);
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }

    bool Ready() const { return m_ready; }

    // Move and Render at 1/30 s, between the renderer's frame calls; the records start afresh.
    void Frame()
    {
        CRecordingEngine& engine = Recorder();
        engine.m_calls.clear();
        engine.m_draws.clear();
        m_world.m_pWorldData->m_dTimeFactor = 1.0;
        m_world.Move();
        engine.BeginRender();
        m_world.Render();
        engine.EndRender();
    }

    // The recorded frame again, straight to the renderer: each group with its textures and colour.
    void Replay()
    {
        CRecordingEngine& engine = Recorder();
        engine.m_calls.clear();
        engine.m_draws.clear();
        engine.BeginRender();
        for (const RecordedDraw& draw : m_draws) {
            auto* object = const_cast<C3DObject*>(draw.object);
            object->SetGroupTexture(draw.textures[0], draw.group, 0);
            object->SetGroupTexture(draw.textures[1], draw.group, 1);
            object->SetColor(draw.color);
            object->RenderGroup(draw.group);
        }
        engine.EndRender();
    }

private:
    CRecordingEngine& Recorder() { return *static_cast<CRecordingEngine*>(m_world.m_p3DEngine); }
    bool AtRest()
    {
        return m_world.m_nState == STATE_MENU && m_world.m_nNextState == STATE_NONE && m_world.m_pScreenshot &&
               m_world.m_pScreenshot->m_fAlpha == 0.0f;
    }

    std::filesystem::path m_home;
    std::filesystem::path m_folder;
    CMemoryParameterFile m_engine;
    CMemoryParameterFile m_game;
    CHiddenObjectsWorld m_world;
    std::vector<RecordedDraw> m_draws;
    bool m_loaded = false;
    bool m_ready = false;
};

MainMenu& Menu()
{
    static MainMenu menu;
    return menu;
}

void BM_MainMenuFrame(benchmark::State& state)
{
    MainMenu& menu = Menu();
    if (!menu.Ready()) {
        state.SkipWithError("the demo's main menu was not reached");
        return;
    }
    for (auto _ : state)
        menu.Frame();
}
BENCHMARK(BM_MainMenuFrame);

void BM_ReplayedDraws(benchmark::State& state)
{
    MainMenu& menu = Menu();
    if (!menu.Ready()) {
        state.SkipWithError("the demo's main menu was not reached");
        return;
    }
    for (auto _ : state)
        menu.Replay();
}
BENCHMARK(BM_ReplayedDraws);

BENCH_RATIO("main-menu frame / its draws replayed", "BM_MainMenuFrame", "BM_ReplayedDraws");

} // namespace
