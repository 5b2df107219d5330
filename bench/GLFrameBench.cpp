// The typical game frame at 1024 x 768 (three full-screen alpha-blended quads, 200 sprites and
// 500 glyph quads) drawn through the OpenGL module against plain client-array GL calls drawing
// the same geometry with the same blend state. Each iteration ends with glFinish and never swaps,
// so neither side waits for the display. Without an X display nothing is measured.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <GL/glew.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "core/MathHelper.h"
#include "core/WorldData.h"
#include "engine/opengl/3DEngineGL.h"
#include "engine/opengl/3DViewGL.h"
#include "engine/render/3DObject.h"
#include "platform/win32/WinWindow.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kOverlays = 3;
constexpr int kSprites = 200;
constexpr int kGlyphs = 500;
constexpr DWORD kWindowedStyle = 0x06CA0000;

struct Rect {
    float x0, y0, x1, y1;
    // The top byte is alpha, so 0x60000040 is a blue of 0x40 at alpha 0x60. The plain GL side has
    // to reorder these bytes before GL can read them.
    uint32_t diffuse; // ARGB
};

// The frame's rectangles in layout pixels, the same for both sides.
struct Scene {
    // Positions and colours come from the loop index alone, with no random numbers, so each
    // benchmark that builds its own Scene gets identical rectangles.
    Scene()
    {
        // The shift moves 0x40 through blue, green and red: 0x60000040, 0x60004000, 0x60400000. A
        // fourth overlay would shift it into the alpha byte, where 0x60 already has that bit, and
        // come out black.
        for (int i = 0; i < kOverlays; ++i)
            overlays.push_back({0, 0, float(kWidth), float(kHeight), 0x60000000u | (0x40u << (8 * i))});
        for (int i = 0; i < kSprites; ++i) {
            // The remainders keep a 64-pixel sprite inside the frame: x stays below 960 and y
            // below 704. Sprite 10 lands at x = 970 % 960 = 10, y = 610.
            const float x = float((i * 97) % (kWidth - 64)), y = float((i * 61) % (kHeight - 64));
            sprites.push_back({x, y, x + 64, y + 64, 0xC0FFFFFFu});
        }
        for (int i = 0; i < kGlyphs; ++i) {
            // Fifty glyphs to a row, 20 pixels apart, rows 24 pixels apart. The last one, i = 499,
            // sits at x = 980, y = 316 and ends at 992, 334, still inside the frame.
            const float x = float((i % 50) * 20), y = float(100 + (i / 50) * 24);
            glyphs.push_back({x, y, x + 12, y + 18, 0xFFFFFFFFu});
        }
    }
    std::vector<Rect> overlays, sprites, glyphs;
};

LRESULT Pass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// One window of the program's size with the OpenGL module loaded on it; not ready when the
// display or the context is missing.
class GLFrame {
public:
    GLFrame()
    {
        if (!std::getenv("DISPLAY"))
            return;
        // SDL reads this when its video part starts, so it is set before the first window call.
        // The final 1 replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Pass;
        windowClass.lpszClassName = u"GL Frame Bench";
        RegisterClassW(&windowClass);
        RECT rect{0, 0, kWidth, kHeight};
        // Grows the wanted client area to the outer window size for this style. The left and top
        // edges may move too, so the creation call takes differences, not right and bottom.
        AdjustWindowRect(&rect, kWindowedStyle, 0);
        // Right after the previous benchmark closed its display connection, opening one now and
        // then fails for a moment under Xvfb; a few tries ride that out.
        for (int attempt = 0; attempt < 5 && !m_window; ++attempt) {
            // The first try does not wait, so five failed tries cost 400 ms in total.
            if (attempt)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            m_window = CreateWindowExW(0, windowClass.lpszClassName, u"GL", kWindowedStyle, 0, 0,
                                       rect.right - rect.left, rect.bottom - rect.top, GetDesktopWindow(), nullptr,
                                       nullptr, nullptr);
        }
        if (!m_window)
            return;
        ShowWindow(m_window, 1);

        m_wd = std::make_unique<WorldData>();
        WorldData* wd = m_wd.get();
        wd->m_pMathHelper = &m_math;
        wd->m_vScale = CVector3(1.0f, 1.0f, 1.0f);
        // Virtual and real size are equal and the scale is 1, which matches the plain side's
        // projection of 1024 by 768 units over the window.
        wd->m_wVirtualWidth = wd->m_wRealWidth = kWidth;
        wd->m_wVirtualHeight = wd->m_wRealHeight = kHeight;
        wd->m_nColorDepth = 32;
        wd->m_fViewNear = 1.0f;
        wd->m_fViewFar = 1000.0f;
        // The screen range of -1000 to 1000 is the one the plain side passes to glOrtho.
        wd->m_fViewNearScreen = -1000.0f;
        wd->m_fViewFarScreen = 1000.0f;
        wd->m_fViewFieldDeg = 45.0f;
        // The same colour as the plain side's glClearColor. Change both together, or the two
        // frames differ.
        wd->m_dwClearColor = 0xFF204060;
        m_math.MatrixIdentity(&wd->m_matCamera);
        m_math.MatrixIdentity(&wd->m_matView3D);
        m_math.MatrixIdentity(&m_identity);
        m_engine = std::make_unique<C3DEngineGL>(wd);
        // On failure m_loaded stays false, so Ready() reports it and the destructor skips Unload
        // while still freeing the engine and the window.
        if (m_engine->Load(m_window) < 0)
            return;
        m_loaded = true;
        m_engine->m_pView->BuildProjections();
    }

    // The order matters: meshes go back to the engine while it is loaded, then the engine unloads
    // and is freed, and the window it draws on goes last. After an early return from the
    // constructor m_meshes is empty, so the null engine is not touched.
    ~GLFrame()
    {
        for (C3DObject* mesh : m_meshes)
            m_engine->DestroyObject(mesh);
        if (m_loaded)
            m_engine->Unload();
        m_engine.reset();
        if (m_window)
            DestroyWindow(m_window);
        ResetWindowingState();
    }

    bool Ready() const { return m_loaded; }

    // A screen mesh of one four-vertex strip group per rectangle, each group its own draw step.
    C3DObject* Mesh(const std::vector<Rect>& rects, bool compileLists)
    {
        const auto n = static_cast<uint32_t>(rects.size());
        // Create takes the numbers of groups, vertices and indices: one group, four vertices and
        // four indices for each rectangle.
        C3DObject* mesh = m_engine->CreateObject(OBJECT_FORMAT_SCREEN, RENDER_STATE_BLOCK | RENDER_ALPHA);
        if (!mesh || mesh->Create(n, 4 * n, 4 * n) < 0)
            return nullptr;
        // From here the destructor gives the mesh back to the engine. Callers only borrow the
        // pointer, which ends with this frame.
        m_meshes.push_back(mesh);
        // The mesh keeps a pointer to the member, so the matrix must stay in place as long as the
        // mesh draws.
        mesh->m_pMatrix = &m_identity;
        mesh->Lock();
        for (uint32_t g = 0; g < n; ++g) {
            const Rect& r = rects[g];
            // Corners run top left, top right, bottom left, bottom right. A strip then covers the
            // rectangle with triangles 0-1-2 and 1-2-3; going round the edge instead would leave
            // part of it uncovered.
            const float corners[4][2] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}};
            for (uint32_t k = 0; k < 4; ++k) {
                mesh->SetVertex(4 * g + k, corners[k][0], corners[k][1], 0.0f, r.diffuse, 0, 0, 0, 0, 0, 0);
                // Indices count from the group's own first vertex. Group 2 owns vertices 8 to 11,
                // yet its index slots 8 to 11 hold 0 to 3.
                mesh->SetIndex(4 * g + k, k);
            }
            const auto group = static_cast<int32_t>(g);
            mesh->SetGroup(group, 4 * group, 4, 4 * group, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, group);
        }
        mesh->Finalize(compileLists);
        return mesh;
    }

    // Valid only once Ready() has returned true; before that the engine may be null.
    C3DEngineGL& Engine() { return *m_engine; }

private:
    HWND m_window = nullptr;
    CMathHelper m_math;
    CMatrix4 m_identity{};
    std::unique_ptr<WorldData> m_wd;
    std::unique_ptr<C3DEngineGL> m_engine;
    std::vector<C3DObject*> m_meshes;
    bool m_loaded = false;
};

void BM_FrameThroughModule(benchmark::State& state)
{
    GLFrame frame;
    if (!frame.Ready()) {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return is needed.
        state.SkipWithError("needs an X display with an OpenGL context");
        return;
    }
    const bool compileLists = state.range(0) != 0;
    const Scene scene;
    std::vector<C3DObject*> overlays, sprites;
    // Each overlay and sprite is a mesh of its own, while the glyphs share one mesh and are drawn
    // group by group. That makes 203 Render and 500 RenderGroup calls, 703 quads in all, as on the
    // plain side.
    for (const Rect& r : scene.overlays)
        overlays.push_back(frame.Mesh({r}, compileLists));
    for (const Rect& r : scene.sprites)
        sprites.push_back(frame.Mesh({r}, compileLists));
    C3DObject* glyphs = frame.Mesh(scene.glyphs, compileLists);
    for (auto _ : state) {
        frame.Engine().BeginRender();
        for (C3DObject* mesh : overlays)
            mesh->Render();
        for (C3DObject* mesh : sprites)
            mesh->Render();
        for (int32_t g = 0; g < kGlyphs; ++g)
            glyphs->RenderGroup(g);
        glFinish();
    }
}

// Position and colour are interleaved, and the whole struct is the stride given to GL. The colour
// is four separate bytes in R, G, B, A order, as glColorPointer reads them from memory.
struct PlainVertex {
    float x, y, z;
    std::array<uint8_t, 4> rgba;
};

void BM_FramePlainGL(benchmark::State& state)
{
    GLFrame frame;
    if (!frame.Ready()) {
        state.SkipWithError("needs an X display with an OpenGL context");
        return;
    }
    const Scene scene;
    std::vector<PlainVertex> vertices;
    // Overlays, sprites, then glyphs, the order the module draws in. Blending depends on what is
    // already there, so another order would give another picture.
    for (const auto* rects : {&scene.overlays, &scene.sprites, &scene.glyphs})
        for (const Rect& r : *rects) {
            // Each cast keeps the low byte of the shifted value: 0x60000040 becomes 0x00, 0x00,
            // 0x40, 0x60.
            const std::array<uint8_t, 4> rgba{uint8_t(r.diffuse >> 16), uint8_t(r.diffuse >> 8), uint8_t(r.diffuse),
                                              uint8_t(r.diffuse >> 24)};
            vertices.push_back({r.x0, r.y0, 0, rgba});
            vertices.push_back({r.x1, r.y0, 0, rgba});
            vertices.push_back({r.x0, r.y1, 0, rgba});
            vertices.push_back({r.x1, r.y1, 0, rgba});
        }
    const uint16_t strip[4] = {0, 1, 2, 3};
    const size_t quads = vertices.size() / 4;
    for (auto _ : state) {
        glClearColor(0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Bottom is 768 and top is 0, so y grows downwards as in the layout pixels.
        glOrtho(0, kWidth, kHeight, 0, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // All quads lie at z = 0. With the default depth test the later ones would be rejected
        // against the earlier ones.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        for (size_t q = 0; q < quads; ++q) {
            // Moving the array pointers to each quad lets the same four indices serve all of them,
            // at the price of one draw call per quad. GL reads this memory directly, so the vector
            // must not change during the loop.
            const PlainVertex* first = &vertices[4 * q];
            glVertexPointer(3, GL_FLOAT, sizeof(PlainVertex), &first->x);
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PlainVertex), first->rgba.data());
            glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, strip);
        }
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glFinish();
    }
}

} // namespace

// Argument: 0 draws from client arrays, 1 from compiled display lists.
BENCHMARK(BM_FrameThroughModule)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePlainGL)->Unit(benchmark::kMillisecond);

// The strings must match the registered names, where the library appends the argument: /0 is
// client arrays, /1 display lists.
BENCH_RATIO("GL module / plain GL, typical frame, client arrays", "BM_FrameThroughModule/0", "BM_FramePlainGL");
BENCH_RATIO("GL module / plain GL, typical frame, display lists", "BM_FrameThroughModule/1", "BM_FramePlainGL");
