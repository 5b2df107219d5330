// The Direct3D 8 module on a headless window with the layer's null back end: every device call
// is checked and recorded, nothing is drawn. Hooks, counters and the sleep are reset around each
// test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MathHelper.h"
#include "core/WorldData.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "platform/d3d8/D3D8Backend.h"
#include "platform/d3d8/D3D8Device.h"
#include "platform/d3d8/D3D8Log.h"
#include "platform/win32/WinWindow.h"

// Holds the world data and an engine built on it, but no device: that exists once LoadWindowed or
// a test's own Load has run. The engine works through a raw pointer to the world data, so it is
// declared after it and is destroyed first.
class EngineDX81Fixture : public ::testing::Test {
protected:
    static constexpr DWORD kWindowedStyle = 0x06CA0000;
    static constexpr DWORD kFullscreenStyle = 0x96080000;
    static constexpr uint16_t kWidth = 320;
    static constexpr uint16_t kHeight = 240;

    // The sleep hook is a plain function pointer without a context argument, so the recorded
    // delays have to live in static storage; SetUp empties the list for the next test.
    static std::vector<uint32_t>& Sleeps()
    {
        static std::vector<uint32_t> sleeps;
        return sleeps;
    }
    static void RecordSleep(uint32_t milliseconds) { Sleeps().push_back(milliseconds); }
    static void IgnoreLine(const std::string&) {}

    void SetUp() override
    {
        ResetWindowingState();
        SetHeadlessWindows(true);
        D3D8ResetTestHooks();
        SetD3D8BackendFactory([] { return std::make_unique<D3D8NullBackend>(); });
        SetD3D8LogSink(&IgnoreLine);
        // The counters are shared by all null back ends, so tests can compare absolute values only
        // because they start from zero here.
        D3D8NullBackend::SharedCounts() = D3D8NullBackend::Counts{};
        Sleeps().clear();
        SetDX81SleepFunction(&RecordSleep);
        // The process id keeps the class names of test processes apart. It consists of ASCII
        // digits, so widening it character by character is correct.
        const std::string pid = std::to_string(getpid());
        m_className = u"DX81 Test " + std::u16string(pid.begin(), pid.end());
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = m_className.c_str();
        ASSERT_NE(RegisterClassW(&windowClass), 0);

        m_wd = std::make_unique<WorldData>();
        WorldData& wd = *m_wd;
        wd.m_pMathHelper = &m_math;
        wd.m_wVirtualWidth = wd.m_wRealWidth = kWidth;
        wd.m_wVirtualHeight = wd.m_wRealHeight = kHeight;
        wd.m_vScale = CVector3(1.0f, 1.0f, 1.0f);
        wd.m_nColorDepth = 32;
        wd.m_bAlpha[0] = 1;
        wd.m_bLighting[0] = 1;
        wd.m_bDepthWrite[0] = 1;
        wd.m_fViewNear = 1.0f;
        wd.m_fViewFar = 20000.0f;
        wd.m_fViewNearScreen = -1000.0f;
        wd.m_fViewFarScreen = 1000.0f;
        wd.m_fViewFieldDeg = 45.0f;
        wd.m_dwClearColor = 0xFF204060u;
        m_engine = std::make_unique<C3DEngineDX81>(m_wd.get());
    }

    void TearDown() override
    {
        // A test may already have unloaded or never got a device. Unloading and destroying the
        // engine come before the hooks are removed, so both still run against the recording sleep
        // and the null back end.
        if (m_engine && m_engine->m_Device.m_pDevice)
            m_engine->Unload();
        m_engine.reset();
        SetDX81SleepFunction(nullptr);
        SetD3D8BackendFactory(nullptr);
        SetD3D8LogSink(nullptr);
        D3D8ResetTestHooks();
        ResetWindowingState();
    }

    HWND MakeWindow(DWORD style, bool show = true)
    {
        HWND window = CreateWindowExW(0, m_className.c_str(), u"dx81", style, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                      nullptr, nullptr);
        // A fatal assertion needs a void function, so a failed creation is recorded here and the
        // null handle is still returned.
        EXPECT_NE(window, nullptr);
        if (show)
            ShowWindow(window, SW_SHOW);
        return window;
    }

    // A windowed device on a shown window.
    void LoadWindowed()
    {
        // The fatal assertion below leaves only this helper; the calling test would carry on.
        m_window = MakeWindow(kWindowedStyle);
        ASSERT_EQ(m_engine->Load(m_window), 0);
    }

    // Borrowed from the engine: no reference is added, so callers must not release it.
    IDirect3DDevice8* Device() const { return m_engine->m_Device.m_pDevice; }

    DWORD RenderState(DWORD state) const
    {
        DWORD value = 0;
        Device()->GetRenderState(state, &value);
        return value;
    }

    DWORD StageState(DWORD stage, DWORD type) const
    {
        DWORD value = 0;
        Device()->GetTextureStageState(stage, type, &value);
        return value;
    }

    // The state captured at the last draw, unlike RenderState and StageState, which ask the device
    // for its present values.
    static const D3D8DeviceState& DrawState() { return D3D8NullBackend::LastDrawState(); }
    static const D3D8DrawCall& LastDraw() { return D3D8NullBackend::LastDraw(); }
    static uint32_t Draws() { return D3D8NullBackend::SharedCounts().draws; }

    CMathHelper m_math;
    std::u16string m_className;
    std::unique_ptr<WorldData> m_wd;
    std::unique_ptr<C3DEngineDX81> m_engine;
    HWND m_window = nullptr;
};
