// The Direct3D 8 index buffers: 16- or 32-bit indices in a dynamic system-memory buffer, filled
// while locked and bound with the group's base vertex for each draw.
#pragma once

#include <cstdint>

#include "engine/render/3DObjectIndex.h"
#include "engine/render/RenderConstants.h"
#include "platform/d3d8/D3D8Resource.h"

class C3DObjectIndexDX81 : public C3DObjectIndex {
public:
    using C3DObjectIndex::C3DObjectIndex;
    ~C3DObjectIndexDX81() override;

    RESULT Init() override;
    RESULT Release() override;
    // The locked data; null when not locked.
    void* GetIndexBuffer(uint8_t* indexSize) override;
    // Binds the buffer with the record's base vertex; the mesh draws.
    void DrawGroup(const C3DGroupRecord* record) override;
    RESULT Create(uint32_t groupCount, uint32_t indexCount) override;
    void Lock() override;
    // Outside the buffer, or while not locked, nothing is written; a 16-bit buffer keeps the low 16 bits.
    void SetIndex(uint32_t i, uint32_t value) override;
    // 0xFFFFFFFF outside the buffer.
    uint32_t GetIndex(uint32_t i) override;
    void Unlock(int32_t unused) override;
    RESULT OnResetDevice() override { return 0; }
    RESULT OnLostDevice() override { return 0; }

    uint8_t IndexSize() const { return m_nIndexType == INDEX_TYPE_16 ? 2 : 4; }

    IDirect3DIndexBuffer8* m_pIndexBuffer = nullptr;
    uint32_t m_dwUsage = 0;
    uint8_t* m_pLocked = nullptr;

private:
    void ReleaseBuffer();
};

class C3DObjectIndex16DX81 : public C3DObjectIndexDX81 {
public:
    explicit C3DObjectIndex16DX81(WorldData* worldData) : C3DObjectIndexDX81(worldData)
    {
        m_nIndexType = INDEX_TYPE_16;
    }
};

class C3DObjectIndex32DX81 : public C3DObjectIndexDX81 {
public:
    explicit C3DObjectIndex32DX81(WorldData* worldData) : C3DObjectIndexDX81(worldData)
    {
        m_nIndexType = INDEX_TYPE_32;
    }
};
