#include "game/levels/Toolbar.h"

RESULT CToolbar::Load() { return ERR_FAILED; }

RESULT CToolbar::SaveState(CStream* /*stream*/) { return ERR_FAILED; }

RESULT CToolbar::LoadState(CStream* /*stream*/, int32_t /*version*/) { return ERR_FAILED; }

void CToolbar::RenderBar() {}

void CToolbar::RenderItems() {}

void CToolbar::RenderMenubar() {}

void CToolbar::UpdateMenubarButtons() {}
