// Whole starts of the shell on headless windows: the start-up failures and their boxes, the
// message loop with and without a frame timer, the ways a run ends, the Shift override, the
// window procedure and the application callback.
#include "app/WinMain.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/SelectPlatform.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinMessage.h"
#include "tests/app/ShellFixture.h"
#include "tools/datakit/SettingsTextWriter.h"

namespace {

constexpr char16_t kLoadingError[] = u"An error occurred while loading.\n\nThe application will now exit.";

std::string EngineText(std::initializer_list<std::pair<const char*, const char*>> worldKeys)
{
    SettingsTextWriter writer;
    writer.Section("WORLD");
    for (const auto& [key, value] : worldKeys)
        writer.Key(key, value);
    return writer.Text();
}

std::string GameTextWithAppName(const char* value)
{
    SettingsTextWriter writer;
    if (value) {
        writer.Section("PATH");
        writer.Key("APP_NAME", value);
    }
    writer.Section("CAMERA");
    writer.Key("DEFAULT_WIN32_WIDTH", "1024");
    return writer.Text();
}

TEST_F(ShellTest, FailedStartsShowOneBoxAndGiveMinusOne)
{
    struct Case {
        const char* name;
        bool archive;
        std::vector<ModuleRegistrationFunc> modules;
        const char* appName; // null: the compiled-in game text; "-": no APP_NAME at all
        bool failRendererLoad;
        const char16_t* caption;
        std::u16string text;
        uint32_t flags;
    };
    constexpr uint32_t kError = MB_SETFOREGROUND | MB_ICONERROR;
    constexpr uint32_t kWarning = MB_SETFOREGROUND | MB_ICONWARNING;
    const std::u16string missing =
        std::u16string(kLoadingError) + u"\n\n(Missing file: Data_full_Win32\\Tarvimond_full_Win32.pak)";
    // clang-format off
    const Case cases[] = {
        {"no archive", false, {}, nullptr, false, u"Error (v1,203)", missing, kError},
        {"no 3D module", true, {}, nullptr, false, u"Error (v1,203)", kLoadingError, kError},
        {"only a module the settings do not select", true, {&RegisterFakeRenderer<4>}, nullptr, false,
         u"Error (v1,203)", kLoadingError, kError},
        {"renderer does not load", true, {&RegisterFakeRenderer<2>}, nullptr, true, u"Error (v1,203)",
         kLoadingError, kError},
        {"no APP_NAME", true, {}, "-", false, u"Warning (v1,203)",
         u"The Data path is unreachable.\n\nThe application will now exit.", kWarning},
        {"empty APP_NAME", true, {}, "", false, u"Warning (v1,203)",
         u"The Data path is unreachable.\n\nThe application will now exit.", kWarning},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("Data_full_Win32");
        if (c.archive)
            WriteArchive();
        SetModuleRegistrations(c.modules);
        SetWorldFactory(&MakeTestWorld);
        if (c.appName)
            UseTexts({}, GameTextWithAppName(std::string(c.appName) == "-" ? nullptr : c.appName));
        else
            UseTexts({}, {});
        g_run = ShellRun{};
        g_renderer = FakeRendererState{};
        g_renderer.failLoad = c.failRendererLoad;
        m_boxes.clear();

        EXPECT_EQ(Run(), -1);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].caption, c.caption);
        EXPECT_EQ(m_boxes[0].text, c.text);
        EXPECT_EQ(m_boxes[0].flags, c.flags);
        // Whatever was made is gone again: the module, the window and its class.
        EXPECT_EQ(g_renderer.created, g_renderer.destroyed);
        if (g_run.window) {
            EXPECT_FALSE(IsWindow(g_run.window));
        }
        WNDCLASSW probe{};
        probe.lpfnWndProc = &DefWindowProcW;
        probe.lpszClassName = MAIN_WINDOW_CLASS;
        EXPECT_NE(RegisterClassW(&probe), 0);
        UnregisterClassW(MAIN_WINDOW_CLASS, nullptr);
    }
}

TEST_F(ShellTest, SettingsDialogDecidesTheStart)
{
    struct Case {
        const char* name;
        std::vector<DialogAction> script;
        int result;
        int renderers; // made
    };
    const Case cases[] = {
        {"exit", {DialogAction::Click(IDCANCEL)}, -1, 0},
        {"closed", {DialogAction::Close()}, -1, 0},
        // Only the OpenGL row is registered; the dialog lists it first.
        {"launch", {DialogAction::Select(IDC_3D_MODULE, 0), DialogAction::Click(IDOK)}, 0, 1},
    };
    static constexpr ModuleRegistrationFunc kOpenGlOnly[] = {&RegisterFakeRenderer<4>};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseFakeRenderer();
        SetModuleRegistrations(kOpenGlOnly);
        UseTexts(EngineText({{"ASK_ME_ON_START", "1"}}), {});
        ScriptedDialogBackend dialog(c.script);
        SetDialogBackend(&dialog);
        g_run = ShellRun{};
        g_run.failMoveAtFrame = 1;
        g_renderer = FakeRendererState{};
        m_boxes.clear();

        EXPECT_EQ(Run(), c.result);
        SetDialogBackend(nullptr);
        EXPECT_TRUE(dialog.m_bShown);
        EXPECT_EQ(g_renderer.created, c.renderers);
        if (c.result < 0) {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text, kLoadingError);
        } else {
            EXPECT_TRUE(m_boxes.empty());
        }
    }
}

TEST(FrameTimerPeriodTest, PeriodIsTruncatedAndNeverBelowOneMillisecond)
{
    struct Case {
        int32_t framesPerSecond;
        UINT period; // 0: no timer
    };
    for (const Case& c : {Case{30, 33}, Case{7, 142}, Case{1, 1000}, Case{1000, 1}, Case{5000, 1}, Case{0, 0},
                          Case{-5, 0}, Case{INT32_MIN, 0}})
        EXPECT_EQ(FrameTimerPeriod(c.framesPerSecond), c.period) << c.framesPerSecond;
}

TEST_F(ShellTest, FailingFrameEndsTheRunThroughTheNormalShutDown)
{
    UseFakeRenderer();
    g_run.failMoveAtFrame = 3;
    std::u16string title;
    g_run.onFrame = [&](CHiddenObjectsWorld& world, int) {
        char16_t text[64];
        GetWindowTextW(world.m_pWorldData->m_hWnd, text, 64);
        title = text;
    };

    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(g_run.frames, 3);
    EXPECT_EQ(g_renderer.frames, 2); // the failing frame draws nothing
    EXPECT_EQ(title, u"Tpx Saga - Tarvimond");
    EXPECT_EQ(g_run.focused, (std::vector<uint8_t>{1, 1, 1}));
    // The window went first, then the world released its modules.
    EXPECT_EQ(g_run.unloads, 1);
    EXPECT_FALSE(g_run.windowAliveAtUnload);
    EXPECT_EQ(g_renderer.created, 1);
    EXPECT_EQ(g_renderer.destroyed, 1);

    // Nothing of the first run is left in the way of a second.
    g_run = ShellRun{};
    g_run.failMoveAtFrame = 1;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(g_run.frames, 1);
}

TEST_F(ShellTest, CloseOrQuitEndsTheLoopBeforeTheNextFrame)
{
    struct Case {
        const char* name;
        std::function<void(HWND)> end;
    };
    const Case cases[] = {
        {"posted close", [](HWND hwnd) { PostMessageW(hwnd, WM_CLOSE, 0, 0); }},
        // What the layer queues when the window manager or a signal asks the program to end.
        {"close from outside",
         [](HWND hwnd) {
             InjectMessage(MSG{hwnd, WM_CLOSE, 0, 0, 0, {}});
         }},
        {"quit", [](HWND) { PostQuitMessage(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseFakeRenderer();
        g_run = ShellRun{};
        g_renderer = FakeRendererState{};
        g_run.onFrame = [&](CHiddenObjectsWorld& world, int frame) {
            if (frame == 2)
                c.end(world.m_pWorldData->m_hWnd);
        };
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(g_run.frames, 2);
        EXPECT_EQ(g_run.unloads, 1);
        EXPECT_EQ(g_renderer.destroyed, 1);
        EXPECT_TRUE(m_boxes.empty());
    }
}

TEST_F(ShellTest, FrameTimerRunsAtMostOneFramePerPeriod)
{
    UseFakeRenderer();
    // SLEEP_TIMER does not apply with a frame timer.
    UseTexts(EngineText({{"FRAME_TIMER", "30"}, {"SLEEP_TIMER", "15"}}), {});
    UseFastClock();
    SetForcedFocus(ForcedFocus::Unfocused);
    g_run.failMoveAtFrame = 6;

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(g_run.frames, 6);
    ASSERT_EQ(g_run.ticks.size(), 6u);
    // Timer frames keep to the period's grid, so a late one may be followed closely by the next,
    // but no period ever holds two frame gaps.
    for (size_t i = 2; i < g_run.ticks.size(); ++i)
        EXPECT_GT(g_run.ticks[i] - g_run.ticks[i - 2], 33u) << "frame " << i + 1;
    EXPECT_EQ(g_run.focused, (std::vector<uint8_t>(6, 0)));
    EXPECT_EQ(g_run.unloads, 1);
}

TEST_F(ShellTest, FrameTimerOutlivesADisplaySwitch)
{
    UseFakeRenderer();
    UseTexts(EngineText({{"FRAME_TIMER", "100"}}), {});
    UseFastClock();
    RESULT switched = ERR_FAILED;
    g_run.onFrame = [&](CHiddenObjectsWorld& world, int frame) {
        if (frame == 2)
            switched = world.SetFullscreen(false);
    };
    g_run.failMoveAtFrame = 4;

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(switched, 0);
    EXPECT_EQ(g_run.frames, 4);
}

TEST_F(ShellTest, ShiftAtStartForcesAWindow)
{
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        UseFakeRenderer();
        g_run = ShellRun{};
        g_run.failMoveAtFrame = 1;
        bool captioned = false;
        g_run.onFrame = [&](CHiddenObjectsWorld& world, int) {
            RECT outer{}, client{};
            GetWindowRect(world.m_pWorldData->m_hWnd, &outer);
            GetClientRect(world.m_pWorldData->m_hWnd, &client);
            captioned = outer.bottom - outer.top > client.bottom;
        };
        m_shiftDown = shift;
        // The settings texts ask for full screen.
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(g_run.loadFullscreen, !shift);
        EXPECT_EQ(captioned, shift);
    }
}

// A loaded world in a main window of the shell's class, for the window procedure alone.
class WndProcTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &WndProc;
        windowClass.lpszClassName = MAIN_WINDOW_CLASS;
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        m_world = std::make_unique<TestWorld>();
        WorldData* wd = m_world->m_pWorldData;
        ASSERT_EQ(RegisterFakeRenderer<2>(m_world.get()), 0);
        ASSERT_EQ(ValidateModules(2, 0, 0, 0, wd), 0);
        ASSERT_EQ(m_world->CreateMainWindow(1024, 768, false, 0, &m_info), 0);
        ASSERT_EQ(
            m_world->Load(m_info.hWnd, 1024, 768, 32, false, false, true, 1, u"Data_full_Win32\\", 0xFFFF, 0xFFFF), 0);
        m_world->ShowMainWindow(&m_info);
    }

    void TearDown() override
    {
        if (m_info.hWnd)
            m_world->DestroyMainWindow(&m_info);
        m_world->Unload();
        m_world.reset();
        ShellTest::TearDown();
    }

    static bool QuitPosted()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            if (message.message == WM_QUIT)
                return true;
        return false;
    }

    std::unique_ptr<TestWorld> m_world;
    MainWindowInfo m_info{};
};

TEST_F(WndProcTest, TimerRunsAFrameAndAFailedFrameAsksToQuit)
{
    WndProc(m_info.hWnd, WM_TIMER, 0, 0);
    EXPECT_EQ(g_run.frames, 1);
    EXPECT_EQ(g_run.focused, std::vector<uint8_t>{1});
    EXPECT_FALSE(QuitPosted());

    g_run.failMoveAtFrame = 2;
    WndProc(m_info.hWnd, WM_TIMER, 0, 0);
    EXPECT_EQ(g_run.frames, 2);
    EXPECT_TRUE(QuitPosted());
}

TEST_F(WndProcTest, WorldSeesEveryMessageAndDecidesOnTheDefault)
{
    struct Case {
        RESULT worldAnswer;
        LRESULT result;
        bool closes; // DefWindowProcW destroys the window on WM_CLOSE
    };
    for (const Case& c : {Case{ERR_FAILED, -1, false}, Case{0, 0, true}}) {
        SCOPED_TRACE(c.worldAnswer);
        g_run.messageResult = c.worldAnswer;
        WorldData* wd = m_world->m_pWorldData;
        EXPECT_EQ(WndProc(m_info.hWnd, WM_CHAR, 'A', 0), c.result);
        ASSERT_GT(wd->m_nTypedCount, 0);
        EXPECT_EQ(wd->m_awTyped[wd->m_nTypedCount - 1], u'A');
        EXPECT_EQ(WndProc(m_info.hWnd, WM_CLOSE, 0, 0), c.result);
        EXPECT_EQ(IsWindow(m_info.hWnd) == 0, c.closes);
        if (c.closes)
            m_info.hWnd = nullptr;
    }
}

TEST_F(WndProcTest, WindowWithoutTheWorldGetsTheDefault)
{
    const HWND hwnd = m_info.hWnd;
    RemovePropW(hwnd, WORLD_PROPERTY);
    EXPECT_EQ(WndProc(hwnd, WM_TIMER, 0, 0), 0);
    EXPECT_EQ(g_run.frames, 0);
    WndProc(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    m_info.hWnd = nullptr;
}

TEST_F(WndProcTest, LanguageEventRetitlesTheWindow)
{
    g_run.localTitle = u"Tpx Saga - Tarvimond (FR)";
    struct Case {
        int32_t event;
        const char16_t* title;
    };
    for (const Case& c : {Case{APP_EVENT_LOAD_BEGIN, u"Tarvimond"}, Case{APP_EVENT_LOAD_END, u"Tarvimond"},
                          Case{APP_EVENT_LANGUAGE, u"Tpx Saga - Tarvimond (FR)"}}) {
        SetWindowTextW(m_info.hWnd, u"Tarvimond");
        EXPECT_EQ(OnApplicationEvent(c.event, reinterpret_cast<uintptr_t>(m_info.hWnd)), 0);
        char16_t title[64];
        GetWindowTextW(m_info.hWnd, title, 64);
        EXPECT_EQ(std::u16string(title), c.title) << c.event;
    }
    // A window without the world keeps its title.
    SetWindowTextW(m_info.hWnd, u"Tarvimond");
    RemovePropW(m_info.hWnd, WORLD_PROPERTY);
    EXPECT_EQ(OnApplicationEvent(APP_EVENT_LANGUAGE, reinterpret_cast<uintptr_t>(m_info.hWnd)), 0);
    char16_t title[64];
    GetWindowTextW(m_info.hWnd, title, 64);
    EXPECT_EQ(std::u16string(title), u"Tarvimond");
}

// The display the single-instance tests' main window stands on.
constexpr const char* kTestDisplay = ":41";

// Where a second start runs: its displays, and whether it starts as the game does, with the
// program's own instance names instead of the test's.
struct ChildStart {
    const char* display = kTestDisplay;
    const char* wayland = nullptr;
    bool asTheGame = false;
};

// A second start in another process of this user, with its own command line, against this
// process's main window.
class SingleInstanceTest : public WndProcTest {
protected:
    static constexpr const char* kDisplay = kTestDisplay;

    void SetUp() override
    {
        m_display.emplace("DISPLAY", kDisplay);
        m_wayland.emplace("WAYLAND_DISPLAY", nullptr);
        WndProcTest::SetUp();
    }

    void TearDown() override
    {
        WndProcTest::TearDown();
        m_wayland.reset();
        m_display.reset();
    }

    // wWinMain in a fresh child: 0 when it gave -1 without a box, 1 with one box, else 2.
    static int StartInChild(const char16_t* commandLine, const ChildStart& where = {})
    {
        const pid_t child = fork();
        if (child == 0) {
            ResetWindowingState();
            SetHeadlessWindows(true);
            for (const auto& [name, value] : {std::pair{"DISPLAY", where.display}, {"WAYLAND_DISPLAY", where.wayland}})
                value ? setenv(name, value, 1) : unsetenv(name);
            if (where.asTheGame)
                SetInstanceTag({});
            int boxes = 0;
            SetMessageBoxSink([&](const std::u16string&, const std::u16string&, uint32_t) { ++boxes; });
            const int result = Run(commandLine);
            _exit(result == -1 && boxes <= 1 ? boxes : 2);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static void Pump()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // The focus comes back from the display server some time after the request: pumps until it
    // is there, for a few seconds at most.
    static void PumpUntilFocused(HWND window)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (Pump(); GetFocus() != window && std::chrono::steady_clock::now() < deadline; Pump())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::optional<ScopedEnv> m_display;
    std::optional<ScopedEnv> m_wayland;
};

// A game of this user on the test's display, as far as the single-instance lookup sees one: a
// listener on the name the program takes there.
class StandInGame {
public:
    explicit StandInGame(const char* display)
    {
        const std::string name = "tarvimond." + std::to_string(geteuid()) + "." + display + ".Tpx Saga";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        m_fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        m_listening =
            m_fd >= 0 && bind(m_fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(m_fd, 4) == 0;
    }
    ~StandInGame()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    StandInGame(const StandInGame&) = delete;
    StandInGame& operator=(const StandInGame&) = delete;

    bool Listening() const { return m_listening; }
    // Whether a start came knocking since the last call.
    bool Knocked()
    {
        bool knocked = false;
        for (int fd; (fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; knocked = true)
            close(fd);
        return knocked;
    }

private:
    int m_fd = -1;
    bool m_listening = false;
};

TEST_F(SingleInstanceTest, EmptyCommandLineRaisesTheRunningInstance)
{
    SetFocus(nullptr);
    ASSERT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(StartInChild(u""), 0);
    PumpUntilFocused(m_info.hWnd);
    EXPECT_EQ(GetFocus(), m_info.hWnd);
}

// One instance per display: X names it first, else Wayland. An X display is its server, whatever
// screen is named; "localhost:41" is a connection over TCP, another server for all the name says.
TEST_F(SingleInstanceTest, OnlyAStartOnTheSameDisplayFindsTheInstance)
{
    struct Case {
        const char* name;
        ChildStart where;
        bool found;
    };
    const Case cases[] = {
        {"the same X display, Wayland too", {kDisplay, "wayland-1"}, true},
        {"the same X display with its screen", {":41.0"}, true},
        {"the same X display, another screen", {":41.1"}, true},
        {"the same X display by its local socket", {"unix:41.0"}, true},
        {"the same X display through the protocol", {"unix/:41"}, true},
        {"an X display over TCP", {"localhost:41"}, false},
        {"another X display", {":42"}, false},
        {"another X display with its screen", {":42.0"}, false},
        {"a Wayland display", {nullptr, "wayland-1"}, false},
        {"no display named", {nullptr, nullptr}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFocus(nullptr);
        // Not found, the child goes on to its own start, which stops at its missing archive.
        EXPECT_EQ(StartInChild(u"", c.where), c.found ? 0 : 1);
        if (c.found)
            PumpUntilFocused(m_info.hWnd);
        else
            Pump();
        EXPECT_EQ(GetFocus(), c.found ? m_info.hWnd : nullptr);
    }
}

// A developer's game on the display the tests run on: the tests' starts find their own window
// and never the game, and the game's own second start finds the game, never the tests.
TEST_F(SingleInstanceTest, TheTestsAndAGameOnTheSameDisplayNeverMeet)
{
    StandInGame game(kDisplay);
    ASSERT_TRUE(game.Listening()) << "the test's window took the game's name";
    SetFocus(nullptr);
    EXPECT_EQ(StartInChild(u""), 0);
    PumpUntilFocused(m_info.hWnd);
    EXPECT_EQ(GetFocus(), m_info.hWnd);
    EXPECT_FALSE(game.Knocked());

    SetFocus(nullptr);
    EXPECT_EQ(StartInChild(u"", {.asTheGame = true}), 0);
    EXPECT_TRUE(game.Knocked());
    Pump();
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(SingleInstanceTest, AnyCommandLineStartsAnotherInstance)
{
    SetFocus(nullptr);
    // The child goes on to its own start, which stops at its missing archive.
    EXPECT_EQ(StartInChild(u"-windowed"), 1);
    Pump();
    EXPECT_EQ(GetFocus(), nullptr);
}

} // namespace
