// The OpenGL index buffers: indices in system memory, read in place by glDrawElements, and one
// display-list id per group record for the mesh that compiles its groups.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/3DObjectIndex.h"
#include "engine/render/RenderConstants.h"

// The GL primitive mode of a group primitive type; GL_POINTS for an unknown type.
uint32_t GLPrimitiveMode(int32_t primitiveType);

class C3DObjectIndexGL : public C3DObjectIndex {
public:
    using C3DObjectIndex::C3DObjectIndex;
    ~C3DObjectIndexGL() override = default;

    RESULT Init() override { return 0; }
    // Deletes the display lists by the base glGenLists returned.
    RESULT Release() override;
    void* GetIndexBuffer(uint8_t* indexSize) override;
    void DrawGroup(const C3DGroupRecord* record) override;
    RESULT Create(uint32_t groupCount, uint32_t indexCount) override;
    void Lock() override { m_bLocked = true; }
    // An index outside the buffer is ignored; a 16-bit buffer keeps the low 16 bits.
    void SetIndex(uint32_t i, uint32_t value) override;
    // 0xFFFFFFFF outside the buffer.
    uint32_t GetIndex(uint32_t i) override;
    void Unlock(int32_t) override { m_bLocked = false; }
    RESULT OnResetDevice() override { return 0; }
    RESULT OnLostDevice() override { return 0; }

    // Deletes the lists and forgets their ids.
    void DeleteLists();

    std::vector<uint32_t> m_pListIds; // per group record; 0 = no list
    uint32_t m_nListBase = 0;         // what glGenLists gave, 0 for none
    uint32_t m_nListCount = 0;
    std::vector<uint16_t> m_an16;
    std::vector<uint32_t> m_an32;
    bool m_bLocked = false;
};

class C3DObjectIndex16GL : public C3DObjectIndexGL {
public:
    explicit C3DObjectIndex16GL(WorldData* worldData) : C3DObjectIndexGL(worldData) { m_nIndexType = INDEX_TYPE_16; }
};

class C3DObjectIndex32GL : public C3DObjectIndexGL {
public:
    explicit C3DObjectIndex32GL(WorldData* worldData) : C3DObjectIndexGL(worldData) { m_nIndexType = INDEX_TYPE_32; }
};
