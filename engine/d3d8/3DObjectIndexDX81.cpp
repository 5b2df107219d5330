/*
 * Keeps a mesh's indices in a Direct3D 8 system-memory index buffer, 16 or 32 bits wide according
 * to m_nIndexType. Create makes the buffer, SetIndex writes only between Lock and Unlock, and
 * GetIndex also reads outside a lock. The mesh calls DrawGroup ahead of its own draw call to bind
 * the buffer.
 */
#include "engine/d3d8/3DObjectIndexDX81.h"

#include <cstring>

#include "engine/d3d8/3DEngineDX81.h"

C3DObjectIndexDX81::~C3DObjectIndexDX81() { ReleaseBuffer(); }

void C3DObjectIndexDX81::ReleaseBuffer()
{
    if (m_pIndexBuffer) {
        if (m_pLocked)
            m_pIndexBuffer->Unlock();
        m_pIndexBuffer->Release();
        m_pIndexBuffer = nullptr;
    }
    m_pLocked = nullptr;
}

RESULT C3DObjectIndexDX81::Init()
{
    // Create hands this usage to the device, so Init has to run first.
    m_dwUsage = D3DUSAGE_DYNAMIC;
    return 0;
}

RESULT C3DObjectIndexDX81::Release()
{
    const RESULT result = C3DObjectIndex::Release();
    ReleaseBuffer();
    return result;
}

void* C3DObjectIndexDX81::GetIndexBuffer(uint8_t* indexSize)
{
    if (indexSize)
        *indexSize = IndexSize();
    // This is the locked memory and not the interface, so it is null while the buffer is unlocked.
    return m_pLocked;
}

RESULT C3DObjectIndexDX81::Create(uint32_t groupCount, uint32_t indexCount)
{
    ReleaseBuffer();
    if (C3DObjectIndex::Create(groupCount, indexCount) < 0)
        return ERR_FAILED;
    IDirect3DDevice8* device = DeviceDX81(m_pWorldData);
    const uint64_t length = uint64_t{indexCount} * IndexSize();
    if (!device || length > 0xFFFFFFFFu)
        return ERR_FAILED;
    const D3DFORMAT format = m_nIndexType == INDEX_TYPE_16 ? D3DFMT_INDEX16 : D3DFMT_INDEX32;
    if (FAILED(device->CreateIndexBuffer(static_cast<UINT>(length), m_dwUsage, format, D3DPOOL_SYSTEMMEM,
                                         &m_pIndexBuffer))) {
        m_pIndexBuffer = nullptr;
        return ERR_FAILED;
    }
    return 0;
}

void C3DObjectIndexDX81::Lock()
{
    if (!m_pIndexBuffer || m_pLocked)
        return;
    BYTE* data = nullptr;
    if (SUCCEEDED(m_pIndexBuffer->Lock(0, 0, &data, 0)))
        m_pLocked = data;
}

void C3DObjectIndexDX81::Unlock(int32_t)
{
    if (m_pIndexBuffer && m_pLocked)
        m_pIndexBuffer->Unlock();
    m_pLocked = nullptr;
}

void C3DObjectIndexDX81::SetIndex(uint32_t i, uint32_t value)
{
    // The 64-bit sum admits an index only if it lies wholly inside the buffer. In 200 bytes of
    // 16-bit indices, index 99 ends at byte 200 and is stored; index 100 would end at 202 and is
    // ignored.
    if (!m_pLocked || uint64_t{i} * IndexSize() + IndexSize() > m_pIndexBuffer->Length())
        return;
    if (m_nIndexType == INDEX_TYPE_16) {
        const uint16_t narrow = static_cast<uint16_t>(value);
        std::memcpy(m_pLocked + size_t{i} * 2, &narrow, 2);
    } else {
        std::memcpy(m_pLocked + size_t{i} * 4, &value, 4);
    }
}

uint32_t C3DObjectIndexDX81::GetIndex(uint32_t i)
{
    // System memory stays readable outside a lock, so readers that never lock still see the indices.
    const uint8_t* data = m_pLocked ? m_pLocked : m_pIndexBuffer ? m_pIndexBuffer->Data() : nullptr;
    // 0xFFFFFFFF reports that there is no such index; a 16-bit buffer cannot hold that value
    // itself.
    if (!data || uint64_t{i} * IndexSize() + IndexSize() > m_pIndexBuffer->Length())
        return 0xFFFFFFFFu;
    if (m_nIndexType == INDEX_TYPE_16) {
        uint16_t narrow = 0;
        std::memcpy(&narrow, data + size_t{i} * 2, 2);
        return narrow;
    }
    uint32_t wide = 0;
    std::memcpy(&wide, data + size_t{i} * 4, 4);
    return wide;
}

void C3DObjectIndexDX81::DrawGroup(const C3DGroupRecord* record)
{
    IDirect3DDevice8* device = DeviceDX81(m_pWorldData);
    if (!record || !device || !m_pIndexBuffer || record->m_nBaseVertex < 0)
        return;
    // Direct3D 8 takes the base vertex here and adds it to each index: base 100 turns index 5 into
    // vertex 105.
    device->SetIndices(m_pIndexBuffer, static_cast<UINT>(record->m_nBaseVertex));
}
