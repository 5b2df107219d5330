/*
 * Reads and writes single vertex components in meshes whose vertices lie as packed records, using
 * the byte offsets of the mesh's layout. Each per-vertex method asks At for an address, and At
 * takes the records afresh from VertexRecords and checks the bounds. When At gives null, setters
 * do nothing and getters return zeros. Texture v and diffuse colour are converted on the way in
 * and back on the way out, so callers see one convention. The writer and reader constructors
 * instead capture the record pointer, stride and usable vertex count once, for loops over a whole
 * mesh.
 */
#include "engine/render/3DObjectInterleaved.h"

#include <algorithm>
#include <cstring>

namespace {

void WriteVector(uint8_t* p, const CVector3& v)
{
    WriteVertexFloat(p, v.x);
    WriteVertexFloat(p + 4, v.y);
    WriteVertexFloat(p + 8, v.z);
}

CVector3 ReadVector(const uint8_t* p)
{
    // Null stands for a vertex or component that cannot be reached and reads as the zero vector.
    return p ? CVector3(ReadVertexFloat(p), ReadVertexFloat(p + 4), ReadVertexFloat(p + 8))
             : CVector3(0.0f, 0.0f, 0.0f);
}

} // namespace

CVertexWriter::CVertexWriter(C3DObject* mesh) : m_pMesh(mesh)
{
    // A null mesh or one of another class gives null here, and the writer is left without a record
    // pointer.
    auto* interleaved = dynamic_cast<C3DObjectInterleaved*>(mesh);
    size_t bytes = 0;
    uint8_t* records = interleaved ? interleaved->VertexRecords(&bytes) : nullptr;
    if (!records || interleaved->m_layout.stride == 0)
        return;
    m_pRecords = records;
    m_layout = interleaved->m_layout;
    m_conventions = interleaved->m_conventions;
    // The count is cut to the whole records that the buffer holds: 100 vertices of stride 36 in
    // 1800 bytes leave 50. The zero stride was turned away above, so the division is defined.
    m_nVertices = static_cast<uint32_t>(std::min<uint64_t>(interleaved->m_nVertices, bytes / m_layout.stride));
}

CMeshReader::CMeshReader(C3DObject* mesh) : m_pMesh(mesh)
{
    if (C3DObjectIndex* index = mesh->m_pCurrentObjectIndex) {
        uint8_t size = 0;
        const auto* data = static_cast<const uint8_t*>(index->GetIndexBuffer(&size));
        // The index pointer, width and count are set together or not at all, so a reader without
        // index data still serves vertices.
        if (data && (size == 2 || size == 4)) {
            m_pIndices = data;
            m_nIndexSize = size;
            m_nIndices = index->m_nIndices;
        }
    }
    // The interleaved meshes reach their records while locked; any other mesh's vertex buffer is
    // its records, position first, when it gives one with a stride that holds a position.
    size_t bytes = 0;
    uint8_t stride = 0;
    const uint8_t* records = nullptr;
    if (auto* interleaved = dynamic_cast<C3DObjectInterleaved*>(mesh)) {
        records = interleaved->VertexRecords(&bytes);
        stride = interleaved->m_layout.stride;
    } else {
        records = static_cast<const uint8_t*>(mesh->GetVertexBuffer(&stride));
        // No byte size comes with this buffer, so it is derived from the vertex count, and the
        // limit below then has no effect for such meshes.
        bytes = size_t{mesh->m_nVertices} * stride;
    }
    // A position is three floats, 12 bytes. The test also keeps a zero stride out of the division
    // below.
    if (!records || stride < 12)
        return;
    m_pRecords = records;
    m_nStride = stride;
    m_nVertices = static_cast<uint32_t>(std::min<uint64_t>(mesh->m_nVertices, bytes / stride));
}

uint8_t* C3DObjectInterleaved::At(uint32_t i, int offset)
{
    size_t bytes = 0;
    uint8_t* records = VertexRecords(&bytes);
    // A negative offset marks a component that the layout lacks. The whole record must fit,
    // computed in 64 bits: with stride 36 and 360 bytes, vertex 9 ends at exactly 360 and passes,
    // while vertex 10 is refused.
    if (offset < 0 || !records || i >= m_nVertices || uint64_t{i} * m_layout.stride + m_layout.stride > bytes)
        return nullptr;
    return records + size_t{i} * m_layout.stride + static_cast<size_t>(offset);
}

void C3DObjectInterleaved::SetVertex(uint32_t i, float x, float y, float z, uint32_t diffuse, float u, float v,
                                     float nx, float ny, float nz, uint32_t specular)
{
    if (uint8_t* record = At(i, 0))
        WriteVertexRecord(record, m_layout, m_conventions, x, y, z, diffuse, u, v, nx, ny, nz, specular);
}

void C3DObjectInterleaved::SetVertexPosition(uint32_t i, const CVector3* position)
{
    // The position sits at offset 0 of every record, so unlike the other components it needs no
    // layout entry.
    if (uint8_t* p = At(i, 0); p && position)
        WriteVector(p, *position);
}

void C3DObjectInterleaved::SetVertexUV0(uint32_t i, const float uv[2]) { WriteUV(i, m_layout.uv0, uv); }

void C3DObjectInterleaved::SetVertexUV1(uint32_t i, const float uv[2]) { WriteUV(i, m_layout.uv1, uv); }

void C3DObjectInterleaved::SetVertexNormal(uint32_t i, const CVector3* normal)
{
    if (uint8_t* p = At(i, m_layout.normal); p && normal)
        WriteVector(p, *normal);
}

void C3DObjectInterleaved::SetVertexDiffuse(uint32_t i, uint32_t argb)
{
    // Swapped only when the conventions ask for it; GetVertexDiffuse applies the same swap again,
    // which restores the caller's value.
    if (uint8_t* p = At(i, m_layout.diffuse))
        WriteVertexWord(p, m_conventions.swapDiffuseRedBlue ? SwapRedBlue(argb) : argb);
}

void C3DObjectInterleaved::SetVertexSpecular(uint32_t i, uint32_t argb)
{
    if (uint8_t* p = At(i, m_layout.specular))
        WriteVertexWord(p, argb);
}

void C3DObjectInterleaved::GetVertex(uint32_t i, CVector3* position, uint32_t* diffuse, float* uv0, CVector3* normal,
                                     uint32_t* specular)
{
    if (position)
        GetVertexPosition(position, i);
    if (diffuse)
        *diffuse = GetVertexDiffuse(i);
    if (uv0)
        GetVertexUV0(uv0, i);
    if (normal)
        GetVertexNormal(normal, i);
    if (specular)
        *specular = GetVertexSpecular(i);
}

CVector3* C3DObjectInterleaved::GetVertexPosition(CVector3* out, uint32_t i)
{
    if (out)
        *out = ReadVector(At(i, 0));
    return out;
}

float* C3DObjectInterleaved::GetVertexUV0(float* out, uint32_t i) { return ReadUV(out, i, m_layout.uv0); }

float* C3DObjectInterleaved::GetVertexUV1(float* out, uint32_t i) { return ReadUV(out, i, m_layout.uv1); }

CVector3* C3DObjectInterleaved::GetVertexNormal(CVector3* out, uint32_t i)
{
    if (out)
        *out = ReadVector(At(i, m_layout.normal));
    return out;
}

uint32_t C3DObjectInterleaved::GetVertexDiffuse(uint32_t i)
{
    const uint8_t* p = At(i, m_layout.diffuse);
    // The 0 for an unreachable diffuse cannot be told apart from a stored colour of 0.
    if (!p)
        return 0;
    const uint32_t stored = ReadVertexWord(p);
    return m_conventions.swapDiffuseRedBlue ? SwapRedBlue(stored) : stored;
}

uint32_t C3DObjectInterleaved::GetVertexSpecular(uint32_t i)
{
    const uint8_t* p = At(i, m_layout.specular);
    return p ? ReadVertexWord(p) : 0;
}

void C3DObjectInterleaved::WriteUV(uint32_t i, int offset, const float uv[2])
{
    if (uint8_t* p = At(i, offset); p && uv) {
        WriteVertexFloat(p, uv[0]);
        // With flipV a v of 0.25 is stored as 0.75, and ReadUV turns it back into 0.25.
        WriteVertexFloat(p + 4, m_conventions.flipV ? 1.0f - uv[1] : uv[1]);
    }
}

float* C3DObjectInterleaved::ReadUV(float* out, uint32_t i, int offset)
{
    const uint8_t* p = At(i, offset);
    if (out) {
        out[0] = p ? ReadVertexFloat(p) : 0.0f;
        const float v = p ? ReadVertexFloat(p + 4) : 0.0f;
        // The flip needs a real record; otherwise a missing coordinate would read as v = 1 and not
        // 0.
        out[1] = p && m_conventions.flipV ? 1.0f - v : v;
    }
    return out;
}
