// Windows over real SDL windows on the X display: GL-capable native windows, focus without a
// window manager, native windows outliving DestroyWindow, and the full-screen letterbox.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/WinDisplay.h"
#include "platform/win32/WinMessage.h"
#include "platform/win32/WinNative.h"
#include "platform/win32/WinWindow.h"

namespace {

// The WS_VISIBLE bit, 0x10000000, is clear here and set in the full-screen style. Windows of this
// style therefore start hidden, and full-screen ones appear on creation.
constexpr DWORD kWindowedStyle = 0x06CA0000;
constexpr DWORD kFullscreenStyle = 0x96080000;

// The window procedure is a plain function with no access to the fixture, so its log lives at
// namespace scope and SetUp empties it for each test.
std::vector<UINT> g_received;

// Logs the message and then passes it on, so default behaviour such as destroying on WM_CLOSE
// stays in place.
LRESULT Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_received.push_back(message);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class WinWindowGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        ResetWindowingState();
        g_received.clear();
        const std::string pid = std::to_string(getpid());
        // The process id keeps the class name distinct between test processes running at once. Its
        // digits are plain ASCII, so widening them one by one gives valid UTF-16.
        m_className = u"Layer GL Test " + std::u16string(pid.begin(), pid.end());
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Record;
        windowClass.lpszClassName = m_className.c_str();
        ASSERT_NE(RegisterClassW(&windowClass), 0);
    }

    void TearDown() override { ResetWindowingState(); }

    // The size is that of the outer window. A test that needs an exact client area in the windowed
    // style has to adjust its rectangle first.
    HWND Create(DWORD style, int width, int height)
    {
        return CreateWindowExW(0, m_className.c_str(), u"Tpx Saga - Tarvimond", style, 0, 0, width, height,
                               GetDesktopWindow(), nullptr, nullptr, nullptr);
    }

    // Takes messages until the condition holds, for at most the given number of 10 ms rounds.
    template <class Condition> static bool PumpUntil(Condition condition, int rounds = 200)
    {
        // The condition is tried before each round, so one that already holds costs no delay. The
        // default of 200 rounds allows about 2 seconds plus the time spent on messages, and the
        // return line tries once more after the last round.
        for (int i = 0; i < rounds && !condition(); ++i) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            SDL_Delay(10);
        }
        return condition();
    }

    std::u16string m_className;
};

TEST_F(WinWindowGlTest, WindowedWindowIsGlCapableAndAppearsOnlyWhenShown)
{
    RECT rect{0, 0, 640, 480};
    AdjustWindowRect(&rect, kWindowedStyle, 0);
    HWND window = Create(kWindowedStyle, rect.right - rect.left, rect.bottom - rect.top);
    ASSERT_NE(window, nullptr);
    SDL_Window* native = GetNativeWindow(window);
    ASSERT_NE(native, nullptr);
    const Uint32 flags = SDL_GetWindowFlags(native);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
    EXPECT_STREQ(SDL_GetWindowTitle(native), "Tpx Saga - Tarvimond");
    int width = 0, height = 0;
    // SDL's size is the client area, without the frame that AdjustWindowRect added, so it is back
    // at 640 by 480.
    SDL_GetWindowSize(native, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    SetFocus(window);
    EXPECT_FALSE(SDL_GetWindowFlags(native) & SDL_WINDOW_HIDDEN);
    EXPECT_EQ(GetFocus(), window);
    // The display gives the keyboard to the window although no window manager runs.
    EXPECT_TRUE(PumpUntil([&] { return SDL_GetKeyboardFocus() == native; }));
    EXPECT_EQ(GetFocus(), window);
}

TEST_F(WinWindowGlTest, NativeWindowAndItsContextOutliveDestroyWindow)
{
    HWND first = Create(kWindowedStyle, 320, 240);
    ASSERT_NE(first, nullptr);
    SDL_Window* native = GetNativeWindow(first);
    SDL_GLContext context = SDL_GL_CreateContext(native);
    ASSERT_NE(context, nullptr) << SDL_GetError();

    g_received.clear();
    ASSERT_TRUE(DestroyWindow(first));
    EXPECT_EQ(g_received, (std::vector<UINT>{WM_DESTROY}));
    EXPECT_FALSE(IsWindow(first));
    // The window handle is dead, yet it still leads to its SDL window, which is now only hidden. A
    // GL context made on that window can therefore stay in use until the program has another
    // window.
    EXPECT_EQ(GetNativeWindow(first), native);
    EXPECT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_HIDDEN);
    EXPECT_EQ(SDL_GL_MakeCurrent(native, context), 0) << SDL_GetError();

    // The same context goes on to the next window, as on the full-screen switch.
    HWND second = Create(kFullscreenStyle, 640, 480);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(SDL_GL_MakeCurrent(GetNativeWindow(second), context), 0) << SDL_GetError();

    // This is the point where the native windows of destroyed handles really go. It leaves live
    // windows alone, and the context has already moved to the second one.
    ReleaseDestroyedWindows();
    EXPECT_EQ(GetNativeWindow(first), nullptr);
    EXPECT_NE(GetNativeWindow(second), nullptr);
    // The context is still current on the second window, so it is released from the thread before
    // it is deleted.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context);
}

TEST_F(WinWindowGlTest, FullscreenWindowIsLetterboxedAndKeepsItsSize)
{
    HWND window = Create(kFullscreenStyle, 640, 400);
    ASSERT_NE(window, nullptr);
    SDL_Window* native = GetNativeWindow(window);
    // The desktop full-screen flag is several bits and includes that of plain full screen.
    // Comparing the whole mask tells the two apart, where a test for non-zero would not.
    EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The condition never holds, so this simply handles messages for 20 rounds, about 200 ms.
    PumpUntil([] { return false; }, 20); // let the display settle the size
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 400);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 400);

    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(native, &drawableWidth, &drawableHeight);
    // The expected rectangle follows from the drawable's real size, so the test holds on displays
    // of other sizes too.
    const PresentRect expected = ComputePresentRect(640, 400, drawableWidth, drawableHeight);
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(GetPresentRect(window, &x, &y, &width, &height));
    EXPECT_EQ(x, expected.x);
    EXPECT_EQ(y, expected.y);
    EXPECT_EQ(width, expected.width);
    EXPECT_EQ(height, expected.height);
    if (drawableWidth == 1024 && drawableHeight == 768) { // the test display
        // The width limits the scale: 1024 / 640 = 1.6. The picture is 400 * 1.6 = 640 high, and
        // the 128 rows left over make two bars of 64.
        EXPECT_EQ(y, 64);
        EXPECT_EQ(height, 640);
    }

    // The pointer in the middle of the screen is the middle of the picture.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(native);
    motion.motion.x = drawableWidth / 2;
    motion.motion.y = drawableHeight / 2;
    // The event goes straight to the translation instead of through SDL's queue, so no real
    // pointer movement is needed.
    TranslateSdlEvent(motion);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    // On a 1024 by 768 display the pointer is at 512,384. Taking off the 64 rows of the top bar
    // and dividing by 1.6 gives 320,200, in the client's own coordinates.
    EXPECT_EQ(LOWORD(message.lParam), 320);
    EXPECT_EQ(HIWORD(message.lParam), 200);
}

TEST_F(WinWindowGlTest, CloseButtonAndTerminationArriveAsClose)
{
    HWND window = Create(kWindowedStyle, 320, 240);
    ASSERT_NE(window, nullptr);
    PumpUntil([] { return false; }, 20);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(GetNativeWindow(window));
    // The first close names its window by id. The signal that follows names none, and still has to
    // arrive as WM_CLOSE for this window.
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    // SIGTERM (as SIGINT and the window manager's quit) reaches SDL as its quit event.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    std::vector<MSG> closes;
    MSG message;
    // The closes are collected without being dispatched, because the first would otherwise destroy
    // the window that the second is meant for.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message == WM_CLOSE)
            closes.push_back(message);
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[0].hwnd, window);
    EXPECT_EQ(closes[1].hwnd, window);
}

TEST_F(WinWindowGlTest, GetMessageWaitsForTheFrameTimer)
{
    HWND window = Create(kWindowedStyle, 320, 240);
    ASSERT_NE(window, nullptr);
    // With no callback, the timer reports by a WM_TIMER message to the window.
    ASSERT_NE(SetTimer(window, 0, 30, nullptr), 0u);
    MSG message;
    // Blocks until the 30 ms have passed. The filter lets only WM_TIMER end the wait, so messages
    // left from creation don't, and 1 means a message other than WM_QUIT.
    ASSERT_EQ(GetMessageW(&message, nullptr, WM_TIMER, WM_TIMER), 1);
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(message.message, WM_TIMER);
}

} // namespace
