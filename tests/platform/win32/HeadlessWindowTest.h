// A fixture for the window layer without a display: headless windows of a class of its own whose
// procedure records every message it gets, and a tick count the test sets.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/WinMessage.h"
#include "platform/win32/WinTime.h"
#include "platform/win32/WinWindow.h"

struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class HeadlessWindowTest : public ::testing::Test {
protected:
    static constexpr DWORD kWindowedStyle = 0x06CA0000;
    static constexpr DWORD kFullscreenStyle = 0x96080000;

    void SetUp() override
    {
        ResetWindowingState();
        SetHeadlessWindows(true);
        SetTickCountSource([this] { return m_now; });
        s_sent.clear();
        s_handler = nullptr;
        // Per process, so that test programs running side by side never find each other's windows.
        const std::string pid = std::to_string(getpid());
        m_className = u"Layer Test " + std::u16string(pid.begin(), pid.end());
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Record;
        windowClass.lpszClassName = m_className.c_str();
        ASSERT_NE(RegisterClassW(&windowClass), 0);
    }

    void TearDown() override
    {
        ResetWindowingState();
        ResetTimeSources();
        s_handler = nullptr;
    }

    HWND Create(DWORD style, int x = 0, int y = 0, int width = 640, int height = 480)
    {
        return CreateWindowExW(0, m_className.c_str(), u"test", style, x, y, width, height, GetDesktopWindow(), nullptr,
                               nullptr, nullptr);
    }

    static std::vector<MSG> Drain()
    {
        std::vector<MSG> messages;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            messages.push_back(message);
        return messages;
    }

    static std::vector<UINT> SentKinds()
    {
        std::vector<UINT> kinds;
        kinds.reserve(s_sent.size());
        for (const SentMessage& sent : s_sent)
            kinds.push_back(sent.message);
        return kinds;
    }

    // Return true from the handler to answer a message instead of DefWindowProcW.
    using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;

    static LRESULT Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        s_sent.push_back(SentMessage{hwnd, message, wParam, lParam});
        LRESULT result = 0;
        if (s_handler && s_handler(hwnd, message, wParam, lParam, &result))
            return result;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    inline static std::vector<SentMessage> s_sent;
    inline static Handler s_handler;
    std::u16string m_className;
    DWORD m_now = 1000;
};
