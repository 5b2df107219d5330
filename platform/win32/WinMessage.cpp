/*
 * Keeps the message queue, the timers and the pending quit as file-level state without locks, so
 * every call belongs on one thread. PeekMessageW pumps input, then looks for a message;
 * GetMessageW repeats that with WaitMessage in between. What it returns goes through
 * TranslateMessage and then DispatchMessageW, which calls a timer's callback or reaches the window
 * procedure through SendMessageW. Quit and timer messages are built at the moment they are asked
 * for and are not stored in the queue.
 */
#include "platform/win32/WinMessage.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/win32/WinInternal.h"
#include "platform/win32/WinTime.h"
#include "platform/win32/WinWindow.h"

namespace {

// Identified by hwnd and id together; hwnd is null for a timer of the thread.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    // A tick count, which wraps after about 49.7 days, so it is compared by difference and not by
    // size.
    DWORD due;
    TIMERPROC proc;
};

std::deque<MSG> g_queue;
std::vector<Timer> g_timers;
bool g_quitPosted = false;
int g_quitCode = 0;
// ResetQueue does not set this back, so identifiers handed out before a reset are not soon reused.
UINT_PTR g_nextThreadTimerId = 1;

// The hwnd argument of PeekMessageW: null takes everything, -1 only messages without a window.
bool MatchesWindow(HWND filter, HWND hwnd)
{
    if (filter == reinterpret_cast<HWND>(intptr_t{-1}))
        return hwnd == nullptr;
    return filter == nullptr || filter == hwnd;
}

bool MatchesRange(UINT message, UINT filterMin, UINT filterMax)
{
    // Two zeros mean no filter; any other pair is inclusive at both ends.
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

// The signed difference holds across the wrap: due 0xFFFFFFF0 and now 0x10 differ by 32, so the
// timer is due.
bool IsDue(const Timer& timer, DWORD now) { return static_cast<int32_t>(now - timer.due) >= 0; }

// Needs a timer that is already due, or the unsigned subtraction gives a huge count. With period
// 100, due 1000 and now 1250, two periods were missed and due becomes 1300, the first grid point
// after now.
void Reschedule(Timer& timer, DWORD now)
{
    const DWORD missed = (now - timer.due) / timer.period;
    timer.due += (missed + 1) * timer.period;
}

// Time and cursor position are those of this call, so a WM_TIMER carries when it was taken, not
// when it fell due.
MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return MSG{hwnd, message, wParam, lParam, GetTickCount(), winlayer::CursorScreenPosition()};
}

bool AnyTimerDue(DWORD now)
{
    return std::any_of(g_timers.begin(), g_timers.end(), [now](const Timer& timer) { return IsDue(timer, now); });
}

} // namespace

namespace winlayer {

void PostInput(const MSG& message)
{
    // Looks at the last entry alone: a click between two moves keeps both, and the click stays at
    // its place in the motion.
    if (message.message == WM_MOUSEMOVE && !g_queue.empty() && g_queue.back().message == WM_MOUSEMOVE &&
        g_queue.back().hwnd == message.hwnd) {
        g_queue.back() = message;
        return;
    }
    g_queue.push_back(message);
}

void DiscardMessages(HWND hwnd)
{
    std::erase_if(g_queue, [hwnd](const MSG& message) { return message.hwnd == hwnd; });
}

void KillWindowTimers(HWND hwnd)
{
    std::erase_if(g_timers, [hwnd](const Timer& timer) { return timer.hwnd == hwnd; });
}

void ResetQueue()
{
    g_queue.clear();
    g_timers.clear();
    g_quitPosted = false;
    g_quitCode = 0;
}

} // namespace winlayer

BOOL PeekMessageW(MSG* message, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!message)
        return 0;
    winlayer::PumpInput();
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (!MatchesWindow(hwnd, it->hwnd) || !MatchesRange(it->message, filterMin, filterMax))
            continue;
        *message = *it;
        if (remove)
            g_queue.erase(it);
        return 1;
    }
    // The quit is a message of the thread, taken whatever the range.
    if (g_quitPosted && MatchesWindow(hwnd, nullptr)) {
        *message = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(g_quitCode)), 0);
        if (remove)
            g_quitPosted = false;
        return 1;
    }
    if (!MatchesRange(WM_TIMER, filterMin, filterMax))
        return 0;
    const DWORD now = GetTickCount();
    // Due timers are taken in the order they were added, not by deadline.
    for (Timer& timer : g_timers) {
        if (!MatchesWindow(hwnd, timer.hwnd) || !IsDue(timer, now))
            continue;
        *message = MakeMessage(timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc));
        // A look without PM_REMOVE leaves the deadline alone, so the same timer is reported again.
        if (remove)
            Reschedule(timer, now);
        return 1;
    }
    return 0;
}

BOOL GetMessageW(MSG* message, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!message)
        return -1;
    while (!PeekMessageW(message, hwnd, filterMin, filterMax, PM_REMOVE))
        WaitMessage();
    // Tests the message itself, so a WM_QUIT queued with PostMessageW ends the loop as well.
    return message->message == WM_QUIT ? 0 : 1;
}

BOOL WaitMessage()
{
    // Bounded slices, so that a raise request from a second start is seen while idle.
    constexpr DWORD kSlice = 100;
    for (;;) {
        winlayer::PumpInput();
        const DWORD now = GetTickCount();
        if (!g_queue.empty() || g_quitPosted || AnyTimerDue(now))
            return 1;
        DWORD wait = kSlice;
        // No timer is due at this same now, so the unsigned difference is the time left: due 1040
        // at 1000 shortens the wait to 40.
        for (const Timer& timer : g_timers)
            wait = std::min(wait, timer.due - now);
        winlayer::WaitForInput(wait);
    }
}

// Returns 1 for any of the four key messages, even a release or a key that queues no character.
BOOL TranslateMessage(const MSG* message)
{
    if (!message)
        return 0;
    const UINT kind = message->message;
    if (kind != WM_KEYDOWN && kind != WM_SYSKEYDOWN && kind != WM_KEYUP && kind != WM_SYSKEYUP)
        return 0;
    if (kind == WM_KEYDOWN || kind == WM_SYSKEYDOWN) {
        const WPARAM key = message->wParam;
        // Delete types 127, which text fields take as a backspace.
        const WPARAM character = key == VK_DELETE ? 127 : key;
        if (key == VK_BACK || key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_DELETE) {
            const UINT charMessage = kind == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
            g_queue.push_front(MakeMessage(message->hwnd, charMessage, character, message->lParam));
        }
    }
    return 1;
}

LRESULT DispatchMessageW(const MSG* message)
{
    if (!message)
        return 0;
    // PeekMessageW put the callback in lParam. The window is checked again because it may have
    // been destroyed since the message was taken.
    if (message->message == WM_TIMER && message->lParam) {
        if (message->hwnd && !IsWindow(message->hwnd))
            return 0;
        const auto proc = reinterpret_cast<TIMERPROC>(message->lParam);
        proc(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    return SendMessageW(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window is accepted and makes a message of the thread.
    if (hwnd && !winlayer::FindLocal(hwnd))
        return 0;
    g_queue.push_back(MakeMessage(hwnd, message, wParam, lParam));
    return 1;
}

// Calls the procedure at once on the caller's stack, ahead of anything queued. The record is not
// touched afterwards, as the procedure may destroy the window.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    winlayer::WindowRecord* window = winlayer::FindLocal(hwnd);
    if (!window || !window->proc)
        return 0;
    return window->proc(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    g_quitPosted = true;
    g_quitCode = exitCode;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (hwnd && !winlayer::FindLocal(hwnd))
        return 0;
    const UINT period = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    const DWORD due = GetTickCount() + period;
    if (!hwnd) {
        // A thread timer's id counts only when it names an existing one, which is then replaced.
        // Otherwise a fresh id is given: a first call with 7 returns 1, and the caller must use
        // that to kill it.
        auto existing = std::find_if(g_timers.begin(), g_timers.end(),
                                     [id](const Timer& timer) { return !timer.hwnd && id && timer.id == id; });
        if (existing == g_timers.end()) {
            id = g_nextThreadTimerId++;
            g_timers.push_back(Timer{nullptr, id, period, due, proc});
        } else {
            *existing = Timer{nullptr, id, period, due, proc};
        }
        return id;
    }
    // Setting a window's timer again replaces its period and callback and starts its deadline
    // anew.
    auto existing = std::find_if(g_timers.begin(), g_timers.end(),
                                 [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
    if (existing == g_timers.end())
        g_timers.push_back(Timer{hwnd, id, period, due, proc});
    else
        *existing = Timer{hwnd, id, period, due, proc};
    // A window timer may have the id 0 and is stored under it; since a result of 0 means failure,
    // 1 is returned instead.
    return id ? id : 1;
}

// Timer messages are made on demand, so a killed timer leaves none of its own in the queue.
BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    const auto before = g_timers.size();
    std::erase_if(g_timers, [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
    return g_timers.size() != before ? 1 : 0;
}

void InjectMessage(const MSG& message) { winlayer::PostInput(message); }
