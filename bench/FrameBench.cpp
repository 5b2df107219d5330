// The typical game frame at 1024 x 768 (three full-screen textured alpha-blended quads, 200
// sprite quads and 500 glyph quads, each its own draw) through the Direct3D 8 module, through the
// OpenGL module from client arrays and from display lists, and drawn with plain client-array GL
// calls (the floor). Every frame is presented and then waited for with glFinish: the Direct3D 8
// back buffer is blitted and swapped, the OpenGL module's and the floor's frames go through the
// same SwapBuffers. No side asks for vsync. A software rasteriser draws on threads of its own, so
// the figures are real time; the CPU time of this thread, which runs the modules and hands GL its
// draws, is compared too. Without an X display nothing is measured.
#include <benchmark/benchmark.h>

#include "bench/support/BenchModule.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/PlainGLQuads.h"

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/WorldData.h"
#include "engine/opengl/3DTextureGL.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kOverlays = 3;
constexpr int kSprites = 200;
constexpr int kGlyphs = 500;
// Object colour, one texture, state block, material, lights and alpha: the game's usual screen
// mesh flags.
constexpr uint32_t kRenderFlags =
    RENDER_OBJECT_COLOR | RENDER_TEXTURE0 | RENDER_STATE_BLOCK | RENDER_MATERIAL | RENDER_ALPHA | RENDER_LIGHTS;
// The same without the object colour: the game's compiled meshes. The OpenGL module never compiles
// an object-colour mesh into display lists.
constexpr uint32_t kCompiledFlags = kRenderFlags & ~RENDER_OBJECT_COLOR;
constexpr uint32_t kTextureFlags = 0x52;

struct Rect {
    float x0, y0, x1, y1;
    uint32_t colour; // ARGB
};

struct Scene {
    Scene()
    {
        for (int i = 0; i < kOverlays; ++i)
            overlays.push_back({0, 0, float(kWidth), float(kHeight), 0x60FFFFFFu});
        for (int i = 0; i < kSprites; ++i) {
            const float x = float((i * 97) % (kWidth - 64)), y = float((i * 61) % (kHeight - 64));
            sprites.push_back({x, y, x + 64, y + 64, 0xC0FFFFFFu});
        }
        for (int i = 0; i < kGlyphs; ++i) {
            const float x = float((i % 50) * 20), y = float(100 + (i / 50) * 24);
            glyphs.push_back({x, y, x + 12, y + 18, 0xFFFFFFFFu});
        }
    }
    std::vector<Rect> overlays, sprites, glyphs;
};

// The three pictures, RGBA rows: a background, a sprite and a glyph page.
struct Picture {
    uint16_t side;
    std::vector<uint8_t> rgba;
};

Picture MakePicture(uint16_t side, uint8_t seed)
{
    Picture p{side, std::vector<uint8_t>(size_t{side} * side * 4)};
    for (size_t i = 0; i < size_t{side} * side; ++i) {
        p.rgba[4 * i] = uint8_t(i * 7 + seed);
        p.rgba[4 * i + 1] = uint8_t(i * 13);
        p.rgba[4 * i + 2] = uint8_t(seed * 3);
        p.rgba[4 * i + 3] = uint8_t((i * 5) | 0x80);
    }
    return p;
}

const std::array<Picture, 3>& Pictures()
{
    static const std::array<Picture, 3> pictures = {MakePicture(256, 1), MakePicture(64, 2), MakePicture(256, 3)};
    return pictures;
}

// A window of the program's size with a renderer module loaded on it, the pictures as textures
// and the scene as meshes of these render flags; not ready when the display or the device is
// missing. buildState goes to Finalize: the Direct3D 8 module records its state block, the OpenGL
// module compiles display lists (of meshes without the object colour).
template <class Engine> class ModuleFrame {
public:
    ModuleFrame(bool buildState, uint32_t renderFlags) : m_buildState(buildState), m_renderFlags(renderFlags)
    {
        if (!m_module.Load())
            return;
        for (const Picture& p : Pictures()) {
            C3DTexture* texture = Module().CreateTexture(0, kTextureFlags);
            if (!texture || texture->Create(p.side, p.side, 32, p.rgba.data(), u"bench.png") < 0)
                return;
            m_textures.push_back(texture);
        }
        const Scene scene;
        for (const Rect& r : scene.overlays)
            m_overlays.push_back(Mesh({r}, m_textures[0]));
        for (const Rect& r : scene.sprites)
            m_sprites.push_back(Mesh({r}, m_textures[1]));
        m_glyphs = Mesh(scene.glyphs, m_textures[2]);
        m_ready = m_glyphs != nullptr;
    }

    ~ModuleFrame()
    {
        for (C3DObject* mesh : m_meshes)
            Module().DestroyObject(mesh);
        for (C3DTexture* texture : m_textures)
            Module().DestroyTexture(texture);
    }

    bool Ready() const { return m_ready; }
    Engine& Module() { return m_module.Module(); }
    const std::vector<C3DTexture*>& Textures() const { return m_textures; }

    // One frame as the game draws it, presented and finished.
    void Draw()
    {
        m_module.Present([&] {
            for (C3DObject* mesh : m_overlays)
                mesh->Render();
            for (C3DObject* mesh : m_sprites)
                mesh->Render();
            m_glyphs->Render();
        });
    }

private:
    // A screen mesh of one four-vertex strip group per rectangle, each group its own draw. The
    // vertices carry the object colour too, so that a compiled list, which keeps the vertex
    // colours, draws the same frame.
    C3DObject* Mesh(const std::vector<Rect>& rects, C3DTexture* texture)
    {
        const auto n = static_cast<uint32_t>(rects.size());
        C3DObject* mesh = Module().CreateObject(OBJECT_FORMAT_SCREEN, m_renderFlags);
        if (!mesh || mesh->Create(n, 4 * n, 4 * n) < 0)
            return nullptr;
        m_meshes.push_back(mesh);
        mesh->Lock();
        for (uint32_t g = 0; g < n; ++g) {
            const Rect& r = rects[g];
            const float corners[4][2] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}};
            for (uint32_t k = 0; k < 4; ++k) {
                mesh->SetVertex(4 * g + k, corners[k][0], corners[k][1], 0.0f, r.colour, float(k & 1), float(k >> 1), 0,
                                0, 0, 0);
                mesh->SetIndex(4 * g + k, k);
            }
            const auto group = static_cast<int32_t>(g);
            mesh->SetGroup(group, 4 * group, 4, 4 * group, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, group);
        }
        mesh->SetColor(rects[0].colour);
        mesh->SetTexture(texture, 0);
        mesh->Finalize(m_buildState);
        return mesh;
    }

    bool m_buildState;
    uint32_t m_renderFlags;
    std::unique_ptr<WorldData> m_wd = std::make_unique<WorldData>();
    BenchModule<Engine> m_module{u"Frame Bench", kWidth, kHeight, m_wd.get()};
    std::vector<C3DTexture*> m_textures;
    std::vector<C3DObject*> m_meshes, m_overlays, m_sprites;
    C3DObject* m_glyphs = nullptr;
    bool m_ready = false;
};

template <class Engine> void FramesThroughModule(benchmark::State& state, bool buildState, uint32_t renderFlags)
{
    ModuleFrame<Engine> frame(buildState, renderFlags);
    if (!FrameReady(state, frame.Ready()))
        return;
    for (auto _ : state)
        frame.Draw();
}

void BM_FrameThroughDX81(benchmark::State& state) { FramesThroughModule<C3DEngineDX81>(state, true, kRenderFlags); }

void BM_FrameThroughGLModule(benchmark::State& state, bool displayLists)
{
    FramesThroughModule<C3DEngineGL>(state, displayLists, displayLists ? kCompiledFlags : kRenderFlags);
}

// The same quads and textures with the same blend and alpha test, on the OpenGL module's context.
void BM_FramePlainGL(benchmark::State& state)
{
    ModuleFrame<C3DEngineGL> frame(false, kRenderFlags);
    if (!FrameReady(state, frame.Ready()))
        return;
    const Scene scene;
    std::vector<PlainVertex> vertices;
    std::vector<GLuint> textureOfQuad;
    const std::vector<Rect>* kinds[3] = {&scene.overlays, &scene.sprites, &scene.glyphs};
    for (size_t kind = 0; kind < 3; ++kind)
        for (const Rect& r : *kinds[kind]) {
            const std::array<uint8_t, 4> rgba{uint8_t(r.colour >> 16), uint8_t(r.colour >> 8), uint8_t(r.colour),
                                              uint8_t(r.colour >> 24)};
            vertices.push_back({r.x0, r.y0, 0, rgba, 0, 1});
            vertices.push_back({r.x1, r.y0, 0, rgba, 1, 1});
            vertices.push_back({r.x0, r.y1, 0, rgba, 0, 0});
            vertices.push_back({r.x1, r.y1, 0, rgba, 1, 0});
            textureOfQuad.push_back(static_cast<C3DTextureGL*>(frame.Textures()[kind])->m_nTextureId);
        }
    const HDC dc = frame.Module().m_Device.m_hDC;
    RunPlainGLQuads(state, dc, kWidth, kHeight, vertices, textureOfQuad.data());
}

} // namespace

BENCHMARK(BM_FrameThroughDX81)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameThroughGLModule, client_arrays, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameThroughGLModule, display_lists, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePlainGL)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goals: in real time the Direct3D 8 module within 1.1 of the floor and the OpenGL module within
// 1.05 either way; in this thread's CPU time both within 1.2.
BENCH_RATIO("DX81 module / plain GL, typical frame", "BM_FrameThroughDX81/real_time", "BM_FramePlainGL/real_time");
BENCH_RATIO("GL module / plain GL, typical frame, client arrays", "BM_FrameThroughGLModule/client_arrays/real_time",
            "BM_FramePlainGL/real_time");
BENCH_RATIO("GL module / plain GL, typical frame, display lists", "BM_FrameThroughGLModule/display_lists/real_time",
            "BM_FramePlainGL/real_time");
BENCH_CPU_RATIO("DX81 module / plain GL, typical frame, main-thread CPU", "BM_FrameThroughDX81/real_time",
                "BM_FramePlainGL/real_time");
BENCH_CPU_RATIO("GL module / plain GL, typical frame, client arrays, main-thread CPU",
                "BM_FrameThroughGLModule/client_arrays/real_time", "BM_FramePlainGL/real_time");
BENCH_CPU_RATIO("GL module / plain GL, typical frame, display lists, main-thread CPU",
                "BM_FrameThroughGLModule/display_lists/real_time", "BM_FramePlainGL/real_time");
// Both modules finalized alike, as the game does.
BENCH_RATIO("DX81 module / GL module, typical frame, display lists", "BM_FrameThroughDX81/real_time",
            "BM_FrameThroughGLModule/display_lists/real_time");
