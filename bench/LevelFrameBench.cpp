// A frame of the demo's study in play at 1024 x 768 as the world draws it: the scene with the
// star, the hint's sprite, the toolbar with its names, the menubar, the hint's timer and tooltip 0
// sliding in, with the key fading out. The demo world is loaded on the Direct3D 8 module and on the
// OpenGL module, and compared with the same draws, recorded once from that frame on the recording
// renderer and issued with plain client-array GL calls on the OpenGL module's context (the
// floor). Every frame is presented and waited for with glFinish, as in FrameBench; real time and
// the main thread's CPU time are compared. Without an X display nothing is measured.
#include <benchmark/benchmark.h>

#include "bench/support/BenchModule.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/PlainGLQuads.h"
#include "bench/support/RecordedQuads.h"

#include <GL/glew.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/DefaultSettingsTexts.h"
#include "core/MemoryParameterFile.h"
#include "core/PackerFile.h"
#include "engine/opengl/3DTextureGL.h"
#include "engine/render/3DTexture.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/MiniGames.h"
#include "platform/win32/WideChar.h"
#include "platform/win32/WinTime.h"
#include "tests/game/levels/StudyInPlay.h"
#include "tests/support/RecordingModule.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/EngineProfile.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The demo's data folder with the virgin profile the game writes, built once in a folder of its
// own and removed at exit; the worlds run there, their saves beside it.
class Demo {
public:
    Demo()
    {
        m_home = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "levelbench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        m_folder = pattern;
        DemoData demo;
        std::string error;
        m_ready = demo.Build(m_folder / "work", error) && WriteDemoWithEngineProfile(demo, m_folder, error);
        if (!m_ready)
            std::fprintf(stderr, "the demo was not built: %s\n", error.c_str());
    }
    ~Demo()
    {
        std::filesystem::current_path(m_home);
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    bool Ready() const { return m_ready; }
    const std::filesystem::path& Folder() const { return m_folder; }

private:
    std::filesystem::path m_home;
    std::filesystem::path m_folder;
    bool m_ready = false;
};

const Demo& TheDemo()
{
    static const Demo demo;
    return demo;
}

using Registration = RESULT (*)(CWorld* world);

// The demo world loaded on one renderer module (the recording renderer without a window), the
// study arranged for its frame. A fixed tick count seeds the random generator, so that every
// module places the star and turns it alike.
class StudyWorld {
public:
    StudyWorld(Registration registration, uint32_t row, HWND window)
        : m_engine(GetEngineDefaultsText().m_pData, GetEngineDefaultsText().m_nSize),
          m_game(GetGameDefaultsText().m_pData, GetGameDefaultsText().m_nSize)
    {
        const Demo& demo = TheDemo();
        if (!demo.Ready())
            return;
        std::filesystem::current_path(demo.Folder());
        setenv("APPDATA", (demo.Folder() / "appdata").c_str(), 1);
        const std::u16string archive =
            Utf8ToUtf16((demo.Folder() / "Data_full_Win32" / DemoData::kArchiveName).string());
        SetTickCountSource([] { return 123456u; });
        RegisterMiniGames(m_world); // the construction names them
        WorldData* wd = m_world.m_pWorldData;
        if (m_world.SetParameters(&m_engine, &m_game, nullptr, archive.c_str(), 0, &LookupEntry, nullptr) != 0 ||
            registration(&m_world) != 0 || ValidateModules(row, 0, 0, 0, wd) != 0)
            return;
        m_world.InitPaths();
        m_world.m_GameData.m_bForceCharset = 1;
        if (m_world.Load(window, kWidth, kHeight, 32, false, false, false, 1, u"Data_full_Win32\\", 0xFFFF, 0xFFFF) < 0)
            return;
        m_loaded = true;
        wd->m_bFocused = 1;
        m_ready = study::Arrange(m_world);
    }
    ~StudyWorld()
    {
        if (m_loaded)
            m_world.Unload();
        SetTickCountSource({});
    }
    StudyWorld(const StudyWorld&) = delete;
    StudyWorld& operator=(const StudyWorld&) = delete;

    bool Ready() const { return m_ready; }
    CHiddenObjectsWorld& World() { return m_world; }
    C3DEngine& Engine() { return *m_world.m_p3DEngine; }

    void Frame()
    {
        Engine().BeginRender();
        study::Draw(m_world);
        Engine().EndRender();
    }

    // The renderer's textures in the order they were made, which is the same on every module
    // for the same data.
    std::vector<const C3DTexture*> Textures()
    {
        std::vector<const C3DTexture*> out;
        CCountedList& list = Engine().m_plistTextures;
        for (uintptr_t v = list.GetFirst(); v; v = list.GetNext())
            out.push_back(reinterpret_cast<const C3DTexture*>(v));
        return out;
    }

private:
    CMemoryParameterFile m_engine;
    CMemoryParameterFile m_game;
    CHiddenObjectsWorld m_world;
    bool m_loaded = false;
    bool m_ready = false;
};

// A window of the program's size, the world on one renderer module in it.
template <class Engine> class ModuleFrame {
public:
    ModuleFrame()
    {
        if (m_window.Handle())
            m_world = std::make_unique<StudyWorld>(kRegistration<Engine>, kDescriptorRow<Engine>, m_window.Handle());
    }
    ModuleFrame(const ModuleFrame&) = delete;
    ModuleFrame& operator=(const ModuleFrame&) = delete;

    bool Ready() const { return m_world && m_world->Ready(); }
    StudyWorld& Study() { return *m_world; }

    void Draw()
    {
        m_world->Frame();
        glFinish();
    }

private:
    BenchWindow m_window{u"Level Frame Bench", kWidth, kHeight};
    std::unique_ptr<StudyWorld> m_world;
};

// The frame's draws on the recording renderer as plain quads, each with the texture of the same
// place in the OpenGL module's list; none when the two worlds did not make the same textures.
std::vector<PlainVertex> RecordDraws(const std::vector<const C3DTexture*>& glTextures,
                                     std::vector<GLuint>& textureOfQuad)
{
    std::vector<PlainVertex> vertices;
    StudyWorld recording(&RegisterRecordingModule, 2, nullptr);
    if (!recording.Ready())
        return vertices;
    const std::vector<const C3DTexture*> textures = recording.Textures();
    if (textures.size() != glTextures.size())
        return vertices;
    auto& engine = static_cast<CRecordingEngine&>(recording.Engine());
    engine.m_bKeepVertices = true;
    engine.m_draws.clear();
    recording.Frame();
    AppendRecordedQuads(
        engine.m_draws,
        [&](const C3DTexture* texture) -> GLuint {
            for (size_t i = 0; texture && i < textures.size(); ++i)
                if (textures[i] == texture)
                    return static_cast<const C3DTextureGL*>(glTextures[i])->m_nTextureId;
            return 0;
        },
        vertices, textureOfQuad);
    return vertices;
}

constexpr const char* kNeedsDisplayAndDemo = "needs an X display with an OpenGL context and the demo";

void BM_StudyFrameThroughDX81(benchmark::State& state)
{
    RunFrames<ModuleFrame<C3DEngineDX81>>(state, kNeedsDisplayAndDemo);
}
void BM_StudyFrameThroughGLModule(benchmark::State& state)
{
    RunFrames<ModuleFrame<C3DEngineGL>>(state, kNeedsDisplayAndDemo);
}

void BM_StudyFramePlainGL(benchmark::State& state)
{
    ModuleFrame<C3DEngineGL> frame;
    if (!FrameReady(state, frame.Ready(), kNeedsDisplayAndDemo))
        return;
    std::vector<GLuint> textureOfQuad;
    const std::vector<PlainVertex> vertices = RecordDraws(frame.Study().Textures(), textureOfQuad);
    if (vertices.empty()) {
        state.SkipWithError("the frame's draws were not recorded");
        return;
    }
    state.counters["quads"] = static_cast<double>(textureOfQuad.size());
    const HDC dc = static_cast<C3DEngineGL&>(frame.Study().Engine()).m_Device.m_hDC;
    RunPlainGLQuads(state, dc, kWidth, kHeight, vertices, textureOfQuad.data());
}

} // namespace

BENCHMARK(BM_StudyFrameThroughDX81)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StudyFrameThroughGLModule)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StudyFramePlainGL)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goals: within 1.2 of the floor through each module, in real time and in the main thread's CPU
// time.
BENCH_MODULE_RATIOS("the study in play", "BM_StudyFrameThroughDX81/real_time", "BM_StudyFrameThroughGLModule/real_time",
                    "BM_StudyFramePlainGL/real_time");
