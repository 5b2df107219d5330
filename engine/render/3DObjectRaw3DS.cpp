// The 3DS import of C3DObjectRaw, through lib3ds 1.3: the meshes of the file's object nodes,
// their faces sorted into one group per material.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include "core/WorldData.h"
#include "engine/render/3DObjectRaw.h"
#include "platform/win32/WideChar.h"

namespace {

// Turns a 3DS file, read by lib3ds, into one record of triangle lists with a group for each
// material. Load3DS loads the file and hands it to Importer, whose WalkNodes visits the nodes and
// whose ImportNode sorts the faces of each object node's mesh into the groups. The totals are
// known only after that walk, so Create follows it, and the groups are then copied end to end into
// the record. The importer keeps pointers into the loaded file, so the file has to outlive it and
// the copying.
constexpr uint64_t LARGEST_COUNT = static_cast<uint64_t>(INT32_MAX);

struct FileCloser {
    void operator()(Lib3dsFile* file) const { lib3ds_file_free(file); }
};

// The library's name fields hold 64 bytes; a name is never taken past them.
template <size_t N> std::string FieldText(const char (&field)[N]) { return std::string(field, strnlen(field, N)); }

// A colour channel of 0..1 as 0..255, truncated; out-of-range values are held at the ends.
uint32_t Channel(float value)
{
    // The test is a negation so that NaN, which compares false with everything, also gives 0 and
    // never reaches the cast. A value of 0.5 scales to 127.5 and is cut to 127.
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

// The library orders a colour red, green, blue, alpha, while the record wants alpha in the top
// byte: (1, 0.5, 0, 1) becomes 0xFFFF7F00.
uint32_t Argb(const Lib3dsRgba rgba)
{
    return Channel(rgba[3]) << 24 | Channel(rgba[0]) << 16 | Channel(rgba[1]) << 8 | Channel(rgba[2]);
}

struct GroupCorner {
    const Lib3dsMesh* mesh;
    uint32_t point;
};

// The first use of a point in a group appends to vertices and notes its place in vertexOf, so
// later faces share it. Point numbers are 16-bit and cannot run into the mesh number: point 5 of
// mesh 2 has the key 0x20005.
struct Group3DS {
    std::vector<GroupCorner> vertices;
    std::unordered_map<uint64_t, uint32_t> vertexOf; // mesh number << 16 | point
    std::vector<uint32_t> indices;                   // group-relative, (a, c, b) per face
};

class Importer {
public:
    explicit Importer(Lib3dsFile* file) : m_file(file)
    {
        // The order of the material list fixes the group numbers. A material that no face uses
        // still has its group, which then stays empty.
        for (Lib3dsMaterial* m = file->materials; m; m = m->next) {
            m_groupOf.emplace(m, m_materials.size());
            m_materials.push_back(m);
        }
        m_groups.resize(m_materials.size());
    }

    // Every object node, each before its children and they before its next sibling. The walk
    // keeps its own stack, so that a deep hierarchy cannot exhaust the thread's.
    bool WalkNodes()
    {
        // With roots A and B, and C and D under A, the stack holds B, A and then B, D, C, so the
        // visits run A, C, D, B. The reversals are needed because the stack gives back its last
        // entry first.
        std::vector<Lib3dsNode*> pending;
        std::unordered_set<const Lib3dsNode*> seen;
        for (Lib3dsNode* n = m_file->nodes; n; n = n->next)
            pending.push_back(n);
        std::reverse(pending.begin(), pending.end());
        while (!pending.empty()) {
            Lib3dsNode* node = pending.back();
            pending.pop_back();
            // A node reached a second time is passed over, so a child link back to an ancestor
            // cannot keep the walk going for ever.
            if (!seen.insert(node).second)
                continue;
            if (node->type == LIB3DS_OBJECT_NODE && !ImportNode(node))
                return false;
            const size_t at = pending.size();
            for (Lib3dsNode* c = node->childs; c; c = c->next)
                pending.push_back(c);
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(at), pending.end());
        }
        return true;
    }

    const std::vector<Lib3dsMaterial*>& Materials() const { return m_materials; }
    const std::vector<Group3DS>& Groups() const { return m_groups; }

private:
    // False gives up the whole import because the mesh data is inconsistent; a node without a mesh
    // counts as success. The caller has checked the node type, on which reading data.object
    // depends.
    bool ImportNode(Lib3dsNode* node)
    {
        Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(m_file, FieldText(node->data.object.morph).c_str());
        const std::string name = FieldText(node->name);
        if (!mesh && name != "$$$DUMMY")
            mesh = lib3ds_file_mesh_by_name(m_file, name.c_str());
        if (!mesh)
            return true;
        if ((mesh->points && !mesh->pointL) || (mesh->faces && !mesh->faceL) || (mesh->texels && !mesh->texelL))
            return false;
        // Texture coordinates are looked up by point number.
        if (mesh->texels && mesh->texels < mesh->points)
            return false;
        // size() is read before the insertion, so meshes are numbered 0, 1, 2 as they first turn
        // up. A mesh named by a second node keeps its number and so finds its vertices again.
        const uint64_t meshNumber = m_meshNumber.try_emplace(mesh, m_meshNumber.size()).first->second;
        for (Lib3dsDword f = 0; f < mesh->faces; ++f) {
            const Lib3dsFace& face = mesh->faceL[f];
            // An unknown material name gives null, which is not a key of m_groupOf, so such a face
            // is left out.
            const auto found = m_groupOf.find(lib3ds_file_material_by_name(m_file, FieldText(face.material).c_str()));
            if (found == m_groupOf.end())
                continue;
            Group3DS& group = m_groups[found->second];
            uint32_t corner[3] = {};
            for (int k = 0; k < 3; ++k) {
                const uint32_t point = face.points[k];
                if (point >= mesh->points)
                    return false;
                const auto [it, added] =
                    group.vertexOf.try_emplace(meshNumber << 16 | point, static_cast<uint32_t>(group.vertices.size()));
                if (added)
                    group.vertices.push_back(GroupCorner{mesh, point});
                corner[k] = it->second;
            }
            // Load3DS negates x, which mirrors the mesh and would turn each face over; swapping
            // the last two corners turns it back.
            group.indices.insert(group.indices.end(), {corner[0], corner[2], corner[1]});
            // Checked after each face, so a size can pass the limit by three at most and the
            // 32-bit casts above cannot wrap.
            if (group.vertices.size() > LARGEST_COUNT || group.indices.size() > LARGEST_COUNT)
                return false;
        }
        return true;
    }

    Lib3dsFile* m_file;
    std::vector<Lib3dsMaterial*> m_materials;
    std::unordered_map<const Lib3dsMaterial*, size_t> m_groupOf;
    std::unordered_map<const Lib3dsMesh*, uint64_t> m_meshNumber;
    std::vector<Group3DS> m_groups;
};

} // namespace

RESULT C3DObjectRaw::Load3DS(const char16_t* path)
{
    Release();
    if (!path)
        return ERR_FAILED;
    const std::unique_ptr<Lib3dsFile, FileCloser> file(lib3ds_file_load(WidePathToNative(path).c_str()));
    if (!file)
        return ERR_FAILED;

    try {
        Importer importer(file.get());
        if (!importer.WalkNodes())
            return ERR_FAILED;
        const std::vector<Group3DS>& groups = importer.Groups();
        uint64_t vertices = 0, indices = 0;
        for (const Group3DS& g : groups) {
            vertices += g.vertices.size();
            indices += g.indices.size();
        }
        if (vertices > LARGEST_COUNT || indices > LARGEST_COUNT || groups.size() > LARGEST_COUNT)
            return ERR_FAILED;
        // Fields not written below, such as the normals and the materials, keep what Create gave
        // them; the file's material colours go into the vertices instead.
        const RESULT created = Create(static_cast<uint32_t>(groups.size()), static_cast<uint32_t>(vertices),
                                      static_cast<uint32_t>(indices));
        if (created < 0)
            return created;
        C3DObjectRawData& d = *m_pData;

        uint32_t firstVertex = 0, firstIndex = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            const Lib3dsMaterial& material = *importer.Materials()[g];
            const uint32_t diffuse = Argb(material.diffuse);
            const uint32_t specular = Argb(material.specular);
            float uScale = 1.0f, vScale = 1.0f;
            const std::string texture = FieldText(material.texture1_map.name);
            if (!texture.empty()) {
                RawName& name = d.m_aTextureNames[g];
                // At most 259 bytes go into the zeroed array, so a terminator remains.
                std::memcpy(name.data(), texture.data(), std::min(texture.size(), RAW_NAME_CHARS - 1));
                d.m_adwTextureKinds[g] = RAW_DEFAULT_TEXTURE_KIND;
                d.m_adwTextureFlags[g] = RAW_DEFAULT_TEXTURE_FLAGS;
                uScale = material.texture1_map.scale[0];
                vScale = material.texture1_map.scale[1];
            }

            const Group3DS& group = groups[g];
            for (size_t k = 0; k < group.vertices.size(); ++k) {
                const GroupCorner& corner = group.vertices[k];
                const size_t v = firstVertex + k;
                const float* pos = corner.mesh->pointL[corner.point].pos;
                d.m_avPositions[v] = CVector3(-pos[0], pos[1], pos[2]);
                d.m_adwDiffuse[v] = diffuse;
                d.m_adwSpecular[v] = specular;
                if (corner.mesh->texels) {
                    const float* uv = corner.mesh->texelL[corner.point];
                    // v is counted from the opposite edge: 0.25 with a scale of 2 gives 1.5. The
                    // point number is a valid index here because ImportNode refused meshes with
                    // fewer texels than points.
                    d.m_avUV[v] = CVector2(uScale * uv[0], vScale * (1.0f - uv[1]));
                }
            }
            std::copy(group.indices.begin(), group.indices.end(), d.m_anIndices.begin() + firstIndex);

            const auto vertexCount = static_cast<int32_t>(group.vertices.size());
            const auto indexCount = static_cast<int32_t>(group.indices.size());
            // The indices stay relative to the group's first vertex. After a group of 4 vertices
            // and 6 indices, the next one starts at vertex 4 and index 6.
            d.m_aGroups[g] = C3DGroupRecord{static_cast<int32_t>(g),
                                            static_cast<int32_t>(firstVertex),
                                            vertexCount,
                                            static_cast<int32_t>(firstIndex),
                                            indexCount,
                                            indexCount / 3,
                                            PRIMITIVE_TRIANGLE_LIST,
                                            0};
            firstVertex += static_cast<uint32_t>(vertexCount);
            firstIndex += static_cast<uint32_t>(indexCount);
        }
    } catch (const std::bad_alloc&) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    return 0;
}
