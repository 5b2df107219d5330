// The vertex access both renderers' meshes share: one interleaved record per vertex, each
// component at a byte offset of the format's layout. The renderers differ only in where the
// records live and in two storage conventions, which they name when they are made.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/3DObjectPrivate.h"

// Byte offsets in one vertex (the position is at 0); -1 for a component the format lacks.
struct InterleavedLayout {
    uint8_t stride;
    int8_t normal, diffuse, specular, uv0, uv1;
};

// How a renderer stores what the interface gives: the diffuse colour with red and blue swapped
// (bytes R, G, B, A), and texture coordinates with v turned over (v = 0 the bottom row).
struct VertexConventions {
    bool swapDiffuseRedBlue;
    bool flipV;
};

class C3DObjectInterleaved : public C3DObjectPrivate {
public:
    C3DObjectInterleaved(WorldData* worldData, const InterleavedLayout& layout, VertexConventions conventions)
        : C3DObjectPrivate(worldData), m_layout(layout), m_conventions(conventions)
    {
    }

    // A vertex outside the records, or a component the format lacks, is not written; reads give 0.
    void SetVertex(uint32_t i, float x, float y, float z, uint32_t diffuse, float u, float v, float nx, float ny,
                   float nz, uint32_t specular) override;
    void SetVertexPosition(uint32_t i, const CVector3* position) override;
    void SetVertexUV0(uint32_t i, const float uv[2]) override;
    void SetVertexUV1(uint32_t i, const float uv[2]) override;
    void SetVertexNormal(uint32_t i, const CVector3* normal) override;
    void SetVertexDiffuse(uint32_t i, uint32_t argb) override;
    void SetVertexSpecular(uint32_t i, uint32_t argb) override;
    void GetVertex(uint32_t i, CVector3* position, uint32_t* diffuse, float* uv0, CVector3* normal,
                   uint32_t* specular) override;
    CVector3* GetVertexPosition(CVector3* out, uint32_t i) override;
    float* GetVertexUV0(float* out, uint32_t i) override;
    float* GetVertexUV1(float* out, uint32_t i) override;
    CVector3* GetVertexNormal(CVector3* out, uint32_t i) override;
    uint32_t GetVertexDiffuse(uint32_t i) override;
    uint32_t GetVertexSpecular(uint32_t i) override;

protected:
    // The records as they can be reached now (null when they cannot), and their size in bytes.
    virtual uint8_t* VertexRecords(size_t* bytes) = 0;
    // Component `offset` of vertex i; null outside the records or for a missing component.
    uint8_t* At(uint32_t i, int offset);

    const InterleavedLayout m_layout;

private:
    void WriteUV(uint32_t i, int offset, const float uv[2]);
    float* ReadUV(float* out, uint32_t i, int offset);

    const VertexConventions m_conventions;
};

float ReadVertexFloat(const uint8_t* p);
void WriteVertexFloat(uint8_t* p, float f);
uint32_t ReadVertexWord(const uint8_t* p);
void WriteVertexWord(uint8_t* p, uint32_t w);
