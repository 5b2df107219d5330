#include "game/levels/ScreenLayeredTimer.h"

RESULT CScreenLayeredTimer::LoadFromRaw(CStream* /*stream*/) { return ERR_FAILED; }

RESULT CScreenLayeredTimer::Open() { return ERR_FAILED; }

RESULT CScreenLayeredTimer::SaveState(CStream* /*stream*/) { return ERR_FAILED; }

RESULT CScreenLayeredTimer::LoadState(CStream* /*stream*/, int32_t /*version*/) { return ERR_FAILED; }

void CScreenLayeredTimer::Stop()
{
    if (m_nFadeState == FADE_SHOWN || m_nFadeState == FADE_IN)
        m_nFadeState = FADE_OUT;
}

void CScreenLayeredTimer::AddSeconds(uint32_t /*seconds*/) {}

int32_t CScreenLayeredTimer::Move() { return 0; }

void CScreenLayeredTimer::RenderMesh() {}

void CScreenLayeredTimer::RenderText() {}

void CScreenLayeredTimer::Start(uint32_t /*seconds*/) {}

void CScreenLayeredTimer::RenderAt(uint32_t /*seconds*/, uint8_t /*alpha*/) {}
