// A node of the interface's small scene graph: a local transform, a world matrix and position,
// a colour, a hit rectangle, visibility and children. Trees are made and destroyed only through
// the renderer (C3DEngine::CreateContainer and its kin, DestroyContainer).
//
// A node never deletes its children. It keeps the parents that hold it, so that the renderer can
// detach it from all of them before it goes, and it refuses to become its own ancestor.
#pragma once

#include <cstdint>

#include "core/MathHelper.h"
#include "core/PointerList.h"
#include "core/Result.h"
#include "engine/render/3DTransform.h"
#include "engine/render/RenderConstants.h"

// The child and parent lists of a node. A tree walk that calls out (drawing, callbacks) follows
// the nodes itself, so that a nested walk of the same list cannot move the list's cursor under it.
class CContainerList : public CPointerList {
public:
    const PointerListNode* Head() const { return m_pHead; }
    const PointerListNode* Tail() const { return m_pTail; }
    bool Holds(uintptr_t value) const;
};

class C3DContainer : public C3DTransform {
public:
    // id carries the type byte; the renderer's factories put it there.
    C3DContainer(WorldData* worldData, uint32_t id, bool isOwner);
    ~C3DContainer() override = default;

    // world := local; position := its translation; visible children follow.
    virtual void Update();
    virtual void Render(int32_t pass);
    virtual void RenderWithMatrix(CMatrix4* matrix);
    // Strictly inside the hit rectangle around the position: an edge point misses, empty extents
    // never hit.
    virtual bool HitTest(const float point[2]);
    virtual uint32_t GetType();
    virtual uint32_t GetId();
    virtual void GetPosition(CVector3* out);
    virtual CMatrix4* GetWorldMatrix();
    // Alpha into the colour; visible children take the new colour only while exactly white.
    virtual void SetAlpha(int32_t alpha);
    // The colour becomes argb unless onlyIfEqual is set and it differs from expected; visible
    // children get the same call either way.
    virtual void SetColor(uint32_t argb, bool onlyIfEqual, uint32_t expected);
    virtual uint32_t GetAlpha();
    virtual uint32_t GetColor();
    // Left, top, right, bottom distances from the position.
    virtual void GetExtents(float out[4]);
    virtual void SetExtents(const float extents[4]);
    virtual RESULT ClearExtents();
    // The node and its whole subtree, hidden children included.
    virtual void SetVisible(bool visible);
    virtual bool IsVisible();
    // ERR_FAILED for the node itself or one of its ancestors, which would make a cycle.
    virtual RESULT AttachChild(C3DContainer* child, bool visible);
    virtual RESULT DetachChild(C3DContainer* child);
    // Depth first, hidden nodes included; the node itself last.
    virtual C3DContainer* FindById(uint32_t id);
    // Visible children from the last attached (the topmost), deepest first; then the node itself.
    virtual C3DContainer* Pick(const float point[2]);
    // The node's hit rectangle grown by the positions of its visible children of that type, as
    // minimum x, minimum y, maximum x, maximum y.
    virtual void GetChildrenBounds(float out[4], uint32_t type);
    // world := local x parent; visible children follow.
    virtual void SetParentMatrix(const CMatrix4* parentWorld);
    virtual void SetRoot(C3DContainer* root);
    virtual void SetOwner(C3DContainer* owner);
    virtual int32_t AddParentRef();
    virtual int32_t ReleaseParentRef();
    virtual int32_t GetParentRefCount();
    virtual bool IsOwner();
    virtual int32_t AddOwned();
    virtual int32_t RemoveOwned();
    virtual int32_t GetOwnedCount();
    virtual void NotifyOwner();

    // Whether node is this node or lies below it.
    bool Contains(const C3DContainer* node);
    // The first parent that still lists the node; null when none.
    C3DContainer* FirstParent();

    uint32_t m_nId;
    uint8_t m_bOwner;
    int32_t m_nOwnedCount = 0;
    int32_t m_nParentRefCount = 0;
    C3DContainer* m_pRoot;  // the node itself when unattached
    C3DContainer* m_pOwner; // the node itself when none
    CVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    CMatrix4 m_mtxWorld{};
    uint32_t m_nColor = 0xFFFFFFFFu;
    float m_afExtents[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t m_bVisible = 1;
    CContainerList m_listChildren; // attach order, not owned
    CContainerList m_listParents;  // one entry per attach, not owned

private:
    friend class C3DEnginePrivate;
    // Takes the child out of the child list with the bookkeeping of a detach, except that the
    // parent reference stays for the caller to drop.
    void Unhook(C3DContainer* child);
    // After the child left this node: it takes the root and owner of a parent that still holds
    // it, or becomes its own.
    void Reroot(C3DContainer* child);
};
