/*
 * Gives a mesh its vertex normals at the end of a fill and binds textures to its groups and
 * stages. For normals, the indices and positions are copied out through the mesh's getters, the
 * triangles of each group are walked over that copy, and the finished normals go back in one pass.
 * The texture loaders all pass through one routine that checks the target, obtains a texture from
 * the engine and hands it to Bind, which makes sure there is one reference for each entry. The
 * plain setters and the releases work on the same entries directly.
 */
#include "engine/render/3DObjectPrivate.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DTexture.h"

namespace {

CVector3 Sub(const CVector3& a, const CVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// What a fill has to work with: every index and position read once, the normals written once.
struct MeshData {
    // Index values as the mesh returns them, before a group's base vertex is added.
    std::vector<uint32_t> indices;
    std::vector<CVector3> positions;
    // As long as positions, so a vertex number checked against positions is also valid here.
    std::vector<CVector3> normals;
};

MeshData ReadMesh(C3DObject* object)
{
    MeshData mesh;
    const uint32_t indexCount = object->m_pCurrentObjectIndex ? object->m_pCurrentObjectIndex->m_nIndices : 0;
    mesh.indices.resize(indexCount);
    for (uint32_t i = 0; i < indexCount; ++i)
        mesh.indices[i] = object->GetIndex(i);
    mesh.positions.resize(object->m_nVertices);
    for (uint32_t i = 0; i < object->m_nVertices; ++i)
        object->GetVertexPosition(&mesh.positions[i], i);
    // Both fills add to what is here, so they need a zero start. A vertex that no triangle reaches
    // keeps (0, 0, 0), and WriteNormals stores that over whatever normal it had.
    mesh.normals.assign(object->m_nVertices, CVector3(0.0f, 0.0f, 0.0f));
    return mesh;
}

void WriteNormals(C3DObject* object, const MeshData& mesh)
{
    for (uint32_t i = 0; i < object->m_nVertices; ++i)
        object->SetVertexNormal(i, &mesh.normals[i]);
}

// Groups of lines or points have no faces, so the normal passes skip them.
bool IsTriangleType(int32_t type)
{
    return type == PRIMITIVE_TRIANGLE_LIST || type == PRIMITIVE_TRIANGLE_STRIP || type == PRIMITIVE_TRIANGLE_FAN;
}

// Calls visit(a, b, c) with the index values of every triangle of the group, in the group's
// order. Triangles that reach outside the index buffer or whose vertices lie outside the mesh are
// skipped, so a group filled by hand can never make this read out of range.
template <class Visit> void ForEachTriangle(const C3DGroupRecord& r, const MeshData& mesh, Visit visit)
{
    // Widened to 64 bits so that sums such as s + n or k + 2 cannot overflow when a record holds
    // values near the 32-bit limit.
    const int64_t s = r.m_nStartIndex, n = r.m_nIndexCount, p = r.m_nPrimitiveCount;
    const int64_t indexCount = static_cast<int64_t>(mesh.indices.size());
    const int64_t vertexCount = static_cast<int64_t>(mesh.positions.size());
    if (s < 0 || n < 0 || r.m_nBaseVertex < 0)
        return;
    auto at = [&](int64_t k) { return mesh.indices[static_cast<size_t>(k)]; };
    auto emit = [&](int64_t ka, int64_t kb, int64_t kc) {
        if (ka >= indexCount || kb >= indexCount || kc >= indexCount)
            return;
        const uint32_t a = at(ka), b = at(kb), c = at(kc);
        const int64_t base = r.m_nBaseVertex;
        // The sum is 64-bit, so an index like 0xFFFFFFFF plus the base stays large and is refused
        // instead of wrapping round to a low vertex.
        if (a + base >= vertexCount || b + base >= vertexCount || c + base >= vertexCount)
            return;
        // The visitor gets the values without the base and has to add it itself before looking up
        // a position or normal.
        visit(a, b, c);
    };
    switch (r.m_nPrimitiveType) {
    case PRIMITIVE_TRIANGLE_LIST:
        for (int64_t k = s; k < s + n; k += 3)
            emit(k, k + 1, k + 2);
        break;
    case PRIMITIVE_TRIANGLE_STRIP:
        // A strip is bounded by its primitive count, while the list and the fan are bounded by the
        // index count.
        for (int64_t j = 0; j < p; ++j) {
            const int64_t k = s + j;
            if (j % 2 == 0)
                emit(k, k + 1, k + 2);
            else
                emit(k + 1, k, k + 2);
        }
        break;
    case PRIMITIVE_TRIANGLE_FAN:
        // Every triangle shares the first index: five indices from 0 give (0, 1, 2), (0, 2, 3) and
        // (0, 3, 4).
        for (int64_t j = 1; j <= n - 2; ++j)
            emit(s, s + j, s + j + 1);
        break;
    default:
        break;
    }
}

// Bit pattern of a coordinate for exact comparison: -0 and +0 are equal.
uint32_t CoordinateKey(float f)
{
    // The two zeros differ in their sign bit, so they are folded into one key before the bits are
    // taken.
    if (f == 0.0f)
        return 0;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

} // namespace

// Adds each face normal to its three corners and normalises after every addition. A corner used by
// one triangle gets exactly that face's normal; a shared one gets a blend that depends on the
// order of the triangles, the last ones counting most.
void C3DObjectPrivate::ComputeFlatNormals()
{
    if (!m_pCurrentObjectIndex)
        return;
    CMathHelper& math = Math();
    MeshData mesh = ReadMesh(this);
    for (uint32_t g = 0; g < m_pCurrentObjectIndex->m_nGroups; ++g) {
        const C3DGroupRecord& r = *m_pCurrentObjectIndex->GetGroupRecord(static_cast<int32_t>(g));
        if (!IsTriangleType(r.m_nPrimitiveType))
            continue;
        // A negative base would become a huge number here, but ForEachTriangle returns before
        // visiting anything for such a group.
        const uint32_t base = static_cast<uint32_t>(r.m_nBaseVertex);
        ForEachTriangle(r, mesh, [&](uint32_t a, uint32_t b, uint32_t c) {
            const CVector3& pa = mesh.positions[a + base];
            // Both edges run towards corner a. The two reversed signs cancel in the cross product,
            // so the direction is that of (b - a) x (c - a).
            const CVector3 ab = Sub(pa, mesh.positions[b + base]), ac = Sub(pa, mesh.positions[c + base]);
            CVector3 n;
            math.Vec3Normalize(&n, math.Vec3Cross(&n, &ab, &ac));
            for (uint32_t v : {a + base, b + base, c + base}) {
                CVector3& normal = mesh.normals[v];
                normal = CVector3(normal.x + n.x, normal.y + n.y, normal.z + n.z);
                math.Vec3Normalize(&normal, &normal);
            }
        });
    }
    WriteNormals(this, mesh);
}

// Works group by group: count the uses of each index, blend the face normals, normalise, then weld
// vertices that share a position. Welding reaches only across one group's vertex range, so equal
// positions in ranges that don't overlap keep separate normals.
void C3DObjectPrivate::ComputeSmoothNormals()
{
    if (!m_pCurrentObjectIndex)
        return;
    CMathHelper& math = Math();
    MeshData mesh = ReadMesh(this);
    // Indexed by index value. After the range checks every counted index value lies below the
    // vertex count, so that many 32-bit counters always suffice.
    std::vector<uint32_t> uses(m_nVertices, 0);
    std::vector<int32_t> leader, count, table;

    for (uint32_t g = 0; g < m_pCurrentObjectIndex->m_nGroups; ++g) {
        const C3DGroupRecord& r = *m_pCurrentObjectIndex->GetGroupRecord(static_cast<int32_t>(g));
        if (!IsTriangleType(r.m_nPrimitiveType))
            continue;
        const uint32_t base = static_cast<uint32_t>(r.m_nBaseVertex);

        // The counts must be complete before the next pass, which divides by them.
        ForEachTriangle(r, mesh, [&](uint32_t a, uint32_t b, uint32_t c) {
            ++uses[a];
            ++uses[b];
            ++uses[c];
        });
        ForEachTriangle(r, mesh, [&](uint32_t a, uint32_t b, uint32_t c) {
            const CVector3& pa = mesh.positions[a + base];
            const CVector3 ab = Sub(pa, mesh.positions[b + base]), ac = Sub(pa, mesh.positions[c + base]);
            CVector3 n;
            math.Vec3Normalize(&n, math.Vec3Cross(&n, &ab, &ac));
            for (uint32_t i : {a, b, c}) {
                CVector3& normal = mesh.normals[i + base];
                const float share = 1.0f / static_cast<float>(uses[i]);
                // The share scales the whole running sum, not just the new normal. With two uses
                // the result is n1/4 + n2/2, so later triangles weigh more; the pass below
                // restores unit length.
                normal = CVector3((normal.x + n.x) * share, (normal.y + n.y) * share, (normal.z + n.z) * share);
            }
        });
        ForEachTriangle(r, mesh, [&](uint32_t a, uint32_t b, uint32_t c) {
            for (uint32_t i : {a, b, c})
                math.Vec3Normalize(&mesh.normals[i + base], &mesh.normals[i + base]);
        });
        // The counters live for one group.
        ForEachTriangle(r, mesh, [&](uint32_t a, uint32_t b, uint32_t c) { uses[a] = uses[b] = uses[c] = 0; });

        // Welding: every vertex of the group's range whose position equals an earlier one's
        // exactly follows the first of them (its leader). A hash of the positions finds the same
        // leaders as comparing every pair, in linear time.
        if (r.m_nVertexCount <= 0 || int64_t{base} + r.m_nVertexCount > int64_t{m_nVertices})
            continue;
        // From here on vertices are numbered within the group, and base is added for each lookup
        // in the mesh.
        const uint32_t range = static_cast<uint32_t>(r.m_nVertexCount);
        leader.assign(range, -1);
        // A leader's count is the size of its cluster, itself included. A follower keeps -1, which
        // is how the passes below tell the two apart.
        count.assign(range, -1);
        size_t slots = 16;
        // A power of two lets a mask replace the modulo, and at least half the slots stay empty,
        // so every probe ends. A range of 100 gives 256 slots.
        while (slots < 2 * size_t{range})
            slots *= 2;
        table.assign(slots, -1);
        for (uint32_t i = 0; i < range; ++i) {
            const CVector3& p = mesh.positions[base + i];
            if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) {
                // Equal to nothing, itself included.
                leader[i] = static_cast<int32_t>(i);
                count[i] = 1;
                continue;
            }
            const uint32_t kx = CoordinateKey(p.x), ky = CoordinateKey(p.y), kz = CoordinateKey(p.z);
            // The products wrap at 32 bits, which is harmless: the hash only picks where to start
            // looking, and the key comparison below decides equality.
            size_t slot = (kx * 0x9E3779B1u ^ ky * 0x85EBCA77u ^ kz * 0xC2B2AE3Du) & (slots - 1);
            for (;; slot = (slot + 1) & (slots - 1)) {
                const int32_t held = table[slot];
                if (held < 0) {
                    // Only leaders enter the table, so a follower always points straight at the
                    // first vertex of its cluster and never at another follower.
                    table[slot] = static_cast<int32_t>(i);
                    leader[i] = static_cast<int32_t>(i);
                    count[i] = 1;
                    break;
                }
                const CVector3& q = mesh.positions[base + static_cast<uint32_t>(held)];
                if (CoordinateKey(q.x) == kx && CoordinateKey(q.y) == ky && CoordinateKey(q.z) == kz) {
                    leader[i] = held;
                    ++count[static_cast<size_t>(held)];
                    break;
                }
            }
        }
        // Averages each cluster into its leader. The leader has the lowest number, so it is
        // divided before any follower adds its part: (0, 0, 1) and (1, 0, 0) give (0, 0, 0.5),
        // then (0.5, 0, 0.5).
        for (uint32_t i = 0; i < range; ++i) {
            CVector3& normal = mesh.normals[base + i];
            if (count[i] > 1) {
                const float c = static_cast<float>(count[i]);
                normal = CVector3(normal.x / c, normal.y / c, normal.z / c);
            } else if (leader[i] != static_cast<int32_t>(i)) {
                CVector3& lead = mesh.normals[base + static_cast<uint32_t>(leader[i])];
                const float c = static_cast<float>(count[static_cast<size_t>(leader[i])]);
                lead = CVector3(lead.x + normal.x / c, lead.y + normal.y / c, lead.z + normal.z / c);
            }
        }
        // Again the leader comes first, so followers copy a normal that is already unit length,
        // about (0.71, 0, 0.71) in that example.
        for (uint32_t i = 0; i < range; ++i) {
            CVector3& normal = mesh.normals[base + i];
            if (count[i] > 1)
                math.Vec3Normalize(&normal, &normal);
            else if (leader[i] != static_cast<int32_t>(i))
                normal = mesh.normals[base + static_cast<uint32_t>(leader[i])];
        }
    }
    WriteNormals(this, mesh);
}

RESULT C3DObjectPrivate::Finalize(bool buildState)
{
    const uint32_t format = ObjectFormat(m_dwCreateFlags);
    if (format != OBJECT_FORMAT_SCREEN && format != OBJECT_FORMAT_POINT) {
        if (m_dwCreateFlags & OBJECT_SMOOTH_NORMALS)
            ComputeSmoothNormals();
        else if (m_dwCreateFlags & OBJECT_FLAT_NORMALS)
            ComputeFlatNormals();
        // With the bits gone, a later call leaves alone any normals set in the meantime.
        m_dwCreateFlags &= ~(OBJECT_SMOOTH_NORMALS | OBJECT_FLAT_NORMALS);
    }
    return buildState ? BuildRenderState() : 0;
}

// Does nothing when TextureEntry finds no entry for the group and stage.
void C3DObjectPrivate::SetGroupTexture(C3DTexture* texture, int32_t group, int32_t stage)
{
    // The entry's own reference, if any, stays with the entry until it is released.
    if (C3DTexture** entry = TextureEntry(group, stage))
        *entry = texture;
}

void C3DObjectPrivate::SetTexture(C3DTexture* texture, int32_t stage)
{
    for (uint32_t g = 0; g < m_nGroups; ++g)
        SetGroupTexture(texture, static_cast<int32_t>(g), stage);
}

C3DTexture* C3DObjectPrivate::GetGroupTexture(int32_t group, int32_t stage)
{
    C3DTexture** entry = TextureEntry(group, stage);
    return entry ? *entry : nullptr;
}

RESULT C3DObjectPrivate::ReleaseGroupTexture(int32_t group, int32_t stage)
{
    if (C3DTexture** entry = TextureEntry(group, stage))
        ReleaseEntry(static_cast<uint32_t>(entry - m_ppTextures));
    return 0;
}

RESULT C3DObjectPrivate::ReleaseTextures(int32_t stage)
{
    for (uint32_t g = 0; g < m_nGroups; ++g)
        ReleaseGroupTexture(static_cast<int32_t>(g), stage);
    return 0;
}

RESULT C3DObjectPrivate::SaveTextureToFile(const char16_t*)
{
    Log(m_pWorldData->m_szLogPath, g_bRenderLog, u"# C3DObjectPrivate::SaveTextureToFile not implemented !\n");
    return ERR_FAILED;
}

bool C3DObjectPrivate::CanBind(int32_t group, int32_t stage) const
{
    if (stage != 0 && stage != 1)
        return false;
    // -1 passes even for a mesh without groups; Bind then finds an empty range and deals with it.
    return group == -1 || (group >= 0 && static_cast<uint32_t>(group) < m_nGroups);
}

RESULT C3DObjectPrivate::Bind(C3DTexture* texture, int32_t group, int32_t stage)
{
    // The range is half open: -1 with three groups gives 0 to 3, and group 2 gives 2 to 3.
    const uint32_t first = group == -1 ? 0 : static_cast<uint32_t>(group);
    const uint32_t last = group == -1 ? m_nGroups : first + 1;
    if (first >= last || !m_ppTextures) {
        // Nothing to hold the cache's reference.
        if (texture && m_p3DEngine)
            m_p3DEngine->DestroyTexture(texture);
        return 0;
    }
    // Every entry gets its own reference; they are all taken before any old one is given back,
    // so rebinding the texture an entry already holds never frees it on the way.
    if (texture)
        for (uint32_t g = first + 1; g < last; ++g)
            m_p3DEngine->AddTextureReference(texture);
    // A null texture comes this way too and leaves the entries empty.
    for (uint32_t g = first; g < last; ++g)
        AdoptGroupTexture(texture, static_cast<int32_t>(g), stage);
    return 0;
}

// The engine pointer is checked before load runs, because the callers' lambdas use it unchecked.
// As the template is defined here, its callers have to stay in this source file.
template <class Load> RESULT C3DObjectPrivate::LoadAndBind(bool hasSource, int32_t group, int32_t stage, Load load)
{
    if (!CanBind(group, stage) || !m_p3DEngine)
        return ERR_FAILED;
    C3DTexture* texture = nullptr;
    if (hasSource) {
        texture = load();
        if (!texture)
            return ERR_FAILED;
    }
    return Bind(texture, group, stage);
}

RESULT C3DObjectPrivate::MakeTextureFromAddress(uint32_t kind, uint32_t textureFlags, const void* address,
                                                uint32_t size, int32_t stage, const char16_t* name)
{
    return MakeOneTextureFromAddress(kind, textureFlags, address, size, -1, stage, name);
}

RESULT C3DObjectPrivate::MakeOneTextureFromAddress(uint32_t kind, uint32_t textureFlags, const void* address,
                                                   uint32_t size, int32_t group, int32_t stage, const char16_t* name)
{
    // The lambda captures by reference, which is sound because LoadAndBind calls it before
    // returning and does not keep it.
    return LoadAndBind(address && size, group, stage,
                       [&] { return m_p3DEngine->MakeTextureFromAddress(kind, textureFlags, address, size, name); });
}

RESULT C3DObjectPrivate::LoadTextureFromPacker(uint32_t kind, uint32_t textureFlags, PackerFile* packerEntry,
                                               int32_t stage)
{
    return LoadOneTextureFromPacker(kind, textureFlags, packerEntry, -1, stage);
}

RESULT C3DObjectPrivate::LoadOneTextureFromPacker(uint32_t kind, uint32_t textureFlags, PackerFile* packerEntry,
                                                  int32_t group, int32_t stage)
{
    // The source always counts as present, so a null entry is passed on to the engine and does not
    // unbind as an empty path does.
    return LoadAndBind(true, group, stage,
                       [&] { return m_p3DEngine->LoadTextureFromPacker(kind, textureFlags, packerEntry); });
}

RESULT C3DObjectPrivate::LoadTextureFromFile(uint32_t kind, uint32_t textureFlags, const char16_t* path, int32_t stage)
{
    return LoadOneTextureFromFile(kind, textureFlags, path, -1, stage);
}

RESULT C3DObjectPrivate::LoadOneTextureFromFile(uint32_t kind, uint32_t textureFlags, const char16_t* path,
                                                int32_t group, int32_t stage)
{
    // Null is tested before the first character is read.
    return LoadAndBind(path && path[0], group, stage,
                       [&] { return m_p3DEngine->LoadTextureFromFile(kind, textureFlags, path); });
}
