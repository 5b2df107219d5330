// The game world's main window: its rectangle, creation, placement, destruction, the switch
// between a window and full screen, and the window messages of the end, activation, the cursor
// and Alt+Enter, on headless windows.
#include "game/world/HiddenObjectsWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/WideString.h"
#include "platform/win32/WinDisplay.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessage.h"
#include "platform/win32/WinWindow.h"
#include "tests/game/world/FakeRenderer.h"
#include "tests/support/TestInstanceNames.h"

namespace {

// Puts the game world's main window through its life on a headless desktop, with a fake renderer
// that logs its calls and can be told to fail. Two paths are kept apart: messages the window
// itself receives go to a recording procedure, which notes whether the world was still attached
// and a display switch under way, while tests of the world's own handling call OnMessage directly.
// What the world posts is read back by draining the message queue. The fixture builds class, world
// and renderer in that order, and Start then brings up a loaded, visible window.
struct Received {
    UINT message;
    bool withWorld;
    uint8_t switching;
};

std::vector<Received> g_received;
bool g_failCreate = false;
// Points at the data of the fixture's current world, so it has to be set again whenever a test
// replaces that world. When null, messages are recorded with the switching flag as 0.
WorldData* g_worldData = nullptr;

// Records first and answers afterwards, so a refused creation is recorded too. The message goes on
// to the default procedure and not to the world.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_received.push_back(Received{message, GetPropW(hwnd, WORLD_PROPERTY) != nullptr,
                                  g_worldData ? g_worldData->m_bSwitchingDisplay : uint8_t{0}});
    // By the rules of Win32, -1 as the answer to WM_CREATE destroys the new window and makes its
    // creation return null.
    if (message == WM_CREATE && g_failCreate)
        return -1;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

class HiddenObjectsWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The windowing state and the globals outlive a test, so they are put back before anything
        // is built on them.
        ResetWindowingState();
        UseTestInstanceNames();
        SetHeadlessWindows(true, 1280, 1024);
        g_renderer = FakeRendererState{};
        g_received.clear();
        g_failCreate = false;
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &RecordingProc;
        windowClass.lpszClassName = MAIN_WINDOW_CLASS;
        // The class must exist before CreateMainWindow can make a window of it, and its procedure
        // is what fills g_received.
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        m_world = std::make_unique<CHiddenObjectsWorld>();
        m_wd = g_worldData = m_world->m_pWorldData;
        // The application name becomes the window's title, which the creation test reads back.
        StrCopyW(m_world->m_GameData.m_wszAppName, APP_NAME_CHARS, u"Tarvimond");
        // The renderer has to be registered under number 2 before ValidateModules is asked for
        // that same number.
        ASSERT_EQ(RegisterFakeRenderer<2>(m_world.get()), 0);
        ASSERT_EQ(ValidateModules(2, 0, 0, 0, m_wd), 0);
    }

    void TearDown() override
    {
        // Tests that failed to create a window, or destroyed it themselves, leave the handle null.
        // Otherwise the window goes first, while the world that takes it down still exists.
        if (m_info.hWnd)
            m_world->DestroyMainWindow(&m_info);
        m_world->Unload();
        m_world.reset();
        // RecordingProc reads through this pointer, so it must not be left on a world that is
        // gone.
        g_worldData = nullptr;
        ResetWindowingState();
    }

    // The shell's order: window, world, placement, showing. The framework's part of the load is
    // enough for the window: the fake renderer makes no font.
    void Start(bool fullscreen, uint16_t width = 1024, uint16_t height = 768)
    {
        // An ASSERT here ends Start only, not the test that called it.
        ASSERT_EQ(m_world->CreateMainWindow(width, height, fullscreen, 0, &m_info), 0);
        // The qualified name calls the base class's load and bypasses any override in the game's
        // world.
        ASSERT_EQ(m_world->CWorld::Load(m_info.hWnd, width, height, 32, fullscreen, false, true, 1,
                                        u"Data_full_Win32\\", 0xFFFF, 0xFFFF),
                  0);
        m_world->CenterMainWindow(&m_info);
        m_world->ShowMainWindow(&m_info);
        // Drops what starting up caused, so a test sees only the calls and messages of its own
        // steps. Posted messages stay in the queue until Drain.
        g_renderer.calls.clear();
        g_received.clear();
    }

    // Takes every waiting message off the queue without dispatching it, WM_QUIT included, since
    // PeekMessageW hands that one over like the others. A second call returns only what was posted
    // in between.
    static std::vector<MSG> Drain()
    {
        std::vector<MSG> messages;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            messages.push_back(message);
        return messages;
    }

    // The world keeps the address of m_info once the window is shown, and a switch writes the new
    // handle into it. The record must therefore stay in place for as long as the world uses it.
    std::unique_ptr<CHiddenObjectsWorld> m_world;
    WorldData* m_wd = nullptr;
    MainWindowInfo m_info{};
};

TEST_F(HiddenObjectsWorldTest, WindowRectangleHasAFrameOnlyWhenWindowed)
{
    // For a client area of 1024 by 768 the frame gives left -3, top -(20 + 3) = -23, right 1024 +
    // 3 = 1027 and bottom 768 + 3 = 771, so the outer size is 1030 by 794.
    struct Case {
        bool fullscreen;
        RECT expected;
    };
    // Our frame: 3 pixels around, a 20-pixel caption above; a full-screen window has none.
    for (const Case& c : {Case{false, {-3, -23, 1027, 771}}, Case{true, {0, 0, 1024, 768}}}) {
        RECT rect{};
        EXPECT_EQ(m_world->ComputeWindowRect(&rect, 1024, 768, c.fullscreen), &rect);
        EXPECT_TRUE(SameRect(rect, c.expected)) << c.fullscreen << ": " << Describe(rect);
    }
}

TEST_F(HiddenObjectsWorldTest, CreatedWindowCarriesTheWorldAndOnlyFullScreenShowsAtOnce)
{
    for (const bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen);
        MainWindowInfo info{};
        ASSERT_EQ(m_world->CreateMainWindow(1024, 768, fullscreen, 0, &info), 0);
        ASSERT_NE(info.hWnd, nullptr);
        // The window carries the world's address as a property, which is how code holding only the
        // handle finds its world.
        EXPECT_EQ(GetPropW(info.hWnd, WORLD_PROPERTY), static_cast<HANDLE>(m_world.get()));
        // A windowed window stays hidden until it is placed, so it is not seen jumping to the
        // centre; a full-screen one needs no placing.
        EXPECT_EQ(IsWindowVisible(info.hWnd) != 0, fullscreen);
        RECT client{};
        ASSERT_TRUE(GetClientRect(info.hWnd, &client));
        // The requested size is that of the client area. The frame comes on top of it.
        EXPECT_EQ(client.right, 1024);
        EXPECT_EQ(client.bottom, 768);
        char16_t title[64];
        GetWindowTextW(info.hWnd, title, 64);
        EXPECT_EQ(std::u16string(title), u"Tarvimond");
        m_world->DestroyMainWindow(&info);
    }
}

TEST_F(HiddenObjectsWorldTest, FailedCreationLeavesNoWindow)
{
    g_failCreate = true;
    // A made-up handle goes in, so the null afterwards proves that the failure overwrites it.
    // TearDown relies on that null to leave the window alone.
    m_info.hWnd = reinterpret_cast<HWND>(uintptr_t{0x1234});
    EXPECT_EQ(m_world->CreateMainWindow(1024, 768, false, 0, &m_info), ERR_FAILED);
    EXPECT_EQ(m_info.hWnd, nullptr);
}

TEST_F(HiddenObjectsWorldTest, CentringUsesTheRealOuterSizeAndKeepsTheCaptionOnScreen)
{
    // For the first case (1280 - 1030) / 2 = 125 and (1024 - 794) / 2 = 115. The scaled window
    // measures 512 + 6 by 384 + 26 and lands at 381, 307. On the small desktop (800 - 1030) / 2
    // would be -115, which is held at 0 so that the caption can still be reached.
    struct Case {
        const char* name;
        int desktopWidth, desktopHeight;
        uint16_t width, height; // client size of the window
        bool fullscreen;
        int left, top; // expected outer position
    };
    const Case cases[] = {
        {"larger desktop", 1280, 1024, 1024, 768, false, (1280 - 1030) / 2, (1024 - 794) / 2},
        // A window of half the layout size (scale 0.5) is centred by its own size.
        {"scaled window", 1280, 1024, 512, 384, false, (1280 - 518) / 2, (1024 - 410) / 2},
        {"smaller desktop", 800, 600, 1024, 768, false, 0, 0},
        {"full screen stays", 1280, 1024, 1024, 768, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetHeadlessWindows(true, c.desktopWidth, c.desktopHeight);
        // The layout size stays at 1024 by 768 in all cases, so centring by it instead of by the
        // window's own size would misplace the scaled window.
        m_wd->m_wVirtualWidth = 1024;
        m_wd->m_wVirtualHeight = 768;
        m_wd->m_bFullscreen = c.fullscreen;
        MainWindowInfo info{};
        ASSERT_EQ(m_world->CreateMainWindow(c.width, c.height, c.fullscreen, 0, &info), 0);
        RECT before{};
        GetWindowRect(info.hWnd, &before);
        EXPECT_EQ(m_world->CenterMainWindow(&info), 0);
        RECT after{};
        GetWindowRect(info.hWnd, &after);
        EXPECT_EQ(after.left, c.left) << Describe(after);
        EXPECT_EQ(after.top, c.top) << Describe(after);
        // Placing may move the window but not resize it.
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
        // A windowed window was created hidden, so it is the centring that made it visible.
        EXPECT_TRUE(IsWindowVisible(info.hWnd));
        m_world->DestroyMainWindow(&info);
    }
}

TEST_F(HiddenObjectsWorldTest, ShowingKeepsTheRecordAndFocusesTheWindow)
{
    ASSERT_EQ(m_world->CreateMainWindow(1024, 768, false, 0, &m_info), 0);
    EXPECT_EQ(m_world->ShowMainWindow(&m_info), 0);
    // The world keeps the caller's record itself, not a copy. That is how a later switch can hand
    // the new window's handle back through it.
    EXPECT_EQ(m_world->m_pWindow, &m_info);
    EXPECT_TRUE(IsWindowVisible(m_info.hWnd));
    EXPECT_EQ(GetFocus(), m_info.hWnd);
}

TEST_F(HiddenObjectsWorldTest, DestroyingDetachesTheWorldBeforeTheWindowGoes)
{
    ASSERT_EQ(m_world->CreateMainWindow(1024, 768, false, 0, &m_info), 0);
    // DestroyMainWindow clears the handle in the record, so a copy is needed to ask whether the
    // window is really gone.
    const HWND hwnd = m_info.hWnd;
    g_received.clear();
    EXPECT_EQ(m_world->DestroyMainWindow(&m_info), 0);
    EXPECT_EQ(m_info.hWnd, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    bool destroyed = false;
    for (const Received& r : g_received)
        if (r.message == WM_DESTROY) {
            destroyed = true;
            // The property is removed before the window is destroyed, so whoever handles
            // WM_DESTROY finds no world behind the handle.
            EXPECT_FALSE(r.withWorld);
        }
    EXPECT_TRUE(destroyed);
}

TEST_F(HiddenObjectsWorldTest, SwitchToTheCurrentStateDoesNothing)
{
    Start(false);
    const HWND hwnd = m_info.hWnd;
    // Start emptied the renderer's log, so any call found in it afterwards would come from this
    // request.
    EXPECT_EQ(m_world->SetFullscreen(false), 0);
    EXPECT_EQ(m_info.hWnd, hwnd);
    EXPECT_TRUE(g_renderer.calls.empty());
}

TEST_F(HiddenObjectsWorldTest, SwitchingTwiceReturnsToTheFirstState)
{
    Start(false);
    const HWND first = m_info.hWnd;
    RECT firstRect{};
    GetWindowRect(first, &firstRect);

    ASSERT_EQ(m_world->SetFullscreen(true), 0);
    const HWND second = m_info.hWnd;
    // A switch builds a new window instead of restyling the old one, so handles saved before it
    // are dead afterwards.
    EXPECT_NE(second, first);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(GetPropW(second, WORLD_PROPERTY), static_cast<HANDLE>(m_world.get()));
    EXPECT_EQ(m_wd->m_bFullscreen, 1);
    EXPECT_EQ(m_wd->m_bSwitchingDisplay, 0);
    EXPECT_EQ(GetFocus(), second);
    ASSERT_GE(g_renderer.calls.size(), 2u);
    // The order matters: the renderer gives up its mode while bound to the old window, and takes
    // the new mode only on the new window.
    EXPECT_EQ(g_renderer.calls[0], "ReleaseVideoMode reset");
    EXPECT_EQ(g_renderer.calls[1], "SetVideoMode fullscreen reset");
    EXPECT_EQ(g_renderer.videoModeWindows.back(), second);
    // The old window learnt of its end while the switch was under way, and without the world.
    bool destroyed = false;
    for (const Received& r : g_received)
        if (r.message == WM_DESTROY) {
            destroyed = true;
            // The flag has to be up at this moment, because the end of a window quits the program
            // when no switch is under way.
            EXPECT_EQ(r.switching, 1);
            EXPECT_FALSE(r.withWorld);
        }
    EXPECT_TRUE(destroyed);
    bool cursor = false;
    // A WM_SETCURSOR is posted to the new window, and it is on that message that a full-screen
    // world confines the cursor.
    for (const MSG& message : Drain())
        cursor = cursor || (message.message == WM_SETCURSOR && message.hwnd == second);
    EXPECT_TRUE(cursor);

    ASSERT_EQ(m_world->SetFullscreen(false), 0);
    EXPECT_EQ(m_wd->m_bFullscreen, 0);
    RECT backRect{};
    GetWindowRect(m_info.hWnd, &backRect);
    // Coming back must include the centring: the window is a new one, yet it stands exactly where
    // the first one stood.
    EXPECT_TRUE(SameRect(backRect, firstRect)) << Describe(backRect) << " vs " << Describe(firstRect);
    RECT client{};
    GetClientRect(m_info.hWnd, &client);
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
}

TEST_F(HiddenObjectsWorldTest, SwitchRescalesToTheNewWindow)
{
    // A first window of half the layout size: the real size is half the virtual one.
    Start(false, 1024, 768);
    // Only the real size changes here: 512 / 1024 gives the scale 0.5 while the layout keeps its
    // 1024 by 768.
    m_world->OnResize(512, 384);
    ASSERT_FLOAT_EQ(m_wd->m_vScale.x, 0.5f);
    // The new window is made from the layout size again, so the scale returns to 1024 / 1024 = 1.
    ASSERT_EQ(m_world->SetFullscreen(true), 0);
    EXPECT_FLOAT_EQ(m_wd->m_vScale.x, 1.0f);
    EXPECT_FLOAT_EQ(m_wd->m_vScale.y, 1.0f);
    EXPECT_EQ(m_wd->m_wRealWidth, 1024);
    EXPECT_EQ(m_wd->m_wRealHeight, 768);
}

TEST_F(HiddenObjectsWorldTest, FailedSwitchClearsTheSwitchFlag)
{
    // What is left depends on how far the switch got. If the release fails, the old window is
    // untouched. If the creation fails, the old one is already gone and no new one exists, so the
    // program must quit. If the video mode fails, the new window stands without its mode and the
    // caller has to decide.
    struct Case {
        const char* name;
        bool failRelease, failCreate, failSetVideoMode;
        bool windowLeft; // and else the program is told to quit
        bool sameWindow;
    };
    const Case cases[] = {
        {"release fails", true, false, false, true, true},
        {"window creation fails", false, true, false, false, false},
        {"video mode fails", false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(false);
        const HWND before = m_info.hWnd;
        g_renderer.failReleaseVideoMode = c.failRelease;
        g_failCreate = c.failCreate;
        g_renderer.failSetVideoMode = c.failSetVideoMode;

        EXPECT_EQ(m_world->SetFullscreen(true), ERR_FAILED);
        // A flag left up would make the world take the next end of a window for part of a switch,
        // and the program would not quit.
        EXPECT_EQ(m_wd->m_bSwitchingDisplay, 0);
        EXPECT_EQ(m_info.hWnd != nullptr, c.windowLeft);
        EXPECT_EQ(m_info.hWnd == before, c.sameWindow);
        bool quit = false;
        for (const MSG& message : Drain())
            quit = quit || message.message == WM_QUIT;
        EXPECT_EQ(quit, !c.windowLeft);

        // The failures are turned off before cleaning up; with g_failCreate still set, the next
        // case could not even start.
        g_failCreate = false;
        g_renderer.failReleaseVideoMode = g_renderer.failSetVideoMode = false;
        if (m_info.hWnd)
            m_world->DestroyMainWindow(&m_info);
        m_world->Unload();
        // Each case gets a fresh world, and with it both data pointers and the renderer
        // registration have to be renewed.
        m_world = std::make_unique<CHiddenObjectsWorld>();
        m_wd = g_worldData = m_world->m_pWorldData;
        ASSERT_EQ(RegisterFakeRenderer<2>(m_world.get()), 0);
        ASSERT_EQ(ValidateModules(2, 0, 0, 0, m_wd), 0);
    }
}

TEST_F(HiddenObjectsWorldTest, AltEnterSwitchesOncePerPress)
{
    Start(false);
    // The handle is read from m_info at each call, so the messages follow the window that a switch
    // puts in place.
    const auto send = [&](uint32_t message, WPARAM key, LPARAM bits) {
        return m_world->OnMessage(WorldMessage{m_info.hWnd, message, key, bits});
    };
    // In a key message the low 16 bits hold the repeat count, bit 29 says that Alt is down, bit 30
    // that the key was down before, and bit 31 that it is being released. A release has both upper
    // bits set, hence 3 shifted by 30.
    constexpr LPARAM kAltDown = 1 | (LPARAM{1} << 29);
    constexpr LPARAM kAltUp = kAltDown | (LPARAM{3} << 30);

    // Alt+Enter held: the first key-down switches, the repeats do not.
    EXPECT_EQ(send(WM_SYSKEYDOWN, VK_RETURN, kAltDown), 0);
    EXPECT_EQ(m_wd->m_bFullscreen, 1);
    const HWND fullscreen = m_info.hWnd;
    // Bit 30 marks this as a repeat of a key still held. Without the guard a held Alt+Enter would
    // flip the display back and forth.
    EXPECT_EQ(send(WM_SYSKEYDOWN, VK_RETURN, kAltDown | (LPARAM{1} << 30)), 0);
    EXPECT_EQ(m_info.hWnd, fullscreen);
    // Another Alt key, or a key-down whose repeat count is even, switches nothing.
    EXPECT_EQ(send(WM_SYSKEYDOWN, 'A', kAltDown), 0);
    EXPECT_EQ(send(WM_SYSKEYDOWN, VK_RETURN, 2 | (LPARAM{1} << 29)), 0);
    EXPECT_EQ(m_info.hWnd, fullscreen);

    // Released and pressed again: back to the window.
    EXPECT_EQ(send(WM_SYSKEYUP, VK_RETURN, kAltUp), 0);
    EXPECT_EQ(send(WM_SYSKEYDOWN, VK_RETURN, kAltDown), 0);
    EXPECT_EQ(m_wd->m_bFullscreen, 0);
    EXPECT_NE(m_info.hWnd, fullscreen);
    EXPECT_EQ(send(WM_SYSKEYUP, VK_RETURN, kAltUp), 0);
}

TEST_F(HiddenObjectsWorldTest, MessagesTheWorldDoesNotKeepLeaveTheWindowItsDefault)
{
    Start(false);
    // The window's default turns Alt+F4 into a close and a close into the end: the world must
    // answer 0 for them, or the shell skips the default.
    constexpr LPARAM kAltDown = 1 | (LPARAM{1} << 29);
    // The Alt+F4 press has the same flag bits as a switching Alt+Enter press, so only the key code
    // tells them apart.
    const WorldMessage messages[] = {{m_info.hWnd, WM_SYSKEYDOWN, VK_F4, kAltDown},
                                     {m_info.hWnd, WM_SYSKEYUP, VK_F4, kAltDown | (LPARAM{3} << 30)},
                                     {m_info.hWnd, WM_CLOSE, 0, 0},
                                     {m_info.hWnd, WM_CHAR, 'a', 1}};
    for (const WorldMessage& message : messages) {
        SCOPED_TRACE(message.message);
        EXPECT_EQ(m_world->OnMessage(message), 0);
    }
}

TEST_F(HiddenObjectsWorldTest, AFailedAltEnterSwitchQuits)
{
    Start(false);
    g_renderer.failSetVideoMode = true;
    // After this failure a window still exists and SetFullscreen itself does not quit, as the
    // table of failed switches shows. The quit therefore comes from the handling of the key, which
    // answers 0 all the same.
    EXPECT_EQ(m_world->OnMessage(WorldMessage{m_info.hWnd, WM_SYSKEYDOWN, VK_RETURN, 1}), 0);
    EXPECT_EQ(m_world->OnMessage(WorldMessage{m_info.hWnd, WM_SYSKEYUP, VK_RETURN, 1}), 0);
    g_renderer.failSetVideoMode = false;
    bool quit = false;
    for (const MSG& message : Drain())
        quit = quit || message.message == WM_QUIT;
    EXPECT_TRUE(quit);
}

// The display mode the layer reports: the recorded one, else the desktop's at 32 bits.
DEVMODEW CurrentMode()
{
    DEVMODEW mode{};
    // Win32 wants the structure's size filled in by the caller before the call.
    mode.dmSize = sizeof(DEVMODEW);
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

TEST_F(HiddenObjectsWorldTest, AFullScreenWindowTakesTheModeWhenActivatedAndGivesItBackMinimised)
{
    Start(true);
    // Creating and showing may have left messages, which would otherwise be taken for the cursor
    // message looked for below.
    Drain();
    m_wd->m_nColorDepth = 16; // a depth of its own, so that the recorded mode shows
    const HWND hwnd = m_info.hWnd;
    // The low word of wParam carries the activation state and the high word the minimised flag,
    // kept at 0 here.
    const auto activate = [&](WORD state) {
        return m_world->OnMessage(WorldMessage{hwnd, WM_ACTIVATE, MAKEWPARAM(state, 0), 0});
    };
    // Looking empties the queue, so each call reports only a message posted since the last one.
    const auto cursorPosted = [&] {
        bool posted = false;
        for (const MSG& message : Drain())
            posted = posted || (message.message == WM_SETCURSOR && message.hwnd == hwnd);
        return posted;
    };

    EXPECT_EQ(activate(WA_INACTIVE), 0);
    // One call exactly: the device releases its mode and sets no other.
    EXPECT_EQ(g_renderer.calls, std::vector<std::string>{"ReleaseVideoMode reset"}) << "a DirectX device lets go first";
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(CurrentMode().dmBitsPerPel, 32u) << "the desktop's mode is back";
    EXPECT_TRUE(cursorPosted());

    // A click on the minimised window activates it as WA_CLICKACTIVE: that too restores it.
    for (const WORD state : {WA_CLICKACTIVE, WA_ACTIVE}) {
        SCOPED_TRACE(state);
        // Minimised afresh for each state, because the first round leaves the window restored. The
        // queue and log are then emptied, so that what follows is the work of the activation
        // alone.
        ShowWindow(hwnd, SW_MINIMIZE);
        Drain();
        g_renderer.calls.clear();
        EXPECT_EQ(activate(state), 0);
        // Activation brings back the display mode and the window without a call to the renderer.
        EXPECT_TRUE(g_renderer.calls.empty());
        EXPECT_FALSE(IsIconic(hwnd));
        const DEVMODEW mode = CurrentMode();
        EXPECT_EQ(mode.dmPelsWidth, 1024u);
        EXPECT_EQ(mode.dmPelsHeight, 768u);
        // The depth is the world's 16 and not the desktop's 32, so this mode was set from the
        // world's own data.
        EXPECT_EQ(mode.dmBitsPerPel, 16u);
        RECT rect{};
        GetWindowRect(hwnd, &rect);
        EXPECT_TRUE(SameRect(rect, RECT{0, 0, 1024, 768})) << Describe(rect);
        EXPECT_TRUE(cursorPosted());
    }

    // A device that cannot let go of its mode fails the message, and the window stays.
    g_renderer.failReleaseVideoMode = true;
    // The release comes before the minimising, and its failure ends the handling there. The error
    // is passed on as the answer to the message.
    EXPECT_EQ(activate(WA_INACTIVE), ERR_FAILED);
    EXPECT_FALSE(IsIconic(hwnd));
    // TearDown should meet a renderer that works again.
    g_renderer.failReleaseVideoMode = false;
}

TEST_F(HiddenObjectsWorldTest, ActivationLeavesAWindowAndASwitchAlone)
{
    Start(false);
    struct Case {
        const char* name;
        bool fullscreen;
        bool switching;
    };
    for (const Case& c : {Case{"a window", false, false}, Case{"a switch under way", true, true}}) {
        SCOPED_TRACE(c.name);
        // The flags alone are changed; the window underneath stays an ordinary one in both cases.
        m_wd->m_bFullscreen = c.fullscreen;
        m_wd->m_bSwitchingDisplay = c.switching;
        // Emptied first, so that the empty queue below shows that the message itself posted
        // nothing, not even a cursor message.
        Drain();
        EXPECT_EQ(m_world->OnMessage(WorldMessage{m_info.hWnd, WM_ACTIVATE, WA_INACTIVE, 0}), 0);
        EXPECT_TRUE(g_renderer.calls.empty());
        EXPECT_FALSE(IsIconic(m_info.hWnd));
        EXPECT_TRUE(Drain().empty());
    }
    m_wd->m_bFullscreen = 0;
    m_wd->m_bSwitchingDisplay = 0;
}

TEST_F(HiddenObjectsWorldTest, OnlyAnOpenGLDeviceKeepsItsModeWhenDeactivated)
{
    // SetUp has tied its world to renderer 2, so a new world is made and both data pointers move
    // over to it.
    m_world = std::make_unique<CHiddenObjectsWorld>();
    m_wd = g_worldData = m_world->m_pWorldData;
    ASSERT_EQ(RegisterFakeRenderer<4>(m_world.get()), 0);
    ASSERT_EQ(ValidateModules(4, 0, 0, 0, m_wd), 0);
    Start(true);
    EXPECT_EQ(m_world->OnMessage(WorldMessage{m_info.hWnd, WM_ACTIVATE, WA_INACTIVE, 0}), 0);
    // With renderer 2 the same message logs a ReleaseVideoMode. Here the device is left alone, yet
    // the window is still minimised.
    EXPECT_TRUE(g_renderer.calls.empty());
    EXPECT_TRUE(IsIconic(m_info.hWnd));
}

TEST_F(HiddenObjectsWorldTest, FullScreenConfinesTheCursorAndMinimisesOnCancel)
{
    // A window in the middle of the desktop, taken for a full-screen one by the flag alone, so
    // that its rectangle is not the screen's. Last, the full-screen one is minimised.
    Start(false);
    // The order counts: the full-screen round ends with the window minimised, so it has to come
    // last.
    for (const bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen);
        m_wd->m_bFullscreen = fullscreen;
        // The clip is shared by the whole desktop, so each round starts from a free cursor.
        ClipCursor(nullptr);
        EXPECT_EQ(m_world->OnMessage(WorldMessage{m_info.hWnd, WM_SETCURSOR, 0, 0}), 0);
        RECT clip{};
        ASSERT_TRUE(GetClipCursor(&clip));
        RECT window{};
        GetWindowRect(m_info.hWnd, &window);
        // Unconfined, the clip rectangle is the screen's.
        const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        // The centred window spans 125, 115 to 1155, 909 and the screen 0, 0 to 1280, 1024, so the
        // two outcomes cannot be confused.
        EXPECT_TRUE(SameRect(clip, fullscreen ? window : screen)) << Describe(clip);

        EXPECT_EQ(m_world->OnMessage(WorldMessage{m_info.hWnd, WM_CANCELMODE, 0, 0}), 0);
        EXPECT_EQ(IsIconic(m_info.hWnd) != 0, fullscreen);
    }
    m_wd->m_bFullscreen = 0;
    // Frees the cursor again, as the clip would otherwise outlast this test.
    ClipCursor(nullptr);
}

TEST_F(HiddenObjectsWorldTest, TheEndOfTheWindowQuitsUnlessTheDisplayIsSwitching)
{
    Start(false);
    // The message is handed to the world directly and the real window lives on, so both rounds can
    // use it and TearDown still has it to destroy. The round without a quit comes first.
    for (const bool switching : {true, false}) {
        SCOPED_TRACE(switching);
        m_wd->m_bSwitchingDisplay = switching;
        EXPECT_EQ(m_world->OnMessage(WorldMessage{m_info.hWnd, WM_DESTROY, 0, 0}), 0);
        bool quit = false;
        for (const MSG& message : Drain())
            quit = quit || message.message == WM_QUIT;
        EXPECT_EQ(quit, !switching);
    }
    m_wd->m_bSwitchingDisplay = 0;
}

TEST_F(HiddenObjectsWorldTest, StringsGiveTheirDefaultCutToTheBuffer)
{
    char16_t out[8];
    // The buffer size counts the terminator: of 8 places 7 go to text, so "Tarvimond Deluxe"
    // becomes "Tarvimo". Cutting is not an error and still gives 0.
    EXPECT_EQ(m_world->GetString(MAIN_WINDOW_CLASS, u"Tarvimond Deluxe", out, 8), 0);
    EXPECT_EQ(std::u16string(out), u"Tarvimo");
    // A null default gives an empty string, and the buffer, which still held the text from before,
    // is terminated at its start.
    EXPECT_EQ(m_world->GetString(MAIN_WINDOW_CLASS, nullptr, out, 8), 0);
    EXPECT_EQ(out[0], 0);
}

} // namespace
