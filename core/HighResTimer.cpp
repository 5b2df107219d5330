/*
 * Turns differences of the performance counter into microseconds: the constructor reads the
 * counter's frequency once, Reset stores the starting count and GetElapsed measures from it.
 */
#include "core/HighResTimer.h"

#include "platform/win32/WinTime.h"

namespace {

int64_t CounterNow()
{
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

} // namespace

CHighResTimer::CHighResTimer() : m_nCountsPerMicrosecond(0), m_nStartCount(0), m_nLastCount(0), m_nFrequency(0)
{
    LARGE_INTEGER frequency{};
    if (QueryPerformanceFrequency(&frequency))
        m_nFrequency = frequency.QuadPart;
    m_nCountsPerMicrosecond = m_nFrequency / 1000000;
}

void CHighResTimer::Reset() { m_nStartCount = CounterNow(); }

int64_t CHighResTimer::GetElapsed()
{
    const int64_t now = CounterNow();
    m_nLastCount = now;
    // The frequency stays 0 when its query fails, and must then not reach the division below.
    if (m_nFrequency <= 0 || now < m_nStartCount)
        return 0;
    // In 128 bits, so that neither a slow counter nor a long run loses precision or overflows.
    const auto counts = static_cast<__int128>(now - m_nStartCount);
    return static_cast<int64_t>(counts * 1000000 / m_nFrequency);
}
