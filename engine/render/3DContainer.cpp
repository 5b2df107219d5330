/*
 * Passes matrices, colours, visibility, root and owner down a graph of nodes by recursion over the
 * child lists, and brings searches back up with the first match. Hits and bounds use the position
 * that Update or SetParentMatrix last stored, so the tree is updated before it is picked or
 * measured. An attachment is written in the parent's child list and in the child's parent list,
 * and both have to change together because rerooting reads the second.
 */
#include "engine/render/3DContainer.h"

namespace {

C3DContainer* NodeOf(const PointerListNode* node) { return reinterpret_cast<C3DContainer*>(node->m_nValue); }

} // namespace

bool CContainerList::Holds(uintptr_t value) const
{
    for (const PointerListNode* n = m_pHead; n; n = n->m_pNext)
        if (n->m_nValue == value)
            return true;
    return false;
}

// Root and owner start as the node itself, so neither is null when AttachChild hands them to a
// child or calls the owner's counter.
C3DContainer::C3DContainer(WorldData* worldData, uint32_t id, bool isOwner)
    : C3DTransform(worldData), m_nId(id), m_bOwner(isOwner ? 1 : 0), m_pRoot(this), m_pOwner(this)
{
    ResetMatrixPointer();
    Math().MatrixIdentity(&m_matrix);
    Math().MatrixIdentity(&m_mtxWorld);
}

// Treats the node as the top of its tree, so an attached node loses its parent's transform until
// that parent updates. Hidden children keep their old world matrix and position.
void C3DContainer::Update()
{
    m_mtxWorld = m_pMatrix ? *m_pMatrix : m_matrix;
    Math().MatrixGetTranslation(&m_vPosition, &m_mtxWorld);
    for (const PointerListNode* n = m_listChildren.Head(); n; n = n->m_pNext)
        if (NodeOf(n)->IsVisible())
            NodeOf(n)->SetParentMatrix(&m_mtxWorld);
}

void C3DContainer::SetParentMatrix(const CMatrix4* parentWorld)
{
    // A node has one world matrix however many parents list it, so the parent that updates last
    // places it.
    Math().MatrixMultiply(&m_mtxWorld, m_pMatrix ? m_pMatrix : &m_matrix, parentWorld);
    Math().MatrixGetTranslation(&m_vPosition, &m_mtxWorld);
    for (const PointerListNode* n = m_listChildren.Head(); n; n = n->m_pNext)
        if (NodeOf(n)->IsVisible())
            NodeOf(n)->SetParentMatrix(&m_mtxWorld);
}

void C3DContainer::Render(int32_t pass)
{
    for (const PointerListNode* n = m_listChildren.Head(); n; n = n->m_pNext)
        if (NodeOf(n)->IsVisible())
            NodeOf(n)->Render(pass);
}

void C3DContainer::RenderWithMatrix(CMatrix4* matrix)
{
    for (const PointerListNode* n = m_listChildren.Head(); n; n = n->m_pNext)
        if (NodeOf(n)->IsVisible())
            NodeOf(n)->RenderWithMatrix(matrix);
}

bool C3DContainer::HitTest(const float point[2])
{
    // At position (100, 50) with extents 10, 5, 20, 5 the hit area lies between x 90 and 120 and
    // between y 45 and 55.
    const float px = point[0], py = point[1];
    return m_vPosition.x - m_afExtents[0] < px && px < m_vPosition.x + m_afExtents[2] &&
           m_vPosition.y - m_afExtents[1] < py && py < m_vPosition.y + m_afExtents[3];
}

uint32_t C3DContainer::GetType() { return m_nId & CONTAINER_TYPE_MASK; }

uint32_t C3DContainer::GetId() { return m_nId & CONTAINER_ID_MASK; }

void C3DContainer::GetPosition(CVector3* out)
{
    if (out)
        *out = m_vPosition;
}

CMatrix4* C3DContainer::GetWorldMatrix() { return &m_mtxWorld; }

void C3DContainer::SetAlpha(int32_t alpha)
{
    // Only the low eight bits of alpha survive the shift: 128 on white gives 0x80FFFFFF, 256 gives
    // alpha 0.
    m_nColor = (static_cast<uint32_t>(alpha) << 24) | (m_nColor & 0x00FFFFFFu);
    for (const PointerListNode* n = m_listChildren.Head(); n; n = n->m_pNext)
        if (NodeOf(n)->IsVisible())
            NodeOf(n)->SetColor(m_nColor, true, 0xFFFFFFFFu);
}

void C3DContainer::SetColor(uint32_t argb, bool onlyIfEqual, uint32_t expected)
{
    if (!onlyIfEqual || m_nColor == expected)
        m_nColor = argb;
    for (const PointerListNode* n = m_listChildren.Head(); n; n = n->m_pNext)
        if (NodeOf(n)->IsVisible())
            NodeOf(n)->SetColor(argb, onlyIfEqual, expected);
}

uint32_t C3DContainer::GetAlpha() { return m_nColor >> 24; }

uint32_t C3DContainer::GetColor() { return m_nColor; }

void C3DContainer::GetExtents(float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = m_afExtents[i];
}

void C3DContainer::SetExtents(const float extents[4])
{
    for (int i = 0; i < 4; ++i)
        m_afExtents[i] = extents[i];
}

RESULT C3DContainer::ClearExtents()
{
    for (float& e : m_afExtents)
        e = 0.0f;
    return 0;
}

// Individual states are not remembered: showing a parent also shows a child that was hidden on its
// own before.
void C3DContainer::SetVisible(bool visible)
{
    m_bVisible = visible ? 1 : 0;
    for (const PointerListNode* n = m_listChildren.Head(); n; n = n->m_pNext)
        NodeOf(n)->SetVisible(visible);
}

bool C3DContainer::IsVisible() { return m_bVisible != 0; }

bool C3DContainer::Contains(const C3DContainer* node)
{
    if (node == this)
        return true;
    for (const PointerListNode* n = m_listChildren.Head(); n; n = n->m_pNext)
        if (NodeOf(n)->Contains(node))
            return true;
    return false;
}

C3DContainer* C3DContainer::FirstParent()
{
    const PointerListNode* n = m_listParents.Head();
    return n ? NodeOf(n) : nullptr;
}

RESULT C3DContainer::AttachChild(C3DContainer* child, bool visible)
{
    // With A above B, B refuses A because A already contains B. The recursive walks have no other
    // guard against running forever.
    if (!child || child->Contains(this))
        return ERR_FAILED;
    if (m_listChildren.AddTail(reinterpret_cast<uintptr_t>(child)) < 0)
        return ERR_FAILED;
    if (child->m_listParents.AddTail(reinterpret_cast<uintptr_t>(this)) < 0) {
        m_listChildren.GetLast();
        m_listChildren.RemoveCurrent();
        return ERR_FAILED;
    }
    child->SetRoot(m_pRoot);
    // An owner child keeps its own owner pointer and is counted by this node's owner; another
    // child passes this owner down its subtree.
    if (child->IsOwner())
        m_pOwner->AddOwned();
    else
        child->SetOwner(m_pOwner);
    child->SetVisible(visible);
    child->AddParentRef();
    return 0;
}

void C3DContainer::Reroot(C3DContainer* child)
{
    // Both list entries must be gone by now, or the parent just left could be found again. A child
    // under A and then B that leaves A takes B's root.
    C3DContainer* parent = child->FirstParent();
    child->SetRoot(parent ? parent->m_pRoot : child);
    if (!child->IsOwner())
        child->SetOwner(parent ? parent->m_pOwner : child);
}

void C3DContainer::Unhook(C3DContainer* child)
{
    m_listChildren.Remove(reinterpret_cast<uintptr_t>(child));
    child->m_listParents.Remove(reinterpret_cast<uintptr_t>(this));
    if (child->IsOwner())
        m_pOwner->RemoveOwned();
    Reroot(child);
}

RESULT C3DContainer::DetachChild(C3DContainer* child)
{
    if (!child || child == this || !m_listChildren.Holds(reinterpret_cast<uintptr_t>(child)))
        return ERR_FAILED;
    Unhook(child);
    child->ReleaseParentRef();
    return 0;
}

C3DContainer* C3DContainer::FindById(uint32_t id)
{
    id &= CONTAINER_ID_MASK;
    for (const PointerListNode* n = m_listChildren.Head(); n; n = n->m_pNext) {
        C3DContainer* child = NodeOf(n);
        if (C3DContainer* found = child->FindById(id))
            return found;
        if (child->GetId() == id)
            return child;
    }
    // Among nodes sharing an id a descendant wins over its ancestor, and an earlier branch over a
    // later one.
    return GetId() == id ? this : nullptr;
}

C3DContainer* C3DContainer::Pick(const float point[2])
{
    // Backwards, because Render goes in attach order and the last drawn lies on top. A child can
    // be hit outside its parent's rectangle, and a hidden child takes its subtree out of the
    // search.
    for (const PointerListNode* n = m_listChildren.Tail(); n; n = n->m_pPrev) {
        C3DContainer* child = NodeOf(n);
        if (!child->IsVisible())
            continue;
        if (C3DContainer* hit = child->Pick(point))
            return hit;
        if (child->HitTest(point))
            return child;
    }
    return HitTest(point) ? this : nullptr;
}

// Only direct children count, by position without their own extents. A node at (100, 100) with
// extents of 10 and a child at (150, 95) gives 90, 90, 150, 110.
void C3DContainer::GetChildrenBounds(float out[4], uint32_t type)
{
    float minX = m_vPosition.x - m_afExtents[0];
    float minY = m_vPosition.y - m_afExtents[1];
    float maxX = m_vPosition.x + m_afExtents[2];
    float maxY = m_vPosition.y + m_afExtents[3];
    for (const PointerListNode* n = m_listChildren.Head(); n; n = n->m_pNext) {
        C3DContainer* child = NodeOf(n);
        if (!child->IsVisible() || child->GetType() != type)
            continue;
        const CVector3& p = child->m_vPosition;
        minX = p.x < minX ? p.x : minX;
        minY = p.y < minY ? p.y : minY;
        maxX = p.x > maxX ? p.x : maxX;
        maxY = p.y > maxY ? p.y : maxY;
    }
    out[0] = minX;
    out[1] = minY;
    out[2] = maxX;
    out[3] = maxY;
}

void C3DContainer::SetRoot(C3DContainer* root)
{
    m_pRoot = root;
    for (const PointerListNode* n = m_listChildren.Head(); n; n = n->m_pNext)
        NodeOf(n)->SetRoot(root);
}

void C3DContainer::SetOwner(C3DContainer* owner)
{
    m_pOwner = owner;
    for (const PointerListNode* n = m_listChildren.Head(); n; n = n->m_pNext)
        NodeOf(n)->SetOwner(owner);
}

int32_t C3DContainer::AddParentRef() { return ++m_nParentRefCount; }

int32_t C3DContainer::ReleaseParentRef() { return --m_nParentRefCount; }

int32_t C3DContainer::GetParentRefCount() { return m_nParentRefCount; }

bool C3DContainer::IsOwner() { return m_bOwner != 0; }

int32_t C3DContainer::AddOwned() { return ++m_nOwnedCount; }

int32_t C3DContainer::RemoveOwned() { return --m_nOwnedCount; }

int32_t C3DContainer::GetOwnedCount() { return m_nOwnedCount; }

// Climbs the owner links until it meets an owner, where this version does nothing. A node that is
// its own owner ends the climb; otherwise it would call itself forever.
void C3DContainer::NotifyOwner()
{
    if (IsOwner())
        return;
    if (m_pOwner != this)
        m_pOwner->NotifyOwner();
}
