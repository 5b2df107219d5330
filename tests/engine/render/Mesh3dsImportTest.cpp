/*
 * Writes small 3DS models with lib3ds, loads them through C3DObjectRaw and checks the resulting
 * mesh data. The helpers fill a Lib3dsFile with materials, meshes and nodes; Load saves it to a
 * temporary folder, frees it and runs the importer on the saved file. One test checks groups,
 * indices, axes, colours and textures of a good model. The other spoils the model just before it
 * is saved, or offers a missing or junk file, and expects a negative result.
 */
#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include "core/WorldData.h"
#include "engine/render/3DObjectRaw.h"
#include "tests/support/TempFolder.h"

namespace {

// Flattens a record so that one comparison covers all eight values. Expected arrays must follow
// this order.
std::array<int32_t, 8> Fields(const C3DGroupRecord& r)
{
    return {r.m_nDrawOrder,  r.m_nBaseVertex,     r.m_nVertexCount,   r.m_nStartIndex,
            r.m_nIndexCount, r.m_nPrimitiveCount, r.m_nPrimitiveType, r.m_nCullMode};
}

Lib3dsMaterial* AddMaterial(Lib3dsFile* file, const char* name, std::array<float, 3> diffuse,
                            std::array<float, 3> specular)
{
    Lib3dsMaterial* m = lib3ds_material_new();
    // The name is copied into a fixed array of the library, so it has to be short.
    std::strcpy(m->name, name);
    for (int i = 0; i < 3; ++i) {
        m->diffuse[i] = diffuse[i];
        m->specular[i] = specular[i];
    }
    // The file owns the material from here and frees it with itself. The returned pointer is for
    // changes made before that.
    lib3ds_file_insert_material(file, m);
    return m;
}

// The values u and v are used only if the mesh is built with texture coordinates.
struct Point {
    float x, y, z, u, v;
};

Lib3dsMesh* AddMesh(Lib3dsFile* file, const char* name, const std::vector<Point>& points, bool texels,
                    const std::vector<std::pair<std::array<uint16_t, 3>, const char*>>& faces)
{
    Lib3dsMesh* mesh = lib3ds_mesh_new(name);
    lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(points.size()));
    if (texels)
        lib3ds_mesh_new_texel_list(mesh, static_cast<Lib3dsDword>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        mesh->pointL[i].pos[0] = points[i].x;
        mesh->pointL[i].pos[1] = points[i].y;
        mesh->pointL[i].pos[2] = points[i].z;
        if (texels) {
            mesh->texelL[i][0] = points[i].u;
            mesh->texelL[i][1] = points[i].v;
        }
    }
    lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(faces.size()));
    for (size_t f = 0; f < faces.size(); ++f) {
        // Copies the three point numbers as raw bytes, which works because both sides are arrays
        // of three 16-bit values.
        std::memcpy(mesh->faceL[f].points, faces[f].first.data(), sizeof mesh->faceL[f].points);
        std::strcpy(mesh->faceL[f].material, faces[f].second);
    }
    lib3ds_file_insert_mesh(file, mesh);
    return mesh;
}

void AddNode(Lib3dsFile* file, const char* name, Lib3dsWord id, Lib3dsWord parent)
{
    Lib3dsNode* node = lib3ds_node_new_object();
    std::strcpy(node->name, name);
    node->node_id = id;
    node->parent_id = parent;
    // The library looks up the parent by its id while inserting, so a parent has to be added
    // before its children.
    lib3ds_file_insert_node(file, node);
}

// A textured triangle under a dummy node, an untextured square with a face of an unknown
// material, and a node without a mesh. The material names keep the library's sorted order.
using Spoil = std::function<void(Lib3dsFile*)>;

class Mesh3dsImportTest : public ::testing::Test {
protected:
    RESULT Load(const Spoil& spoil = {})
    {
        Lib3dsFile* file = lib3ds_file_new();
        Lib3dsMaterial* red = AddMaterial(file, "m1red", {1, 0, 0}, {0, 0, 1});
        std::strcpy(red->texture1_map.name, "tex.png");
        // The two scales differ, so a mix-up of the axes would show in the results.
        red->texture1_map.scale[0] = 2;
        red->texture1_map.scale[1] = 4;
        AddMaterial(file, "m2green", {0, 1, 0}, {0, 0, 0});
        AddMesh(file, "tri", {{1, 2, 3, 0, 0}, {4, 5, 6, 1, 0}, {7, 8, 9, 0.5f, 0.25f}}, true, {{{0, 1, 2}, "m1red"}});
        AddMesh(file, "square", {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {0, 1, 0, 0, 0}}, false,
                {{{0, 1, 2}, "m2green"}, {{0, 2, 3}, "m2green"}, {{3, 2, 1}, "unknown"}});
        AddNode(file, "$$$DUMMY", 0, LIB3DS_NO_PARENT);
        AddNode(file, "tri", 1, 0);
        AddNode(file, "square", 2, LIB3DS_NO_PARENT);
        AddNode(file, "nothing", 3, LIB3DS_NO_PARENT);
        // Runs last, so a test can damage the finished model before it is written.
        if (spoil)
            spoil(file);
        const std::string path = (m_folder.Path() / "model.3ds").string();
        const bool saved = lib3ds_file_save(file, path.c_str());
        lib3ds_file_free(file);
        // Checked after the file is freed, and with EXPECT, because ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(saved);
        return m_raw.LoadObjectFromFile(m_folder.WindowsPath("model.3ds").c_str());
    }

    // Must be declared before m_raw, which is given its address.
    std::unique_ptr<WorldData> m_world = std::make_unique<WorldData>();
    C3DObjectRaw m_raw{m_world.get()};
    TempFolder m_folder;
};

TEST_F(Mesh3dsImportTest, FacesGoToTheirMaterialsGroupTurnedToTheGamesAxes)
{
    ASSERT_EQ(Load(), 0);
    const C3DObjectRawData& d = *m_raw.m_pData;
    ASSERT_EQ(d.m_nGroups, 2u);
    ASSERT_EQ(d.m_nVertices, 7u);
    // Three indices for the triangle and six for two faces of the square. The square's third face
    // names an unknown material and is left out.
    ASSERT_EQ(d.m_nIndices, 9u);
    EXPECT_EQ(Fields(d.m_aGroups[0]), (std::array<int32_t, 8>{0, 0, 3, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST, 0}));
    // The second group starts at vertex 3 and index 3. Its indices count from that base vertex, so
    // an index of 3 means vertex 6.
    EXPECT_EQ(Fields(d.m_aGroups[1]), (std::array<int32_t, 8>{1, 3, 4, 3, 6, 2, PRIMITIVE_TRIANGLE_LIST, 0}));
    // (a, b, c) is drawn as (a, c, b), since x is mirrored.
    EXPECT_EQ(d.m_anIndices, (std::vector<uint32_t>{0, 2, 1, 0, 2, 1, 0, 3, 2}));

    // The points as given to AddMesh, with the sign of x changed.
    const std::array<float, 3> triangle[3] = {{-1, 2, 3}, {-4, 5, 6}, {-7, 8, 9}};
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(d.m_avPositions[v].x, triangle[v][0]) << v;
        EXPECT_EQ(d.m_avPositions[v].y, triangle[v][1]) << v;
        EXPECT_EQ(d.m_avPositions[v].z, triangle[v][2]) << v;
    }
    // Texture coordinates scaled by the map and turned over.
    EXPECT_EQ(d.m_avUV[1].x, 2.0f);
    // The second coordinate is (1 - v) * 4, so v = 0 gives 4 and v = 0.25 gives 3. The first is
    // just u * 2.
    EXPECT_EQ(d.m_avUV[1].y, 4.0f);
    EXPECT_EQ(d.m_avUV[2].x, 1.0f);
    EXPECT_EQ(d.m_avUV[2].y, 3.0f);
    // Vertex 5 belongs to the square, which has no texture coordinates and gets zero.
    EXPECT_EQ(d.m_avUV[5].x, 0.0f);

    // Material colours are written to the vertices with full alpha, so even the black specular
    // colour becomes 0xFF000000. Vertex 6 is the last one of the green group.
    EXPECT_EQ(d.m_adwDiffuse[0], 0xFFFF0000u);
    EXPECT_EQ(d.m_adwSpecular[2], 0xFF0000FFu);
    EXPECT_EQ(d.m_adwDiffuse[6], 0xFF00FF00u);
    EXPECT_EQ(d.m_adwSpecular[6], 0xFF000000u);
    EXPECT_STREQ(d.m_aTextureNames[0].data(), "tex.png");
    EXPECT_EQ(d.m_adwTextureKinds[0], 1u);
    EXPECT_EQ(d.m_adwTextureFlags[0], 0x52u);
    // A material without a texture leaves an empty name and a kind of 0 in its group's slot.
    EXPECT_STREQ(d.m_aTextureNames[1].data(), "");
    EXPECT_EQ(d.m_adwTextureKinds[1], 0u);
}

TEST_F(Mesh3dsImportTest, MeshesThatWouldBeReadOutOfBoundsAreRefused)
{
    struct Case {
        const char* what;
        Spoil spoil;
    };
    // The triangle has three points, so the highest valid number is 2. In the second case two
    // texture coordinates are left for three points, and reading one per point would run past the
    // end.
    const Case cases[] = {
        {"a face point beyond the points",
         [](Lib3dsFile* f) { lib3ds_file_mesh_by_name(f, "tri")->faceL[0].points[2] = 3; }},
        {"fewer texture coordinates than points",
         [](Lib3dsFile* f) { lib3ds_file_mesh_by_name(f, "tri")->texels = 2; }},
    };
    for (const Case& c : cases)
        EXPECT_LT(Load(c.spoil), 0) << c.what;

    EXPECT_LT(m_raw.LoadObjectFromFile(m_folder.WindowsPath("missing.3ds").c_str()), 0);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load.
    std::ofstream(m_folder.Path() / "junk.3DS") << "not a 3ds file at all";
    EXPECT_LT(m_raw.LoadObjectFromFile(m_folder.WindowsPath("junk.3DS").c_str()), 0);
}

} // namespace
