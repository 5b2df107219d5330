// The screen of the X display, read back for whole runs of the program: the titles of its
// windows and its pixels; and its keyboard and pointer, pressed through the XTEST extension. Xlib
// stays inside XScreen.cpp, whose macros clash with the tests'.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class XScreen {
public:
    struct Picture {
        int width = 0, height = 0;
        std::vector<uint32_t> rgb; // 0xRRGGBB, rows from the top

        // The pixels within tolerance of the colour in each channel.
        int CountNear(uint32_t rgb, int tolerance) const;

    private:
        uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
    };

    XScreen();
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool Open() const;
    // The UTF-8 titles (_NET_WM_NAME, else WM_NAME) of every window.
    std::vector<std::string> Titles();
    // Whether a window of that title comes within the time, looking every 100 ms.
    bool WaitForTitle(const std::string& title, std::chrono::milliseconds timeout);
    // The root window's pixels; empty when they cannot be read.
    Picture Capture();
    // Alt+Enter to the window that has the focus: false without the XTEST extension.
    bool PressAltEnter();
    // Return to the window of that title, given the focus first: false without it or XTEST.
    bool PressReturnIn(const std::string& title);
    // A left click at (x, y) of the screen, the pointer moved there first: false without XTEST.
    bool ClickAt(int x, int y);
    // Whether a window of that title carries the property (of any type).
    bool HasProperty(const std::string& title, const std::string& property);

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};
