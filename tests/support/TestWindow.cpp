/*
 * Opens a real window through the platform layer and fills a WorldData by hand to match a window's
 * size. The two functions share no state, so a test passes the same width and height to both.
 */
#include "tests/support/TestWindow.h"

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/win32/WinWindow.h"

namespace {

constexpr DWORD kWindowedStyle = 0x06CA0000;

} // namespace

HWND OpenTestWindow(const char16_t* name, int width, int height)
{
    const std::string pid = std::to_string(getpid());
    // The process id keeps the class apart from those of other test programs on the display. Its
    // digits are ASCII, so widening them one by one is enough.
    const std::u16string className = std::u16string(name) + u" " + std::u16string(pid.begin(), pid.end());
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = className.c_str();
    RegisterClassW(&windowClass); // fails harmlessly once the class exists
    RECT rect{0, 0, width, height};
    // Grows the rectangle by the frame, so that the client area, not the outer window, gets the
    // asked size.
    AdjustWindowRect(&rect, kWindowedStyle, 0);
    HWND window = nullptr;
    // Right after another window closed its display connection, opening one may fail for a
    // moment under Xvfb.
    for (int attempt = 0; attempt < 5 && !window; ++attempt) {
        // The first attempt does not wait; five failures cost 400 ms.
        if (attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window = CreateWindowExW(0, className.c_str(), name, kWindowedStyle, 0, 0, rect.right - rect.left,
                                 rect.bottom - rect.top, GetDesktopWindow(), nullptr, nullptr, nullptr);
    }
    if (window)
        ShowWindow(window, 1);
    return window;
}

// Keeps the math pointer, so the helper must outlive wd. Sizes are narrowed to 16 bits and must
// not exceed 65535.
void SetUpWindowData(WorldData* wd, CMathHelper* math, int width, int height, uint32_t clearColor)
{
    wd->m_pMathHelper = math;
    wd->m_vScale = CVector3(1.0f, 1.0f, 1.0f);
    wd->m_wVirtualWidth = wd->m_wRealWidth = static_cast<uint16_t>(width);
    wd->m_wVirtualHeight = wd->m_wRealHeight = static_cast<uint16_t>(height);
    wd->m_nColorDepth = 32;
    wd->m_bAlpha[0] = 1;
    wd->m_fViewNear = 1.0f;
    wd->m_fViewFar = 20000.0f;
    wd->m_fViewNearScreen = -1000.0f;
    wd->m_fViewFarScreen = 1000.0f;
    wd->m_fViewFieldDeg = 45.0f;
    wd->m_dwClearColor = clearColor;
    math->MatrixIdentity(&wd->m_matCamera);
    math->MatrixIdentity(&wd->m_matView3D);
    math->MatrixIdentity(&wd->m_matView2D);
}
