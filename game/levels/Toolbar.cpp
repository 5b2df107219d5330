#include "game/levels/Toolbar.h"

#include <algorithm>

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

void CToolbar::AddItem(int32_t stringId, bool /*animate*/)
{
    for (auto& item : m_listItems)
        if (item->m_nStringId == stringId) {
            ++item->m_nCount;
            return;
        }
    auto item = std::make_unique<CToolbarItem>();
    item->m_nStringId = stringId;
    m_listItems.push_back(std::move(item));
    m_nVisibleItems = std::min(static_cast<int32_t>(m_listItems.size()), std::max(m_nMaxVisible, 0));
}

bool CToolbar::RemoveItem(int32_t stringId, bool /*animate*/)
{
    for (auto it = m_listItems.begin(); it != m_listItems.end(); ++it)
        if ((*it)->m_nStringId == stringId) {
            if (--(*it)->m_nCount <= 0)
                m_listItems.erase(it);
            break;
        }
    m_nVisibleItems = std::min(static_cast<int32_t>(m_listItems.size()), std::max(m_nMaxVisible, 0));
    return m_listItems.empty();
}

void CToolbar::Clear()
{
    m_listItems.clear();
    m_nVisibleItems = 0;
}

bool CToolbar::IsItemShown(int32_t stringId) const
{
    for (size_t i = 0; i < m_listItems.size() && static_cast<int32_t>(i) < m_nMaxVisible; ++i)
        if (m_listItems[i]->m_nStringId == stringId)
            return true;
    return false;
}

void CToolbar::HighlightItem(int32_t /*stringId*/) {}

void CToolbar::RefreshTexts() {}

void CToolbar::RenderButton(int32_t /*button*/, float /*x*/, float /*y*/) {}

void CToolbar::RenderString(int32_t /*index*/) {}
