// A main-menu frame at 1024 x 768 as the world draws it: the demo's intro menu in parallax, the
// navigation with its collection button, and the main menu's dialog (four framed rows with their
// texts and the play row's icon), through the Direct3D 8 module and through the OpenGL module,
// against the same draws, recorded once from that frame on the recording renderer, issued with
// plain client-array GL calls on the OpenGL module's context (the floor). Every frame is presented
// and waited for with glFinish, as in FrameBench; real time and the main thread's CPU time are
// compared. Without an X display nothing is measured.
#include <benchmark/benchmark.h>

#include "bench/support/BenchModule.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/PlainGLQuads.h"
#include "bench/support/RecordedQuads.h"

#include <GL/glew.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DefaultSettingsTexts.h"
#include "core/GameData.h"
#include "core/MemoryParameterFile.h"
#include "core/PackerFile.h"
#include "core/Stream.h"
#include "core/WideString.h"
#include "core/World.h"
#include "engine/opengl/3DTextureGL.h"
#include "engine/render/3DObject.h"
#include "platform/win32/WideChar.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/TestFont.h"
#include "tests/ui/screens/MenuDialogData.h"
#include "tools/datakit/MenuDialogWriter.h"
#include "tools/demodata/DemoData.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/ScreenLayeredMenu.h"
#include "ui/text/SymbolTable.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr size_t kHeaderSize = 16; // the raw header of "Tarvimond"

// The demo's data, built once in a folder of its own and removed at exit.
class Demo {
public:
    Demo()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dialogbench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        m_folder = pattern;
        std::string error;
        m_ready = m_data.Build(m_folder / "work", error) && m_data.Write(m_folder, error);
    }
    ~Demo()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }

    bool Ready() const { return m_ready; }
    std::filesystem::path Archive() const { return m_folder / "Data_full_Win32" / DemoData::kArchiveName; }
    // An entry's bytes after its raw header; empty when it has none.
    std::vector<uint8_t> Body(const char* name) const
    {
        const std::vector<uint8_t>* bytes = m_data.Archive().Find(name);
        if (!bytes || bytes->size() < kHeaderSize)
            return {};
        return std::vector<uint8_t>(bytes->begin() + kHeaderSize, bytes->end());
    }

private:
    std::filesystem::path m_folder;
    DemoData m_data;
    bool m_ready = false;
};

const Demo& TheDemo()
{
    static const Demo demo;
    return demo;
}

std::u16string ItemText(int32_t item)
{
    switch (item) {
    case ITEM_PLAY:
        return u"Play";
    case ITEM_PROFILES:
        return u"Profiles";
    case ITEM_OPTIONS:
        return u"Options";
    case ITEM_QUIT:
        return u"Quit";
    default:
        return u"";
    }
}

// What a main-menu frame draws on the world data of a renderer: the demo's intro menu at rest,
// the navigation and the main menu's dialog over it, in the test font.
class MainMenu {
public:
    explicit MainMenu(WorldData* worldData) : m_pWorldData(worldData) {}
    ~MainMenu()
    {
        m_dialog.Unload();
        m_menu.Close();
        m_menu.Unload();
        m_font.Release();
        PackerFile& packer = m_pWorldData->m_Packer;
        if (packer.m_pFile)
            std::fclose(packer.m_pFile);
        packer.m_pFile = nullptr;
        m_pWorldData->m_pGameParams = nullptr;
        m_pWorldData->m_pGameData = nullptr;
    }
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    bool Build()
    {
        const Demo& demo = TheDemo();
        WorldData* wd = m_pWorldData;
        if (!demo.Ready())
            return false;
        wd->m_Packer.m_pFile = std::fopen(demo.Archive().c_str(), "rb");
        wd->m_pfnPackerLookup = &LookupEntry;
        wd->m_pGameParams = &m_params;
        wd->m_pGameData = &m_game;
        wd->m_dTimeFactor = 1.0;
        GameData& gd = m_game;
        wd->m_pMathHelper->MatrixIdentity(&gd.m_mtxScene);
        gd.m_vPointerOffset = CVector3(0.2f, -0.1f, 0.0f);
        StrCopyW(gd.m_wszRawFolder, MAX_PATH_CHARS, u"_raw.full.Win32/");
        gd.m_vMenuFontSize = gd.m_vGameFontSize = CVector2(16.0f, 16.0f);
        FillBuiltInSymbols(gd.m_aSymbols);
        std::vector<std::u16string> strings;
        strings.reserve(DIALOG_ITEM_COUNT);
        for (int32_t i = 0; i < DIALOG_ITEM_COUNT; ++i)
            strings.push_back(ItemText(i));
        m_strings = std::make_unique<TestStringTable>(gd, strings);
        if (!wd->m_Packer.m_pFile || MakeTestFont(m_font) < 0)
            return false;
        gd.m_pFont = &m_font;

        const std::vector<uint8_t> menu = demo.Body("_raw.full.Win32/_menu_0.raw");
        CMemoryStream menuStream(STREAM_READ, menu.data(), menu.size());
        if (menuStream.Open() < 0 || m_menu.Load() < 0 || m_menu.LoadFromRaw(&menuStream) < 0 || m_menu.Open() < 0)
            return false;
        const std::vector<uint8_t> dialog = demo.Body("_raw.full.Win32/_menu_dialog.raw");
        CMemoryStream dialogStream(STREAM_READ, dialog.data(), dialog.size());
        if (dialogStream.Open() < 0 || m_dialog.LoadFromRaw(&dialogStream) < 0 || m_dialog.Load() < 0)
            return false;
        // The demo's texts are not loaded here: the test font's.
        for (int32_t i = 0; i < DIALOG_ITEM_COUNT; ++i)
            m_dialog.m_pItemLines[static_cast<size_t>(i)] = i;
        m_dialog.ShowDialog(DIALOG_MAIN);
        return true;
    }

    void Draw()
    {
        m_menu.RenderParallax(true, false);
        m_dialog.HideNavButtons();
        m_dialog.ShowCollectionButton(false);
        m_dialog.ShowSocialButtons();
        m_dialog.UpdateNavButtons();
        m_dialog.GetNavInput();
        m_dialog.RenderNavButtons();
        m_dialog.Update();
        m_dialog.Render();
    }

    // Every texture the frame may draw with, in an order both renderers share.
    std::vector<C3DTexture*> Textures()
    {
        std::vector<C3DTexture*> out;
        out.reserve(8 + std::size(m_dialog.m_apFrameTextures) + 5);
        for (int32_t g = 0; g < 8; ++g)
            out.push_back(m_menu.m_pDisplayObject->GetGroupTexture(g, 0));
        out.insert(out.end(), std::begin(m_dialog.m_apFrameTextures), std::end(m_dialog.m_apFrameTextures));
        out.insert(out.end(), {m_dialog.m_pTexNav, m_dialog.m_pTexCollection, m_dialog.m_pTexProfiles,
                               m_dialog.m_pTexPlatform, m_font.GetTexture(0)});
        return out;
    }

private:
    WorldData* m_pWorldData;
    CMemoryParameterFile m_params{GetGameDefaultsText().m_pData, GetGameDefaultsText().m_nSize};
    GameData m_game{};
    std::unique_ptr<TestStringTable> m_strings;
    CVorelFont m_font{m_pWorldData};
    CScreenLayeredMenu m_menu{m_pWorldData, 0};
    FakeMenuWorld m_fake{m_game};
    CMenuDialog m_dialog{m_pWorldData, &m_fake};
};

// The frame through one renderer module on a window of the program's size.
template <class Engine> class ModuleFrame {
public:
    ModuleFrame()
    {
        if (!m_module.Load())
            return;
        m_scene.emplace(m_world.m_pWorldData);
        m_ready = m_scene->Build();
    }
    ModuleFrame(const ModuleFrame&) = delete;
    ModuleFrame& operator=(const ModuleFrame&) = delete;

    bool Ready() const { return m_ready; }
    Engine& Module() { return m_module.Module(); }
    MainMenu& Scene() { return *m_scene; }

    void Draw()
    {
        m_module.Present([&] { m_scene->Draw(); });
    }

private:
    CWorld m_world;
    BenchModule<Engine> m_module{u"Menu Dialog Bench", kWidth, kHeight, m_world.m_pWorldData, &m_world};
    std::optional<MainMenu> m_scene;
    bool m_ready = false;
};

// The frame's draws as plain quads in screen pixels, each with the texture of the same place in
// the frame's list on the OpenGL module.
std::vector<PlainVertex> RecordDraws(const std::vector<GLuint>& textureIds, std::vector<GLuint>& textureOfQuad)
{
    CRecordingWorld recording;
    std::vector<PlainVertex> vertices;
    CRecordingEngine& engine = recording.Engine();
    MainMenu scene(recording.Data());
    if (!scene.Build())
        return vertices;
    const std::vector<C3DTexture*> textures = scene.Textures();
    engine.m_bKeepVertices = true;
    engine.m_draws.clear();
    engine.BeginRender();
    scene.Draw();
    engine.EndRender();
    AppendRecordedQuads(
        engine.m_draws,
        [&](const C3DTexture* texture) {
            const auto at = std::find(textures.begin(), textures.end(), texture);
            return at == textures.end() ? 0 : textureIds[static_cast<size_t>(at - textures.begin())];
        },
        vertices, textureOfQuad);
    return vertices;
}

constexpr const char* kNeedsDisplayAndFonts = "needs an X display with an OpenGL context and the demo's fonts";

void BM_DialogFrameThroughDX81(benchmark::State& state)
{
    RunFrames<ModuleFrame<C3DEngineDX81>>(state, kNeedsDisplayAndFonts);
}
void BM_DialogFrameThroughGLModule(benchmark::State& state)
{
    RunFrames<ModuleFrame<C3DEngineGL>>(state, kNeedsDisplayAndFonts);
}

void BM_DialogFramePlainGL(benchmark::State& state)
{
    ModuleFrame<C3DEngineGL> frame;
    if (!FrameReady(state, frame.Ready(), kNeedsDisplayAndFonts))
        return;
    std::vector<GLuint> ids;
    for (C3DTexture* texture : frame.Scene().Textures())
        ids.push_back(texture ? static_cast<C3DTextureGL*>(texture)->m_nTextureId : 0);
    std::vector<GLuint> textureOfQuad;
    const std::vector<PlainVertex> vertices = RecordDraws(ids, textureOfQuad);
    if (vertices.empty()) {
        state.SkipWithError("the frame's draws were not recorded");
        return;
    }
    state.counters["quads"] = static_cast<double>(textureOfQuad.size());
    const HDC dc = frame.Module().m_Device.m_hDC;
    RunPlainGLQuads(state, dc, kWidth, kHeight, vertices, textureOfQuad.data());
}

} // namespace

BENCHMARK(BM_DialogFrameThroughDX81)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DialogFrameThroughGLModule)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DialogFramePlainGL)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goals: within 1.2 of the floor through the Direct3D 8 module and within 1.1 through the OpenGL
// module, in real time and in the main thread's CPU time.
BENCH_MODULE_RATIOS("main menu with its dialog", "BM_DialogFrameThroughDX81/real_time",
                    "BM_DialogFrameThroughGLModule/real_time", "BM_DialogFramePlainGL/real_time");
