#include "game/levels/Toolbar.h"

#include "core/WorldData.h"

RESULT CToolbar::Load() { return ERR_FAILED; }

RESULT CToolbar::SaveState(CStream* /*stream*/) { return ERR_FAILED; }

RESULT CToolbar::LoadState(CStream* /*stream*/, int32_t /*version*/) { return ERR_FAILED; }

void CToolbar::RenderBar() {}

void CToolbar::RenderItems() {}

void CToolbar::RenderMenubar() {}

void CToolbar::UpdateMenubarButtons() {}

void CToolbar::MeasureAll() {}

RESULT CToolbar::OnClick() { return ERR_FAILED; }

RESULT CToolbar::HitTest()
{
    const WorldData* wd = m_pWorldData;
    const bool inScene = wd->m_vMouse.x >= m_fMenubarWidth && wd->m_vMouse.y <= wd->m_wRealHeight - m_fBarHeight;
    return inScene ? ERR_FAILED : 0;
}
