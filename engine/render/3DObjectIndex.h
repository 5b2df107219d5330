// The indices of one mesh and the table of its primitive groups. The base keeps the group table;
// each renderer keeps the indices themselves, 16 or 32 bits wide.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/WorldObject.h"

inline constexpr int32_t PRIMITIVE_TRIANGLE_STRIP = 0;
inline constexpr int32_t PRIMITIVE_TRIANGLE_LIST = 1;
inline constexpr int32_t PRIMITIVE_TRIANGLE_FAN = 2;
inline constexpr int32_t PRIMITIVE_LINE_LIST = 3;
inline constexpr int32_t PRIMITIVE_LINE_STRIP = 4;
inline constexpr int32_t PRIMITIVE_POINT_LIST = 5;
inline constexpr int32_t PRIMITIVE_TYPE_COUNT = 6;

// Stored cull modes run 0 to 3; 0 means no culling in both renderers.
inline constexpr int32_t CULL_MODE_COUNT = 4;

// The same eight words are a group record of the mesh files.
struct C3DGroupRecord {
    int32_t m_nDrawOrder;   // drawing step i draws group record[i].m_nDrawOrder
    int32_t m_nBaseVertex;  // added to every index of the group
    int32_t m_nVertexCount; // vertices the group's indices reach
    int32_t m_nStartIndex;
    int32_t m_nIndexCount;
    int32_t m_nPrimitiveCount;
    int32_t m_nPrimitiveType;
    int32_t m_nCullMode;
};

// Indices that primitiveCount primitives of the type read; -1 for an unknown type or a negative
// count.
int64_t IndicesForPrimitives(int32_t primitiveType, int32_t primitiveCount);

// Whether the record's ranges, type, cull mode and draw order fit a mesh of these sizes. The
// index values themselves are not looked at.
bool IsGroupRecordValid(const C3DGroupRecord& record, uint32_t groupCount, uint32_t indexCount, uint32_t vertexCount);

class C3DObjectIndex : public CWorldObject {
public:
    explicit C3DObjectIndex(WorldData* worldData) : CWorldObject(worldData) {}
    ~C3DObjectIndex() override;
    C3DObjectIndex(const C3DObjectIndex&) = delete;
    C3DObjectIndex& operator=(const C3DObjectIndex&) = delete;

    virtual RESULT Init();
    virtual RESULT Release();
    // The locked index data and its unit size (2 or 4); the base has none.
    virtual void* GetIndexBuffer(uint8_t* indexSize);
    virtual void DrawGroup(const C3DGroupRecord* record);
    // Backends run this first, then make their index storage.
    virtual RESULT Create(uint32_t groupCount, uint32_t indexCount);
    virtual void Lock();
    virtual void SetIndex(uint32_t i, uint32_t value);
    virtual uint32_t GetIndex(uint32_t i);
    virtual void Unlock(int32_t unused);
    // The record at that position (no draw-order step); null outside the table.
    virtual C3DGroupRecord* GetGroupRecord(int32_t group);
    // Copies the record's fields to every pointer that is not null.
    virtual void GetGroup(int32_t group, int32_t* baseVertex, int32_t* vertexCount, int32_t* startIndex,
                          int32_t* indexCount, int32_t* primitiveCount, int32_t* primitiveType, int32_t* cullMode,
                          int32_t* drawOrder);
    virtual RESULT OnResetDevice();
    virtual RESULT OnLostDevice();

    // index i := i for every index; returns the index count.
    uint32_t ResetIndices();
    // index first + i := i for i below count; returns first + count, the next free index.
    uint32_t SetIndexRange(uint32_t first, uint32_t count);
    // A draw order of -1 stands for the group itself. A draw order, type or cull mode outside
    // the known values leaves the record unchanged.
    void SetGroup(int32_t group, int32_t baseVertex, int32_t vertexCount, int32_t startIndex, int32_t indexCount,
                  int32_t primitiveCount, int32_t primitiveType, int32_t cullMode, int32_t drawOrder);

    uint32_t m_nIndexType = 0; // INDEX_TYPE_16 or INDEX_TYPE_32, set by the engine before Init
    C3DGroupRecord* m_pGroups = nullptr;
    uint32_t m_nGroups = 0;
    uint32_t m_nIndices = 0;
};
