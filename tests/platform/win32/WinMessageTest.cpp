/*
 * Pins down the order and the filters of the message queue, its timers, and the characters made
 * from keys. Tests fill the queue with PostMessageW, InjectMessage, PostQuitMessage and SetTimer,
 * then empty it with PeekMessageW or Drain and compare what comes out. Time is the fixture's
 * m_now, moved by hand, so a timer falls due only when a test advances it. Messages given to
 * DispatchMessageW end in a timer procedure or in the window, whose log is s_sent.
 */
#include "platform/win32/WinMessage.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/win32/HeadlessWindowTest.h"

namespace {

class WinMessageTest : public HeadlessWindowTest {
protected:
    void SetUp() override
    {
        HeadlessWindowTest::SetUp();
        m_window = Create(kWindowedStyle);
        ASSERT_NE(m_window, nullptr);
    }

    // The messages taken at the current tick.
    std::vector<UINT> Take()
    {
        // Keeps just the message numbers, which lets a test compare a whole drain with a short
        // list.
        std::vector<UINT> kinds;
        for (const MSG& message : Drain())
            kinds.push_back(message.message);
        return kinds;
    }

    HWND m_window = nullptr;
};

TEST_F(WinMessageTest, PostedMessagesComeFirstThenQuitThenTimers)
{
    // The timer is due at 33 and the clock moves 40, so it is already waiting when the quit and
    // the posts are made. Both still come out last, though they were requested first; posted and
    // injected messages keep their common order of arrival.
    ASSERT_NE(SetTimer(m_window, 0, 33, nullptr), 0u);
    m_now += 40;
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessageW(m_window, WM_USER, 1, 0));
    InjectMessage(MSG{m_window, WM_KEYUP, VK_SPACE, 0, 0, {}});
    ASSERT_TRUE(PostMessageW(m_window, WM_SETCURSOR, 0, 0));

    MSG message;
    // PM_NOREMOVE only looks, so the drain below must still find all five messages.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_USER);

    std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), 5u);
    EXPECT_EQ(taken[0].message, WM_USER);
    EXPECT_EQ(taken[1].message, WM_KEYUP);
    EXPECT_EQ(taken[2].message, WM_SETCURSOR);
    EXPECT_EQ(taken[3].message, WM_QUIT);
    EXPECT_EQ(taken[3].wParam, 3u);
    EXPECT_EQ(taken[4].message, WM_TIMER);
    EXPECT_EQ(taken[4].hwnd, m_window);
    EXPECT_TRUE(Drain().empty()); // the quit is taken once
}

TEST_F(WinMessageTest, FiltersByWindowAndRange)
{
    PostMessageW(m_window, WM_USER, 0, 0);
    PostMessageW(nullptr, WM_USER + 1, 0, 0);
    PostMessageW(m_window, WM_CLOSE, 0, 0);
    PostQuitMessage(0);

    MSG message;
    // The range reaches past the two messages posted earlier and leaves them queued.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    EXPECT_EQ(message.message, WM_CLOSE);
    // A window handle of -1 selects messages posted to no window, so the older WM_USER of m_window
    // is passed over.
    ASSERT_TRUE(PeekMessageW(&message, reinterpret_cast<HWND>(intptr_t{-1}), 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessageW(&message, m_window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER);
    // A window filter never sees the thread's quit; a range filter always does.
    EXPECT_FALSE(PeekMessageW(&message, m_window, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
    // GetMessageW returns 0 for WM_QUIT, which is what ends a message loop. The peek before it
    // left the quit in place for this call.
    EXPECT_EQ(GetMessageW(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, WM_QUIT);
}

TEST_F(WinMessageTest, TimerFiresOncePerPeriodAndNeverPilesUp)
{
    ASSERT_NE(SetTimer(m_window, 0, 33, nullptr), 0u);
    // The clock starts at 1000, so the periods end at 1033, 1066, 1099, 1132, 1165 and 1198. At
    // 1167 four of them have passed since the last take, yet one message stands for all.
    const struct {
        DWORD advance;
        size_t timers;
    } steps[] = {
        {32, 0},           // 1032: not yet
        {1, 1},            // 1033: first period
        {0, 0},            // taken; next at 1066
        {134, 1},          // 1167: four periods late, still one message
        {0, 0},   {30, 0}, // 1197: the grid goes on at 1198, not 33 after the late take
        {1, 1},
    };
    for (const auto& step : steps) {
        m_now += step.advance;
        EXPECT_EQ(Take().size(), step.timers) << "at tick " << m_now;
    }
    EXPECT_TRUE(KillTimer(m_window, 0));
    // The second call fails because the timer no longer exists.
    EXPECT_FALSE(KillTimer(m_window, 0));
    m_now += 1000;
    EXPECT_TRUE(Take().empty());
}

TEST_F(WinMessageTest, TimerWaitsForOtherMessages)
{
    SetTimer(m_window, 7, 50, nullptr);
    m_now += 60;
    PostMessageW(m_window, WM_USER, 0, 0);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_TIMER);
    EXPECT_EQ(message.wParam, 7u);
    // No procedure was given to SetTimer, so dispatch delivers the message to the window, with the
    // timer's id in wParam.
    DispatchMessageW(&message);
    ASSERT_FALSE(s_sent.empty());
    EXPECT_EQ(s_sent.back().message, WM_TIMER);
    EXPECT_EQ(s_sent.back().wParam, 7u);
}

TEST_F(WinMessageTest, ShortPeriodsAreRaisedToTheSystemMinimum)
{
    SetTimer(m_window, 0, 1, nullptr);
    // A period of 1 counts as 10: nothing is due after 9, and the first message comes at 10.
    m_now += 9;
    EXPECT_TRUE(Take().empty());
    m_now += 1;
    EXPECT_EQ(Take(), (std::vector<UINT>{WM_TIMER}));
}

// SetTimer takes a plain function pointer, which cannot capture, so the calls are collected in a
// global that the test clears first.
std::vector<UINT_PTR> g_timerCalls;
void OnTimer(HWND, UINT, UINT_PTR id, DWORD) { g_timerCalls.push_back(id); }

TEST_F(WinMessageTest, TimerProcedureIsCalledByDispatch)
{
    g_timerCalls.clear();
    // Without a window the id passed in does not count; the returned one identifies the timer and
    // is what the procedure receives.
    const UINT_PTR id = SetTimer(nullptr, 0, 20, &OnTimer);
    ASSERT_NE(id, 0u);
    m_now += 20;
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageW(&message);
    EXPECT_EQ(g_timerCalls, (std::vector<UINT_PTR>{id}));
}

TEST_F(WinMessageTest, TranslatedCharactersComeBeforeTheKeyUp)
{
    // clang-format off
    const struct {
        UINT kind;
        WPARAM key;
        UINT expected;    // 0: nothing made
        WPARAM character; // what it types
    } cases[] = {
        {WM_KEYDOWN, VK_BACK, WM_CHAR, 8},          {WM_KEYDOWN, VK_TAB, WM_CHAR, 9},
        {WM_KEYDOWN, VK_RETURN, WM_CHAR, 13},       {WM_KEYDOWN, VK_ESCAPE, WM_CHAR, 27},
        {WM_KEYDOWN, VK_DELETE, WM_CHAR, 127},      {WM_SYSKEYDOWN, VK_RETURN, WM_SYSCHAR, 13},
        {WM_KEYDOWN, 'A', 0, 0},                    {WM_KEYDOWN, VK_LEFT, 0, 0},
        {WM_KEYUP, VK_RETURN, 0, 0},
    };
    // clang-format on
    for (const auto& test : cases) {
        InjectMessage(MSG{m_window, test.kind, test.key, 1, 0, {}});
        // The key-up is queued before the key-down is translated, so a character merely added at
        // the end would come out after it.
        InjectMessage(MSG{m_window, WM_KEYUP, test.key, LPARAM{0xC0000001}, 0, {}});
        MSG message;
        ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
        // True means a key message was given, not that a character was made: 'A' and the left
        // arrow return true and add nothing.
        EXPECT_TRUE(TranslateMessage(&message));
        std::vector<MSG> rest = Drain();
        if (test.expected) {
            ASSERT_EQ(rest.size(), 2u) << test.key;
            EXPECT_EQ(rest[0].message, test.expected);
            EXPECT_EQ(rest[0].wParam, test.character);
            EXPECT_EQ(rest[1].message, WM_KEYUP);
        } else {
            ASSERT_EQ(rest.size(), 1u) << test.key;
        }
    }
    const MSG mouse{m_window, WM_MOUSEMOVE, 0, 0, 0, {}};
    EXPECT_FALSE(TranslateMessage(&mouse));
}

TEST_F(WinMessageTest, OnlyTheLatestOfConsecutiveMotionsIsKept)
{
    const auto move = [&](int x) {
        InjectMessage(MSG{m_window, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(x), 5), 0, {}});
    };
    // Motions that directly follow one another merge into the last, so x = 1, 2, 3 leaves one
    // message with x = 3.
    move(1);
    move(2);
    move(3);
    std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(LOWORD(taken[0].lParam), 3);

    // A click between motions keeps the order of what happened.
    move(4);
    InjectMessage(MSG{m_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 5), 0, {}});
    // The click stops 6 from replacing 4, but 7 still replaces 6, which leaves 4, the click and 7.
    move(6);
    move(7);
    taken = Drain();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(LOWORD(taken[0].lParam), 4);
    EXPECT_EQ(taken[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(LOWORD(taken[2].lParam), 7);
}

TEST_F(WinMessageTest, DestroyedWindowTakesItsMessagesAndTimersAlong)
{
    HWND other = Create(kWindowedStyle);
    SetTimer(m_window, 0, 10, nullptr);
    PostMessageW(m_window, WM_USER, 0, 0);
    PostMessageW(other, WM_USER + 1, 0, 0);
    ASSERT_TRUE(DestroyWindow(m_window));
    // Far beyond the period of 10, so the timer would show up here had it survived its window.
    m_now += 100;
    std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].hwnd, other);
    // The old handle is refused from now on, for posts as well as for new timers.
    EXPECT_FALSE(PostMessageW(m_window, WM_USER, 0, 0));
    EXPECT_EQ(SetTimer(m_window, 0, 10, nullptr), 0u);
}

TEST_F(WinMessageTest, WaitMessageReturnsOnceSomethingIsDue)
{
    SetTimer(m_window, 0, 25, nullptr);
    // Something must be due before the wait, as the clock does not move by itself. Take then
    // empties the queue, so the second wait rests on the posted message alone.
    m_now += 25;
    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(Take(), (std::vector<UINT>{WM_TIMER}));
    PostMessageW(m_window, WM_USER, 0, 0);
    EXPECT_TRUE(WaitMessage());
}

} // namespace
