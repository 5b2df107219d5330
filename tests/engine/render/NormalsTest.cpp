/*
 * Checks the vertex normals a C3DObject works out for itself when it is finalized. The fixture's
 * Mesh creates an object through the recording engine, locks it and fills in positions, indices,
 * groups and deliberately wrong normals. The test then calls Finalize, which uses up the flat or
 * smooth request in the create flags, and reads the results through Normal. The meshes are small
 * enough for the expected normals to be worked out by hand from cross products.
 */
#include "engine/render/3DObjectPrivate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/RecordingEngine.h"

namespace {

// Holds SetGroup's arguments in their order. The primitive count has to suit the type: a list has
// indexCount / 3, a strip or fan indexCount - 2.
struct Group {
    int32_t base, vertexCount, start, indexCount, primitives, type;
};

class NormalsTest : public ::testing::Test {
protected:
    // A filled mesh of one of the formats with normals; Finalize is left to the test.
    C3DObject* Mesh(uint32_t createFlags, const std::vector<CVector3>& positions, const std::vector<uint32_t>& indices,
                    const std::vector<Group>& groups)
    {
        C3DObject* mesh = m_engine.CreateObject(createFlags, 0);
        EXPECT_EQ(mesh->Create(uint32_t(groups.size()), uint32_t(positions.size()), uint32_t(indices.size())), 0);
        mesh->Lock();
        for (uint32_t v = 0; v < positions.size(); ++v) {
            mesh->SetVertexPosition(v, &positions[v]);
            // No test expects (9, 9, 9), so a normal that Finalize neither computes nor clears is
            // noticed.
            const CVector3 stale(9.0f, 9.0f, 9.0f);
            mesh->SetVertexNormal(v, &stale);
        }
        for (uint32_t k = 0; k < indices.size(); ++k)
            mesh->SetIndex(k, indices[k]);
        for (size_t g = 0; g < groups.size(); ++g) {
            const Group& r = groups[g];
            mesh->SetGroup(int32_t(g), r.base, r.vertexCount, r.start, r.indexCount, r.primitives, r.type, 0, -1);
        }
        return mesh;
    }

    // Returns a copy, since the pointer from GetVertexNormal may lead to the local n.
    static CVector3 Normal(C3DObject* mesh, uint32_t v)
    {
        CVector3 n;
        return *mesh->GetVertexNormal(&n, v);
    }

    static void ExpectNear(const CVector3& actual, const CVector3& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-6f);
        EXPECT_NEAR(actual.y, expected.y, 1e-6f);
        EXPECT_NEAR(actual.z, expected.z, 1e-6f);
    }

    // Must stay ahead of m_engine, which is a reference obtained from it during construction.
    CRecordingWorld m_world;
    CRecordingEngine& m_engine = m_world.Engine();
};

TEST_F(NormalsTest, FlatNormalsFollowTheTrianglesOfEachPrimitiveType)
{
    const float r3 = 1.0f / std::sqrt(3.0f);
    {
        SCOPED_TRACE("a coplanar quad of two list triangles");
        C3DObject* mesh = Mesh(OBJECT_FORMAT_LIT | OBJECT_FLAT_NORMALS, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                               {0, 1, 2, 2, 1, 3}, {{0, 4, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST}});
        mesh->Finalize(true);
        // Both triangles, (0, 1, 2) and (2, 1, 3), turn the same way, so the vertices they share
        // keep the common normal.
        for (uint32_t v = 0; v < 4; ++v)
            ExpectNear(Normal(mesh, v), {0, 0, 1});
        // The request flag is cleared once the normals are made, so a later Finalize does not make
        // them again.
        EXPECT_EQ(mesh->m_dwCreateFlags & OBJECT_FLAT_NORMALS, 0u);
    }
    {
        // The second triangle of a strip is (1, 2, 3) turned round: (2, 1, 3).
        SCOPED_TRACE("a folded strip of 4 indices");
        C3DObject* mesh =
            Mesh(OBJECT_FORMAT_LIT_TEX2 | OBJECT_FLAT_NORMALS, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}},
                 {0, 1, 2, 3}, {{0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP}});
        mesh->Finalize(true);
        // Vertex 0 is in the first triangle only and vertex 3 in the second only. For (2, 1, 3)
        // the edges (1, -1, 0) and (1, 0, 1) have the cross product (-1, -1, 1), of length
        // sqrt(3). Without the turn the sign would be reversed.
        ExpectNear(Normal(mesh, 0), {0, 0, 1});
        ExpectNear(Normal(mesh, 3), {-r3, -r3, r3});
    }
    {
        SCOPED_TRACE("a fan of 5 indices from position 6");
        C3DObject* mesh =
            Mesh(OBJECT_FORMAT_LIT | OBJECT_FLAT_NORMALS, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0.5f}, {0, -1, 1}},
                 {4, 4, 4, 4, 4, 4, 0, 1, 2, 3, 4}, {{0, 5, 6, 5, 3, PRIMITIVE_TRIANGLE_FAN}});
        mesh->Finalize(true);
        // The triangles are (0, 1, 2), (0, 2, 3) and (0, 3, 4). Vertex 4 is in the last only: (-1,
        // 0, 0.5) x (0, -1, 1) = (0.5, 1, 1), of length 1.5. Reading from index 0 instead of 6
        // would meet only the leading 4s.
        ExpectNear(Normal(mesh, 1), {0, 0, 1});
        ExpectNear(Normal(mesh, 4), {1.0f / 3, 2.0f / 3, 2.0f / 3});
    }
    {
        SCOPED_TRACE("line groups add nothing");
        C3DObject* mesh = Mesh(OBJECT_FORMAT_LIT | OBJECT_FLAT_NORMALS, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2},
                               {{0, 3, 0, 3, 1, PRIMITIVE_LINE_STRIP}});
        mesh->Finalize(true);
        // The stale normal is gone even though no triangle replaced it.
        ExpectNear(Normal(mesh, 1), {0, 0, 0});
    }
}

// Six faces of four vertices each, wound outwards, two list triangles per face.
void Cube(std::vector<CVector3>& positions, std::vector<uint32_t>& indices)
{
    // Each row is a face's outward normal n and two axes u and v with u x v = n, which is what
    // makes the winding below point outwards.
    const CVector3 axes[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                 {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                 {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    for (uint32_t f = 0; f < 6; ++f) {
        const CVector3 &n = axes[f][0], &u = axes[f][1], &v = axes[f][2];
        for (uint32_t k = 0; k < 4; ++k) {
            // Bit 0 of k chooses the side along u and bit 1 the side along v: k = 1 is (+u, -v).
            const float a = (k & 1) ? 1.0f : -1.0f, b = (k & 2) ? 1.0f : -1.0f;
            positions.push_back({n.x + a * u.x + b * v.x, n.y + a * u.y + b * v.y, n.z + a * u.z + b * v.z});
        }
        for (uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u})
            indices.push_back(4 * f + k);
    }
}

TEST_F(NormalsTest, SmoothNormalsWeldVerticesThatShareAPositionExactly)
{
    {
        SCOPED_TRACE("a cube of 24 vertices");
        std::vector<CVector3> positions;
        std::vector<uint32_t> indices;
        Cube(positions, indices);
        C3DObject* mesh = Mesh(OBJECT_FORMAT_LIT | OBJECT_SMOOTH_NORMALS | OBJECT_FLAT_NORMALS, positions, indices,
                               {{0, 24, 0, 36, 12, PRIMITIVE_TRIANGLE_LIST}});
        mesh->Finalize(true);
        const float r3 = 1.0f / std::sqrt(3.0f);
        for (uint32_t v = 0; v < 24; ++v) {
            SCOPED_TRACE(v);
            const CVector3& p = positions[v];
            // Three faces meet at each corner and must weigh the same. Simply adding up triangles
            // would fail: the corner (-1, 1, 1) has one triangle on the -x face but two each on
            // the +y and +z faces.
            ExpectNear(Normal(mesh, v), {p.x * r3, p.y * r3, p.z * r3});
        }
        EXPECT_EQ(mesh->m_dwCreateFlags & (OBJECT_SMOOTH_NORMALS | OBJECT_FLAT_NORMALS), 0u);
    }
    {
        SCOPED_TRACE("minus zero and zero are the same position");
        C3DObject* mesh = Mesh(OBJECT_FORMAT_LIT | OBJECT_SMOOTH_NORMALS,
                               {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0f, 0, 0}, {0, 0, 1}, {1, 0, 0}},
                               {0, 1, 2, 3, 4, 5}, {{0, 6, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST}});
        mesh->Finalize(true);
        // The triangles have normals (0, 0, 1) and (0, 1, 0). Vertices 0 and 3 are welded, as are
        // 1 and 5, and get the normalised sum. Comparing positions by their bits would keep 0 and
        // 3 apart. Vertices 2 and 4 share with nobody and keep their own triangle's normal.
        const float h = 1.0f / std::sqrt(2.0f);
        ExpectNear(Normal(mesh, 0), {0, h, h});
        ExpectNear(Normal(mesh, 3), {0, h, h});
        ExpectNear(Normal(mesh, 5), {0, h, h});
        ExpectNear(Normal(mesh, 2), {0, 0, 1});
        ExpectNear(Normal(mesh, 4), {0, 1, 0});
    }
}

TEST_F(NormalsTest, IndexValuesBeyondTheIndexCountAreCountedSafely)
{
    // Four indices that reach vertex 99: the use counts are indexed by index value.
    std::vector<CVector3> positions(100, CVector3(0, 0, 0));
    positions[96] = {0, 0, 0};
    positions[97] = {1, 0, 0};
    positions[98] = {0, 1, 0};
    positions[99] = {1, 1, 0};
    // Only 4 indices, but values up to 99, so a table sized by the index count would be overrun.
    // Vertices 0 to 95 lie where 96 does and are in no triangle; they must not disturb its normal.
    C3DObject* mesh = Mesh(OBJECT_FORMAT_LIT | OBJECT_SMOOTH_NORMALS, positions, {96, 97, 98, 99},
                           {{0, 100, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP}});
    mesh->Finalize(true);
    ExpectNear(Normal(mesh, 99), {0, 0, 1});
    ExpectNear(Normal(mesh, 96), {0, 0, 1});
}

TEST_F(NormalsTest, AGroupFilledOutOfRangeIsSkipped)
{
    C3DObject* mesh = Mesh(OBJECT_FORMAT_LIT | OBJECT_SMOOTH_NORMALS, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                           {0, 1, 200, 0, 1, 2}, {{0, 3, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST}});
    mesh->SetGroup(0, 0, 3, 0, 9, 3, PRIMITIVE_TRIANGLE_LIST, 0, -1); // nine indices in a buffer of six
    mesh->Finalize(true);
    // (0, 0, 1) is the normal of the triangle (0, 1, 2), so that one still counts, although the
    // first triangle names vertex 200 of a mesh of three.
    ExpectNear(Normal(mesh, 2), {0, 0, 1});
}

TEST_F(NormalsTest, NormalsRunOncePerRequestAndOnlyForFormatsWithNormals)
{
    C3DObject* screen = Mesh(OBJECT_FORMAT_SCREEN | OBJECT_FLAT_NORMALS, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2},
                             {{0, 3, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST}});
    EXPECT_EQ(screen->Finalize(false), 0);
    // The screen format has no normals, so the request is left standing and Finalize still
    // succeeds.
    EXPECT_NE(screen->m_dwCreateFlags & OBJECT_FLAT_NORMALS, 0u);
    EXPECT_EQ(static_cast<CRecordingObject*>(screen)->m_nRenderStates, 0);

    C3DObject* lit = Mesh(OBJECT_FORMAT_LIT | OBJECT_FLAT_NORMALS, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2},
                          {{0, 3, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST}});
    lit->Finalize(false);
    ExpectNear(Normal(lit, 0), {0, 0, 1});
    lit->Lock();
    const CVector3 mine(1, 0, 0);
    // The first Finalize used up the request, so a normal set by hand afterwards has to survive
    // the second.
    lit->SetVertexNormal(0, &mine);
    lit->Finalize(true);
    ExpectNear(Normal(lit, 0), {1, 0, 0});
    // Two finalizes, with false and then true, count as one here, while the screen mesh's single
    // call with false counted 0. The cast relies on the recording engine having made the object.
    EXPECT_EQ(static_cast<CRecordingObject*>(lit)->m_nRenderStates, 1);
}

} // namespace
