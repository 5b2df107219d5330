/*
 * Draws a text node by handing its position, colour, scale and text to the installed callback,
 * then lets the base container render. Both render methods meet in DrawText and differ only in
 * where the position comes from. The text is either borrowed from the caller or owned by the node,
 * and m_bOwnsText decides whether it is deleted.
 */
#include "engine/render/3DTextContainer.h"

#include <new>

#include "core/WideString.h"

C3DTextContainer::C3DTextContainer(WorldData* worldData, uint32_t id, bool isOwner)
    : C3DContainer(worldData, id, isOwner)
{
}

C3DTextContainer::~C3DTextContainer() { FreeOwnedText(); }

void C3DTextContainer::FreeOwnedText()
{
    if (m_bOwnsText)
        delete[] m_pszText;
    m_bOwnsText = 0;
    m_pszText = nullptr;
}

void C3DTextContainer::DrawText(const CVector3* position)
{
    if (!m_pfnDrawText)
        return;
    CVector3 axes;
    // The scale is taken from m_mtxWorld even under RenderWithMatrix, which supplies only the
    // position.
    Math().MatrixGetScale(&axes, &m_mtxWorld);
    const float scale[2] = {axes.x * m_vScale[0], axes.y * m_vScale[1]};
    m_pfnDrawText(position, m_nColor, scale, m_wFlags, m_pszText, m_pUserValue);
}

void C3DTextContainer::Render(int32_t pass)
{
    DrawText(&m_vPosition);
    C3DContainer::Render(pass);
}

void C3DTextContainer::RenderWithMatrix(CMatrix4* matrix)
{
    CVector3 position;
    Math().MatrixGetTranslation(&position, matrix);
    DrawText(&position);
    C3DContainer::RenderWithMatrix(matrix);
}

void C3DTextContainer::SetCallback(ContainerDrawTextFn drawText) { m_pfnDrawText = drawText; }

void C3DTextContainer::SetUserValue(uintptr_t userValue) { m_pUserValue = userValue; }

void C3DTextContainer::SetScale(float x, float y)
{
    m_vScale[0] = x;
    m_vScale[1] = y;
}

void C3DTextContainer::SetFlags(uint16_t flags) { m_wFlags = flags; }

void C3DTextContainer::SetTag(int16_t tag) { m_nTag = tag; }

void C3DTextContainer::SetText(const char16_t* text)
{
    // Must come before the freeing: if the node owns this very text, it would keep a pointer to
    // deleted memory.
    if (text == m_pszText)
        return;
    FreeOwnedText();
    m_pszText = text;
}

void C3DTextContainer::SetTextCopy(const char16_t* text)
{
    // The text may be the one this node owns: copy before freeing.
    char16_t* copy = nullptr;
    if (text) {
        const size_t length = StrLenW(text);
        copy = new (std::nothrow) char16_t[length + 1];
        if (copy)
            StrCopyW(copy, length + 1, text);
    }
    FreeOwnedText();
    m_pszText = copy;
    // A null text or a failed allocation leaves the node with no text and nothing to free.
    m_bOwnsText = copy ? 1 : 0;
}

int16_t C3DTextContainer::GetTag() { return m_nTag; }

const char16_t* C3DTextContainer::GetText() { return m_pszText; }
