// A whole start of the shell on the X display with a test 3D module: the real window, its
// title and focus, frames, the full-screen switch there and back, and the end on WM_CLOSE; the
// settings dialog under GTK and its end on a signal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "core/SelectPlatform.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinMessage.h"
#include "platform/win32/WinNative.h"
#include "tests/app/ShellFixture.h"
#include "tools/datakit/SettingsTextWriter.h"

namespace {

class ShellGlTest : public ShellTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        ShellTest::SetUp();
    }
    bool UseHeadlessWindows() const override { return false; }
};

struct WindowState {
    bool fullscreen = false;
    RECT outer{};
    RECT client{};
    bool nativeFullscreen = false;
};

WindowState StateOf(HWND hwnd, const WorldData* wd)
{
    WindowState state;
    state.fullscreen = wd->m_bFullscreen != 0;
    GetWindowRect(hwnd, &state.outer);
    GetClientRect(hwnd, &state.client);
    SDL_Window* native = GetNativeWindow(hwnd);
    state.nativeFullscreen = native && (SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    return state;
}

TEST_F(ShellGlTest, WindowRunsFramesSwitchesThereAndBackAndEndsOnClose)
{
    UseFakeRenderer();
    m_shiftDown = true; // a window with a caption, whatever the settings say
    std::string title;
    WindowState first, switched, back;
    int switchResults[2] = {-1, -1};
    HWND last = nullptr;
    g_run.onFrame = [&](CHiddenObjectsWorld& world, int frame) {
        WorldData* wd = world.m_pWorldData;
        const HWND hwnd = world.m_pWindow->hWnd;
        last = hwnd;
        switch (frame) {
        case 2:
            title = SDL_GetWindowTitle(GetNativeWindow(hwnd));
            first = StateOf(hwnd, wd);
            break;
        case 3:
            switchResults[0] = world.SetFullscreen(true);
            break;
        case 4:
            switched = StateOf(hwnd, wd);
            break;
        case 5:
            switchResults[1] = world.SetFullscreen(false);
            break;
        case 6:
            back = StateOf(hwnd, wd);
            break;
        case 8:
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
    };
    bool nativeAtUnload = false;
    g_renderer.onUnload = [&] { nativeAtUnload = last && GetNativeWindow(last) != nullptr; };

    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(g_run.frames, 8);
    EXPECT_EQ(title, "Tpx Saga - Tarvimond");
    EXPECT_EQ(g_run.focused, std::vector<uint8_t>(8, 1));

    EXPECT_EQ(switchResults[0], 0);
    EXPECT_EQ(switchResults[1], 0);
    EXPECT_FALSE(first.fullscreen);
    EXPECT_FALSE(first.nativeFullscreen);
    EXPECT_TRUE(switched.fullscreen);
    EXPECT_TRUE(switched.nativeFullscreen);
    EXPECT_EQ(switched.client.right, 1024);
    EXPECT_EQ(switched.client.bottom, 768);
    EXPECT_EQ(back.fullscreen, first.fullscreen);
    EXPECT_EQ(back.nativeFullscreen, first.nativeFullscreen);
    EXPECT_EQ(back.client.right, first.client.right);
    EXPECT_EQ(back.client.bottom, first.client.bottom);
    EXPECT_EQ(back.outer.left, first.outer.left);
    EXPECT_EQ(back.outer.top, first.outer.top);

    // The renderer let go of its window before the native window went.
    EXPECT_TRUE(nativeAtUnload);
    EXPECT_EQ(GetNativeWindow(last), nullptr);
}

TEST_F(ShellGlTest, SigintDuringTheSettingsDialogEndsTheStartThroughExit)
{
    UseFakeRenderer();
    SettingsTextWriter engine;
    engine.Section("WORLD");
    engine.Key("ASK_ME_ON_START", "1");
    UseTexts(engine.Text(), {});
    GtkDialogProbe probe;
    probe.script = {DialogAction::Select(IDC_RESOLUTION, 9)};
    probe.signal = SIGINT;
    SetGtkDialogProbe(&probe);
    // The error box that follows "EXIT" is the real one: it must not wait for an answer.
    SetMessageBoxSink({});
    testing::internal::CaptureStderr();

    EXPECT_EQ(Run(), -1);
    const std::string written = testing::internal::GetCapturedStderr();
    SetGtkDialogProbe(nullptr);
    EXPECT_TRUE(probe.shown) << "GTK could not open the display";
    EXPECT_EQ(probe.title, u"QuorvelSDK - Select platform :");
    EXPECT_EQ(written, "Error (v1,203): An error occurred while loading.\n\nThe application will now exit.\n");
    EXPECT_EQ(g_renderer.created, 0);
    EXPECT_EQ(g_run.frames, 0);
}

} // namespace
