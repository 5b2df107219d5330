/*
 * Exercises the window layer without a display: creation, closing, properties, geometry, focus,
 * titles, classes, icons and module lookup. The window procedure logs what it receives in s_sent,
 * and SentKinds turns that log into a list of message numbers to compare. Tests clear s_sent just
 * before the call they examine, since creating a window already sends messages. A test can step
 * into the procedure through s_handler, which returns true to answer a message itself and false to
 * leave it to the default handling.
 */
#include "platform/win32/WinWindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/WinDisplay.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinNative.h"
#include "tests/platform/win32/HeadlessWindowTest.h"

namespace {

using WinWindowTest = HeadlessWindowTest;

TEST_F(WinWindowTest, CloseDestroysThroughTheDefaultProcedure)
{
    HWND window = Create(kWindowedStyle);
    ASSERT_NE(window, nullptr);
    int world = 0;
    ASSERT_TRUE(SetPropW(window, u"pWorld", &world));
    HANDLE seenInDestroy = nullptr;
    // Returning false lets WM_CLOSE reach the default procedure, which is what destroys the
    // window. The lambda holds locals by reference, so they must outlive every message it sees
    // here.
    s_handler = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_DESTROY)
            seenInDestroy = GetPropW(hwnd, u"PWORLD"); // names compare without case, as atoms do
        return false;
    };
    s_sent.clear();
    // A posted message waits in the queue: nothing reaches the procedure until PeekMessageW takes
    // it and DispatchMessageW delivers it.
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageW(&message);

    EXPECT_EQ(SentKinds(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    EXPECT_EQ(seenInDestroy, &world); // the window still stands while it hears of its end
    EXPECT_FALSE(IsWindow(window));
    // Properties go with the window, so a lookup through the dead handle gives null, just as the
    // title change and a second DestroyWindow fail.
    EXPECT_EQ(GetPropW(window, u"pWorld"), nullptr);
    EXPECT_FALSE(SetWindowTextW(window, u"late"));
    EXPECT_FALSE(DestroyWindow(window));
    // Handles are never handed out twice.
    HWND next = Create(kWindowedStyle);
    EXPECT_NE(next, window);
}

TEST_F(WinWindowTest, AltF4ClosesThroughTheDefaultProcedure)
{
    HWND window = Create(kWindowedStyle);
    s_sent.clear();
    // SendMessageW runs the procedure before it returns, and all three messages are logged without
    // a pump. The default procedure therefore carries Alt+F4 through WM_CLOSE to WM_DESTROY inside
    // this one call. In lParam, bit 29 says that Alt is held and the low word is a repeat count of
    // 1.
    SendMessageW(window, WM_SYSKEYDOWN, VK_F4, 0x20000001);
    EXPECT_EQ(SentKinds(), (std::vector<UINT>{WM_SYSKEYDOWN, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WinWindowTest, PropertiesAreSetReplacedAndRemoved)
{
    HWND window = Create(kWindowedStyle);
    int a = 0;
    int b = 0;
    EXPECT_EQ(GetPropW(window, u"pWorld"), nullptr);
    EXPECT_TRUE(SetPropW(window, u"pWorld", &a));
    // Setting a name again replaces its value instead of adding a second entry, so a single
    // removal returns &b and leaves nothing behind &a.
    EXPECT_TRUE(SetPropW(window, u"pWorld", &b));
    EXPECT_EQ(GetPropW(window, u"pWorld"), &b);
    EXPECT_EQ(RemovePropW(window, u"pWorld"), &b);
    EXPECT_EQ(GetPropW(window, u"pWorld"), nullptr);
    EXPECT_EQ(RemovePropW(window, u"pWorld"), nullptr);
}

TEST_F(WinWindowTest, WindowedRectanglesAgreeWithTheAdjustedRectangle)
{
    RECT rect{0, 0, 1024, 768};
    // The rectangle goes in as the wanted client area and comes out as the outer one. It grows
    // outwards from 0,0, so left and top turn negative, and only the top also makes room for the
    // caption.
    ASSERT_TRUE(AdjustWindowRect(&rect, kWindowedStyle, 0));
    EXPECT_EQ(rect.left, -GetSystemMetrics(SM_CXFIXEDFRAME));
    EXPECT_EQ(rect.top, -GetSystemMetrics(SM_CYFIXEDFRAME) - GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(rect.right, 1024 + GetSystemMetrics(SM_CXFIXEDFRAME));
    EXPECT_EQ(rect.bottom, 768 + GetSystemMetrics(SM_CYFIXEDFRAME));

    // Creating at the adjusted position and size puts the client area exactly at 0,0 with 1024 by
    // 768, which the move below relies on.
    HWND window = Create(kWindowedStyle, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_EQ(outer.left, rect.left);
    EXPECT_EQ(outer.top, rect.top);
    EXPECT_EQ(outer.right, rect.right);
    EXPECT_EQ(outer.bottom, rect.bottom);

    // Moving keeps the size and reports the new client origin.
    s_sent.clear();
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, outer.left + 100, outer.top + 50, outer.right - outer.left,
                             outer.bottom - outer.top, SWP_SHOWWINDOW));
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_EQ(outer.left, rect.left + 100);
    EXPECT_EQ(outer.bottom - outer.top, rect.bottom - rect.top);
    ASSERT_FALSE(s_sent.empty());
    EXPECT_EQ(s_sent[0].message, WM_MOVE);
    // WM_MOVE carries the client origin, not the outer corner. The client area began at 0,0, so a
    // shift of 100,50 is also its new position, although outer.left + 100 is less than 100
    // wherever there is a frame.
    EXPECT_EQ(s_sent[0].lParam, MAKELPARAM(100, 50));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetFocus(), window); // SetWindowPos activates unless told not to
}

TEST_F(WinWindowTest, FullscreenWindowKeepsTheSizeItAskedFor)
{
    SetHeadlessWindows(true, 1920, 1080);
    RECT rect{0, 0, 1024, 768};
    // This style has no frame to add, so the adjusted rectangle equals the requested one.
    ASSERT_TRUE(AdjustWindowRect(&rect, kFullscreenStyle, 0));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);

    s_sent.clear();
    HWND window = Create(kFullscreenStyle, 0, 0, 1024, 768);
    ASSERT_NE(window, nullptr);
    // Visible from the start, and active like any window shown at creation.
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(SentKinds(), (std::vector<UINT>{WM_CREATE, WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    RECT client{};
    GetClientRect(window, &client);
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    EXPECT_EQ(outer.right, 1024);
    // While the full-screen window exists the screen metrics report its size, as if the display
    // mode had changed. Destroying it brings back the 1920 of the desktop, checked at the end.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    // Letterboxed into the desktop as a real full-screen window is: 1.40625 times, bars at the sides.
    int x = -1, y = -1, width = 0, height = 0;
    // The height limits the scale: 1080 / 768 = 1.40625. The width becomes 1024 * 1.40625 = 1440,
    // and the 480 columns left over are split into bars of 240.
    ASSERT_TRUE(GetPresentRect(window, &x, &y, &width, &height));
    EXPECT_EQ(x, 240);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 1440);
    EXPECT_EQ(height, 1080);
    DestroyWindow(window);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

TEST_F(WinWindowTest, ShowingActivatesAndMinimizingDeactivates)
{
    HWND window = Create(kWindowedStyle);
    EXPECT_FALSE(IsWindowVisible(window)); // the windowed style has no WS_VISIBLE
    EXPECT_EQ(GetFocus(), nullptr);
    s_sent.clear();
    // The result tells whether the window was visible before the call, not whether the call
    // worked: false here, true when it is minimised below.
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_EQ(SentKinds(), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(GetFocus(), window);
    EXPECT_EQ(GetForegroundWindow(), window);
    s_sent.clear();
    EXPECT_EQ(SetFocus(window), window); // already there: nothing sent
    EXPECT_TRUE(s_sent.empty());

    EXPECT_TRUE(ShowWindow(window, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(window));
    // The log was empty before the minimise, so these positions are the indexes used next:
    // s_sent[0] is WM_SIZE and s_sent[1] is WM_ACTIVATE. On the way down WM_ACTIVATE comes before
    // WM_ACTIVATEAPP, the reverse of the order on activation.
    EXPECT_EQ(SentKinds(), (std::vector<UINT>{WM_SIZE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}));
    EXPECT_EQ(s_sent[0].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(HIWORD(s_sent[1].wParam), 1); // deactivated while minimised
    EXPECT_EQ(GetFocus(), nullptr);

    s_sent.clear();
    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(SentKinds(), (std::vector<UINT>{WM_SIZE, WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(GetFocus(), window);
}

TEST_F(WinWindowTest, ForcedFocusOverridesTheRealFocus)
{
    HWND window = Create(kWindowedStyle);
    // SW_SHOWNA shows the window without activating it, so the real focus is still empty and the
    // override alone explains the next answer.
    ShowWindow(window, SW_SHOWNA);
    EXPECT_EQ(GetFocus(), nullptr);
    SetForcedFocus(ForcedFocus::Focused);
    EXPECT_EQ(GetFocus(), window);
    // This moves the real focus beneath the override. Unfocused then hides it without clearing it,
    // which is why None uncovers the window again.
    SetFocus(window);
    SetForcedFocus(ForcedFocus::Unfocused);
    EXPECT_EQ(GetFocus(), nullptr);
    SetForcedFocus(ForcedFocus::None);
    EXPECT_EQ(GetFocus(), window);
}

TEST_F(WinWindowTest, TitleIsKeptAndReadBackWithinCapacity)
{
    HWND window = Create(kWindowedStyle);
    ASSERT_TRUE(SetWindowTextW(window, u"Tpx Saga - Tarvimond"));
    char16_t title[64];
    // The length leaves out the terminator: the title has 20 characters.
    EXPECT_EQ(GetWindowTextW(window, title, 64), 20);
    EXPECT_EQ(std::u16string(title), u"Tpx Saga - Tarvimond");
    char16_t shortTitle[4];
    // The capacity includes the terminator, so a buffer of 4 takes 3 characters and the title is
    // cut to fit.
    EXPECT_EQ(GetWindowTextW(window, shortTitle, 4), 3);
    EXPECT_EQ(std::u16string(shortTitle), u"Tpx");
    EXPECT_EQ(FindWindowW(m_className.c_str(), u"Tpx Saga - Tarvimond"), window);
    // A matching class is not enough: the title has to match too.
    EXPECT_EQ(FindWindowW(m_className.c_str(), u"other"), nullptr);
}

TEST_F(WinWindowTest, ClassesAreUniqueAndOutliveTheirWindows)
{
    WNDCLASSW again{};
    again.lpfnWndProc = &Record;
    again.lpszClassName = m_className.c_str();
    // The fixture has already registered this name, and a duplicate is refused with 0 instead of
    // replacing the first procedure.
    EXPECT_EQ(RegisterClassW(&again), 0);
    EXPECT_EQ(
        CreateWindowExW(0, u"No Such Class", u"", kWindowedStyle, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    HWND window = Create(kWindowedStyle);
    // A class stays registered as long as a window uses it. Once the window is destroyed the same
    // call succeeds, and creation by that name then fails.
    EXPECT_FALSE(UnregisterClassW(m_className.c_str(), nullptr));
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassW(m_className.c_str(), nullptr));
    EXPECT_EQ(Create(kWindowedStyle), nullptr);
}

TEST_F(WinWindowTest, CreationFailsWhenTheProcedureRefusesIt)
{
    // The result is set to -1 for each message but counts only where the handler returns true,
    // that is for WM_CREATE. That answer refuses the window: it still hears WM_DESTROY, and the
    // caller gets null.
    s_handler = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        *result = -1;
        return message == WM_CREATE;
    };
    EXPECT_EQ(Create(kWindowedStyle), nullptr);
    EXPECT_EQ(SentKinds(), (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
}

TEST_F(WinWindowTest, StockHandlesAndTheIconResource)
{
    EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
    EXPECT_NE(LoadIconW(nullptr, IDI_APPLICATION), nullptr);
    // The program's own icon 131 can't be found until its pixels are registered, unlike the stock
    // icon above, which needs no module.
    EXPECT_EQ(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(131)), nullptr);
    const uint32_t pixels[4] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0x00000000};
    EXPECT_FALSE(RegisterIconResource(131, pixels, 0, 2));
    // The size alone has to decide this refusal, as 2 by 257 would take 514 pixels and the array
    // holds 4.
    EXPECT_FALSE(RegisterIconResource(131, pixels, 2, 257));
    ASSERT_TRUE(RegisterIconResource(131, pixels, 2, 2));
    EXPECT_NE(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(131)), nullptr);
}

TEST(WinModule, SetProcessDpiAwareIsReachedThroughUser32)
{
    HMODULE user32 = LoadLibraryW(u"user32.dll");
    ASSERT_NE(user32, nullptr);
    // Library names compare without case, so both spellings give the same handle.
    EXPECT_EQ(LoadLibraryW(u"USER32.DLL"), user32);
    using SetAwareFunc = BOOL (*)();
    const auto setAware = reinterpret_cast<SetAwareFunc>(GetProcAddress(user32, "SetProcessDPIAware"));
    ASSERT_NE(setAware, nullptr);
    EXPECT_EQ(setAware(), 1);
    // An export or a library that the layer doesn't provide comes back as null, so code that
    // probes for optional features can take its fallback.
    EXPECT_EQ(GetProcAddress(user32, "SetProcessDpiAwarenessContext"), nullptr);
    EXPECT_TRUE(FreeLibrary(user32));
    EXPECT_EQ(LoadLibraryW(u"d3d8.dll"), nullptr);
    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
}

} // namespace
