// What the frame benchmarks share: a shown window on the X display, a renderer module loaded on
// it for a world, and each frame drawn through the module, presented and waited for with
// glFinish. Without a display no window opens and nothing is ready.
#pragma once

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/MathHelper.h"
#include "core/ModuleRegistry.h"
#include "core/Result.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "engine/opengl/3DEngineGL.h"
#include "engine/render/3DView.h"
#include "platform/win32/WinTypes.h"
#include "tests/support/TestWindow.h"

// The frames' clear colour; the plain-GL floors clear to the same.
inline constexpr uint32_t kBenchClear = 0xFF204060u;
inline constexpr const char* kNeedsDisplay = "needs an X display with an OpenGL context";

// An opaque side x side RGBA picture whose texels vary with their place and the seed.
std::vector<uint8_t> SeededRgba(uint16_t side, uint8_t seed);

// True when the frame is ready; else the benchmark is skipped with why.
bool FrameReady(benchmark::State& state, bool ready, const char* why = kNeedsDisplay);

// A shown window with a client area of width x height, of its own class; none without a display
// or when none could be made. Closing it resets the windowing state.
class BenchWindow {
public:
    BenchWindow(const char16_t* name, int width, int height);
    ~BenchWindow();
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    HWND Handle() const { return m_window; }

private:
    HWND m_window = nullptr;
};

template <class Engine> inline constexpr bool kIsDirect3D8 = std::is_same_v<Engine, C3DEngineDX81>;
// The module's row of the 3D module descriptors, and its registration for a world that loads it.
template <class Engine> inline constexpr int kDescriptorRow = kIsDirect3D8<Engine> ? 2 : 4;
template <class Engine>
inline constexpr RESULT (*kRegistration)(CWorld*) = kIsDirect3D8<Engine> ? &Register3DModuleDX81 : &Register3DModuleGL;

// A renderer module of type Engine on a window of width x height. The world data is set up for
// that window at once (see SetUpWindowData), so that a bench can add to it before Load; the
// world, when given, gets the module as its renderer.
template <class Engine> class BenchModule {
public:
    BenchModule(const char16_t* windowName, int width, int height, WorldData* worldData, CWorld* world = nullptr)
        : m_window(windowName, width, height), m_pWorldData(worldData), m_pWorld(world)
    {
        if (Open())
            SetUpWindowData(worldData, &m_math, width, height, kBenchClear);
    }
    ~BenchModule()
    {
        if (m_pWorld)
            m_pWorld->m_p3DEngine = nullptr;
        if (m_loaded)
            m_engine->Unload();
        m_engine.reset();
        if (Open())
            m_pWorldData->m_pMathHelper = nullptr;
    }
    BenchModule(const BenchModule&) = delete;
    BenchModule& operator=(const BenchModule&) = delete;

    bool Open() const { return m_window.Handle() != nullptr; }
    bool Loaded() const { return m_loaded; }

    // The module loaded on the window with its projections built; false without the window or
    // when it does not load.
    bool Load()
    {
        if (!Open())
            return false;
        m_pWorldData->m_aModules[MODULE_3D].m_pDescriptor = &g_a3DModuleDescriptors[kDescriptorRow<Engine>];
        m_engine = std::make_unique<Engine>(m_pWorldData);
        if (m_engine->Load(m_window.Handle()) < 0)
            return false;
        m_loaded = true;
        m_engine->m_pView->BuildProjections();
        if (m_pWorld)
            m_pWorld->m_p3DEngine = m_engine.get();
        return true;
    }

    Engine& Module() { return *m_engine; }
    CMathHelper& Math() { return m_math; }

    // One frame: what draw draws between BeginRender and EndRender, presented, then finished.
    template <class Draw> void Present(Draw&& draw)
    {
        m_engine->BeginRender();
        draw();
        m_engine->EndRender();
        glFinish();
    }

private:
    BenchWindow m_window;
    CMathHelper m_math;
    WorldData* m_pWorldData;
    CWorld* m_pWorld;
    std::unique_ptr<Engine> m_engine;
    bool m_loaded = false;
};

// The benchmark's loop: a Frame, then one frame a pass; skipped when the frame is not ready.
template <class Frame> void RunFrames(benchmark::State& state, const char* why = kNeedsDisplay)
{
    Frame frame;
    if (!FrameReady(state, frame.Ready(), why))
        return;
    for (auto _ : state)
        frame.Draw();
}
