// The single-instance lookup across processes: FindWindowW in a second process finds the window
// of the first, and only the raise request of the same user is obeyed.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/win32/WinMessage.h"
#include "platform/win32/WinWindow.h"
#include "tests/platform/win32/HeadlessWindowTest.h"
#include "tests/support/ScopedEnv.h"

namespace {

class WinInstanceTest : public HeadlessWindowTest {
protected:
    // Listening on a display of its own, with the program's names.
    static constexpr const char* kDisplay = ":41";

    void SetUp() override
    {
        m_display.emplace("DISPLAY", kDisplay);
        m_wayland.emplace("WAYLAND_DISPLAY", nullptr);
        m_tag.emplace("TARVIMOND_INSTANCE_TAG", nullptr);
        HeadlessWindowTest::SetUp();
        m_window = Create(kWindowedStyle);
        ASSERT_NE(m_window, nullptr);
        ShowWindow(m_window, SW_SHOWNA);
        ASSERT_EQ(GetFocus(), nullptr);
    }

    // Runs body in a child process and gives its exit code.
    template <class Body> static int InChild(Body body)
    {
        const pid_t child = fork();
        if (child == 0)
            _exit(body());
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void TearDown() override
    {
        HeadlessWindowTest::TearDown();
        m_tag.reset();
        m_wayland.reset();
        m_display.reset();
    }

    // The raw request, sent to the listening address of this user, display and class.
    bool SendRaw(const char* data, size_t size, uid_t uid) const
    {
        const std::string name = "tarvimond." + std::to_string(uid) + "." + kDisplay + "." +
                                 std::string(m_className.begin(), m_className.end());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const bool sent = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                          send(fd, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
        close(fd);
        return sent;
    }

    static void Pump()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND m_window = nullptr;
    std::optional<ScopedEnv> m_display;
    std::optional<ScopedEnv> m_wayland;
    std::optional<ScopedEnv> m_tag;
};

TEST_F(WinInstanceTest, SecondProcessFindsAndRaisesTheFirst)
{
    // This process never finds itself across the socket.
    DestroyWindow(m_window);
    EXPECT_EQ(FindWindowW(m_className.c_str(), nullptr), nullptr);
    m_window = Create(kWindowedStyle);
    ShowWindow(m_window, SW_SHOWNA);

    const std::u16string className = m_className;
    const int found = InChild([&] {
        ResetWindowingState(); // a fresh process: no windows, no listener
        SetHeadlessWindows(true);
        HWND other = FindWindowW(className.c_str(), nullptr);
        if (!other)
            return 1;
        if (!SetForegroundWindow(other))
            return 2;
        ShowWindow(other, SW_SHOW);
        return FindWindowW(u"No Such Class", nullptr) ? 3 : 0;
    });
    ASSERT_EQ(found, 0);
    Pump();
    EXPECT_EQ(GetFocus(), m_window);
    EXPECT_EQ(GetForegroundWindow(), m_window);
}

// A process started with a tag in its environment, as the end-to-end tests start the program, is
// apart from the program's instances; a tag set in the process wins over the environment's.
TEST_F(WinInstanceTest, ATagInTheEnvironmentKeepsAProcessApartFromTheProgramsInstances)
{
    const std::u16string className = m_className;
    const int found = InChild([&] {
        ResetWindowingState();
        SetHeadlessWindows(true);
        setenv("TARVIMOND_INSTANCE_TAG", "e2e.1", 1);
        if (FindWindowW(className.c_str(), nullptr))
            return 1;
        SetInstanceTag({});
        return FindWindowW(className.c_str(), nullptr) ? 0 : 2;
    });
    EXPECT_EQ(found, 0) << "1: the tagged process found the program's instance; 2: the program's names did not";
}

TEST_F(WinInstanceTest, OnlyTheExactRequestIsObeyed)
{
    const uid_t uid = geteuid();
    for (const char* junk : {"junk", "raise\n", "rais", "raiseraise"}) {
        ASSERT_TRUE(SendRaw(junk, std::strlen(junk), uid)) << junk;
        Pump();
        EXPECT_EQ(GetFocus(), nullptr) << junk;
    }
    ASSERT_TRUE(SendRaw("raise", 5, uid));
    Pump();
    EXPECT_EQ(GetFocus(), m_window);
}

TEST_F(WinInstanceTest, RequestsOfAnotherUserAreIgnored)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const uid_t owner = geteuid();
    const int sent = InChild([&] {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return 1;
        return SendRaw("raise", 5, owner) ? 0 : 2;
    });
    ASSERT_EQ(sent, 0);
    Pump();
    EXPECT_EQ(GetFocus(), nullptr);
}

} // namespace
