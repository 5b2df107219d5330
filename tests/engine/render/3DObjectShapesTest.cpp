/*
 * Builds meshes through the shape, merge and normal-line calls of C3DObject, then reads their
 * vertices, indices, groups and texture references back and compares them with values worked out
 * by hand. A fresh recording world and engine back each test, and the fixture's helpers turn the
 * mesh getters into plain values. Shapes go through CreateShape with a type number and a matching
 * parameter record, and tables of cases drive both the accepted sizes and the refused ones. The
 * derived fixtures add seeded terrain, whose heights can be repeated, and fake pictures, whose
 * textures can be counted.
 */
#include "engine/render/3DObjectShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "core/Random.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "tests/support/RecordingEngine.h"

namespace {

using ShapeParams = std::variant<ShapeSphereInfo, ShapeDiscInfo, ShapeGridInfo, ShapeBoxInfo, ShapeAxesInfo,
                                 ShapeViewConeInfo, ShapeTerrainInfo, ShapeCylinderInfo, ShapeRingInfo>;

// An absolute bound, not a relative one. The coordinates compared here stay within about 30, where
// neighbouring floats lie about 2e-6 apart, so 1e-4 leaves room for rounding but not for a wrong
// vertex.
constexpr float TOLERANCE = 1e-4f;

// Hands out the address of whichever record the variant holds, as the untyped pointer CreateShape
// takes. The pointer leads into params itself, so it is good only while params lives and keeps the
// same alternative, and what the builder writes back lands in the variant.
void* Record(ShapeParams& params)
{
    return std::visit([](auto& record) -> void* { return &record; }, params);
}

float Length(const CVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Dot(const CVector3& a, const CVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

class ShapesTest : public ::testing::Test {
protected:
    C3DObject* Mesh(uint32_t createFlags = OBJECT_FORMAT_LIT, uint32_t renderFlags = 0)
    {
        C3DObject* mesh = m_engine.CreateObject(createFlags, renderFlags);
        // The ASSERT macros return without a value, so a helper that returns a mesh has to use
        // EXPECT. A null mesh is reported here but still handed to the caller.
        EXPECT_NE(mesh, nullptr);
        return mesh;
    }

    static uint32_t IndexCount(C3DObject* mesh)
    {
        // A mesh without a current index buffer counts as having 0 indices.
        return mesh->m_pCurrentObjectIndex ? mesh->m_pCurrentObjectIndex->m_nIndices : 0;
    }

    // Gathers GetGroup's separate out-parameters into one record, which starts zeroed so that a
    // value the call leaves alone reads as 0.
    static C3DGroupRecord Group(C3DObject* mesh, int32_t group)
    {
        C3DGroupRecord r{};
        mesh->GetGroup(group, &r.m_nBaseVertex, &r.m_nVertexCount, &r.m_nStartIndex, &r.m_nIndexCount,
                       &r.m_nPrimitiveCount, &r.m_nPrimitiveType, &r.m_nCullMode, &r.m_nDrawOrder);
        return r;
    }

    // Gives the vertex as stored, without the object's own matrix: a quad translated by 10 still
    // reads its corners as 0 and 1. The result is copied out while the local p is still alive.
    static CVector3 Position(C3DObject* mesh, uint32_t v)
    {
        CVector3 p;
        return *mesh->GetVertexPosition(&p, v);
    }

    static CVector3 Normal(C3DObject* mesh, uint32_t v)
    {
        CVector3 n;
        return *mesh->GetVertexNormal(&n, v);
    }

    // A failure is reported at these lines, not at the caller, so loops that call this set a
    // SCOPED_TRACE to tell which item failed.
    static void ExpectNear(const CVector3& actual, const CVector3& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, TOLERANCE);
        EXPECT_NEAR(actual.y, expected.y, TOLERANCE);
        EXPECT_NEAR(actual.z, expected.z, TOLERANCE);
    }

    // A quad of four vertices as one triangle strip, normals (0, 0, 1), moved by (dx, dy, 0).
    C3DObject* Quad(float dx, float dy)
    {
        C3DObject* quad = Mesh();
        EXPECT_EQ(quad->Create(1, 4, 4), 0);
        quad->Lock();
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        // Each vertex carries its own number in the low byte of the diffuse colour and in the
        // second byte of the specular, so vertex 3 has 0xFF000003 and 0x300. The merge test uses
        // them to see that vertices keep their order.
        for (uint32_t v = 0; v < 4; ++v)
            quad->SetVertex(v, corners[v][0], corners[v][1], 0.0f, 0xFF000000u | v, corners[v][0], corners[v][1], 0.0f,
                            0.0f, 1.0f, 0x00000100u * v);
        quad->ResetIndices();
        // Four strip indices make two triangles. Cull mode and draw order are both 0 here, so
        // other values in a merged group must come from the merge.
        quad->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 0, 0);
        quad->Finalize(true);
        const CVector3 offset(dx, dy, 0.0f);
        // Moves the object, not its vertices, which stay in the unit square. Tests add the offset
        // themselves to get the merged positions.
        quad->Translate(&offset);
        return quad;
    }

    // Must stay declared before m_engine, since members are initialised in order of declaration
    // and the reference is taken from this object.
    CRecordingWorld m_world;
    CRecordingEngine& m_engine = m_world.Engine();
};

// ---- shapes

struct ShapeCase {
    const char* name;
    int32_t type;
    ShapeParams params;
    // Vertices, indices and groups are totals for the mesh, but primitives is checked against
    // group 0 alone: the box has 24 indices in all and 2 triangles in each of its 6 strips.
    uint32_t vertices, indices, primitives, groups;
    int32_t primitiveType;
};

TEST_F(ShapesTest, EachShapeHasItsSizesAndEveryIndexStaysInsideItsGroup)
{
    // A sphere of n segments has (n + 1)^2 - 2 vertices and 2n(n - 1) triangles: 3 gives 14 and
    // 12, 255 gives 65534 and 129540. With 256 it would be 66047 vertices, past the reach of a
    // 16-bit index. The half sphere has the same counts for its n. A grid of 2 x 3 cells has 3 * 4
    // = 12 vertices and 2 triangles a cell, and a fan of n triangles has n + 2 vertices.
    const ShapeCase cases[] = {
        {"sphere of 3 segments", SHAPE_SPHERE, ShapeSphereInfo{2.0f, 3, ~0u, 0}, 14, 36, 12, 1,
         PRIMITIVE_TRIANGLE_LIST},
        {"sphere of 300 segments, built with 255", SHAPE_SPHERE, ShapeSphereInfo{1.0f, 300, ~0u, 0}, 65534, 388620,
         129540, 1, PRIMITIVE_TRIANGLE_LIST},
        {"half sphere of 4", SHAPE_HALF_SPHERE, ShapeSphereInfo{1.0f, 4, ~0u, 0}, 23, 72, 24, 1,
         PRIMITIVE_TRIANGLE_LIST},
        {"disc of 8", SHAPE_DISC, ShapeDiscInfo{2.0f, 8, 0.5f, 2, 0, ~0u, 0, 1.0f, 1.0f}, 10, 10, 8, 1,
         PRIMITIVE_TRIANGLE_FAN},
        {"disc of 0 segments, built with 3", SHAPE_DISC, ShapeDiscInfo{2.0f, 0, 0.0f, 0, 0, ~0u, 0, 1.0f, 1.0f}, 5, 5,
         3, 1, PRIMITIVE_TRIANGLE_FAN},
        {"grid of 2 x 3", SHAPE_GRID, ShapeGridInfo{4.0f, 6.0f, 2, 3, 2, ~0u, 0, 1.0f, 1.0f}, 12, 36, 12, 1,
         PRIMITIVE_TRIANGLE_LIST},
        {"box", SHAPE_BOX, ShapeBoxInfo{1.0f, 2.0f, 3.0f, 0, ~0u, 0, 0.0f, 1.0f}, 24, 24, 2, 6,
         PRIMITIVE_TRIANGLE_STRIP},
        {"axes", SHAPE_AXES, ShapeAxesInfo{5.0f, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}, 6, 6, 3, 1,
         PRIMITIVE_LINE_LIST},
        {"view cone of 4", SHAPE_VIEW_CONE, ShapeViewConeInfo{4, 1.0f, 10.0f, 0.5f, ~0u, 0x80FFFFFFu}, 6, 6, 4, 1,
         PRIMITIVE_TRIANGLE_FAN},
        {"view cone of 6", SHAPE_VIEW_CONE, ShapeViewConeInfo{6, 1.0f, 10.0f, 0.5f, ~0u, 0x80FFFFFFu}, 8, 8, 6, 1,
         PRIMITIVE_TRIANGLE_FAN},
        {"terrain of 4", SHAPE_TERRAIN, ShapeTerrainInfo{8.0f, 4, 0.0f, 10.0f, 0, 0, 0, 1.0f, 1.0f}, 25, 96, 32, 1,
         PRIMITIVE_TRIANGLE_LIST},
        {"cylinder of 5", SHAPE_CYLINDER, ShapeCylinderInfo{2.0f, 3.0f, 4.0f, 0, 5, 0, 0, ~0u, 0, 1.0f, 1.0f}, 10, 10,
         8, 1, PRIMITIVE_TRIANGLE_STRIP},
        {"ring of 6 x 3", SHAPE_RING, ShapeRingInfo{10.0f, 6, 2.0f, 0.5f, 3, 0, ~0u, 0}, 25, 90, 30, 1,
         PRIMITIVE_TRIANGLE_LIST},
    };
    // Taken by value because the table is const while CreateShape may write a corrected segment
    // count into the record it is given.
    for (ShapeCase c : cases) {
        SCOPED_TRACE(c.name);
        C3DObject* mesh = Mesh();
        ASSERT_EQ(mesh->CreateShape(c.type, Record(c.params)), 0);
        EXPECT_EQ(mesh->m_nVertices, c.vertices);
        EXPECT_EQ(IndexCount(mesh), c.indices);
        EXPECT_EQ(mesh->m_nGroups, c.groups);
        const C3DGroupRecord first = Group(mesh, 0);
        EXPECT_EQ(first.m_nPrimitiveCount, int32_t(c.primitives));
        EXPECT_EQ(first.m_nPrimitiveType, c.primitiveType);

        int64_t indexTotal = 0;
        for (int32_t g = 0; g < int32_t(mesh->m_nGroups); ++g) {
            const C3DGroupRecord r = Group(mesh, g);
            EXPECT_EQ(r.m_nDrawOrder, g);
            // Summed in 64 bits so that a bad start or count cannot wrap round and pass. This has
            // to be an ASSERT, as the loop below reads every index in the range.
            ASSERT_LE(int64_t{r.m_nStartIndex} + r.m_nIndexCount, int64_t{IndexCount(mesh)});
            ASSERT_LE(int64_t{r.m_nBaseVertex} + r.m_nVertexCount, int64_t{mesh->m_nVertices});
            // Lists need three indices a triangle (12 give 36), line lists two a line (3 give 6),
            // strips and fans two more than their triangles (8 give 10).
            EXPECT_EQ(IndicesForPrimitives(r.m_nPrimitiveType, r.m_nPrimitiveCount), r.m_nIndexCount);
            // Index values count from the group's base vertex, so they are held against the
            // group's vertex count and not the mesh's. Bad ones are summed up first, since the
            // largest sphere has 388620 indices and would otherwise make one expectation for each.
            uint32_t beyond = 0;
            for (int32_t k = 0; k < r.m_nIndexCount; ++k)
                beyond += mesh->GetIndex(uint32_t(r.m_nStartIndex + k)) >= uint32_t(r.m_nVertexCount) ? 1 : 0;
            EXPECT_EQ(beyond, 0u) << "group " << g;
            indexTotal += r.m_nIndexCount;
        }
        EXPECT_EQ(indexTotal, int64_t{c.indices});
        EXPECT_EQ(static_cast<CRecordingObject*>(mesh)->m_bLocked, false);
    }
}

// The builders clamp the caller's own record, so a caller can learn what was really built: spheres
// go from 300 to 255 and from 1 to 3, the disc from 2 to 3, the cylinder from 0 to 3. The same
// mesh is reused, each shape replacing the last.
TEST_F(ShapesTest, SegmentCountsAreWrittenBackIntoTheCallersRecord)
{
    C3DObject* mesh = Mesh();
    ShapeSphereInfo many{1.0f, 300, 0, 0}, few{1.0f, 1, 0, 0};
    EXPECT_EQ(mesh->CreateShape(SHAPE_SPHERE, &many), 0);
    EXPECT_EQ(many.m_nSegments, 255u);
    EXPECT_EQ(mesh->CreateShape(SHAPE_HALF_SPHERE, &few), 0);
    EXPECT_EQ(few.m_nSegments, 3u);
    ShapeDiscInfo disc{1.0f, 2, 0.0f, 0, 0, 0, 0, 1.0f, 1.0f};
    EXPECT_EQ(mesh->CreateShape(SHAPE_DISC, &disc), 0);
    EXPECT_EQ(disc.m_nSegments, 3u);
    ShapeCylinderInfo cylinder{1.0f, 1.0f, 1.0f, 7, 0, 0, 0, 0, 0, 1.0f, 1.0f};
    EXPECT_EQ(mesh->CreateShape(SHAPE_CYLINDER, &cylinder), 0);
    EXPECT_EQ(cylinder.m_nSegments, 3u);
    EXPECT_EQ(cylinder.m_nReserved, 1);
}

TEST_F(ShapesTest, SpheresLieOnTheirRadiusWithUnitOutwardNormals)
{
    for (int32_t type : {SHAPE_SPHERE, SHAPE_HALF_SPHERE}) {
        SCOPED_TRACE(type == SHAPE_SPHERE ? "sphere" : "half sphere");
        // Asks for smooth normals on purpose, so that the flag check below has something the
        // builder must have cleared.
        C3DObject* mesh = Mesh(OBJECT_FORMAT_LIT | OBJECT_SMOOTH_NORMALS);
        ShapeSphereInfo info{2.5f, 7, 0xFF102030u, 0x00405060u};
        ASSERT_EQ(mesh->CreateShape(type, &info), 0);
        // The builder's own normals, not computed ones.
        EXPECT_EQ(mesh->m_dwCreateFlags & (OBJECT_FLAT_NORMALS | OBJECT_SMOOTH_NORMALS), 0u);
        for (uint32_t v = 0; v < mesh->m_nVertices; ++v) {
            const CVector3 p = Position(mesh, v), n = Normal(mesh, v);
            EXPECT_NEAR(Length(p), 2.5f, TOLERANCE) << "vertex " << v;
            EXPECT_NEAR(Length(n), 1.0f, TOLERANCE) << "vertex " << v;
            // With lengths of 2.5 and 1, the product reaches 2.5 only when the normal points the
            // same way as the position. An inward normal would give -2.5.
            EXPECT_NEAR(Dot(p, n), 2.5f, TOLERANCE) << "vertex " << v;
            EXPECT_EQ(mesh->GetVertexDiffuse(v), 0xFF102030u);
            EXPECT_EQ(mesh->GetVertexSpecular(v), 0x00405060u);
        }
        // Vertex 0 is the top pole and the last vertex the bottom one, for the half sphere too, so
        // the half is not cut at the equator.
        ExpectNear(Position(mesh, 0), {0.0f, 2.5f, 0.0f});
        ExpectNear(Position(mesh, mesh->m_nVertices - 1), {0.0f, -2.5f, 0.0f});
    }
}

TEST_F(ShapesTest, BoxFacesAreFlatOutwardAndEachIsOneStrip)
{
    C3DObject* mesh = Mesh(OBJECT_FORMAT_LIT, RENDER_CULL_CCW);
    ShapeBoxInfo info{1.0f, 2.0f, 3.0f, 0, ~0u, 0, 0.0f, 1.0f};
    ASSERT_EQ(mesh->CreateShape(SHAPE_BOX, &info), 0);
    // The box's sizes run from its centre to a face: 1, 2, 3 make a box of 2 x 4 x 6.
    const float half[3] = {1.0f, 2.0f, 3.0f};
    for (int32_t f = 0; f < 6; ++f) {
        SCOPED_TRACE("face " + std::to_string(f));
        const C3DGroupRecord r = Group(mesh, f);
        EXPECT_EQ(r.m_nBaseVertex, 4 * f);
        EXPECT_EQ(r.m_nStartIndex, 4 * f);
        // The mode comes from the mesh's counter-clockwise render flag and has to reach all six
        // groups.
        EXPECT_EQ(r.m_nCullMode, 2);
        const CVector3 n = Normal(mesh, uint32_t(4 * f));
        CVector3 centre(0.0f, 0.0f, 0.0f);
        for (uint32_t k = 0; k < 4; ++k) {
            const CVector3 p = Position(mesh, uint32_t(4 * f) + k);
            centre = CVector3(centre.x + p.x / 4, centre.y + p.y / 4, centre.z + p.z / 4);
            ExpectNear(Normal(mesh, uint32_t(4 * f) + k), n);
        }
        EXPECT_NEAR(Length(n), 1.0f, TOLERANCE);
        // The centre of an outward face is its normal times the half size along that axis.
        const float along = std::fabs(n.x) * half[0] + std::fabs(n.y) * half[1] + std::fabs(n.z) * half[2];
        // For a face with normal (0, 1, 0), along is 2 and the centre must be (0, 2, 0).
        ExpectNear(centre, {n.x * along, n.y * along, n.z * along});
        EXPECT_GT(Dot(n, centre), 0.0f);
    }

    SCOPED_TRACE("an unknown mode writes no vertex but keeps the groups");
    ShapeBoxInfo unknown{1.0f, 2.0f, 3.0f, 3, ~0u, 0, 0.0f, 1.0f};
    ASSERT_EQ(mesh->CreateShape(SHAPE_BOX, &unknown), 0);
    // The mesh held a full box a moment ago, so zeros also show that none of its old corners are
    // left over.
    for (uint32_t v = 0; v < 24; ++v)
        ExpectNear(Position(mesh, v), {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Group(mesh, 5).m_nBaseVertex, 20);
}

TEST_F(ShapesTest, AFourSidedViewConeTakesTheVirtualScreensProportions)
{
    C3DObject* mesh = Mesh();
    ShapeViewConeInfo info{4, 1.0f, 10.0f, 0.5f, 0xFFFFFFFFu, 0x40FFFFFFu};
    ASSERT_EQ(mesh->CreateShape(SHAPE_VIEW_CONE, &info), 0);
    ExpectNear(Position(mesh, 0), {0.0f, 0.0f, -1.0f});
    EXPECT_EQ(mesh->GetVertexDiffuse(0), 0xFFFFFFFFu);
    // The distance from the axis to a base corner: tan(0.5) * 10 is about 5.46. The corners sit at
    // 45 degrees, so |x| is about 3.86, and |y| is that times 1024 / 768, about 5.15.
    const float e = std::tan(0.5f) * 10.0f;
    // Four sides need five rim vertices, because the last repeats the first. The tip is at z = -1
    // and the depth is 10, which puts the rim at z = 9.
    for (uint32_t v = 1; v <= 5; ++v) {
        const CVector3 p = Position(mesh, v);
        EXPECT_NEAR(std::fabs(p.x), e * std::sqrt(0.5f), TOLERANCE);
        EXPECT_NEAR(std::fabs(p.y), std::fabs(p.x) * 1024.0f / 768.0f, TOLERANCE);
        EXPECT_NEAR(p.z, 9.0f, TOLERANCE);
        EXPECT_EQ(mesh->GetVertexDiffuse(v), 0x40FFFFFFu);
    }
    // The fan closes on its first corner.
    ExpectNear(Position(mesh, 5), Position(mesh, 1));
}

// ---- terrain

class TerrainTest : public ShapesTest {
protected:
    C3DObject* Terrain(uint32_t seed, int32_t keepEdges)
    {
        // The heights are drawn from the world's random state, so it is seeded anew right before
        // every build. Without this a second terrain would carry on from where the first stopped.
        SeedRandom(m_world.Data(), seed);
        C3DObject* mesh = Mesh();
        // Heights stay in [12, 30] for these bounds, never 0.
        ShapeTerrainInfo info{16.0f, N, 20.0f, 30.0f, keepEdges, 0, 0, 1.0f, 1.0f};
        EXPECT_EQ(mesh->CreateShape(SHAPE_TERRAIN, &info), 0);
        return mesh;
    }

    static std::vector<float> Heights(C3DObject* mesh)
    {
        std::vector<float> heights;
        for (uint32_t v = 0; v < mesh->m_nVertices; ++v)
            heights.push_back(Position(mesh, v).y);
        return heights;
    }

    // Vertices run along x first, N + 1 to a row: with N = 6, W(6, 0) is 6, W(0, 1) is 7 and W(6,
    // 6) is 48, the last of 49.
    static uint32_t W(uint32_t x, uint32_t z) { return x + (N + 1) * z; }
    static bool OnBorder(uint32_t x, uint32_t z) { return x == 0 || z == 0 || x == N || z == N; }

    // Being even, it puts a vertex at the exact middle, W(3, 3), which the normal test reads.
    static constexpr int32_t N = 6;
};

TEST_F(TerrainTest, BordersAreZeroUnlessKeptAndTheSameSeedGivesTheSameTerrain)
{
    C3DObject* flat = Terrain(1234, 0);
    uint32_t nonZeroInside = 0;
    for (uint32_t x = 0; x <= N; ++x)
        for (uint32_t z = 0; z <= N; ++z) {
            // Seven vertices span 16 units centred on the origin, so x = 0, 3 and 6 lie at -8, 0
            // and 8.
            const CVector3 p = Position(flat, W(x, z));
            EXPECT_NEAR(p.x, -8.0f + 16.0f * float(x) / N, TOLERANCE);
            EXPECT_NEAR(p.z, -8.0f + 16.0f * float(z) / N, TOLERANCE);
            if (OnBorder(x, z))
                EXPECT_EQ(p.y, 0.0f) << x << ", " << z;
            else
                nonZeroInside += p.y != 0.0f ? 1 : 0;
        }
    // Keeps the border check from passing on a terrain that is zero everywhere.
    EXPECT_GT(nonZeroInside, 0u);

    // Compared exactly, without tolerance: the same seed must repeat each height to the last bit.
    EXPECT_EQ(Heights(Terrain(1234, 0)), Heights(flat));
    EXPECT_NE(Heights(Terrain(99, 0)), Heights(flat));

    // Kept edges carry the remapped heights: the smoothed field, mapped from [0, 100] down.
    C3DObject* kept = Terrain(1234, 1);
    for (uint32_t x = 0; x <= N; ++x) {
        EXPECT_NE(Position(kept, W(x, 0)).y, 0.0f);
        // The last row is copied onto the first while smoothing, so opposite borders match.
        EXPECT_EQ(Position(kept, W(x, 0)).y, Position(kept, W(x, N)).y);
        EXPECT_EQ(Position(kept, W(0, x)).y, Position(kept, W(N, x)).y);
    }
    for (uint32_t v = 0; v < kept->m_nVertices; ++v)
        EXPECT_LE(Position(kept, v).y, 30.0f + TOLERANCE);
}

TEST_F(TerrainTest, NormalsMeetAcrossTheBordersAndTheRenderStateIsBuiltAfterThem)
{
    auto* mesh = static_cast<CRecordingObject*>(Terrain(77, 1));
    for (uint32_t i = 0; i <= N; ++i) {
        SCOPED_TRACE("border position " + std::to_string(i));
        // Opposite borders have equal heights here because the edges are kept. With equal normals
        // as well, copies laid side by side are lit without a seam.
        ExpectNear(Normal(mesh, W(i, 0)), Normal(mesh, W(i, N)));
        ExpectNear(Normal(mesh, W(0, i)), Normal(mesh, W(N, i)));
        // Two zero normals would also match each other, so the length is checked too.
        EXPECT_NEAR(Length(Normal(mesh, W(i, 0))), 1.0f, TOLERANCE);
    }
    // The four corners are one point of the surface once it wraps in both directions, so all must
    // share a single normal.
    for (uint32_t corner : {W(N, 0), W(0, N), W(N, N)})
        ExpectNear(Normal(mesh, corner), Normal(mesh, W(0, 0)));
    EXPECT_NEAR(Length(Normal(mesh, W(N / 2, N / 2))), 1.0f, TOLERANCE);
    // Once by the load, once more after the normal pass, so nothing drawn keeps stale normals.
    EXPECT_EQ(mesh->m_nRenderStates, 2);
    EXPECT_FALSE(mesh->m_bLocked);
}

// ---- refusals

struct RefusalCase {
    const char* name;
    int32_t type;
    ShapeParams params;
};

TEST_F(ShapesTest, ZeroCountsOverflowsAndUnknownTypesAreRefusedAndLeaveTheMesh)
{
    // The huge counts are chosen so that 32-bit arithmetic would make them look small. A grid of
    // 65536 x 65536 has 65537^2 vertices, which wraps to 131073; a cone or disc of 2^32 - 1
    // segments plus 2 wraps to 1; a cylinder of 2^31 segments doubled wraps to 0; and the largest
    // terrain overflows a signed int when 1 is added. The last two cases hold a valid record, so
    // only the type can be the cause.
    const RefusalCase cases[] = {
        {"grid with no cells across", SHAPE_GRID, ShapeGridInfo{1.0f, 1.0f, 0, 3, 0, 0, 0, 1.0f, 1.0f}},
        {"grid with no cells deep", SHAPE_GRID, ShapeGridInfo{1.0f, 1.0f, 3, 0, 0, 0, 0, 1.0f, 1.0f}},
        {"grid of 65536 x 65536", SHAPE_GRID, ShapeGridInfo{1.0f, 1.0f, 0x10000, 0x10000, 0, 0, 0, 1.0f, 1.0f}},
        {"view cone without sides", SHAPE_VIEW_CONE, ShapeViewConeInfo{0, 1.0f, 1.0f, 0.5f, 0, 0}},
        {"view cone of 2^32 - 1 sides", SHAPE_VIEW_CONE, ShapeViewConeInfo{0xFFFFFFFFu, 1.0f, 1.0f, 0.5f, 0, 0}},
        {"terrain without cells", SHAPE_TERRAIN, ShapeTerrainInfo{1.0f, 0, 0.0f, 1.0f, 0, 0, 0, 1.0f, 1.0f}},
        {"terrain of -3 cells", SHAPE_TERRAIN, ShapeTerrainInfo{1.0f, -3, 0.0f, 1.0f, 0, 0, 0, 1.0f, 1.0f}},
        {"terrain of 2^31 - 1 cells", SHAPE_TERRAIN,
         ShapeTerrainInfo{1.0f, 0x7FFFFFFF, 0.0f, 1.0f, 0, 0, 0, 1.0f, 1.0f}},
        {"ring without rings", SHAPE_RING, ShapeRingInfo{1.0f, 8, 1.0f, 0.5f, 0, 0, 0, 0}},
        {"ring without segments", SHAPE_RING, ShapeRingInfo{1.0f, 0, 1.0f, 0.5f, 3, 0, 0, 0}},
        {"ring of 65536 x 65536", SHAPE_RING, ShapeRingInfo{1.0f, 0x10000, 1.0f, 0.5f, 0x10000, 0, 0, 0}},
        {"disc whose vertex count wraps", SHAPE_DISC, ShapeDiscInfo{1.0f, 0xFFFFFFFFu, 0.0f, 0, 0, 0, 0, 1.0f, 1.0f}},
        {"cylinder of 2^31 segments", SHAPE_CYLINDER,
         ShapeCylinderInfo{1.0f, 1.0f, 1.0f, 0, 0x80000000u, 0, 0, 0, 0, 1.0f, 1.0f}},
        {"type 0", 0, ShapeSphereInfo{1.0f, 8, 0, 0}},
        {"type 11", 11, ShapeSphereInfo{1.0f, 8, 0, 0}},
    };
    C3DObject* mesh = Mesh();
    ShapeDiscInfo disc{1.0f, 8, 0.0f, 0, 0, 0, 0, 1.0f, 1.0f};
    ASSERT_EQ(mesh->CreateShape(SHAPE_DISC, &disc), 0);
    // Kept to show that a refusal comes before the old buffers are replaced: the disc's 10
    // vertices and 10 indices must remain, in the same index object.
    C3DObjectIndex* index = mesh->m_pObjectIndex;
    for (RefusalCase c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mesh->CreateShape(c.type, Record(c.params)), ERR_FAILED);
        EXPECT_EQ(mesh->m_nVertices, 10u);
        EXPECT_EQ(mesh->m_pObjectIndex, index);
        EXPECT_EQ(IndexCount(mesh), 10u);
    }
    EXPECT_EQ(mesh->CreateShape(SHAPE_SPHERE, nullptr), ERR_FAILED);

    SCOPED_TRACE("a merge or normal lines that read the mesh itself");
    C3DObject* other = Quad(0.0f, 0.0f);
    // The mesh itself comes second, after a valid source, so looking at the first entry alone
    // would not be enough. The list with a null is laid out the same way.
    C3DObject* withSelf[2] = {other, mesh};
    EXPECT_EQ(mesh->Merge(withSelf, 2, nullptr), ERR_FAILED);
    EXPECT_EQ(mesh->CreateNormalLines(withSelf, 2, 1.0f, 0), ERR_FAILED);
    C3DObject* withNull[2] = {other, nullptr};
    EXPECT_EQ(mesh->Merge(withNull, 2, nullptr), ERR_FAILED);
    EXPECT_EQ(mesh->Merge(withSelf, 0, nullptr), ERR_FAILED);
    EXPECT_EQ(mesh->m_nVertices, 10u);
    EXPECT_EQ(mesh->m_pObjectIndex, index);
}

// ---- merge and normal lines

class MergeTest : public ShapesTest {
protected:
    void SetUp() override
    {
        m_engine.m_bFakePictures = true;
        m_engine.m_fakePictures[u"a.png"] = {4, 4, 32};
        m_engine.m_fakePictures[u"b.png"] = {4, 4, 32};
        // Twice the size of the plain a.png, so a texture's width tells which of the two was
        // loaded. No kit/b.png is registered, and the prefix test depends on that.
        m_engine.m_fakePictures[u"kit/a.png"] = {8, 8, 32};
    }

    uint32_t Count(C3DTexture* texture) { return m_engine.GetTextureRefCount(texture); }
};

TEST_F(MergeTest, TwoQuadsBecomeTwoGroupsWithMovedPositionsAndTheirOwnReferences)
{
    C3DObject* first = Quad(10.0f, 0.0f);
    C3DObject* second = Quad(0.0f, 5.0f);
    // Set after the quad was built, whose group still says cull mode 0. A merged mode of 1 can
    // therefore come only from these flags.
    second->m_dwRenderFlags |= RENDER_CULL_CW;
    ASSERT_EQ(first->LoadTextureFromFile(RESOURCE_SHARED, 0x52, u"a.png", 0), 0);
    // Bound to stage 1 where the first quad uses stage 0, to show that the merge keeps each
    // texture on its own stage.
    ASSERT_EQ(second->LoadTextureFromFile(RESOURCE_SHARED, 0x52, u"b.png", 1), 0);
    C3DTexture* a = first->GetGroupTexture(0, 0);
    C3DTexture* b = second->GetGroupTexture(0, 1);
    ASSERT_EQ(Count(a), 1u);

    C3DObject* merged = Mesh(OBJECT_FORMAT_LIT | OBJECT_FLAT_NORMALS);
    C3DObject* sources[2] = {first, second};
    ASSERT_EQ(merged->Merge(sources, 2, nullptr), 0);
    EXPECT_EQ(merged->m_nVertices, 8u);
    EXPECT_EQ(IndexCount(merged), 8u);
    ASSERT_EQ(merged->m_nGroups, 2u);
    const C3DGroupRecord r = Group(merged, 1);
    EXPECT_EQ(r.m_nBaseVertex, 4);
    EXPECT_EQ(r.m_nStartIndex, 4);
    EXPECT_EQ(r.m_nVertexCount, 4);
    EXPECT_EQ(r.m_nPrimitiveType, PRIMITIVE_TRIANGLE_STRIP);
    EXPECT_EQ(r.m_nDrawOrder, 1);
    EXPECT_EQ(r.m_nCullMode, 1); // from the source's render flags
    EXPECT_EQ(Group(merged, 0).m_nCullMode, 0);
    // Indices are copied unshifted and stay relative to their group: index 2 of the second group
    // means vertex 4 + 2 = 6.
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(merged->GetIndex(k), k % 4);
    for (uint32_t v = 0; v < 4; ++v) {
        // Both quads store the same corners, so one reading serves for both halves, each with its
        // own offset added.
        const CVector3 p = Position(first, v);
        ExpectNear(Position(merged, v), {p.x + 10.0f, p.y, 0.0f});
        ExpectNear(Position(merged, v + 4), {p.x, p.y + 5.0f, 0.0f});
        // Normals are not moved by the matrix, and the merge computes none.
        ExpectNear(Normal(merged, v), {0.0f, 0.0f, 1.0f});
        ExpectNear(Normal(merged, v + 4), {0.0f, 0.0f, 1.0f});
        EXPECT_EQ(merged->GetVertexDiffuse(v + 4), 0xFF000000u | v);
        EXPECT_EQ(merged->GetVertexSpecular(v + 4), 0x00000100u * v);
        float uv[2];
        merged->GetVertexUV0(uv, v + 4);
        // Texture coordinates are copied as they are and still equal the unmoved corner, though
        // the position has gone up by 5.
        EXPECT_EQ(uv[1], p.y);
    }

    EXPECT_EQ(merged->GetGroupTexture(0, 0), a);
    EXPECT_EQ(merged->GetGroupTexture(1, 1), b);
    EXPECT_EQ(merged->GetGroupTexture(1, 0), nullptr);
    EXPECT_EQ(Count(a), 2u);
    EXPECT_EQ(Count(b), 2u);
    // Each holder gives back only its own reference, in any order.
    ASSERT_EQ(first->Release(), 0);
    EXPECT_EQ(Count(a), 1u);
    EXPECT_EQ(m_engine.m_nTexturesDeleted, 0);
    // With the first quad gone, this drops a from 1 to 0 and deletes it, while b goes from 2 to 1
    // and lives on in the second quad.
    ASSERT_EQ(merged->Release(), 0);
    EXPECT_EQ(m_engine.m_nTexturesDeleted, 1); // a: the merged mesh held its last reference
    EXPECT_EQ(Count(b), 1u);
}

TEST_F(MergeTest, ATextureThatCannotBeSharedStaysUnboundAndFailsTheMerge)
{
    C3DObject* first = Quad(0.0f, 0.0f);
    C3DObject* second = Quad(1.0f, 0.0f);
    // Loaded without RESOURCE_SHARED, which is what keeps the merged mesh from taking a reference
    // to it. The second quad's texture is loaded as shared.
    ASSERT_EQ(first->LoadTextureFromFile(0, 0x52, u"a.png", 0), 0);
    ASSERT_EQ(second->LoadTextureFromFile(RESOURCE_SHARED, 0x52, u"b.png", 0), 0);
    C3DTexture* own = first->GetGroupTexture(0, 0);

    C3DObject* merged = Mesh();
    C3DObject* sources[2] = {first, second};
    // One texture failing does not stop the rest: the geometry is complete and the second group
    // still gets its texture, so a failed merge leaves a filled mesh behind.
    EXPECT_EQ(merged->Merge(sources, 2, nullptr), ERR_FAILED);
    EXPECT_EQ(merged->m_nVertices, 8u);
    EXPECT_EQ(merged->GetGroupTexture(0, 0), nullptr);
    EXPECT_EQ(merged->GetGroupTexture(1, 0), second->GetGroupTexture(0, 0));
    EXPECT_EQ(Count(own), 1u);
    ASSERT_EQ(merged->Release(), 0);
    // Still 1, so the merged mesh gave back no reference that it had never taken.
    EXPECT_EQ(Count(own), 1u);
}

TEST_F(MergeTest, APrefixLoadsEachTextureAgainAndAMissingOneFailsAfterTheGeometry)
{
    C3DObject* first = Quad(0.0f, 0.0f);
    C3DObject* second = Quad(1.0f, 0.0f);
    ASSERT_EQ(first->LoadTextureFromFile(RESOURCE_SHARED, 0x52, u"a.png", 0), 0);
    ASSERT_EQ(second->LoadTextureFromFile(RESOURCE_SHARED, 0x52, u"b.png", 0), 0);

    C3DObject* merged = Mesh();
    C3DObject* sources[2] = {first, second};
    EXPECT_EQ(merged->Merge(sources, 2, u"kit/"), ERR_FAILED); // there is no kit/b.png
    EXPECT_EQ(merged->m_nVertices, 8u);
    C3DTexture* reloaded = merged->GetGroupTexture(0, 0);
    ASSERT_NE(reloaded, nullptr);
    // The prefix goes in front of the source's file name, giving kit/a.png, and makes a texture of
    // its own instead of sharing the one already loaded.
    EXPECT_NE(reloaded, first->GetGroupTexture(0, 0));
    EXPECT_EQ(reloaded->m_wWidth, 8);
    EXPECT_EQ(merged->GetGroupTexture(1, 0), nullptr);
}

TEST_F(MergeTest, NormalLinesRunFromEachMovedVertexAlongItsNormal)
{
    // The sources differ in size so that a wrong running offset shows: the first fills line
    // vertices 0 to 11, the second 12 to 19.
    C3DObject* six = Mesh();
    ASSERT_EQ(six->Create(1, 6, 0), 0);
    C3DObject* four = Mesh();
    ASSERT_EQ(four->Create(1, 4, 0), 0);
    for (C3DObject* source : {six, four}) {
        source->Lock();
        // Vertex 0 gets the normal (0, 1, 1) and the others (0, 0, 1). The first is longer than 1,
        // so its line must be longer too, as the normal is scaled and not made unit length.
        for (uint32_t v = 0; v < source->m_nVertices; ++v) {
            const float f = float(v);
            source->SetVertex(v, f, 2.0f * f, 0.0f, 0, 0.0f, 0.0f, 0.0f, f == 0.0f ? 1.0f : 0.0f, 1.0f, 0);
        }
        source->Finalize(true);
    }
    const CVector3 offset(0.0f, 0.0f, 3.0f);
    four->Translate(&offset);

    C3DObject* lines = Mesh(OBJECT_FORMAT_LIT, RENDER_CULL_CW);
    C3DObject* sources[2] = {six, four};
    ASSERT_EQ(lines->CreateNormalLines(sources, 2, 0.5f, 0xFF00FF00u), 0);
    EXPECT_EQ(lines->m_nVertices, 20u);
    EXPECT_EQ(IndexCount(lines), 20u);
    const C3DGroupRecord r = Group(lines, 0);
    EXPECT_EQ(r.m_nPrimitiveCount, 10);
    EXPECT_EQ(r.m_nPrimitiveType, PRIMITIVE_LINE_LIST);
    // Lines are never culled: the clockwise flag given to this mesh does not reach its group,
    // unlike in the box and the merge.
    EXPECT_EQ(r.m_nCullMode, 0);
    for (uint32_t k = 0; k < 20; ++k)
        EXPECT_EQ(lines->GetIndex(k), k);
    for (uint32_t line = 0; line < 10; ++line) {
        SCOPED_TRACE("line " + std::to_string(line));
        C3DObject* source = line < 6 ? six : four;
        const uint32_t v = line < 6 ? line : line - 6;
        const CVector3 p = Position(source, v), n = Normal(source, v);
        const float z = line < 6 ? 0.0f : 3.0f;
        ExpectNear(Position(lines, 2 * line), {p.x, p.y, p.z + z});
        ExpectNear(Position(lines, 2 * line + 1), {p.x + 0.5f * n.x, p.y + 0.5f * n.y, p.z + z + 0.5f * n.z});
        EXPECT_EQ(lines->GetVertexDiffuse(2 * line + 1), 0xFF00FF00u);
        ExpectNear(Normal(lines, 2 * line), {0.0f, 0.0f, 0.0f});
    }
}

} // namespace
