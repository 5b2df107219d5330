/*
 * Keeps the table of primitive groups for a mesh and the arithmetic that tells whether a group
 * fits its buffers. Create sizes the table and records the index count, after which SetGroup fills
 * records and the range helpers write indices through the virtual SetIndex. The index storage
 * calls here are empty defaults, so on the base class index writes are dropped and reads give
 * 0xFFFFFFFF. SetGroup checks draw order, type and cull mode, while IsGroupRecordValid also checks
 * the ranges.
 */
#include "engine/render/3DObjectIndex.h"

#include <new>

int64_t IndicesForPrimitives(int32_t primitiveType, int32_t primitiveCount)
{
    if (primitiveCount < 0)
        return -1;
    // Widened to 64 bits so the products below cannot overflow: 1,000,000,000 listed triangles
    // need 3,000,000,000 indices, more than an int32_t holds.
    const int64_t n = primitiveCount;
    switch (primitiveType) {
    case PRIMITIVE_TRIANGLE_LIST:
        return 3 * n;
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_TRIANGLE_FAN:
        // The first triangle takes three indices and each further one adds a single index, so 4
        // triangles read 6. Zero triangles read none, not 2.
        return n > 0 ? n + 2 : 0;
    case PRIMITIVE_LINE_LIST:
        return 2 * n;
    case PRIMITIVE_LINE_STRIP:
        return n > 0 ? n + 1 : 0;
    case PRIMITIVE_POINT_LIST:
        return n;
    default:
        return -1;
    }
}

bool IsGroupRecordValid(const C3DGroupRecord& r, uint32_t groupCount, uint32_t indexCount, uint32_t vertexCount)
{
    // The sign is tested before the cast, because a negative value turned unsigned would become a
    // huge number.
    if (r.m_nDrawOrder < 0 || static_cast<uint32_t>(r.m_nDrawOrder) >= groupCount)
        return false;
    if (r.m_nPrimitiveType < 0 || r.m_nPrimitiveType >= PRIMITIVE_TYPE_COUNT)
        return false;
    if (r.m_nCullMode < 0 || r.m_nCullMode >= CULL_MODE_COUNT)
        return false;
    if (r.m_nBaseVertex < 0 || r.m_nVertexCount < 0 || r.m_nStartIndex < 0 || r.m_nIndexCount < 0)
        return false;
    // The sum is taken in 64 bits, as two large positive int32_t values could overflow. A range
    // that ends exactly at the index count passes.
    if (int64_t{r.m_nStartIndex} + r.m_nIndexCount > int64_t{indexCount})
        return false;
    if (int64_t{r.m_nBaseVertex} + r.m_nVertexCount > int64_t{vertexCount})
        return false;
    const int64_t needed = IndicesForPrimitives(r.m_nPrimitiveType, r.m_nPrimitiveCount);
    // A group may hold more indices than its primitives read, but not fewer. The -1 for a negative
    // primitive count is refused here.
    return needed >= 0 && needed <= r.m_nIndexCount;
}

C3DObjectIndex::~C3DObjectIndex() { delete[] m_pGroups; }

RESULT C3DObjectIndex::Init() { return 0; }

RESULT C3DObjectIndex::Release()
{
    delete[] m_pGroups;
    m_pGroups = nullptr;
    m_nGroups = 0;
    return 0;
}

void* C3DObjectIndex::GetIndexBuffer(uint8_t* indexSize)
{
    if (indexSize)
        *indexSize = 0;
    return nullptr;
}

void C3DObjectIndex::DrawGroup(const C3DGroupRecord*) {}

RESULT C3DObjectIndex::Create(uint32_t groupCount, uint32_t indexCount)
{
    delete[] m_pGroups;
    m_pGroups = nullptr;
    // Both counts go to zero before the allocation, so a failed one leaves an empty table and
    // GetGroupRecord returns null for every group.
    m_nGroups = 0;
    m_nIndices = 0;
    if (groupCount > 0) {
        // The trailing parentheses zero the records. Every group then starts with draw order 0,
        // not its own number, until SetGroup fills it.
        m_pGroups = new (std::nothrow) C3DGroupRecord[groupCount]();
        if (!m_pGroups)
            return ERR_FAILED;
    }
    m_nGroups = groupCount;
    m_nIndices = indexCount;
    return 0;
}

void C3DObjectIndex::Lock() {}

void C3DObjectIndex::SetIndex(uint32_t, uint32_t) {}

uint32_t C3DObjectIndex::GetIndex(uint32_t) { return 0xFFFFFFFFu; }

void C3DObjectIndex::Unlock(int32_t) {}

C3DGroupRecord* C3DObjectIndex::GetGroupRecord(int32_t group)
{
    if (group < 0 || static_cast<uint32_t>(group) >= m_nGroups)
        return nullptr;
    return &m_pGroups[group];
}

void C3DObjectIndex::GetGroup(int32_t group, int32_t* baseVertex, int32_t* vertexCount, int32_t* startIndex,
                              int32_t* indexCount, int32_t* primitiveCount, int32_t* primitiveType, int32_t* cullMode,
                              int32_t* drawOrder)
{
    const C3DGroupRecord* r = GetGroupRecord(group);
    if (!r)
        return;
    if (baseVertex)
        *baseVertex = r->m_nBaseVertex;
    if (vertexCount)
        *vertexCount = r->m_nVertexCount;
    if (startIndex)
        *startIndex = r->m_nStartIndex;
    if (indexCount)
        *indexCount = r->m_nIndexCount;
    if (primitiveCount)
        *primitiveCount = r->m_nPrimitiveCount;
    if (primitiveType)
        *primitiveType = r->m_nPrimitiveType;
    if (cullMode)
        *cullMode = r->m_nCullMode;
    if (drawOrder)
        *drawOrder = r->m_nDrawOrder;
}

RESULT C3DObjectIndex::OnResetDevice() { return 0; }

RESULT C3DObjectIndex::OnLostDevice() { return 0; }

uint32_t C3DObjectIndex::ResetIndices()
{
    for (uint32_t i = 0; i < m_nIndices; ++i)
        SetIndex(i, i);
    return m_nIndices;
}

uint32_t C3DObjectIndex::SetIndexRange(uint32_t first, uint32_t count)
{
    // The values restart at 0 for each range, which suits a group whose base vertex is added when
    // drawing. With first 6 and count 4, indices 6 to 9 become 0 to 3 and the result is 10.
    for (uint32_t i = 0; i < count; ++i)
        SetIndex(first + i, i);
    return first + count;
}

void C3DObjectIndex::SetGroup(int32_t group, int32_t baseVertex, int32_t vertexCount, int32_t startIndex,
                              int32_t indexCount, int32_t primitiveCount, int32_t primitiveType, int32_t cullMode,
                              int32_t drawOrder)
{
    C3DGroupRecord* r = GetGroupRecord(group);
    if (!r)
        return;
    if (drawOrder == -1)
        drawOrder = group;
    // The renderers index their tables and the group table with these; a record they could not
    // draw is not stored.
    if (drawOrder < 0 || static_cast<uint32_t>(drawOrder) >= m_nGroups || primitiveType < 0 ||
        primitiveType >= PRIMITIVE_TYPE_COUNT || cullMode < 0 || cullMode >= CULL_MODE_COUNT)
        return;
    *r = {drawOrder, baseVertex, vertexCount, startIndex, indexCount, primitiveCount, primitiveType, cullMode};
}
