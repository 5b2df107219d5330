#include "engine/render/3DObjectRaw.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "core/LittleEndian.h"
#include "core/PakEntryStream.h"
#include "core/WideString.h"
#include "core/WorldData.h"

namespace {

constexpr uint32_t RECORD_BYTES = 32;
constexpr uint32_t MATERIAL_BYTES = 68;
constexpr uint32_t OLD_NAME_BYTES = 128;
constexpr uint32_t V2_NAME_BYTES = 512;
constexpr uint32_t V2_GROUP_BYTES = V2_NAME_BYTES + 4 * 24 + 16;
constexpr uint32_t V2_VERTEX_BYTES = 72;
constexpr uint32_t RESOURCE_SHARED_KIND = 1;
constexpr uint32_t DEFAULT_TEXTURE_FLAGS = 0x52;
// Streams are read in pieces so that a lying size cannot ask for memory the source does not hold.
constexpr size_t READ_PIECE = 1u << 20;

uint64_t VertexBytes(uint32_t flags)
{
    return 12u * ((flags & RAW_POSITION) != 0) + 12u * ((flags & RAW_NORMAL) != 0) +
           4u * ((flags & RAW_DIFFUSE) != 0) + 4u * ((flags & RAW_SPECULAR) != 0) + 8u * ((flags & RAW_UV) != 0);
}

// Bytes a version-8 or version-4 group block takes besides its record, vertices and indices.
uint64_t OldGroupExtraBytes(uint32_t flags)
{
    return OLD_NAME_BYTES * ((flags & RAW_TEXTURE_NAME) != 0) + 4u * ((flags & RAW_TEXTURE_KIND) != 0) +
           4u * ((flags & RAW_TEXTURE_FLAGS) != 0) + MATERIAL_BYTES * ((flags & RAW_MATERIAL) != 0);
}

// A bounded view of the file bytes; every read past the end fails and leaves the cursor there.
struct ByteCursor {
    const uint8_t* p;
    size_t left;

    bool Skip(uint64_t n)
    {
        if (n > left)
            return false;
        p += n;
        left -= static_cast<size_t>(n);
        return true;
    }
    bool U32(uint32_t* v)
    {
        if (left < 4)
            return false;
        *v = ReadLE32(p);
        return Skip(4);
    }
    bool I32(int32_t* v)
    {
        uint32_t u = 0;
        if (!U32(&u))
            return false;
        *v = static_cast<int32_t>(u);
        return true;
    }
    bool F32(float* v)
    {
        if (left < 4)
            return false;
        *v = ReadLEFloat(p);
        return Skip(4);
    }
    bool Record(C3DGroupRecord* r)
    {
        return I32(&r->m_nDrawOrder) && I32(&r->m_nBaseVertex) && I32(&r->m_nVertexCount) &&
               I32(&r->m_nStartIndex) && I32(&r->m_nIndexCount) && I32(&r->m_nPrimitiveCount) &&
               I32(&r->m_nPrimitiveType) && I32(&r->m_nCullMode);
    }
    bool Material(C3DMaterial* m)
    {
        float* fields[4] = {m->m_afDiffuse, m->m_afAmbient, m->m_afSpecular, m->m_afEmissive};
        for (float* f : fields)
            for (int i = 0; i < 4; ++i)
                if (!F32(&f[i]))
                    return false;
        return F32(&m->m_fPower);
    }
    // A fixed field of width bytes, cut at its first 0 and at what a name buffer holds.
    bool FixedName(uint32_t width, RawName* name)
    {
        if (left < width)
            return false;
        const size_t n = std::min<size_t>({strnlen(reinterpret_cast<const char*>(p), width), RAW_NAME_CHARS - 1});
        name->fill(0);
        std::memcpy(name->data(), p, n);
        return Skip(width);
    }
};

bool ReadVertex(ByteCursor& c, uint32_t flags, C3DObjectRawData& d, size_t v)
{
    if ((flags & RAW_POSITION) &&
        !(c.F32(&d.m_avPositions[v].x) && c.F32(&d.m_avPositions[v].y) && c.F32(&d.m_avPositions[v].z)))
        return false;
    if ((flags & RAW_NORMAL) &&
        !(c.F32(&d.m_avNormals[v].x) && c.F32(&d.m_avNormals[v].y) && c.F32(&d.m_avNormals[v].z)))
        return false;
    if ((flags & RAW_DIFFUSE) && !c.U32(&d.m_adwDiffuse[v]))
        return false;
    if ((flags & RAW_SPECULAR) && !c.U32(&d.m_adwSpecular[v]))
        return false;
    if ((flags & RAW_UV) && !(c.F32(&d.m_avUV[v].x) && c.F32(&d.m_avUV[v].y)))
        return false;
    return true;
}

bool ReadOldGroupExtras(ByteCursor& c, uint32_t flags, C3DObjectRawData& d, uint32_t g)
{
    if ((flags & RAW_TEXTURE_NAME) && !c.FixedName(OLD_NAME_BYTES, &d.m_aTextureNames[g]))
        return false;
    if ((flags & RAW_TEXTURE_KIND) && !c.U32(&d.m_adwTextureKinds[g]))
        return false;
    if ((flags & RAW_TEXTURE_FLAGS) && !c.U32(&d.m_adwTextureFlags[g]))
        return false;
    return true;
}

// A file with vertices but no vertex component would make arrays from nothing.
bool VertexCountFits(uint32_t vertexCount, uint32_t flags) { return vertexCount == 0 || VertexBytes(flags) > 0; }

void AppendU32(std::vector<uint8_t>& out, uint32_t v) { AppendLE32(out, v); }
void AppendF32(std::vector<uint8_t>& out, float v) { AppendLE32(out, std::bit_cast<uint32_t>(v)); }

bool EndsWith3dx(const char16_t* name)
{
    return name && CompareNoCase(GetFileExtension(name), u".3dx") == 0;
}

} // namespace

const char16_t* CheckRawData(const C3DObjectRawData& d, int32_t* badGroup)
{
    *badGroup = -1;
    if (d.m_anIndices.size() < d.m_nIndices || d.m_avPositions.size() < d.m_nVertices ||
        d.m_adwDiffuse.size() < d.m_nVertices || d.m_adwSpecular.size() < d.m_nVertices ||
        d.m_avUV.size() < d.m_nVertices || d.m_avNormals.size() < d.m_nVertices || d.m_aGroups.size() < d.m_nGroups ||
        d.m_aMaterials.size() < d.m_nGroups || d.m_aTextureNames.size() < d.m_nGroups ||
        d.m_adwTextureKinds.size() < d.m_nGroups || d.m_adwTextureFlags.size() < d.m_nGroups)
        return u"arrays shorter than their counts";
    for (uint32_t g = 0; g < d.m_nGroups; ++g) {
        const C3DGroupRecord& r = d.m_aGroups[g];
        *badGroup = static_cast<int32_t>(g);
        if (!IsGroupRecordValid(r, d.m_nGroups, d.m_nIndices, d.m_nVertices))
            return u"group record out of range";
        // The record lies inside the totals, so an index inside its group's vertices is too.
        for (int32_t k = 0; k < r.m_nIndexCount; ++k)
            if (d.m_anIndices[static_cast<size_t>(r.m_nStartIndex) + k] >= static_cast<uint32_t>(r.m_nVertexCount))
                return u"index beyond its group's vertices";
    }
    *badGroup = -1;
    return nullptr;
}

C3DObjectRaw::~C3DObjectRaw() { Release(); }

RESULT C3DObjectRaw::Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount)
{
    Release();
    try {
        auto data = std::make_unique<C3DObjectRawData>();
        data->m_nGroups = groupCount;
        data->m_nVertices = vertexCount;
        data->m_nIndices = indexCount;
        CMathHelper().MatrixIdentity(&data->m_matTransform);
        data->m_anIndices.assign(indexCount, 0);
        data->m_avPositions.assign(vertexCount, CVector3(0.0f, 0.0f, 0.0f));
        data->m_adwDiffuse.assign(vertexCount, 0);
        data->m_adwSpecular.assign(vertexCount, 0);
        data->m_avUV.assign(vertexCount, CVector2(0.0f, 0.0f));
        data->m_avNormals.assign(vertexCount, CVector3(0.0f, 0.0f, 0.0f));
        data->m_aGroups.assign(groupCount, C3DGroupRecord{});
        data->m_aMaterials.assign(groupCount, DEFAULT_MATERIAL);
        data->m_aGroupNames.assign(groupCount, RawName{});
        data->m_aTextureNames.assign(groupCount, RawName{});
        data->m_adwTextureKinds.assign(groupCount, 0);
        data->m_adwTextureFlags.assign(groupCount, 0);
        m_pData = data.release();
    } catch (const std::bad_alloc&) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    return 0;
}

RESULT C3DObjectRaw::Release()
{
    delete m_pData;
    m_pData = nullptr;
    return 0;
}

RESULT C3DObjectRaw::Read3DX(const uint8_t* data, size_t size)
{
    Release();
    ByteCursor c{data, data ? size : 0};
    uint32_t groups = 0, vertices = 0, indices = 0, version = 0, flags = 0;
    if (!(c.U32(&groups) && c.U32(&vertices) && c.U32(&indices) && c.U32(&version) && c.U32(&flags)))
        return ERR_FAILED;

    // The least each version can take for these counts, checked before anything is made.
    const uint64_t vertexBytes = VertexBytes(flags);
    uint64_t least = 0;
    switch (version) {
    case 16:
        least = uint64_t{groups} * (RECORD_BYTES + 4u * ((flags & RAW_TEXTURE_NAME) != 0) +
                                    4u * ((flags & RAW_TEXTURE_KIND) != 0) + 4u * ((flags & RAW_TEXTURE_FLAGS) != 0) +
                                    MATERIAL_BYTES * ((flags & RAW_MATERIAL) != 0)) +
                uint64_t{vertices} * vertexBytes + (indices ? 4 + uint64_t{indices} * 2 : 0);
        break;
    case 8:
        least = uint64_t{groups} * (RECORD_BYTES + OldGroupExtraBytes(flags)) + uint64_t{vertices} * vertexBytes +
                uint64_t{indices} * 4;
        break;
    case 4:
        // Every vertex and index of the totals has to be stored by some group.
        least = uint64_t{groups} * (RECORD_BYTES + OldGroupExtraBytes(flags)) + uint64_t{vertices} * vertexBytes +
                uint64_t{indices} * 4;
        break;
    case 2:
        if ((flags & RAW_VERTEX_COMPONENTS) != RAW_VERTEX_COMPONENTS)
            return ERR_FAILED;
        least = uint64_t{groups} * V2_GROUP_BYTES + uint64_t{vertices} * V2_VERTEX_BYTES + uint64_t{indices} * 4;
        break;
    default:
        return ERR_FAILED;
    }
    if (least > c.left || !VertexCountFits(vertices, flags))
        return ERR_FAILED;

    const RESULT created = Create(groups, vertices, indices);
    if (created < 0)
        return created;
    C3DObjectRawData& d = *m_pData;

    if (version == 16 || version == 8) {
        for (uint32_t g = 0; g < groups; ++g) {
            if (!c.Record(&d.m_aGroups[g]))
                return ERR_FAILED;
            if (version == 16) {
                uint32_t length = 0;
                if ((flags & RAW_TEXTURE_NAME) &&
                    !(c.U32(&length) && length < RAW_NAME_CHARS && length <= c.left))
                    return ERR_FAILED;
                if (flags & RAW_TEXTURE_NAME) {
                    std::memcpy(d.m_aTextureNames[g].data(), c.p, length);
                    c.Skip(length);
                }
                if ((flags & RAW_TEXTURE_KIND) && !c.U32(&d.m_adwTextureKinds[g]))
                    return ERR_FAILED;
                if ((flags & RAW_TEXTURE_FLAGS) && !c.U32(&d.m_adwTextureFlags[g]))
                    return ERR_FAILED;
            } else if (!ReadOldGroupExtras(c, flags, d, g)) {
                return ERR_FAILED;
            }
            if ((flags & RAW_MATERIAL) && !c.Material(&d.m_aMaterials[g]))
                return ERR_FAILED;
        }
        for (uint32_t v = 0; v < vertices; ++v)
            if (!ReadVertex(c, flags, d, v))
                return ERR_FAILED;
        if (indices > 0) {
            uint32_t indexSize = 0;
            if (version == 16 && !c.U32(&indexSize))
                return ERR_FAILED;
            d.m_nIndexSize = indexSize;
            const uint64_t width = indexSize == 1 ? 2 : 4;
            if (uint64_t{indices} * width > c.left)
                return ERR_FAILED;
            for (uint32_t i = 0; i < indices; ++i) {
                d.m_anIndices[i] = width == 2 ? ReadLE16(c.p) : ReadLE32(c.p);
                c.Skip(width);
            }
        }
    } else if (version == 4) {
        for (uint32_t g = 0; g < groups; ++g) {
            if (!ReadOldGroupExtras(c, flags, d, g))
                return ERR_FAILED;
            C3DGroupRecord& r = d.m_aGroups[g];
            // The record decides where its data goes: it must lie inside the totals first.
            if (!c.Record(&r) || !IsGroupRecordValid(r, groups, indices, vertices))
                return ERR_FAILED;
            if ((flags & RAW_MATERIAL) && !c.Material(&d.m_aMaterials[g]))
                return ERR_FAILED;
            for (int32_t v = 0; v < r.m_nVertexCount; ++v)
                if (!ReadVertex(c, flags, d, static_cast<size_t>(r.m_nBaseVertex) + v))
                    return ERR_FAILED;
            for (int32_t i = 0; i < r.m_nIndexCount; ++i)
                if (!c.U32(&d.m_anIndices[static_cast<size_t>(r.m_nStartIndex) + i]))
                    return ERR_FAILED;
        }
    } else {
        uint64_t firstVertex = 0, firstIndex = 0;
        for (uint32_t g = 0; g < groups; ++g) {
            if (!c.FixedName(V2_NAME_BYTES, &d.m_aTextureNames[g]))
                return ERR_FAILED;
            C3DMaterial& m = d.m_aMaterials[g];
            float* colours[4] = {m.m_afDiffuse, m.m_afAmbient, m.m_afSpecular, nullptr};
            for (float* colour : colours) {
                float ignored[3];
                float* rgb = colour ? colour : ignored;
                if (!(c.Skip(12) && c.F32(&rgb[0]) && c.F32(&rgb[1]) && c.F32(&rgb[2])))
                    return ERR_FAILED;
            }
            int32_t cull = 0, type = 0;
            uint32_t n = 0, count = 0;
            if (!(c.I32(&cull) && c.I32(&type) && c.U32(&n) && c.U32(&count)))
                return ERR_FAILED;
            if (firstVertex + n > vertices || firstIndex + count > indices)
                return ERR_FAILED;
            d.m_aGroups[g] = C3DGroupRecord{static_cast<int32_t>(g),
                                            static_cast<int32_t>(firstVertex),
                                            static_cast<int32_t>(n),
                                            static_cast<int32_t>(firstIndex),
                                            static_cast<int32_t>(count),
                                            static_cast<int32_t>(count / 3),
                                            type,
                                            cull};
            d.m_adwTextureKinds[g] = RESOURCE_SHARED_KIND;
            d.m_adwTextureFlags[g] = DEFAULT_TEXTURE_FLAGS;
            for (uint32_t k = 0; k < n; ++k) {
                const size_t v = static_cast<size_t>(firstVertex) + k;
                CVector3& pos = d.m_avPositions[v];
                CVector3& nrm = d.m_avNormals[v];
                if (!(c.Skip(12) && c.F32(&pos.x) && c.F32(&pos.y) && c.F32(&pos.z) && c.Skip(12) &&
                      c.F32(&nrm.x) && c.F32(&nrm.y) && c.F32(&nrm.z) && c.U32(&d.m_adwDiffuse[v]) &&
                      c.U32(&d.m_adwSpecular[v]) && c.Skip(8) && c.F32(&d.m_avUV[v].x) && c.F32(&d.m_avUV[v].y)))
                    return ERR_FAILED;
            }
            for (uint32_t k = 0; k < count; ++k)
                if (!c.U32(&d.m_anIndices[static_cast<size_t>(firstIndex) + k]))
                    return ERR_FAILED;
            firstVertex += n;
            firstIndex += count;
        }
    }

    int32_t badGroup = -1;
    if (CheckRawData(d, &badGroup))
        return ERR_FAILED;
    return 0;
}

RESULT C3DObjectRaw::Read3DX(CStream* stream, uint64_t limit)
{
    std::vector<uint8_t> bytes;
    try {
        while (bytes.size() < limit) {
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(READ_PIECE, limit - bytes.size()));
            const size_t at = bytes.size();
            bytes.resize(at + piece);
            if (!stream->Read(bytes.data() + at, 1, piece))
                return ERR_FAILED;
        }
    } catch (const std::bad_alloc&) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    return Read3DX(bytes.data(), bytes.size());
}

RESULT C3DObjectRaw::Write3DX(CStream* stream, uint32_t componentFlags)
{
    if (!m_pData || !stream)
        return ERR_FAILED;
    const C3DObjectRawData& d = *m_pData;
    int32_t badGroup = -1;
    if (CheckRawData(d, &badGroup))
        return ERR_FAILED;
    const bool narrow = d.m_nIndexSize == 1;
    if (narrow)
        for (uint32_t i = 0; i < d.m_nIndices; ++i)
            if (d.m_anIndices[i] > 0xFFFFu)
                return ERR_FAILED;

    std::vector<uint8_t> out;
    try {
        for (uint32_t w : {d.m_nGroups, d.m_nVertices, d.m_nIndices, 16u, componentFlags})
            AppendU32(out, w);
        for (uint32_t g = 0; g < d.m_nGroups; ++g) {
            const C3DGroupRecord& r = d.m_aGroups[g];
            for (int32_t w : {r.m_nDrawOrder, r.m_nBaseVertex, r.m_nVertexCount, r.m_nStartIndex, r.m_nIndexCount,
                              r.m_nPrimitiveCount, r.m_nPrimitiveType, r.m_nCullMode})
                AppendU32(out, static_cast<uint32_t>(w));
            if (componentFlags & RAW_TEXTURE_NAME) {
                const RawName& name = d.m_aTextureNames[g];
                const size_t length = strnlen(name.data(), RAW_NAME_CHARS - 1);
                AppendU32(out, static_cast<uint32_t>(length));
                out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
            }
            if (componentFlags & RAW_TEXTURE_KIND)
                AppendU32(out, d.m_adwTextureKinds[g]);
            if (componentFlags & RAW_TEXTURE_FLAGS)
                AppendU32(out, d.m_adwTextureFlags[g]);
            if (componentFlags & RAW_MATERIAL) {
                const C3DMaterial& m = d.m_aMaterials[g];
                for (const float* f : {m.m_afDiffuse, m.m_afAmbient, m.m_afSpecular, m.m_afEmissive})
                    for (int i = 0; i < 4; ++i)
                        AppendF32(out, f[i]);
                AppendF32(out, m.m_fPower);
            }
        }
        for (uint32_t v = 0; v < d.m_nVertices; ++v) {
            if (componentFlags & RAW_POSITION)
                for (float f : {d.m_avPositions[v].x, d.m_avPositions[v].y, d.m_avPositions[v].z})
                    AppendF32(out, f);
            if (componentFlags & RAW_NORMAL)
                for (float f : {d.m_avNormals[v].x, d.m_avNormals[v].y, d.m_avNormals[v].z})
                    AppendF32(out, f);
            if (componentFlags & RAW_DIFFUSE)
                AppendU32(out, d.m_adwDiffuse[v]);
            if (componentFlags & RAW_SPECULAR)
                AppendU32(out, d.m_adwSpecular[v]);
            if (componentFlags & RAW_UV) {
                AppendF32(out, d.m_avUV[v].x);
                AppendF32(out, d.m_avUV[v].y);
            }
        }
        if (d.m_nIndices > 0) {
            AppendU32(out, d.m_nIndexSize);
            for (uint32_t i = 0; i < d.m_nIndices; ++i) {
                if (narrow)
                    AppendLE16(out, static_cast<uint16_t>(d.m_anIndices[i]));
                else
                    AppendU32(out, d.m_anIndices[i]);
            }
        }
    } catch (const std::bad_alloc&) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    return stream->Write(out.data(), 1, out.size()) ? 0 : ERR_FAILED;
}

RESULT C3DObjectRaw::MakeObjectFromAddress(const void* block, uint32_t size, const char16_t* name)
{
    if (!EndsWith3dx(name) || !block)
        return ERR_FAILED;
    return Read3DX(static_cast<const uint8_t*>(block), size);
}

RESULT C3DObjectRaw::LoadObjectFromPacker(PackerFile* packerEntry)
{
    if (!packerEntry || !EndsWith3dx(packerEntry->m_szEntryName))
        return ERR_FAILED;
    CPakEntryStream stream(STREAM_READ, packerEntry);
    if (stream.Open() < 0)
        return ERR_FAILED;
    const RESULT result = Read3DX(&stream, packerEntry->m_dwEntrySize);
    stream.Close();
    return result;
}

RESULT C3DObjectRaw::LoadObjectFromFile(const char16_t* path)
{
    if (!path)
        return ERR_FAILED;
    const char16_t* extension = GetFileExtension(path);
    if (CompareNoCase(extension, u".3ds") == 0)
        return Load3DS(path);
    if (CompareNoCase(extension, u".obj") == 0)
        return LoadOBJ(path);
    if (CompareNoCase(extension, u".3dx") != 0)
        return ERR_FAILED;
    CDiskFileStream stream(STREAM_READ, path);
    if (stream.Open() < 0)
        return ERR_FAILED;
    RESULT result = ERR_FAILED;
    if (stream.Seek(0, SEEK_END)) {
        const int64_t size = stream.Tell();
        if (size >= 0 && stream.Seek(0, SEEK_SET))
            result = Read3DX(&stream, static_cast<uint64_t>(size));
    }
    stream.Close();
    return result;
}

RESULT C3DObjectRaw::SaveObjectToFile(const char16_t* path, uint32_t componentFlags)
{
    if (!EndsWith3dx(path) || !m_pData)
        return ERR_FAILED;
    CDiskFileStream stream(STREAM_WRITE, path);
    if (stream.Open() < 0)
        return ERR_FAILED;
    // Without a Close the old file stays as it was.
    const RESULT result = Write3DX(&stream, componentFlags);
    if (result < 0)
        return result;
    return stream.Close();
}
