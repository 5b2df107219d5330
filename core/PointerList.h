// Doubly linked lists with a built-in cursor. Every collection of the framework is one of these:
// walk with GetFirst then GetNext until a 0 comes back, and remove where the cursor stands.
// A list never owns its values; its destructor frees only the nodes that are still linked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Result.h"

struct PointerListNode {
    uintptr_t m_nValue;
    PointerListNode* m_pNext;
    PointerListNode* m_pPrev;
};

// The base node comes first so that a counted node can be reached from a base node pointer.
struct CountedListNode {
    PointerListNode m_Base;
    uint32_t m_dwValue; // flags; the engines keep RESOURCE_SHARED in the low byte
    uint32_t m_nRefCount;
};

class CPointerList {
public:
    CPointerList();
    virtual ~CPointerList();
    CPointerList(const CPointerList&) = delete;
    CPointerList& operator=(const CPointerList&) = delete;

    // New node at the head; the cursor moves to it. ERR_FAILED (list unchanged) without memory.
    virtual RESULT AddHead(uintptr_t value);
    virtual uintptr_t GetFirst();
    virtual uintptr_t GetNext();
    // Frees the cursor node (not its value); the cursor moves to the next node, whose value is
    // returned (0 at the end).
    virtual uintptr_t RemoveCurrent();
    virtual RESULT AddTail(uintptr_t value);
    virtual uintptr_t GetLast();
    virtual uintptr_t GetPrev();
    // As RemoveCurrent, but the cursor moves to the previous node.
    virtual uintptr_t RemoveCurrentBackward();
    // Removes the first node holding the value: 0, or ERR_FAILED when there is none.
    virtual RESULT Remove(uintptr_t value);
    // Bytes of one node: the add operations allocate this much, so a derived list gets its own node.
    virtual size_t GetNodeSize() const;

protected:
    // Allocates GetNodeSize() zeroed bytes holding the value; null without memory.
    PointerListNode* NewNode(uintptr_t value);
    uintptr_t Unlink(bool forward);

    PointerListNode* m_pHead;
    PointerListNode* m_pTail;
    PointerListNode* m_pCurrent;
};

// Each node also carries a flag word and a reference count, so that a resource loaded twice is
// handed out twice and freed on its last release. The list's value is the key.
class CCountedList : public CPointerList {
public:
    // A node added without a count starts referenced once, like a counted one.
    RESULT AddHead(uintptr_t key) override;
    RESULT AddTail(uintptr_t key) override;
    size_t GetNodeSize() const override;

    virtual RESULT AddHeadCounted(uintptr_t key, uint32_t value);
    virtual RESULT AddTailCounted(uintptr_t key, uint32_t value);
    virtual void AddRef();
    virtual uint32_t GetRefCount();
    // Drops one reference of the cursor node. The node goes when force is set or it was the last
    // reference; otherwise the cursor steps on. Returns the key of the new cursor node, or 0.
    virtual uintptr_t Release(bool force);
    // The low byte of the cursor node's flag word.
    virtual uint32_t GetValue();
    // Releases the first node holding the key: 0 when it was removed, ERR_FAILED when there is no
    // such node or it is still referenced.
    virtual RESULT ReleaseKey(uintptr_t key, bool force);

private:
    CountedListNode* Current() const { return reinterpret_cast<CountedListNode*>(m_pCurrent); }
};
