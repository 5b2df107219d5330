#include "platform/win32/WinGtk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <vector>

#include "platform/win32/WinInternal.h"
#include "platform/win32/WinMessage.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

namespace {

constexpr std::array<int, 2> kSignals = {SIGTERM, SIGINT};

struct SignalState {
    // The handler only writes a byte here: the main loop wakes on it whichever thread the signal
    // reached.
    std::array<int, 2> pipe = {-1, -1};
    std::array<struct sigaction, kSignals.size()> previous{};
    guint source = 0;
    std::vector<std::function<void()>*> ends; // the innermost watch last
    bool ending = false;
};

SignalState g_signals;
volatile sig_atomic_t g_caught = 0;

extern "C" void OnModalSignal(int signal)
{
    const int saved = errno;
    g_caught = signal;
    const char byte = 1;
    if (g_signals.pipe[1] >= 0 && write(g_signals.pipe[1], &byte, 1) < 0) {
        // The pipe is full: a wake-up is already on its way.
    }
    errno = saved;
}

void DrainSignalPipe()
{
    char bytes[64];
    while (g_signals.pipe[0] >= 0 && read(g_signals.pipe[0], bytes, sizeof bytes) > 0) {
    }
}

gboolean OnSignalPipe(gint, GIOCondition, gpointer)
{
    DrainSignalPipe();
    g_signals.ending = true;
    // An end may run the procedure of a dialog, which may open a box: ends added then are not
    // this signal's.
    const std::vector<std::function<void()>*> ends(g_signals.ends.rbegin(), g_signals.ends.rend());
    for (std::function<void()>* end : ends)
        if (std::find(g_signals.ends.begin(), g_signals.ends.end(), end) != g_signals.ends.end())
            (*end)();
    return G_SOURCE_CONTINUE;
}

bool OpenSignalPipe()
{
    if (g_signals.pipe[0] >= 0)
        return true;
    return pipe2(g_signals.pipe.data(), O_CLOEXEC | O_NONBLOCK) == 0;
}

void CatchSignals()
{
    if (!OpenSignalPipe())
        return;
    struct sigaction action {};
    action.sa_handler = &OnModalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &action, &g_signals.previous[i]);
    g_signals.source = g_unix_fd_add(g_signals.pipe[0], G_IO_IN, &OnSignalPipe, nullptr);
}

void ReleaseSignals()
{
    if (!g_signals.source)
        return;
    for (size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &g_signals.previous[i], nullptr);
    g_source_remove(g_signals.source);
    g_signals.source = 0;
    DrainSignalPipe();
}

} // namespace

namespace winlayer {

bool InitGtk()
{
    static bool localeKept = false;
    static bool ready = false;
    if (!localeKept) {
        gtk_disable_setlocale();
        localeKept = true;
    }
    if (!ready)
        ready = gtk_init_check(nullptr, nullptr) != FALSE;
    return ready;
}

ModalSignalWatch::ModalSignalWatch(std::function<void()> end) : m_end(std::move(end))
{
    if (g_signals.ends.empty())
        CatchSignals();
    g_signals.ends.push_back(&m_end);
}

ModalSignalWatch::~ModalSignalWatch()
{
    auto& ends = g_signals.ends;
    ends.erase(std::remove(ends.begin(), ends.end(), &m_end), ends.end());
    if (!ends.empty())
        return;
    ReleaseSignals();
    // A signal the box was answered before: the program ends all the same.
    if (g_caught)
        g_signals.ending = true;
    if (g_signals.ending) {
        if (const WindowRecord* window = MainWindow())
            PostMessageW(window->handle, WM_CLOSE, 0, 0);
    }
}

bool EndingOnSignal() { return g_signals.ending || g_caught; }

void ResetModalSignals()
{
    g_signals.ending = false;
    g_caught = 0;
}

} // namespace winlayer
