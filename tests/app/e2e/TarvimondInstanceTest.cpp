// The built program's single instance on the X display. A program started as these tests start
// it keeps to the tests' names, so that it and a game of the user's never meet; a player's start
// finds the instance on its display by whatever name the display is given; and a start where no
// display can be opened says so in one line, naming the display it was given.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/WinWindow.h"
#include "tests/app/e2e/Program.h"
#include "tests/app/e2e/XScreen.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Tarvimond: The Lost Keepsakes";
constexpr const char16_t* kWindowClass = u"Tpx Saga";

// The number of the local display $DISPLAY names (":n" or ":n.s"), -1 for any other.
int LocalDisplayNumber()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] != ':')
        return -1;
    const std::string_view rest(display + 1);
    int number = -1;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    const std::string_view after(end, static_cast<size_t>(rest.data() + rest.size() - end));
    if (error != std::errc() || end == rest.data() || (!after.empty() && after[0] != '.'))
        return -1;
    return number;
}

bool Connects(int family, const sockaddr* address, socklen_t length)
{
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = connect(fd, address, length) == 0;
    close(fd);
    return connected;
}

// Whether an X server may hold display n: its lock file or socket, its socket in the abstract
// namespace, or the TCP port on loopback that Xlib tries for ":n" when the socket is missing.
bool XServerAt(int n)
{
    const std::string socketPath = "/tmp/.X11-unix/X" + std::to_string(n);
    if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") || std::filesystem::exists(socketPath))
        return true;
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    std::memcpy(local.sun_path + 1, socketPath.data(), socketPath.size());
    if (Connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&local),
                 static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + socketPath.size())))
        return true;
    sockaddr_in tcp{};
    tcp.sin_family = AF_INET;
    tcp.sin_port = htons(static_cast<uint16_t>(6000 + n));
    tcp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return Connects(AF_INET, reinterpret_cast<const sockaddr*>(&tcp), sizeof tcp);
}

// A display number no server holds now, -1 when none is found.
int FreeDisplayNumber()
{
    for (int n = 200; n < 1000; ++n)
        if (!XServerAt(n))
            return n;
    return -1;
}

class TarvimondInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_number = LocalDisplayNumber();
        if (m_number < 0)
            GTEST_SKIP() << "needs a local X display";
        ASSERT_TRUE(m_screen.Open());
        ASSERT_TRUE(BuildDemo(m_folder.Path()));
    }

    void TearDown() override { ResetWindowingState(); }

    // The demo as the tests start it, on the display by its plain name ":n".
    ProgramEnvironment GameEnvironment() const
    {
        return {{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "APPDATA"},
                {"DISPLAY=:" + std::to_string(m_number), "SDL_AUDIODRIVER=dummy",
                 "APPDATA=" + (m_folder.Path() / "appdata").string()}};
    }

    int m_number = -1;
    XScreen m_screen;
    TempFolder m_folder;
};

TEST_F(TarvimondInstanceTest, AProgramStartedAsTheTestsStartItIsNotFoundUnderTheGamesName)
{
    SetInstanceTag({});
    if (FindWindowW(kWindowClass, nullptr))
        GTEST_SKIP() << "a game of this user runs on the display";
    Program game(m_folder.Path(), GameEnvironment());
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(m_screen.WaitForTitle(kTitle, 20s)) << "no window titled \"" << kTitle << "\"";

    EXPECT_EQ(FindWindowW(kWindowClass, nullptr), nullptr) << "a player's start would find the test's program";
    SetInstanceTag(Program::InstanceTag());
    EXPECT_NE(FindWindowW(kWindowClass, nullptr), nullptr) << "the program is not under the tests' names";

    game.Terminate();
    EXPECT_EQ(game.Wait(), 0) << game.StandardError();
}

// Each start is a player's (no argument) under the tests' names, beside the demo on ":n", in a
// folder without data: one that goes on to a start of its own stops at an error box.
TEST_F(TarvimondInstanceTest, AStartFindsTheInstanceOnItsDisplayOrNamesTheDisplayItCannotOpen)
{
    Program game(m_folder.Path(), GameEnvironment());
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(m_screen.WaitForTitle(kTitle, 20s)) << "no window titled \"" << kTitle << "\"";
    const int free = FreeDisplayNumber();
    ASSERT_GE(free, 0) << "every display number is held";
    const std::string display = ":" + std::to_string(m_number);

    struct Case {
        const char* name;
        std::optional<std::string> display;
        std::string standardError; // all of it
    };
    const Case cases[] = {
        {"no display named", std::nullopt, "tarvimond: no display to open; set DISPLAY or WAYLAND_DISPLAY\n"},
        {"a display without a server", ":" + std::to_string(free),
         "tarvimond: cannot open display \":" + std::to_string(free) + "\"\n"},
        {"the instance's display", display, ""},
        {"the instance's display with its screen", display + ".0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // A session's runtime folder of its own, where SDL, its X display failing, finds no
        // Wayland socket to fall back to (and libwayland has no complaint of its own to print).
        const std::filesystem::path runtime = folder.Path() / "runtime";
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        ProgramEnvironment environment{
            {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "APPDATA"},
            {"XDG_RUNTIME_DIR=" + runtime.string(), "SDL_AUDIODRIVER=dummy",
             "APPDATA=" + (folder.Path() / "appdata").string()}};
        if (c.display)
            environment.add.push_back("DISPLAY=" + *c.display);
        Program start(folder.Path(), environment, {});
        ASSERT_TRUE(start.Started());
        const bool ended = start.EndsWithin(15s);
        EXPECT_TRUE(ended) << "it went on to a start of its own";
        if (!ended)
            start.Kill();
        EXPECT_EQ(start.Wait(), ended ? 255 : -1);
        EXPECT_EQ(start.StandardError(), c.standardError);
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "appdata")) << "something was made";
    }

    EXPECT_FALSE(game.EndsWithin(0ms)) << "the instance ended: " << game.StandardError();
    game.Terminate();
    EXPECT_EQ(game.Wait(), 0) << game.StandardError();
}

} // namespace
