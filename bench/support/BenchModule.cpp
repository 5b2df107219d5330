/*
 * Supplies the frame benchmarks with repeatable texture pixels, a skip for frames that are not
 * ready, and a window whose handle stays null when DISPLAY is unset.
 */
#include "bench/support/BenchModule.h"

#include <cstdlib>

#include "platform/win32/WinWindow.h"

std::vector<uint8_t> SeededRgba(uint16_t side, uint8_t seed)
{
    std::vector<uint8_t> p(size_t{side} * side * 4);
    for (size_t i = 0; i < size_t{side} * side; ++i) {
        // The cast keeps the low eight bits: texel 40 with seed 1 gives 281, stored as 25.
        p[4 * i] = uint8_t(i * 7 + seed);
        p[4 * i + 1] = uint8_t(i * 13);
        p[4 * i + 2] = uint8_t(seed * 3);
        p[4 * i + 3] = 0xFF;
    }
    return p;
}

bool FrameReady(benchmark::State& state, bool ready, const char* why)
{
    if (!ready)
        state.SkipWithError(why);
    return ready;
}

BenchWindow::BenchWindow(const char16_t* name, int width, int height)
{
    if (!std::getenv("DISPLAY"))
        return;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    m_window = OpenTestWindow(name, width, height);
}

BenchWindow::~BenchWindow()
{
    if (m_window)
        DestroyWindow(m_window);
    ResetWindowingState();
}
