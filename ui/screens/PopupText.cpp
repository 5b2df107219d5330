#include "ui/screens/PopupText.h"

#include "core/WideString.h"
#include "ui/screens/MenuDialog.h"
#include "ui/text/StringTable.h"

RESULT CPopupText::Init(const CVector2& size)
{
    m_vFontSize = size;
    return 0;
}

RESULT CPopupText::Unload()
{
    Clear();
    return 0;
}

void CPopupText::SetText(int32_t index, int32_t table)
{
    const char16_t* text = GetStringFromTable(index, table, m_pWorldData);
    m_nString = index;
    StrCopyW(m_wszText, POPUP_TEXT_CHARS, text ? text : u"");
    m_pNextPage = m_wszText;
    m_pPage = nullptr;
}

int32_t CPopupText::OnTextNext()
{
    if (!m_pNextPage)
        return 1;
    const bool first = !m_wszPage[0];
    // One page: the whole text.
    StrCopyW(m_wszPage, POPUP_TEXT_CHARS, m_pNextPage);
    m_pPage = m_pNextPage;
    m_pNextPage = nullptr;
    return first ? 1 : 0;
}

void CPopupText::Clear()
{
    m_pPage = nullptr;
    m_pNextPage = nullptr;
    m_nString = -1;
    m_wszText[0] = 0;
    m_wszPage[0] = 0;
}

int32_t CPopupText::Update(int32_t id, float /*y*/)
{
    switch (id) {
    case NAV_CLOSE:
        Clear();
        return NAV_CLOSE;
    case NAV_NEXT:
    case NAV_NEXT_WITH_CLOSE:
        if (m_pNextPage) {
            OnTextNext();
            return 0;
        }
        Clear();
        return NAV_NEXT;
    default:
        return id;
    }
}

void CPopupText::RenderBackdrop(bool /*screenshot*/, bool /*black*/, bool /*background*/) {}

void CPopupText::RenderText() {}
