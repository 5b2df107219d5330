#include "game/levels/Level.h"

#include <algorithm>

RESULT CLevel::LoadFromRaw(CStream* /*stream*/) { return ERR_FAILED; }

RESULT CLevel::SaveState(CStream* /*stream*/) { return ERR_FAILED; }

RESULT CLevel::SaveCurrent(CStream* /*stream*/) { return ERR_FAILED; }

RESULT CLevel::LoadState(CStream* /*stream*/, int32_t /*version*/) { return ERR_FAILED; }

RESULT CLevel::LoadCurrent(CStream* /*stream*/, int32_t /*version*/) { return ERR_FAILED; }

bool CLevel::RestoreFound(int32_t /*type*/, int32_t /*exceptIndex*/) { return false; }

bool CLevel::OnTimeOut() { return false; }

CLevelView* CLevel::GetView(int32_t /*index*/) { return nullptr; }

RESULT CLevel::Open() { return ERR_FAILED; }

RESULT CLevel::Close()
{
    m_bObjectsLoaded = 0;
    return 0;
}
int32_t CLevel::GetZoomMode() { return 0; }

float CLevel::GetMaxZoom() { return 0.0f; }

bool CLevel::IsQuiz() { return false; }

bool CLevel::IsDragInput() { return false; }

bool CLevel::IsPanInverted() { return false; }

bool CLevel::IsMenubarHidden() { return false; }

bool CLevel::IsToolbarHidden() { return false; }

bool CLevel::IsHintChargePaused() { return false; }

void CLevel::OnEnter() {}

RESULT CLevel::StartPhase(int32_t /*phase*/) { return 0; }

void CLevel::SnapshotFlags() {}

void CLevel::OnLeaveLevel() {}

void CLevel::OnLeaveView() {}

bool CLevel::IsTutorialRepeated() { return false; }

RESULT CLevel::Move() { return 0; }

void CLevel::StartTutorial() {}

RESULT CLevel::NextTutorialStep() { return ERR_FAILED; }

void CLevel::RenderTutorial() {}

void CLevel::RenderSolution() {}
bool CLevel::IsHintDisabled() { return false; }

bool CLevel::IsAbuseCheckDisabled() { return false; }

RESULT CLevel::OnMouseDown(float /*x*/, float /*y*/) { return ERR_FAILED; }

RESULT CLevel::OnMouseMove(float /*x*/, float /*y*/, const CVector3& /*delta*/) { return ERR_FAILED; }

RESULT CLevel::OnMouseUp(float /*x*/, float /*y*/) { return ERR_FAILED; }

RESULT CLevel::OnClick(float /*x*/, float /*y*/) { return ERR_FAILED; }

void CLevel::UseHint() {}

void CLevel::OnGameEnd() {}

void CLevel::Solve() {}

int32_t CLevel::FrontMessage() const { return m_nMessageCount ? m_pMessages[0] : -1; }

void CLevel::PopMessage()
{
    if (m_nMessageCount == 0)
        return;
    std::copy(m_pMessages.get() + 1, m_pMessages.get() + m_nMessageCount, m_pMessages.get());
    --m_nMessageCount;
}

void CLevel::PushMessage(int32_t text)
{
    auto grown = std::make_unique<int32_t[]>(m_nMessageCount + 1);
    std::copy(m_pMessages.get(), m_pMessages.get() + m_nMessageCount, grown.get());
    grown[m_nMessageCount++] = text;
    m_pMessages = std::move(grown);
}

int32_t CLevel::GetIntroText(int32_t view)
{
    CLevelView* record = GetView(view == -1 ? m_nCurrentView : view);
    if (record && !record->m_IntroText.m_bShown && record->m_IntroText.m_nText != -1) {
        m_nIntroText = record->m_IntroText.m_nText;
        record->m_IntroText.m_bShown = !record->m_IntroText.m_bRepeat;
    }
    return m_nIntroText;
}

void CLevel::UpdateAmbientSounds() {}

void CLevel::ResetAmbientSounds() {}

bool CLevel::UpdateStarFade() { return false; }

void CLevel::RenderStar() {}
