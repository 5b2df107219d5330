// The vertex access both renderers' meshes share: one interleaved record per vertex, each
// component at a byte offset of the format's layout. The renderers differ only in where the
// records live and in two storage conventions, which they name when they are made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

inline float ReadVertexFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

inline void WriteVertexFloat(uint8_t* p, float f) { std::memcpy(p, &f, sizeof f); }

inline uint32_t ReadVertexWord(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline void WriteVertexWord(uint8_t* p, uint32_t w) { std::memcpy(p, &w, sizeof w); }

inline uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16); }

// One whole record as SetVertex stores it; what the layout lacks is left out.
// The layout and conventions come by value: stores through the record's bytes could alias them.
inline void WriteVertexRecord(uint8_t* record, const InterleavedLayout layout, const VertexConventions conventions,
                              float x, float y, float z, uint32_t diffuse, float u, float v, float nx, float ny,
                              float nz, uint32_t specular)
{
    WriteVertexFloat(record, x);
    WriteVertexFloat(record + 4, y);
    WriteVertexFloat(record + 8, z);
    if (layout.diffuse >= 0)
        WriteVertexWord(record + layout.diffuse, conventions.swapDiffuseRedBlue ? SwapRedBlue(diffuse) : diffuse);
    const float storedV = conventions.flipV ? 1.0f - v : v;
    for (const int8_t offset : {layout.uv0, layout.uv1})
        if (offset >= 0) {
            WriteVertexFloat(record + offset, u);
            WriteVertexFloat(record + offset + 4, storedV);
        }
    if (layout.normal >= 0) {
        WriteVertexFloat(record + layout.normal, nx);
        WriteVertexFloat(record + layout.normal + 4, ny);
        WriteVertexFloat(record + layout.normal + 8, nz);
    }
    if (layout.specular >= 0)
        WriteVertexWord(record + layout.specular, specular);
}

class C3DObjectInterleaved : public C3DObjectPrivate {
    friend class CVertexWriter;
    friend class CMeshReader;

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

// Writes whole vertices of a mesh in place, each as SetVertex(i, x, y, z, diffuse, u, v, 0, 0, 0,
// 0) would, without a call per vertex: for callers that rewrite thousands of vertices a frame,
// like the text meshes. Made after the mesh's Lock and used until it is unlocked, created again
// or released. A mesh whose records cannot be reached directly gets each vertex through
// SetVertex.
class CVertexWriter {
public:
    explicit CVertexWriter(C3DObject* mesh);

    void Set(uint32_t i, float x, float y, float z, uint32_t diffuse, float u, float v)
    {
        uint8_t* records = m_pRecords;
        const InterleavedLayout layout = m_layout;
        if (!records)
            m_pMesh->SetVertex(i, x, y, z, diffuse, u, v, 0.0f, 0.0f, 0.0f, 0);
        else if (i < m_nVertices)
            WriteVertexRecord(records + size_t{i} * layout.stride, layout, m_conventions, x, y, z, diffuse, u, v, 0.0f,
                              0.0f, 0.0f, 0);
    }

    // The six vertices of a textured quad as two triangles: corners a (u0, v0), b (u1, v0),
    // c (u0, v1), d (u1, v1), written a, b, c, c, b, d from first on.
    void SetQuad(uint32_t first, const float a[2], const float b[2], const float c[2], const float d[2],
                 uint32_t diffuse, float u0, float v0, float u1, float v1)
    {
        if (!m_pRecords || first + 6 > m_nVertices || first + 6 < first) {
            Set(first, a[0], a[1], 0.0f, diffuse, u0, v0);
            Set(first + 1, b[0], b[1], 0.0f, diffuse, u1, v0);
            Set(first + 2, c[0], c[1], 0.0f, diffuse, u0, v1);
            Set(first + 3, c[0], c[1], 0.0f, diffuse, u0, v1);
            Set(first + 4, b[0], b[1], 0.0f, diffuse, u1, v0);
            Set(first + 5, d[0], d[1], 0.0f, diffuse, u1, v1);
            return;
        }
        // The conventions once for the quad; the records then take the values as they are.
        const InterleavedLayout layout = m_layout;
        const VertexConventions stored{false, false};
        const uint32_t colour = m_conventions.swapDiffuseRedBlue ? SwapRedBlue(diffuse) : diffuse;
        const float top = m_conventions.flipV ? 1.0f - v0 : v0, bottom = m_conventions.flipV ? 1.0f - v1 : v1;
        uint8_t* r = m_pRecords + size_t{first} * layout.stride;
        const size_t step = layout.stride;
        WriteVertexRecord(r, layout, stored, a[0], a[1], 0.0f, colour, u0, top, 0.0f, 0.0f, 0.0f, 0);
        WriteVertexRecord(r + step, layout, stored, b[0], b[1], 0.0f, colour, u1, top, 0.0f, 0.0f, 0.0f, 0);
        WriteVertexRecord(r + 2 * step, layout, stored, c[0], c[1], 0.0f, colour, u0, bottom, 0.0f, 0.0f, 0.0f, 0);
        WriteVertexRecord(r + 3 * step, layout, stored, c[0], c[1], 0.0f, colour, u0, bottom, 0.0f, 0.0f, 0.0f, 0);
        WriteVertexRecord(r + 4 * step, layout, stored, b[0], b[1], 0.0f, colour, u1, top, 0.0f, 0.0f, 0.0f, 0);
        WriteVertexRecord(r + 5 * step, layout, stored, d[0], d[1], 0.0f, colour, u1, bottom, 0.0f, 0.0f, 0.0f, 0);
    }

private:
    C3DObject* m_pMesh;
    uint8_t* m_pRecords = nullptr;
    uint32_t m_nVertices = 0; // records that can be written
    InterleavedLayout m_layout{};
    VertexConventions m_conventions{};
};

// Reads the indices and vertex positions of a locked mesh straight from its buffers, with the
// results of GetIndex and GetVertexPosition: an index outside the buffer reads 0xFFFFFFFF, a vertex
// outside the records (0, 0, 0). For hit tests that read every corner of thousands of triangles.
// Made after the mesh's Lock and used until it is unlocked, created again or released. Buffers a
// mesh does not hold in memory are read through its getters.
class CMeshReader {
public:
    explicit CMeshReader(C3DObject* mesh);

    uint32_t Index(uint32_t i) const
    {
        if (!m_pIndices)
            return m_pMesh->GetIndex(i);
        if (i >= m_nIndices)
            return 0xFFFFFFFFu;
        if (m_nIndexSize == 2) {
            uint16_t narrow;
            std::memcpy(&narrow, m_pIndices + size_t{i} * 2, sizeof narrow);
            return narrow;
        }
        uint32_t wide;
        std::memcpy(&wide, m_pIndices + size_t{i} * 4, sizeof wide);
        return wide;
    }

    CVector3 Position(uint32_t v) const
    {
        if (!m_pRecords) {
            CVector3 p;
            m_pMesh->GetVertexPosition(&p, v);
            return p;
        }
        if (v >= m_nVertices)
            return CVector3(0.0f, 0.0f, 0.0f);
        const uint8_t* p = m_pRecords + size_t{v} * m_nStride;
        return CVector3(ReadVertexFloat(p), ReadVertexFloat(p + 4), ReadVertexFloat(p + 8));
    }

private:
    C3DObject* m_pMesh;
    const uint8_t* m_pIndices = nullptr; // 2 or 4 bytes each
    uint8_t m_nIndexSize = 0;
    uint32_t m_nIndices = 0;
    const uint8_t* m_pRecords = nullptr;
    uint32_t m_nVertices = 0; // records that can be read
    uint32_t m_nStride = 0;
};
