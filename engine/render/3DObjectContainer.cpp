/*
 * Draws one borrowed renderable for a container node. Both render entry points go through the same
 * helper, which lends the object this node's colour, matrix and optional texture for a single
 * draw, and then run the base container's version, so the object is drawn before anything the base
 * does. Without an object only the base call remains.
 */
#include "engine/render/3DObjectContainer.h"

#include "engine/render/Renderable.h"

C3DObjectContainer::C3DObjectContainer(WorldData* worldData, uint32_t id, bool isOwner)
    : C3DContainer(worldData, id, isOwner)
{
}

void C3DObjectContainer::DrawObject(CMatrix4* matrix)
{
    if (!m_pObject)
        return;
    m_pObject->SetColor(m_nColor);
    m_pObject->SetMatrixPointer(matrix);
    if (m_nGroup == -1) {
        // With no texture set, nothing is bound here and stage 0 keeps whatever the object already
        // holds.
        if (m_pTexture)
            m_pObject->SetTexture(m_pTexture, 0);
        m_pObject->Render();
    } else {
        if (m_pTexture)
            m_pObject->SetGroupTexture(m_pTexture, m_nGroup, 0);
        m_pObject->RenderGroup(m_nGroup);
    }
    // The object is shared between nodes; it must not keep pointing into this one.
    m_pObject->ResetMatrixPointer();
}

void C3DObjectContainer::Render(int32_t pass)
{
    DrawObject(&m_mtxWorld);
    C3DContainer::Render(pass);
}

void C3DObjectContainer::RenderWithMatrix(CMatrix4* matrix)
{
    DrawObject(matrix);
    C3DContainer::RenderWithMatrix(matrix);
}

void C3DObjectContainer::SetObject(IRenderable* object) { m_pObject = object; }

void C3DObjectContainer::SetTexture(C3DTexture* texture) { m_pTexture = texture; }

void C3DObjectContainer::SetGroup(int32_t group) { m_nGroup = group; }

IRenderable* C3DObjectContainer::GetObject() { return m_pObject; }

C3DTexture* C3DObjectContainer::GetTexture() { return m_pTexture; }

int32_t C3DObjectContainer::GetGroup() { return m_nGroup; }
