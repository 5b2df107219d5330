// A 3D module for tests of the game world and the shell: it records what it is asked, keeps the
// video-mode bookkeeping a renderer keeps, draws nothing, and fails where a test tells it to.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/ModuleRegistry.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DView.h"
#include "platform/win32/WinWindow.h"

struct FakeRendererState {
    // Behaviour.
    bool failLoad = false;
    bool failReleaseVideoMode = false;
    bool failSetVideoMode = false;
    std::function<void()> onUnload; // runs inside the module's Unload
    // Record.
    std::vector<std::string> calls;
    std::vector<HWND> videoModeWindows;
    int created = 0;
    int destroyed = 0;
    int frames = 0; // BeginRender calls
};

inline FakeRendererState g_renderer;

class FakeView : public C3DView {
public:
    using C3DView::C3DView;
    RESULT UpdateView() override { return 0; }
    RESULT ApplyGamma() override { return 0; }
    RESULT ResetView() override { return 0; }
    float SetRotation(int32_t) override { return 0.0f; }
    RESULT SetViewport(int32_t, int32_t, int32_t width, int32_t height) override
    {
        g_renderer.calls.push_back("SetViewport " + std::to_string(width) + "x" + std::to_string(height));
        return 0;
    }
};

class FakeRenderer : public C3DEngine {
public:
    explicit FakeRenderer(WorldData* worldData) : C3DEngine(worldData) { ++g_renderer.created; }
    ~FakeRenderer() override
    {
        delete m_pView;
        ++g_renderer.destroyed;
    }

    RESULT Load(HWND hWnd) override
    {
        g_renderer.calls.push_back("Load");
        if (g_renderer.failLoad)
            return ERR_DEVICE;
        m_pView = new FakeView(m_pWorldData);
        return C3DEngine::Load(hWnd);
    }
    RESULT Unload() override
    {
        g_renderer.calls.push_back("Unload");
        if (g_renderer.onUnload)
            g_renderer.onUnload();
        return C3DEngine::Unload();
    }
    // The renderer's bookkeeping of the mode is the base's.
    RESULT SetVideoMode(HWND hWnd, uint16_t width, uint16_t height, bool fullscreen, uint8_t colorDepth,
                        bool resetResources) override
    {
        g_renderer.calls.push_back(std::string("SetVideoMode ") + (fullscreen ? "fullscreen" : "windowed") +
                                   (resetResources ? " reset" : ""));
        g_renderer.videoModeWindows.push_back(hWnd);
        if (g_renderer.failSetVideoMode)
            return ERR_FAILED;
        return C3DEngine::SetVideoMode(hWnd, width, height, fullscreen, colorDepth, resetResources);
    }
    RESULT ReleaseVideoMode(bool resetResources) override
    {
        g_renderer.calls.push_back(std::string("ReleaseVideoMode") + (resetResources ? " reset" : ""));
        return g_renderer.failReleaseVideoMode ? ERR_FAILED : C3DEngine::ReleaseVideoMode(resetResources);
    }
    RESULT SetLight(int32_t) override { return 0; }
    RESULT PointSpriteInit() override { return 0; }
    RESULT FogingInit() override { return 0; }
    RESULT CheckCaps() override { return 0; }
    RESULT BeginRender() override
    {
        ++g_renderer.frames;
        return 0;
    }
    RESULT EndRender() override { return 0; }

protected:
    // Nothing is drawn, so no resource is ever made.
    C3DObject* NewObject(uint32_t) override { return nullptr; }
    C3DObjectIndex* NewIndexBuffer(uint32_t) override { return nullptr; }
    C3DTexture* NewTexture() override { return nullptr; }
    C3DShader* NewShader() override { return nullptr; }
    C3DStencilShadow* NewStencilShadow() override { return nullptr; }
};

inline CWorldObject* CreateFakeRenderer(WorldData* worldData) { return new FakeRenderer(worldData); }

// Registers the fake under a catalogue row of the 3D modules (2 is the default selection).
template <int Row> RESULT RegisterFakeRenderer(CWorld* world)
{
    ModuleEntry* entry = RegisterModule(MODULE_3D, world->m_pWorldData);
    if (!entry)
        return ERR_OUT_OF_MEMORY;
    entry->m_pDescriptor = &g_a3DModuleDescriptors[Row];
    entry->m_pfnCreate = &CreateFakeRenderer;
    entry->m_pfnDestroy = &DestroyModule;
    return 0;
}
