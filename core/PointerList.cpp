/*
 * Keeps pointer-sized values in a doubly linked list with one cursor that walking, adding and
 * removing all move. The counted variant works on whichever node the cursor stands on, so nested
 * walks over one list disturb each other. Since 0 is also the end signal, a stored 0 would stop a
 * walk early. Nodes are raw memory, sized by a virtual call and freed with the matching operator
 * delete.
 */
#include "core/PointerList.h"

#include <cstring>
#include <new>

CPointerList::CPointerList() : m_pHead(nullptr), m_pTail(nullptr), m_pCurrent(nullptr) {}

CPointerList::~CPointerList()
{
    // Owners should have emptied the list; whatever is left is freed rather than leaked.
    PointerListNode* node = m_pHead;
    while (node) {
        // The link has to be read before the node holding it is freed.
        PointerListNode* next = node->m_pNext;
        ::operator delete(node);
        node = next;
    }
}

PointerListNode* CPointerList::NewNode(uintptr_t value)
{
    // The virtual call makes the inherited add operations allocate a CountedListNode in a counted
    // list, which the cast in Current relies on.
    const size_t size = GetNodeSize();
    void* memory = ::operator new(size, std::nothrow);
    if (!memory)
        return nullptr;
    // Zeroing gives null links, so an add sets just the links that have a neighbour. This works
    // because the nodes are plain structs.
    std::memset(memory, 0, size);
    auto* node = static_cast<PointerListNode*>(memory);
    node->m_nValue = value;
    return node;
}

RESULT CPointerList::AddHead(uintptr_t value)
{
    PointerListNode* node = NewNode(value);
    if (!node)
        return ERR_FAILED;
    if (m_pHead) {
        node->m_pNext = m_pHead;
        m_pHead->m_pPrev = node;
    }
    m_pHead = node;
    if (!m_pTail)
        m_pTail = node;
    // The counted overrides reach the new node through the cursor, so it must stand here on
    // success.
    m_pCurrent = node;
    return ERR_OK;
}

RESULT CPointerList::AddTail(uintptr_t value)
{
    PointerListNode* node = NewNode(value);
    if (!node)
        return ERR_FAILED;
    if (m_pTail) {
        node->m_pPrev = m_pTail;
        m_pTail->m_pNext = node;
    }
    m_pTail = node;
    if (!m_pHead)
        m_pHead = node;
    m_pCurrent = node;
    return ERR_OK;
}

uintptr_t CPointerList::GetFirst()
{
    m_pCurrent = m_pHead;
    return m_pCurrent ? m_pCurrent->m_nValue : 0;
}

uintptr_t CPointerList::GetLast()
{
    m_pCurrent = m_pTail;
    return m_pCurrent ? m_pCurrent->m_nValue : 0;
}

uintptr_t CPointerList::GetNext()
{
    // A cursor that ran off either end is null and stays so until GetFirst, GetLast or an add
    // places it again.
    if (!m_pCurrent)
        return 0;
    m_pCurrent = m_pCurrent->m_pNext;
    return m_pCurrent ? m_pCurrent->m_nValue : 0;
}

uintptr_t CPointerList::GetPrev()
{
    if (!m_pCurrent)
        return 0;
    m_pCurrent = m_pCurrent->m_pPrev;
    return m_pCurrent ? m_pCurrent->m_nValue : 0;
}

// Joins the neighbours of the cursor node, or moves the end it stood at. With A, B, C and the
// cursor on B, A and C are linked and the cursor goes to C when forward, else to A.
uintptr_t CPointerList::Unlink(bool forward)
{
    PointerListNode* node = m_pCurrent;
    if (!node)
        return 0;
    if (node->m_pPrev)
        node->m_pPrev->m_pNext = node->m_pNext;
    else
        m_pHead = node->m_pNext;
    if (node->m_pNext)
        node->m_pNext->m_pPrev = node->m_pPrev;
    else
        m_pTail = node->m_pPrev;
    m_pCurrent = forward ? node->m_pNext : node->m_pPrev;
    ::operator delete(node);
    return m_pCurrent ? m_pCurrent->m_nValue : 0;
}

uintptr_t CPointerList::RemoveCurrent() { return Unlink(true); }

uintptr_t CPointerList::RemoveCurrentBackward() { return Unlink(false); }

RESULT CPointerList::Remove(uintptr_t value)
{
    for (uintptr_t v = GetFirst(); v != 0; v = GetNext()) {
        if (v == value) {
            RemoveCurrent();
            return ERR_OK;
        }
    }
    return ERR_FAILED;
}

size_t CPointerList::GetNodeSize() const { return sizeof(PointerListNode); }

size_t CCountedList::GetNodeSize() const { return sizeof(CountedListNode); }

RESULT CCountedList::AddHead(uintptr_t key)
{
    const RESULT result = CPointerList::AddHead(key);
    if (Succeeded(result))
        Current()->m_nRefCount = 1;
    return result;
}

RESULT CCountedList::AddTail(uintptr_t key)
{
    const RESULT result = CPointerList::AddTail(key);
    if (Succeeded(result))
        Current()->m_nRefCount = 1;
    return result;
}

RESULT CCountedList::AddHeadCounted(uintptr_t key, uint32_t value)
{
    const RESULT result = AddHead(key);
    if (Failed(result))
        return result;
    Current()->m_dwValue = value;
    Current()->m_nRefCount = 1;
    return ERR_OK;
}

RESULT CCountedList::AddTailCounted(uintptr_t key, uint32_t value)
{
    const RESULT result = AddTail(key);
    if (Failed(result))
        return result;
    Current()->m_dwValue = value;
    Current()->m_nRefCount = 1;
    return ERR_OK;
}

void CCountedList::AddRef()
{
    if (m_pCurrent)
        ++Current()->m_nRefCount;
}

uint32_t CCountedList::GetRefCount() { return m_pCurrent ? Current()->m_nRefCount : 0; }

uint32_t CCountedList::GetValue() { return m_pCurrent ? (Current()->m_dwValue & 0xFF) : 0; }

uintptr_t CCountedList::Release(bool force)
{
    if (!m_pCurrent)
        return 0;
    CountedListNode* node = Current();
    const uint32_t before = node->m_nRefCount;
    // A count of 0 is left alone, since decrementing it would wrap to the largest value.
    if (before > 0)
        node->m_nRefCount = before - 1;
    if (force || before <= 1)
        return RemoveCurrent();
    // The cursor ends on the following node whether or not the node was removed, so a loop over
    // Release must not call GetNext as well.
    return GetNext();
}

RESULT CCountedList::ReleaseKey(uintptr_t key, bool force)
{
    for (uintptr_t v = GetFirst(); v != 0; v = GetNext()) {
        if (v != key)
            continue;
        CountedListNode* node = Current();
        const uint32_t before = node->m_nRefCount;
        if (before > 0)
            node->m_nRefCount = before - 1;
        if (force || before <= 1) {
            RemoveCurrent();
            return ERR_OK;
        }
        // The cursor stays on the node that is still referenced.
        return ERR_FAILED;
    }
    return ERR_FAILED;
}
