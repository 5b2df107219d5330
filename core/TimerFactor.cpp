/*
 * Measures the counts between two Tick calls and publishes them in the world block as a time
 * factor and a frame rate. Init must succeed first, as it supplies the frequency and the starting
 * count.
 */
#include "core/TimerFactor.h"

#include "core/WorldData.h"
#include "platform/win32/WinTime.h"

CTimerFactor::CTimerFactor(WorldData* worldData) : CWorldObject(worldData), m_nFrequency(0), m_nLastCount(0) {}

RESULT CTimerFactor::Init()
{
    LARGE_INTEGER count{};
    LARGE_INTEGER frequency{};
    if (!QueryPerformanceCounter(&count) || !QueryPerformanceFrequency(&frequency))
        return ERR_FAILED;
    m_nLastCount = count.QuadPart;
    m_nFrequency = frequency.QuadPart;
    return ERR_OK;
}

void CTimerFactor::Tick()
{
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    const int64_t now = count.QuadPart;
    // A counter that went back gives an empty frame rather than a huge one.
    const int64_t elapsed = now >= m_nLastCount ? now - m_nLastCount : 0;
    // At 3,000,000 counts per second, 50,000 elapsed counts give 50,000 / 100,000 = 0.5, hence 60
    // frames per second below.
    const double factor = m_nFrequency > 0
                              ? static_cast<double>(elapsed) / (static_cast<double>(m_nFrequency) * 0.03333333333333333)
                              : 0.0;
    m_pWorldData->m_dTimeFactor = factor;
    if (factor != 0.0)
        m_pWorldData->m_dFramesPerSecond = 30.0 / factor;
    m_nLastCount = now;
}
