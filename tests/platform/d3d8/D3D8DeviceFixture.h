// A headless window and a device on it, with the layer's hooks and counters cleared around each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/D3D8Device.h"
#include "platform/d3d8/D3D8Log.h"
#include "platform/win32/WinWindow.h"
#include "tests/platform/d3d8/D3D8TestParameters.h"

// Gives each test a fresh Direct3D 8 setup on headless windows. SetUp resets the shared windowing
// state, hooks and call counts, installs the null back end and the log sink, then registers a
// window class and creates the factory; MakeDevice opens a window and a device on it. TearDown
// releases m_device and m_d3d where they are not null, the device first, so a test that releases
// one itself must set that member to null or it is released twice. Log lines pass through Capture
// into the list behind Logged, which outlives a test and is emptied by the next SetUp.
class D3D8DeviceFixture : public ::testing::Test {
protected:
    static constexpr DWORD kWindowedStyle = kD3D8TestWindowedStyle;
    static constexpr DWORD kFullscreenStyle = kD3D8TestFullscreenStyle;

    static std::vector<std::string>& Logged()
    {
        // The sink is a plain function without a fixture object, so the lines it captures need
        // static storage.
        static std::vector<std::string> lines;
        return lines;
    }
    static void Capture(const std::string& line) { Logged().push_back(line); }

    void SetUp() override
    {
        ResetWindowingState();
        SetHeadlessWindows(true);
        D3D8ResetTestHooks();
        // The default back end needs a display; these tests count calls on the null one.
        SetD3D8BackendFactory([] { return std::make_unique<D3D8NullBackend>(); });
        SetD3D8LogSink(&Capture);
        Logged().clear();
        // The counts are shared by the whole process; without this a test would also see the calls
        // of the one before it.
        D3D8NullBackend::SharedCounts() = D3D8NullBackend::Counts{};
        // The process id keeps class names apart between test processes; its digits are ASCII, so
        // they widen to UTF-16 one by one.
        const std::string pid = std::to_string(getpid());
        m_className = u"D3D8 Test " + std::u16string(pid.begin(), pid.end());
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = m_className.c_str();
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
    }

    void TearDown() override
    {
        if (m_device != nullptr) {
            m_device->Release();
        }
        if (m_d3d != nullptr) {
            m_d3d->Release();
        }
        SetD3D8LogSink(nullptr);
        SetD3D8BackendFactory(nullptr);
        D3D8ResetTestHooks();
        ResetWindowingState();
    }

    HWND MakeWindow(DWORD style)
    {
        HWND window =
            CreateWindowExW(0, m_className.c_str(), u"d3d8", style, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        return window;
    }

    static D3DPRESENT_PARAMETERS Parameters(HWND window, bool windowed, UINT width = 64, UINT height = 32)
    {
        return D3D8TestParameters(window, windowed, width, height, D3DPRESENT_INTERVAL_ONE);
    }

    // A windowed device on a new window, kept in m_device.
    IDirect3DDevice8* MakeDevice(bool windowed = true)
    {
        m_window = MakeWindow(windowed ? kWindowedStyle : kFullscreenStyle);
        D3DPRESENT_PARAMETERS p = Parameters(m_window, windowed);
        EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_device),
                  D3D_OK);
        return m_device;
    }

    std::u16string m_className;
    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
    HWND m_window = nullptr;
};
