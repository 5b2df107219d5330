#include "game/levels/Hint.h"

RESULT CHint::Load() { return ERR_FAILED; }

RESULT CHint::LoadFromRaw(CStream* /*stream*/) { return ERR_FAILED; }

RESULT CHint::SaveState(CStream* /*stream*/) { return ERR_FAILED; }

RESULT CHint::LoadState(CStream* /*stream*/, int32_t /*version*/) { return ERR_FAILED; }

void CHint::ResetCharge() {}

void CHint::LoadSound() {}

void CHint::UpdateCharge() {}

void CHint::UpdateEffect() {}

void CHint::StopEffect() {}

void CHint::RenderEffect() {}

void CHint::RenderTimer(float /*y*/) {}
RESULT CHint::OnClick(float /*x*/, float /*y*/) { return ERR_FAILED; }

void CHint::FadeOutEffect() {}

void CHint::AddHints(int32_t n) { m_nHintCount = static_cast<uint16_t>(m_nHintCount + n); }
