#include "ui/screens/InertiaPosition.h"

#include <algorithm>
#include <new>

#include "core/ParameterReader.h"
#include "core/WorldData.h"

RESULT CInertiaPosition::Load()
{
    m_fDecay = 0.95f;
    m_fTestRef = 30.0f;
    if (const CParameterReader* params = m_pWorldData->m_pGameParams) {
        m_fDecay = params->GetFloat(u"DRAGGING_INERTIA", u"DRAGGING_SPEED_DEC_RATIO", m_fDecay);
        m_fTestRef = params->GetFloat(u"DRAGGING_INERTIA", u"DRAGGING_TEST_REF", m_fTestRef);
    }
    m_fSpeedFactor = 30.0f;
    m_pTimer.reset(new (std::nothrow) CHighResTimer);
    return 0;
}

RESULT CInertiaPosition::Unload()
{
    m_pTimer.reset();
    return 0;
}

void CInertiaPosition::Record(uint32_t slot, float x, float y)
{
    m_aSamples[slot] = {static_cast<uint64_t>(m_pTimer->GetElapsed()), x - m_vLast.x, y - m_vLast.y};
}

RESULT CInertiaPosition::OnMouseDown(float x, float y)
{
    Stop();
    if (!m_pTimer)
        return ERR_FAILED;
    m_nSamples = 0;
    m_vLast = CVector2(x, y);
    m_pTimer->Reset();
    return ERR_FAILED;
}

RESULT CInertiaPosition::OnMouseMove(float x, float y)
{
    Stop();
    if (!m_pTimer)
        return ERR_FAILED;
    Record(m_nSamples % kSlots, x, y);
    if (m_nSamples < 255)
        ++m_nSamples;
    m_vLast = CVector2(x, y);
    m_pTimer->Reset();
    return ERR_FAILED;
}

RESULT CInertiaPosition::OnMouseUp(float x, float y)
{
    if (!m_pTimer)
        return ERR_FAILED;
    if (m_nSamples == 0) {
        // A press and release without a move: one sample from the press point.
        Record(0, x, y);
        m_nSamples = 1;
    }
    if (m_nSamples <= 1)
        return ERR_FAILED;
    // The latest move is left out; the ring is averaged from its first slot, whatever was
    // written last.
    const uint32_t n = std::min<uint32_t>(m_nSamples, kSlots) - 1;
    CVector2 mean(0.0f, 0.0f);
    uint64_t elapsed = 0;
    for (uint32_t i = 0; i < n; ++i) {
        mean.x += m_aSamples[i].dx;
        mean.y += m_aSamples[i].dy;
        elapsed += m_aSamples[i].elapsed;
    }
    mean.x /= static_cast<float>(n);
    mean.y /= static_cast<float>(n);
    const auto meanElapsed = static_cast<uint32_t>(elapsed / n);
    if (m_pWorldData->m_pMathHelper->Vec2Length(&mean) <= m_fTestRef)
        return ERR_FAILED;
    // The mean move is multiplied by its mean time, not divided: a slower drag coasts faster.
    // Only the credits feel it, and their scrolling was tuned with it.
    const float seconds = static_cast<float>(meanElapsed) * 1e-6f;
    m_vVelocity = CVector2(mean.x * seconds * m_fSpeedFactor, mean.y * seconds * m_fSpeedFactor);
    return ERR_FAILED;
}

CVector3 CInertiaPosition::GetMove()
{
    if (m_vVelocity.x == 0.0f && m_vVelocity.y == 0.0f)
        return CVector3(0.0f, 0.0f, 0.0f);
    const auto timeFactor = static_cast<float>(m_pWorldData->m_dTimeFactor);
    const CVector3 move(m_vVelocity.x * timeFactor, m_vVelocity.y * timeFactor, 0.0f);
    m_vVelocity.x *= m_fDecay;
    m_vVelocity.y *= m_fDecay;
    return move;
}
