// A menu frame at 1024 x 768 as the intro menu draws it (the view's background picture, three
// full-screen layers in parallax and a capture fading over them) through the Direct3D 8 module
// and through the OpenGL module, against the same five quads with the same textures drawn with
// plain client-array GL calls; and the capture of a 1024 x 768 frame through each module against
// a bare glCopyTexImage2D of the same size. Every frame is presented and waited for with
// glFinish, as in FrameBench. Without an X display nothing is measured.
#include <benchmark/benchmark.h>

#include "bench/support/BenchModule.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/PlainGLQuads.h"

#include <GL/glew.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/DefaultSettingsTexts.h"
#include "core/GameData.h"
#include "core/MemoryParameterFile.h"
#include "core/PackerFile.h"
#include "core/Stream.h"
#include "core/WideString.h"
#include "engine/opengl/3DTextureGL.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "platform/win32/WideChar.h"
#include "tools/datakit/PakWriter.h"
#include "tools/datakit/PngWriter.h"
#include "tools/datakit/SceneDescriptionWriter.h"
#include "ui/screens/ScreenLayeredMenu.h"
#include "ui/screens/TpxBackground.h"
#include "ui/screens/TpxScreenshot.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr float kCaptureAlpha = 0.5f;
constexpr CVector3 kPointer(0.2f, -0.1f, 0.0f);

struct Layer {
    float scale, xFactor, yFactor;
};
constexpr std::array<Layer, 3> kLayers = {{{0.0f, 0.0f, 0.0f}, {0.05f, 20.0f, 10.0f}, {0.1f, 40.0f, 20.0f}}};

std::vector<uint8_t> Png(uint32_t side, uint8_t seed)
{
    const Picture picture = Picture::Make(side, side, 4, [seed](uint32_t x, uint32_t y, uint32_t c) {
        return static_cast<uint8_t>(c == 3 ? 0xC0 | (x ^ y) : x * 7 + y * 3 + c * seed);
    });
    std::vector<uint8_t> out;
    std::string error;
    PngWriter::Build(picture, {}, out, error);
    return out;
}

// The intro menu's screens on a window of the program's size through one renderer module; not
// ready when the display, the device or a resource is missing.
template <class Engine> class MenuFrame {
public:
    MenuFrame()
    {
        if (!m_module.Open())
            return;
        WorldData* wd = m_world.m_pWorldData;
        wd->m_dTimeFactor = 1.0;
        wd->m_pGameParams = &m_params;
        wd->m_pGameData = &m_game;
        m_module.Math().MatrixIdentity(&m_game.m_mtxScene);
        m_game.m_vPointerOffset = kPointer;
        if (!m_module.Load())
            return;
        m_ready = OpenArchive() && BuildMenu() && m_background.Load() >= 0 &&
                  m_background.SetBackground(u"textures/view.png") >= 0 && m_shot.Load() >= 0;
        if (m_ready) {
            Draw();
            m_shot.Capture(false, false, false, 0);
            m_shot.m_fAlpha = kCaptureAlpha;
        }
    }

    ~MenuFrame()
    {
        if (m_module.Loaded()) {
            m_shot.Unload();
            m_background.Unload();
            m_menu.Unload();
            for (C3DTexture* texture : m_layerTextures)
                m_module.Module().DestroyTexture(texture);
        }
        WorldData* wd = m_world.m_pWorldData;
        if (wd->m_Packer.m_pFile)
            std::fclose(wd->m_Packer.m_pFile);
        wd->m_Packer.m_pFile = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    bool Ready() const { return m_ready; }
    Engine& Module() { return m_module.Module(); }

    // One frame as the main menu draws it, presented and finished.
    void Draw()
    {
        m_module.Present([&] {
            m_background.RenderBackground(false, false, false, true);
            m_menu.RenderParallax(false, false);
            m_shot.Render();
        });
    }

    void Capture()
    {
        m_shot.Capture(false, false, false, 0);
        glFinish();
    }

    // The textures in drawing order: the view's, the three layers', the capture's.
    std::array<C3DTexture*, 5> Textures() const
    {
        return {m_background.m_pViewTexture, m_layerTextures[0], m_layerTextures[1], m_layerTextures[2],
                m_shot.m_pTexture};
    }

private:
    bool OpenArchive()
    {
        PakWriter pak;
        pak.Add("textures/background.png", Png(16, 1));
        pak.Add("textures/loading_small.png", Png(16, 2));
        pak.Add("textures/loading_big.png", Png(16, 3));
        pak.Add("textures/view.png", Png(512, 4));
        m_folder = std::filesystem::temp_directory_path() / ("screens-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        const std::filesystem::path file = m_folder / "main.pak";
        std::string error;
        if (!pak.WriteFile(Utf8ToUtf16(file.string()), error))
            return false;
        WorldData* wd = m_world.m_pWorldData;
        wd->m_Packer.m_pFile = std::fopen(file.c_str(), "rb");
        wd->m_pfnPackerLookup = &LookupEntry;
        return wd->m_Packer.m_pFile != nullptr;
    }

    // The menu's definition from a file body; its display mesh filled here instead of read from
    // an archive, three full-screen quads around the origin, each with its own picture.
    bool BuildMenu()
    {
        MenuPart part;
        for (int32_t i = 0; i < 3; ++i)
            part.layers.push_back(
                {i, 0, 0, 0, kLayers[size_t(i)].scale, kLayers[size_t(i)].xFactor, kLayers[size_t(i)].yFactor});
        part.offsetX = kWidth / 2.0f;
        part.offsetY = kHeight / 2.0f;
        std::vector<uint8_t> body;
        std::string error;
        SceneDescriptionWriter::AppendLayered(body, LayeredDefinition{}, error);
        SceneDescriptionWriter::AppendMenu(body, part);
        CMemoryStream stream(STREAM_READ, body.data(), body.size());
        if (m_menu.Load() < 0 || m_menu.LoadFromRaw(&stream) < 0)
            return false;
        C3DObject* mesh = m_menu.m_pDisplayObject;
        mesh->Create(3, 12, 12);
        mesh->Lock();
        for (int32_t g = 0; g < 3; ++g) {
            const float x = kWidth / 2.0f, y = kHeight / 2.0f;
            const float corners[4][4] = {{-x, -y, 0, 0}, {x, -y, 1, 0}, {-x, y, 0, 1}, {x, y, 1, 1}};
            for (uint32_t k = 0; k < 4; ++k)
                mesh->SetVertex(uint32_t(4 * g) + k, corners[k][0], corners[k][1], 0, 0xFFFFFFFFu, corners[k][2],
                                corners[k][3], 0, 0, 0, 0);
            mesh->SetGroup(g, 4 * g, 4, 4 * g, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, g);
            mesh->SetIndexRange(uint32_t(4 * g), 4);
            C3DTexture* texture = Module().CreateTexture(0, 0x52);
            const std::vector<uint8_t> rgba(size_t{512} * 512 * 4, static_cast<uint8_t>(0x60 + 0x30 * g));
            if (!texture || texture->Create(512, 512, 32, rgba.data(), u"layer") < 0)
                return false;
            m_layerTextures[size_t(g)] = texture;
            mesh->SetGroupTexture(texture, g, 0);
        }
        mesh->Finalize(true);
        return true;
    }

    CWorld m_world;
    GameData m_game{};
    CMemoryParameterFile m_params{GetGameDefaultsText().m_pData, GetGameDefaultsText().m_nSize};
    BenchModule<Engine> m_module{u"Screens Bench", kWidth, kHeight, m_world.m_pWorldData, &m_world};
    std::filesystem::path m_folder;
    CScreenLayeredMenu m_menu{m_world.m_pWorldData, 0};
    CTpxBackground m_background{m_world.m_pWorldData};
    CTpxScreenshot m_shot{m_world.m_pWorldData};
    std::array<C3DTexture*, 3> m_layerTextures{};
    bool m_ready = false;
};

// One step of the menu frame's world, a frame or a capture, repeated.
template <class Engine> void Through(benchmark::State& state, void (MenuFrame<Engine>::*step)())
{
    MenuFrame<Engine> frame;
    if (!FrameReady(state, frame.Ready()))
        return;
    for (auto _ : state)
        (frame.*step)();
}

void BM_MenuFrameThroughDX81(benchmark::State& state) { Through(state, &MenuFrame<C3DEngineDX81>::Draw); }
void BM_MenuFrameThroughGLModule(benchmark::State& state) { Through(state, &MenuFrame<C3DEngineGL>::Draw); }

// The same five quads with the same textures, blend and alpha test, on the OpenGL module's
// context: the layers at their rest scale moved by the pointer offset, the capture's window part
// at half alpha. v counts from the bottom here, as GL's rows do.
void BM_MenuFramePlainGL(benchmark::State& state)
{
    MenuFrame<C3DEngineGL> frame;
    if (!FrameReady(state, frame.Ready()))
        return;
    std::vector<PlainVertex> vertices;
    auto quad = [&](float cx, float cy, float w, float h, uint8_t alpha, float vTop) {
        const std::array<uint8_t, 4> rgba{255, 255, 255, alpha};
        vertices.push_back({cx - w / 2, cy - h / 2, 0, rgba, 0, vTop});
        vertices.push_back({cx + w / 2, cy - h / 2, 0, rgba, 1, vTop});
        vertices.push_back({cx - w / 2, cy + h / 2, 0, rgba, 0, 0});
        vertices.push_back({cx + w / 2, cy + h / 2, 0, rgba, 1, 0});
    };
    quad(kWidth / 2.0f, kHeight / 2.0f, kWidth, kHeight, 255, 1);
    for (const Layer& layer : kLayers)
        quad(kWidth / 2.0f + kPointer.x * layer.xFactor, kHeight / 2.0f + kPointer.y * layer.yFactor,
             kWidth * (layer.scale + 1), kHeight * (layer.scale + 1), 255, 1);
    quad(kWidth / 2.0f, kHeight / 2.0f, kWidth, kHeight, static_cast<uint8_t>(kCaptureAlpha * 255), 0.75f);
    std::array<GLuint, 5> textures{};
    for (size_t i = 0; i < textures.size(); ++i)
        textures[i] = static_cast<C3DTextureGL*>(frame.Textures()[i])->m_nTextureId;
    const HDC dc = frame.Module().m_Device.m_hDC;
    RunPlainGLQuads(state, dc, kWidth, kHeight, vertices, textures.data());
}

void BM_CaptureThroughDX81(benchmark::State& state) { Through(state, &MenuFrame<C3DEngineDX81>::Capture); }
void BM_CaptureThroughGLModule(benchmark::State& state) { Through(state, &MenuFrame<C3DEngineGL>::Capture); }

// The OpenGL module's copy itself: the capture texture's 1024 x 1024 from the frame buffer.
void BM_CapturePlainGL(benchmark::State& state)
{
    MenuFrame<C3DEngineGL> frame;
    if (!FrameReady(state, frame.Ready()))
        return;
    const GLuint texture = static_cast<C3DTextureGL*>(frame.Textures()[4])->m_nTextureId;
    for (auto _ : state) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, 1024, 1024, 0);
        glFinish();
    }
}

} // namespace

BENCHMARK(BM_MenuFrameThroughDX81)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MenuFrameThroughGLModule)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MenuFramePlainGL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureThroughDX81)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureThroughGLModule)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CapturePlainGL)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goals: a menu frame through the Direct3D 8 module within 1.2 of the floor, through the OpenGL
// module within 1.1; a capture within 1.2 of the bare copy.
BENCH_RATIO("DX81 module / plain GL, menu frame", "BM_MenuFrameThroughDX81/real_time", "BM_MenuFramePlainGL/real_time");
BENCH_RATIO("GL module / plain GL, menu frame", "BM_MenuFrameThroughGLModule/real_time",
            "BM_MenuFramePlainGL/real_time");
BENCH_RATIO("DX81 module / plain GL, capture", "BM_CaptureThroughDX81/real_time", "BM_CapturePlainGL/real_time");
BENCH_RATIO("GL module / plain GL, capture", "BM_CaptureThroughGLModule/real_time", "BM_CapturePlainGL/real_time");
