#include "game/levels/ScreenLayeredTooltip.h"

RESULT CScreenLayeredTooltip::LoadFromRaw(CStream* /*stream*/) { return ERR_FAILED; }

RESULT CScreenLayeredTooltip::SaveState(CStream* /*stream*/) { return ERR_FAILED; }

RESULT CScreenLayeredTooltip::SaveCurrent(CStream* /*stream*/) { return ERR_FAILED; }

RESULT CScreenLayeredTooltip::LoadState(CStream* /*stream*/, int32_t /*version*/) { return ERR_FAILED; }

RESULT CScreenLayeredTooltip::LoadCurrent(CStream* /*stream*/, int32_t /*version*/) { return ERR_FAILED; }

bool CScreenLayeredTooltip::RestoreFound(int32_t /*type*/, int32_t /*exceptIndex*/) { return false; }

void CScreenLayeredTooltip::OnEnter() {}

void CScreenLayeredTooltip::SnapshotFlags() {}

int32_t CScreenLayeredTooltip::Move() { return 0; }

void CScreenLayeredTooltip::Hide() { m_nFadeState = FADE_HIDDEN; }
RESULT CScreenLayeredTooltip::OnClick(float /*x*/, float /*y*/) { return ERR_FAILED; }

bool CScreenLayeredTooltip::Trigger(int32_t /*key*/, int32_t /*key2*/) { return false; }

bool CScreenLayeredTooltip::CheckDone() { return false; }

void CScreenLayeredTooltip::PlayClickSound() {}
