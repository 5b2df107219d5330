#include "engine/render/3DObjectRaw.h"

#include <algorithm>
#include <compare>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>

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
// A stream's limit is taken on trust up to this size, far above any mesh of the game; beyond it
// the buffer only grows as the stream delivers, so a lying limit cannot reserve what the source
// does not hold.
constexpr size_t TRUSTED_READ = size_t{64} << 20;
// Group records hold signed 32-bit ranges.
constexpr uint64_t LARGEST_COUNT = 0x7FFFFFFF;

uint64_t VertexBytes(uint32_t flags)
{
    return 12u * ((flags & RAW_POSITION) != 0) + 12u * ((flags & RAW_NORMAL) != 0) + 4u * ((flags & RAW_DIFFUSE) != 0) +
           4u * ((flags & RAW_SPECULAR) != 0) + 8u * ((flags & RAW_UV) != 0);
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
        return I32(&r->m_nDrawOrder) && I32(&r->m_nBaseVertex) && I32(&r->m_nVertexCount) && I32(&r->m_nStartIndex) &&
               I32(&r->m_nIndexCount) && I32(&r->m_nPrimitiveCount) && I32(&r->m_nPrimitiveType) &&
               I32(&r->m_nCullMode);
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

// A file field as the array element it becomes.
template <class T> T FieldAt(const uint8_t* p);
template <> CVector3 FieldAt<CVector3>(const uint8_t* p)
{
    return CVector3(ReadLEFloat(p), ReadLEFloat(p + 4), ReadLEFloat(p + 8));
}
template <> CVector2 FieldAt<CVector2>(const uint8_t* p) { return CVector2(ReadLEFloat(p), ReadLEFloat(p + 4)); }
template <> uint32_t FieldAt<uint32_t>(const uint8_t* p) { return ReadLE32(p); }
uint32_t NarrowIndexAt(const uint8_t* p) { return ReadLE16(p); }

// One field of a run of file records as a range of array elements: the field at p, then one every
// stride bytes, each decoded when read. Random access, so that vector::insert sizes its array at
// once and fills it without clearing it first.
template <class T, T (*Decode)(const uint8_t*) = &FieldAt<T>> class FieldIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T;

    FieldIterator(const uint8_t* p, size_t stride) : m_p(p), m_stride(static_cast<difference_type>(stride)) {}

    T operator*() const { return Decode(m_p); }
    T operator[](difference_type n) const { return Decode(m_p + n * m_stride); }
    FieldIterator& operator++() { return *this += 1; }
    FieldIterator operator++(int)
    {
        FieldIterator old = *this;
        *this += 1;
        return old;
    }
    FieldIterator& operator--() { return *this += -1; }
    FieldIterator operator--(int)
    {
        FieldIterator old = *this;
        *this += -1;
        return old;
    }
    FieldIterator& operator+=(difference_type n)
    {
        m_p += n * m_stride;
        return *this;
    }
    FieldIterator& operator-=(difference_type n) { return *this += -n; }
    friend FieldIterator operator+(FieldIterator i, difference_type n) { return i += n; }
    friend FieldIterator operator+(difference_type n, FieldIterator i) { return i += n; }
    friend FieldIterator operator-(FieldIterator i, difference_type n) { return i += -n; }
    friend difference_type operator-(const FieldIterator& a, const FieldIterator& b)
    {
        return (a.m_p - b.m_p) / a.m_stride;
    }
    friend bool operator==(const FieldIterator& a, const FieldIterator& b) { return a.m_p == b.m_p; }
    friend auto operator<=>(const FieldIterator& a, const FieldIterator& b) { return a.m_p <=> b.m_p; }

private:
    const uint8_t* m_p;
    difference_type m_stride;
};

// One field of count file records of stride bytes from p on.
template <class T, T (*Decode)(const uint8_t*) = &FieldAt<T>> struct Fields {
    const uint8_t* p;
    size_t stride;
    size_t count;

    FieldIterator<T, Decode> begin() const { return {p, stride}; }
    FieldIterator<T, Decode> end() const { return begin() + static_cast<std::ptrdiff_t>(count); }
};

// 32-bit words go out two at a time: GCC 12 vectorises the plain loop over such gathered words by
// assembling each vector through the stack, which stalls on every load and takes three times as
// long.
void CopyWords(const Fields<uint32_t>& words, uint32_t* out)
{
    size_t k = 0;
    for (; k + 1 < words.count; k += 2) {
        const uint32_t pair[2] = {ReadLE32(words.p + k * words.stride), ReadLE32(words.p + (k + 1) * words.stride)};
        std::memcpy(out + k, pair, sizeof pair);
    }
    if (k < words.count)
        out[k] = ReadLE32(words.p + k * words.stride);
}

// The fields written over the array's elements from out on.
template <class T> void PutFields(const Fields<T>& fields, T* out) { std::copy(fields.begin(), fields.end(), out); }
void PutFields(const Fields<uint32_t>& fields, uint32_t* out) { CopyWords(fields, out); }

// The fields appended to the array, whose new elements are not cleared first; words are, which
// costs little, so that CopyWords can write them.
template <class T> void AppendFields(std::vector<T>& array, const Fields<T>& fields)
{
    array.insert(array.end(), fields.begin(), fields.end());
}
void AppendFields(std::vector<uint32_t>& array, const Fields<uint32_t>& fields)
{
    const size_t at = array.size();
    array.resize(at + fields.count);
    CopyWords(fields, array.data() + at);
}

// Hands each vertex array with its component of count vertices at p to take(array, fields), or to
// skip(array) when the file has no such component.
template <class Take, class Skip>
void ForEachVertexArray(const uint8_t* p, uint32_t flags, size_t count, C3DObjectRawData& d, Take take, Skip skip)
{
    const size_t stride = VertexBytes(flags);
    auto component = [&](uint32_t flag, size_t bytes, auto& array) {
        using Element = typename std::remove_reference_t<decltype(array)>::value_type;
        if (flags & flag) {
            take(array, Fields<Element>{p, stride, count});
            p += bytes;
        } else {
            skip(array);
        }
    };
    // In the order of the fields in a vertex.
    component(RAW_POSITION, 12, d.m_avPositions);
    component(RAW_NORMAL, 12, d.m_avNormals);
    component(RAW_DIFFUSE, 4, d.m_adwDiffuse);
    component(RAW_SPECULAR, 4, d.m_adwSpecular);
    component(RAW_UV, 8, d.m_avUV);
}

// The vertex arrays made from count vertices: each is filled with its component straight from the
// file, with zeros for the components the file leaves out. The arrays grow a run of vertices at a
// time, small enough (at most 20 KiB of file) to stay in the first-level cache while each of its
// components is taken from it. The block is checked once, so that the fields themselves are read
// without a check each. Throws when memory runs out.
bool AssignVertices(ByteCursor& c, uint32_t flags, C3DObjectRawData& d, size_t count)
{
    constexpr size_t RUN = 512;
    const uint64_t bytes = uint64_t{count} * VertexBytes(flags);
    if (bytes > c.left)
        return false;
    ForEachVertexArray(
        c.p, flags, count, d,
        [count](auto& array, const auto&) {
            array.clear();
            array.reserve(count);
        },
        [count](auto& array) { array.assign(count, {}); });
    for (size_t first = 0; first < count; first += RUN)
        ForEachVertexArray(
            c.p + first * VertexBytes(flags), flags, std::min(RUN, count - first), d,
            [](auto& array, const auto& fields) { AppendFields(array, fields); }, [](auto&) {});
    return c.Skip(bytes);
}

// Reads count vertices into the arrays from first on, checked as one block.
bool PlaceVertices(ByteCursor& c, uint32_t flags, C3DObjectRawData& d, size_t first, size_t count)
{
    const uint64_t bytes = uint64_t{count} * VertexBytes(flags);
    if (bytes > c.left)
        return false;
    ForEachVertexArray(
        c.p, flags, count, d, [first](auto& array, const auto& fields) { PutFields(fields, array.data() + first); },
        [](auto&) {});
    return c.Skip(bytes);
}

// The groups in the order of their index ranges when those lie end to end over count indices, as
// writers lay them out; empty when they leave gaps, overlap or reach past them.
std::vector<const C3DGroupRecord*> GroupsEndToEnd(const C3DObjectRawData& d, size_t count)
{
    std::vector<const C3DGroupRecord*> order;
    for (const C3DGroupRecord& r : d.m_aGroups)
        order.push_back(&r);
    std::sort(order.begin(), order.end(),
              [](const C3DGroupRecord* a, const C3DGroupRecord* b) { return a->m_nStartIndex < b->m_nStartIndex; });
    int64_t end = 0;
    for (const C3DGroupRecord* r : order) {
        if (r->m_nStartIndex != end || r->m_nIndexCount < 0)
            return {};
        end += r->m_nIndexCount;
    }
    if (end != static_cast<int64_t>(count))
        return {};
    return order;
}

// Copies count indices of Width bytes into out; whether one of them is vertices or more. No early
// exit, so that the loop is vectorised.
template <size_t Width> bool CopyIndicesBeyond(const uint8_t* p, size_t count, uint32_t vertices, uint32_t* out)
{
    uint32_t beyond = 0;
    for (size_t k = 0; k < count; ++k) {
        out[k] = Width == 2 ? ReadLE16(p + 2 * k) : ReadLE32(p + 4 * k);
        beyond |= out[k] >= vertices;
    }
    return beyond != 0;
}

// The index array from count indices of width bytes (2 or 4), checked as one block. When the
// groups lie end to end over the indices, each group's indices are compared with its vertices as
// they are copied, which spares the check its own pass over the array: inside then tells whether
// all of them lie inside. Throws when memory runs out.
bool AssignIndices(ByteCursor& c, uint64_t width, C3DObjectRawData& d, size_t count, std::optional<bool>* inside)
{
    const uint64_t bytes = uint64_t{count} * width;
    if (bytes > c.left)
        return false;
    const std::vector<const C3DGroupRecord*> order = GroupsEndToEnd(d, count);
    if (order.empty()) {
        if (width == 2) {
            const Fields<uint32_t, &NarrowIndexAt> indices{c.p, 2, count};
            d.m_anIndices.assign(indices.begin(), indices.end());
        } else {
            const Fields<uint32_t> indices{c.p, 4, count};
            d.m_anIndices.assign(indices.begin(), indices.end());
        }
        return c.Skip(bytes);
    }
    // The array grows a run at a time, so that its zeros are written in the cache just before the
    // indices go over them.
    constexpr size_t RUN = 4096;
    d.m_anIndices.clear();
    d.m_anIndices.reserve(count);
    bool beyond = false;
    for (const C3DGroupRecord* r : order) {
        const auto vertices = static_cast<uint32_t>(r->m_nVertexCount);
        const size_t end = static_cast<size_t>(r->m_nStartIndex) + static_cast<size_t>(r->m_nIndexCount);
        for (size_t first = static_cast<size_t>(r->m_nStartIndex); first < end; first += RUN) {
            const size_t run = std::min(RUN, end - first);
            d.m_anIndices.resize(first + run);
            const uint8_t* p = c.p + width * first;
            uint32_t* out = d.m_anIndices.data() + first;
            beyond |=
                width == 2 ? CopyIndicesBeyond<2>(p, run, vertices, out) : CopyIndicesBeyond<4>(p, run, vertices, out);
        }
    }
    *inside = !beyond;
    return c.Skip(bytes);
}

// Reads count 32-bit indices into the index array from first on, checked as one block.
bool PlaceIndices(ByteCursor& c, C3DObjectRawData& d, size_t first, size_t count)
{
    const uint64_t bytes = uint64_t{count} * 4;
    if (bytes > c.left)
        return false;
    const Fields<uint32_t> indices{c.p, 4, count};
    std::copy(indices.begin(), indices.end(), d.m_anIndices.data() + first);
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

bool EndsWith3dx(const char16_t* name) { return name && CompareNoCase(GetFileExtension(name), u".3dx") == 0; }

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
template <class T> void MakeRoom(std::vector<T>& array, size_t count, size_t more)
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

// Why the arrays or a group's ranges cannot make a mesh, for CheckRawData; null when they can.
const char16_t* CheckRawRanges(const C3DObjectRawData& d, int32_t* badGroup)
{
    *badGroup = -1;
    if (d.m_anIndices.size() < d.m_nIndices || d.m_avPositions.size() < d.m_nVertices ||
        d.m_adwDiffuse.size() < d.m_nVertices || d.m_adwSpecular.size() < d.m_nVertices ||
        d.m_avUV.size() < d.m_nVertices || d.m_avNormals.size() < d.m_nVertices || d.m_aGroups.size() < d.m_nGroups ||
        d.m_aMaterials.size() < d.m_nGroups || d.m_aTextureNames.size() < d.m_nGroups ||
        d.m_adwTextureKinds.size() < d.m_nGroups || d.m_adwTextureFlags.size() < d.m_nGroups)
        return u"arrays shorter than their counts";
    for (uint32_t g = 0; g < d.m_nGroups; ++g) {
        if (!IsGroupRecordValid(d.m_aGroups[g], d.m_nGroups, d.m_nIndices, d.m_nVertices)) {
            *badGroup = static_cast<int32_t>(g);
            return u"group record out of range";
        }
    }
    return nullptr;
}

// A failed allocation, also in the world's last error.
RESULT OutOfMemory(WorldData* wd)
{
    if (wd)
        wd->m_nLastError = ERR_OUT_OF_MEMORY;
    return ERR_OUT_OF_MEMORY;
}

} // namespace

const char16_t* CheckRawData(const C3DObjectRawData& d, int32_t* badGroup)
{
    if (const char16_t* why = CheckRawRanges(d, badGroup))
        return why;
    for (uint32_t g = 0; g < d.m_nGroups; ++g) {
        const C3DGroupRecord& r = d.m_aGroups[g];
        // The record lies inside the totals, so an index inside its group's vertices is too. No
        // early exit, so that the loop is vectorised.
        const uint32_t* first = d.m_anIndices.data() + r.m_nStartIndex;
        const auto vertices = static_cast<uint32_t>(r.m_nVertexCount);
        uint32_t beyond = 0;
        for (size_t k = 0; k < static_cast<size_t>(r.m_nIndexCount); ++k)
            beyond |= first[k] >= vertices;
        if (beyond) {
            *badGroup = static_cast<int32_t>(g);
            return u"index beyond its group's vertices";
        }
    }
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
        return OutOfMemory(m_pWorldData);
    } catch (const std::length_error&) {
        return OutOfMemory(m_pWorldData);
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
        least = uint64_t{groups} *
                    (RECORD_BYTES + 4u * ((flags & RAW_TEXTURE_NAME) != 0) + 4u * ((flags & RAW_TEXTURE_KIND) != 0) +
                     4u * ((flags & RAW_TEXTURE_FLAGS) != 0) + MATERIAL_BYTES * ((flags & RAW_MATERIAL) != 0)) +
                uint64_t{vertices} * vertexBytes + (indices ? 4 + uint64_t{indices} * 2 : 0);
        break;
    case 8:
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

    // Versions 16 and 8 store the vertices and indices as whole arrays, which are made straight
    // from the file rather than cleared first and then overwritten.
    const bool wholeArrays = version == 16 || version == 8;
    const RESULT created = Create(groups, wholeArrays ? 0 : vertices, wholeArrays ? 0 : indices);
    if (created < 0)
        return created;
    C3DObjectRawData& d = *m_pData;

    // Whether every group's indices lie inside its vertices, when that is found on the way in.
    std::optional<bool> indicesInside;
    if (wholeArrays) {
        for (uint32_t g = 0; g < groups; ++g) {
            if (!c.Record(&d.m_aGroups[g]))
                return ERR_FAILED;
            if (version == 16) {
                uint32_t length = 0;
                if ((flags & RAW_TEXTURE_NAME) && !(c.U32(&length) && length < RAW_NAME_CHARS && length <= c.left))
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
        try {
            if (!AssignVertices(c, flags, d, vertices))
                return ERR_FAILED;
            d.m_nVertices = vertices;
            if (indices > 0) {
                uint32_t indexSize = 0;
                if (version == 16 && !c.U32(&indexSize))
                    return ERR_FAILED;
                d.m_nIndexSize = indexSize;
                if (!AssignIndices(c, indexSize == 1 ? 2 : 4, d, indices, &indicesInside))
                    return ERR_FAILED;
                d.m_nIndices = indices;
            }
        } catch (const std::bad_alloc&) {
            return OutOfMemory(m_pWorldData);
        } catch (const std::length_error&) {
            return OutOfMemory(m_pWorldData);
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
            if (!PlaceVertices(c, flags, d, base, static_cast<size_t>(r.m_nVertexCount)) ||
                !PlaceIndices(c, d, start, static_cast<size_t>(r.m_nIndexCount)))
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
            d.m_adwTextureKinds[g] = RAW_DEFAULT_TEXTURE_KIND;
            d.m_adwTextureFlags[g] = RAW_DEFAULT_TEXTURE_FLAGS;
            for (uint32_t k = 0; k < n; ++k) {
                const size_t v = static_cast<size_t>(firstVertex) + k;
                CVector3& pos = d.m_avPositions[v];
                CVector3& nrm = d.m_avNormals[v];
                if (!(c.Skip(12) && c.F32(&pos.x) && c.F32(&pos.y) && c.F32(&pos.z) && c.Skip(12) && c.F32(&nrm.x) &&
                      c.F32(&nrm.y) && c.F32(&nrm.z) && c.U32(&d.m_adwDiffuse[v]) && c.U32(&d.m_adwSpecular[v]) &&
                      c.Skip(8) && c.F32(&d.m_avUV[v].x) && c.F32(&d.m_avUV[v].y)))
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
    if (CheckRawRanges(d, &badGroup))
        return ERR_FAILED;
    if (indicesInside ? !*indicesInside : CheckRawData(d, &badGroup) != nullptr)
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
        return OutOfMemory(m_pWorldData);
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
        return OutOfMemory(m_pWorldData);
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
        return OutOfMemory(m_pWorldData);
    }
    const RESULT added = AddGroups(1, r.m_nPrimitiveType, r.m_nCullMode, nullptr);
    if (added < 0)
        return added;
    const auto target = static_cast<int32_t>(m_pData->m_nGroups - 1);
    for (uint32_t k = 0; k < count; ++k) {
        const size_t v = static_cast<size_t>(r.m_nBaseVertex) + k;
        const CVector3& p = o.m_avPositions[v];
        const CVector3& n = o.m_avNormals[v];
        const RESULT vertex = AddVertex(target, p.x, p.y, p.z, o.m_adwDiffuse[v], o.m_avUV[v].x, o.m_avUV[v].y, n.x,
                                        n.y, n.z, o.m_adwSpecular[v]);
        if (vertex < 0)
            return vertex;
    }
    return SetGroupTexture(target, o.m_aTextureNames[static_cast<size_t>(group)].data(), RAW_DEFAULT_TEXTURE_KIND,
                           RAW_DEFAULT_TEXTURE_FLAGS);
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
        return OutOfMemory(m_pWorldData);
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

RESULT C3DObjectRaw::AddVertex(int32_t group, float x, float y, float z, uint32_t diffuse, float u, float v, float nx,
                               float ny, float nz, uint32_t specular)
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
        return OutOfMemory(m_pWorldData);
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
        return OutOfMemory(m_pWorldData);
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
