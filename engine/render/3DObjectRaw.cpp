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
// A stream's limit is taken on trust up to this size, far above any mesh of the game; beyond it
// the buffer only grows as the stream delivers, so a lying limit cannot reserve what the source
// does not hold.
constexpr size_t TRUSTED_READ = size_t{64} << 20;
// Group records hold signed 32-bit ranges.
constexpr uint64_t LARGEST_COUNT = 0x7FFFFFFF;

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

// Reads count vertices into the arrays from first on. The whole block is checked once, so that
// the fields themselves are read without a check each.
bool ReadVertices(ByteCursor& c, uint32_t flags, C3DObjectRawData& d, size_t first, size_t count)
{
    const uint64_t bytes = uint64_t{count} * VertexBytes(flags);
    if (bytes > c.left)
        return false;
    const bool position = flags & RAW_POSITION, normal = flags & RAW_NORMAL, diffuse = flags & RAW_DIFFUSE,
               specular = flags & RAW_SPECULAR, uv = flags & RAW_UV;
    // Local pointers: the stores would otherwise make the compiler reload each array's start.
    CVector3* positions = d.m_avPositions.data();
    CVector3* normals = d.m_avNormals.data();
    uint32_t* diffuses = d.m_adwDiffuse.data();
    uint32_t* speculars = d.m_adwSpecular.data();
    CVector2* uvs = d.m_avUV.data();
    const uint8_t* p = c.p;
    for (size_t v = first; v < first + count; ++v) {
        if (position) {
            positions[v] = CVector3(ReadLEFloat(p), ReadLEFloat(p + 4), ReadLEFloat(p + 8));
            p += 12;
        }
        if (normal) {
            normals[v] = CVector3(ReadLEFloat(p), ReadLEFloat(p + 4), ReadLEFloat(p + 8));
            p += 12;
        }
        if (diffuse) {
            diffuses[v] = ReadLE32(p);
            p += 4;
        }
        if (specular) {
            speculars[v] = ReadLE32(p);
            p += 4;
        }
        if (uv) {
            uvs[v] = CVector2(ReadLEFloat(p), ReadLEFloat(p + 4));
            p += 8;
        }
    }
    return c.Skip(bytes);
}

// Reads count indices of width bytes (2 or 4) into the index array from first on, checked as one
// block.
bool ReadIndices(ByteCursor& c, uint64_t width, C3DObjectRawData& d, size_t first, size_t count)
{
    const uint64_t bytes = uint64_t{count} * width;
    if (bytes > c.left)
        return false;
    uint32_t* out = d.m_anIndices.data() + first;
    if (width == 2)
        for (size_t i = 0; i < count; ++i)
            out[i] = ReadLE16(c.p + 2 * i);
    else
        for (size_t i = 0; i < count; ++i)
            out[i] = ReadLE32(c.p + 4 * i);
    return c.Skip(bytes);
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

// An 8-bit name cut to what a name buffer holds; null stands for the empty name.
void CopyName(const char* name, RawName* out)
{
    out->fill(0);
    if (name)
        std::memcpy(out->data(), name, strnlen(name, RAW_NAME_CHARS - 1));
}

// Whether the arrays hold at least what the counts say; appending cuts them to the counts first.
bool VertexArraysHold(const C3DObjectRawData& d)
{
    return d.m_avPositions.size() >= d.m_nVertices && d.m_adwDiffuse.size() >= d.m_nVertices &&
           d.m_adwSpecular.size() >= d.m_nVertices && d.m_avUV.size() >= d.m_nVertices &&
           d.m_avNormals.size() >= d.m_nVertices;
}

bool GroupArraysHold(const C3DObjectRawData& d)
{
    return d.m_aGroups.size() >= d.m_nGroups && d.m_aMaterials.size() >= d.m_nGroups &&
           d.m_aGroupNames.size() >= d.m_nGroups && d.m_aTextureNames.size() >= d.m_nGroups &&
           d.m_adwTextureKinds.size() >= d.m_nGroups && d.m_adwTextureFlags.size() >= d.m_nGroups;
}

// The array cut to its count, with room for more elements by doubling (reserve alone would grow
// to the exact size each time).
template <class T>
void MakeRoom(std::vector<T>& array, size_t count, size_t more)
{
    array.resize(std::min(array.size(), count));
    if (array.capacity() - array.size() < more)
        array.reserve(std::max(array.size() + more, array.capacity() * 2));
}

// Throws when memory runs out; the record then still holds what its counts say.
void MakeVertexRoom(C3DObjectRawData& d, size_t more)
{
    MakeRoom(d.m_avPositions, d.m_nVertices, more);
    MakeRoom(d.m_adwDiffuse, d.m_nVertices, more);
    MakeRoom(d.m_adwSpecular, d.m_nVertices, more);
    MakeRoom(d.m_avUV, d.m_nVertices, more);
    MakeRoom(d.m_avNormals, d.m_nVertices, more);
}

void MakeGroupRoom(C3DObjectRawData& d, size_t more)
{
    MakeRoom(d.m_aGroups, d.m_nGroups, more);
    MakeRoom(d.m_aMaterials, d.m_nGroups, more);
    MakeRoom(d.m_aGroupNames, d.m_nGroups, more);
    MakeRoom(d.m_aTextureNames, d.m_nGroups, more);
    MakeRoom(d.m_adwTextureKinds, d.m_nGroups, more);
    MakeRoom(d.m_adwTextureFlags, d.m_nGroups, more);
}

int32_t PrimitivesOf(const C3DGroupRecord& r)
{
    const int32_t n = r.m_nIndexCount;
    switch (r.m_nPrimitiveType) {
    case PRIMITIVE_TRIANGLE_LIST:
        return n / 3;
    case PRIMITIVE_LINE_LIST:
        return n / 2;
    case PRIMITIVE_LINE_STRIP:
        return n < 2 ? 0 : n - 1;
    case PRIMITIVE_POINT_LIST:
        return n;
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_TRIANGLE_FAN:
        return n < 3 ? 0 : n - 2;
    default:
        return r.m_nPrimitiveCount;
    }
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
        // The record lies inside the totals, so an index inside its group's vertices is too. The
        // largest index is found without an early exit, which lets the loop be vectorised.
        const uint32_t* first = d.m_anIndices.data() + r.m_nStartIndex;
        uint32_t largest = 0;
        for (int32_t k = 0; k < r.m_nIndexCount; ++k)
            largest = std::max(largest, first[k]);
        if (r.m_nIndexCount > 0 && largest >= static_cast<uint32_t>(r.m_nVertexCount))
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
        if (!ReadVertices(c, flags, d, 0, vertices))
            return ERR_FAILED;
        if (indices > 0) {
            uint32_t indexSize = 0;
            if (version == 16 && !c.U32(&indexSize))
                return ERR_FAILED;
            d.m_nIndexSize = indexSize;
            if (!ReadIndices(c, indexSize == 1 ? 2 : 4, d, 0, indices))
                return ERR_FAILED;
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
            const auto base = static_cast<size_t>(r.m_nBaseVertex), start = static_cast<size_t>(r.m_nStartIndex);
            if (!ReadVertices(c, flags, d, base, static_cast<size_t>(r.m_nVertexCount)) ||
                !ReadIndices(c, 4, d, start, static_cast<size_t>(r.m_nIndexCount)))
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
    if (!stream)
        return ERR_FAILED;
    // Uncleared: every byte is read before it is looked at.
    std::unique_ptr<uint8_t[]> bytes;
    size_t held = 0, capacity = 0;
    try {
        while (held < limit) {
            if (held == capacity) {
                const uint64_t grown = std::min<uint64_t>(limit, capacity == 0 ? TRUSTED_READ : uint64_t{capacity} * 2);
                auto larger = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(grown));
                if (held > 0)
                    std::memcpy(larger.get(), bytes.get(), held);
                bytes = std::move(larger);
                capacity = static_cast<size_t>(grown);
            }
            if (!stream->Read(bytes.get() + held, 1, capacity - held))
                return ERR_FAILED;
            held = capacity;
        }
    } catch (const std::bad_alloc&) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    return Read3DX(bytes.get(), held);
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

RESULT C3DObjectRaw::AppendGroup(int32_t group, const C3DObjectRaw* other)
{
    // Reading a record while it grows would read moved arrays.
    if (!other || other == this || !other->m_pData)
        return ERR_FAILED;
    const C3DObjectRawData& o = *other->m_pData;
    if (group < 0 || static_cast<uint32_t>(group) >= o.m_nGroups || !GroupArraysHold(o) || !VertexArraysHold(o))
        return ERR_FAILED;
    const C3DGroupRecord& r = o.m_aGroups[static_cast<size_t>(group)];
    if (r.m_nBaseVertex < 0 || r.m_nVertexCount < 0 ||
        int64_t{r.m_nBaseVertex} + r.m_nVertexCount > int64_t{o.m_nVertices})
        return ERR_FAILED;
    const auto count = static_cast<uint32_t>(r.m_nVertexCount);
    if (m_pData && (uint64_t{m_pData->m_nVertices} + count > LARGEST_COUNT ||
                    uint64_t{m_pData->m_nIndices} + count > LARGEST_COUNT || !VertexArraysHold(*m_pData)))
        return ERR_FAILED;

    if (!m_pData) {
        const RESULT created = Create(0, 0, 0);
        if (created < 0)
            return created;
    }
    // With the room made first, the vertices below cannot fail half way.
    try {
        MakeVertexRoom(*m_pData, count);
    } catch (const std::bad_alloc&) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    const RESULT added = AddGroups(1, r.m_nPrimitiveType, r.m_nCullMode, nullptr);
    if (added < 0)
        return added;
    const auto target = static_cast<int32_t>(m_pData->m_nGroups - 1);
    for (uint32_t k = 0; k < count; ++k) {
        const size_t v = static_cast<size_t>(r.m_nBaseVertex) + k;
        const CVector3& p = o.m_avPositions[v];
        const CVector3& n = o.m_avNormals[v];
        const RESULT vertex = AddVertex(target, p.x, p.y, p.z, o.m_adwDiffuse[v], o.m_avUV[v].x, o.m_avUV[v].y,
                                        n.x, n.y, n.z, o.m_adwSpecular[v]);
        if (vertex < 0)
            return vertex;
    }
    return SetGroupTexture(target, o.m_aTextureNames[static_cast<size_t>(group)].data(), RESOURCE_SHARED_KIND,
                           DEFAULT_TEXTURE_FLAGS);
}

RESULT C3DObjectRaw::AddGroups(uint32_t count, int32_t primitiveType, int32_t cullMode, const char* name)
{
    const uint64_t groups = uint64_t{m_pData ? m_pData->m_nGroups : 0} + count;
    if (groups > LARGEST_COUNT || (m_pData && !GroupArraysHold(*m_pData)))
        return ERR_FAILED;
    if (!m_pData) {
        const RESULT created = Create(0, 0, 0);
        if (created < 0)
            return created;
    }
    C3DObjectRawData& d = *m_pData;
    try {
        MakeGroupRoom(d, count);
    } catch (const std::bad_alloc&) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    RawName groupName;
    CopyName(name, &groupName);
    for (uint32_t k = 0; k < count; ++k) {
        // Drawn as themselves: a draw order of 0 everywhere would draw the first group each time.
        const auto g = static_cast<int32_t>(d.m_nGroups + k);
        d.m_aGroups.push_back(C3DGroupRecord{g, 0, 0, 0, 0, 0, primitiveType, cullMode});
        d.m_aMaterials.push_back(DEFAULT_MATERIAL);
        d.m_aGroupNames.push_back(groupName);
        d.m_aTextureNames.push_back(RawName{});
        d.m_adwTextureKinds.push_back(0);
        d.m_adwTextureFlags.push_back(0);
    }
    d.m_nGroups += count;
    return 0;
}

RESULT C3DObjectRaw::AddVertex(int32_t group, float x, float y, float z, uint32_t diffuse, float u, float v,
                               float nx, float ny, float nz, uint32_t specular)
{
    if (!m_pData || group < 0 || static_cast<uint32_t>(group) >= m_pData->m_nGroups)
        return ERR_FAILED;
    C3DObjectRawData& d = *m_pData;
    if (!GroupArraysHold(d) || !VertexArraysHold(d))
        return ERR_FAILED;
    C3DGroupRecord& r = d.m_aGroups[static_cast<size_t>(group)];
    if (r.m_nVertexCount < 0 || r.m_nIndexCount < 0 || int64_t{r.m_nVertexCount} + 1 > int64_t{LARGEST_COUNT} ||
        int64_t{r.m_nIndexCount} + 1 > int64_t{LARGEST_COUNT} || uint64_t{d.m_nVertices} + 1 > LARGEST_COUNT ||
        uint64_t{d.m_nIndices} + 1 > LARGEST_COUNT)
        return ERR_FAILED;
    // At the end of its group, so that the groups stay in order whichever group is fed first.
    uint64_t at = 0;
    for (int32_t k = 0; k <= group; ++k)
        at += static_cast<uint64_t>(std::max(d.m_aGroups[static_cast<size_t>(k)].m_nVertexCount, 0));
    const auto where = static_cast<std::ptrdiff_t>(std::min<uint64_t>(at, d.m_nVertices));
    try {
        MakeVertexRoom(d, 1);
    } catch (const std::bad_alloc&) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    d.m_avPositions.insert(d.m_avPositions.begin() + where, CVector3(x, y, z));
    d.m_adwDiffuse.insert(d.m_adwDiffuse.begin() + where, diffuse);
    d.m_adwSpecular.insert(d.m_adwSpecular.begin() + where, specular);
    d.m_avUV.insert(d.m_avUV.begin() + where, CVector2(u, v));
    d.m_avNormals.insert(d.m_avNormals.begin() + where, CVector3(nx, ny, nz));
    ++r.m_nVertexCount;
    ++r.m_nIndexCount;
    ++d.m_nVertices;
    ++d.m_nIndices;
    return 0;
}

RESULT C3DObjectRaw::SetGroupTexture(int32_t group, const char* name, uint32_t kind, uint32_t flags)
{
    if (!m_pData || group < 0 || static_cast<uint32_t>(group) >= m_pData->m_nGroups || !GroupArraysHold(*m_pData))
        return ERR_FAILED;
    const auto g = static_cast<size_t>(group);
    CopyName(name, &m_pData->m_aTextureNames[g]);
    m_pData->m_adwTextureKinds[g] = kind;
    m_pData->m_adwTextureFlags[g] = flags;
    return 0;
}

RESULT C3DObjectRaw::Finalize()
{
    if (!m_pData || m_pData->m_aGroups.size() < m_pData->m_nGroups)
        return ERR_FAILED;
    C3DObjectRawData& d = *m_pData;
    uint64_t indexTotal = 0, vertexTotal = 0;
    for (uint32_t g = 0; g < d.m_nGroups; ++g) {
        const C3DGroupRecord& r = d.m_aGroups[g];
        if (r.m_nVertexCount < 0 || r.m_nIndexCount < 0)
            return ERR_FAILED;
        indexTotal += static_cast<uint64_t>(r.m_nIndexCount);
        vertexTotal += static_cast<uint64_t>(r.m_nVertexCount);
    }
    // Laid end to end, the ranges must still lie inside the vertices and fit the records.
    if (indexTotal > LARGEST_COUNT || vertexTotal > d.m_nVertices || vertexTotal > LARGEST_COUNT)
        return ERR_FAILED;
    try {
        d.m_anIndices.resize(static_cast<size_t>(indexTotal));
    } catch (const std::bad_alloc&) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    int32_t firstIndex = 0, firstVertex = 0;
    for (uint32_t g = 0; g < d.m_nGroups; ++g) {
        C3DGroupRecord& r = d.m_aGroups[g];
        r.m_nPrimitiveCount = PrimitivesOf(r);
        r.m_nStartIndex = firstIndex;
        r.m_nBaseVertex = firstVertex;
        for (int32_t k = 0; k < r.m_nIndexCount; ++k)
            d.m_anIndices[static_cast<size_t>(firstIndex) + static_cast<size_t>(k)] = static_cast<uint32_t>(k);
        firstIndex += r.m_nIndexCount;
        firstVertex += r.m_nVertexCount;
    }
    d.m_nIndices = static_cast<uint32_t>(indexTotal);
    return 0;
}
