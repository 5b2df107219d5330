// The mesh builders of C3DObject: parametric shapes, the merge of several meshes into one, and
// the line mesh that shows the vertex normals of other meshes.
#include "engine/render/3DObjectShapes.h"

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <new>
#include <vector>

#include "core/Format.h"
#include "core/Random.h"
#include "core/WideString.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectRaw.h"
#include "engine/render/3DTexture.h"

namespace {

// Fills a C3DObject with generated geometry, or with geometry gathered from other meshes.
// CreateShape picks a builder by type; most builders work out their counts, let BeginShape check
// them and make and lock the mesh, write vertices and indices, and close with EndShape. The
// terrain instead goes through a C3DObjectRaw and LoadFromRaw, then adjusts its normals in the
// locked mesh. Merge and CreateNormalLines check their sources and totals before they release the
// mesh, then lock each source to read it. Writing belongs between Lock and Finalize(true); sources
// that were only read are closed with Finalize(false).
constexpr float TWO_PI = 2.0f * MATH_PI;

// Group records hold counts as signed 32-bit values, so nothing larger can be built. Sizes are
// worked out in 64 bits and refused above this before anything is made.
constexpr uint64_t MAX_BUILT_COUNT = 0x7FFFFFFF;

// The two bits are cleared together, and nothing here sets them again after a build.
constexpr uint32_t PENDING_NORMALS = OBJECT_FLAT_NORMALS | OBJECT_SMOOTH_NORMALS;

// The flags are tested in a fixed order, so RENDER_CULL_NONE wins over the other two and
// counter-clockwise over clockwise. With none of them set the result is 0, the same as for no
// culling.
int32_t CullFromFlags(uint32_t renderFlags)
{
    if (renderFlags & RENDER_CULL_NONE)
        return 0;
    if (renderFlags & RENDER_CULL_CCW)
        return 2;
    if (renderFlags & RENDER_CULL_CW)
        return 1;
    return 0;
}

// Callers pass 64-bit totals and cast them to 32 bits only after this has passed; a cast made
// earlier could turn an oversized total into a small one that looks valid.
bool FitsBuild(uint64_t vertices, uint64_t indices)
{
    return vertices <= MAX_BUILT_COUNT && indices <= MAX_BUILT_COUNT;
}

// The new geometry replaces the texture tables too, so the references the old entries hold are
// given back first; then the mesh is made and locked.
RESULT BeginShape(C3DObject& mesh, bool clearPendingNormals, uint32_t groups, uint64_t vertices, uint64_t indices)
{
    // Comes first so that a refused size leaves the mesh, its flags and its textures untouched.
    if (!FitsBuild(vertices, indices))
        return ERR_FAILED;
    // With false, a normals request already in m_dwCreateFlags stays set through the build.
    if (clearPendingNormals)
        mesh.m_dwCreateFlags &= ~PENDING_NORMALS;
    mesh.ReleaseTextures(0);
    mesh.ReleaseTextures(1);
    if (mesh.Create(groups, static_cast<uint32_t>(vertices), static_cast<uint32_t>(indices)) < 0)
        return ERR_FAILED;
    // On success the mesh is handed back locked, and the builder has to reach Finalize(true) on
    // its way out. No builder fails after this point.
    mesh.Lock();
    return 0;
}

// The one group of a single-group shape, then the end of the fill.
RESULT EndShape(C3DObject& mesh, uint32_t vertices, uint32_t indices, uint32_t primitives, int32_t type, int32_t cull)
{
    // The group spans the whole mesh, from vertex 0 and index 0, so the counts given here have to
    // be the same ones BeginShape was given.
    mesh.SetGroup(0, 0, static_cast<int32_t>(vertices), 0, static_cast<int32_t>(indices),
                  static_cast<int32_t>(primitives), type, cull, 0);
    mesh.Finalize(true);
    return 0;
}

// Writes index triples from position 0 on.
class TriangleWriter {
public:
    // The position lives in the writer, so a build uses one writer for all its triangles; a second
    // one would start again at 0 and overwrite the first triangles.
    explicit TriangleWriter(C3DObject& mesh) : m_mesh(mesh) {}
    void operator()(uint32_t a, uint32_t b, uint32_t c)
    {
        m_mesh.SetIndex(m_next++, a);
        m_mesh.SetIndex(m_next++, b);
        m_mesh.SetIndex(m_next++, c);
    }

private:
    C3DObject& m_mesh;
    uint32_t m_next = 0;
};

// The normal of a flat shape lying across the axis, as the disc and the ring use it.
CVector3 AxisNormal(int32_t axis)
{
    // An axis outside 0..2 gives a zero normal, in step with the builders, which put the rim
    // points of such a shape at the origin.
    switch (axis) {
    case 0:
        return {0.0f, 0.0f, -1.0f};
    case 1:
        return {1.0f, 0.0f, 0.0f};
    case 2:
        return {0.0f, 1.0f, 0.0f};
    default:
        return {0.0f, 0.0f, 0.0f};
    }
}

RESULT BuildSphere(C3DObject& mesh, ShapeSphereInfo& info, bool half)
{
    // The limits are written back into the caller's struct, so it shows the count that was used.
    // At 255 segments the sphere has 65,534 vertices, which keeps each index within 16 bits.
    if (info.m_nSegments < 3)
        info.m_nSegments = 3;
    else if (info.m_nSegments > 255)
        info.m_nSegments = 255;
    const uint32_t s = info.m_nSegments;
    // s vertices for each pole and s + 1 for each of the s - 1 rings between them. With s = 3 that
    // is 3 + 8 + 3 = 14 vertices, and 12 triangles or 36 indices.
    const uint32_t vertexCount = s * s + 2 * s - 1;
    const uint32_t indexCount = 6 * s * (s - 1);
    if (BeginShape(mesh, true, 1, vertexCount, indexCount) < 0)
        return ERR_FAILED;

    const float r = info.m_fRadius;
    const float fs = static_cast<float>(s);
    // The half sphere sweeps its columns through half a turn instead of a full one; the counts and
    // the index pattern are the same for both.
    const float turn = half ? MATH_PI : TWO_PI;
    const uint32_t diffuse = info.m_dwDiffuse, specular = info.m_dwSpecular;
    // Vertices are written in the order the index formulas below rely on: top pole, rings
    // downwards, bottom pole. Each pole is repeated s times so that each column has its own u
    // there.
    uint32_t v = 0;
    for (uint32_t k = 0; k < s; ++k)
        mesh.SetVertex(v++, 0.0f, r, 0.0f, diffuse, static_cast<float>(k) / fs, 0.0f, 0.0f, 1.0f, 0.0f, specular);
    for (uint32_t j = 1; j < s; ++j) {
        const float b = static_cast<float>(j) * MATH_PI / fs;
        const float sb = std::sin(b), cb = std::cos(b);
        // The loop includes k = s. On a full sphere that column lies on column 0 again but has u =
        // 1 instead of 0, so the picture does not run backwards across the last strip.
        for (uint32_t k = 0; k <= s; ++k) {
            const float t = static_cast<float>(k) * turn / fs;
            // The unit direction is the normal; scaling it keeps a sphere of radius 0 free of NaN.
            float nx = sb * std::cos(t), nz = sb * std::sin(t);
            // Negating both x and z turns the full sphere by half a turn, so its seam lies on the
            // -x side. The half sphere begins at +x and passes through +z.
            if (!half) {
                nx = -nx;
                nz = -nz;
            }
            mesh.SetVertex(v++, r * nx, r * cb, r * nz, diffuse, static_cast<float>(k) / fs, static_cast<float>(j) / fs,
                           nx, cb, nz, specular);
        }
    }
    for (uint32_t k = 0; k < s; ++k)
        mesh.SetVertex(v++, 0.0f, -r, 0.0f, diffuse, static_cast<float>(k) / fs, 1.0f, 0.0f, -1.0f, 0.0f, specular);

    TriangleWriter tri(mesh);
    // Vertex k of ring j, with rings counted from 1. For s = 3, ring 1 starts at vertex 3, just
    // after the top pole, ring 2 at 7, and the bottom pole follows at 11.
    auto ring = [s](uint32_t j, uint32_t k) { return (s + 1) * j - 1 + k; };
    // The cap takes one triangle per column, from that column's own pole vertex down to ring 1,
    // which starts at vertex s.
    for (uint32_t k = 0; k < s; ++k)
        tri(k, s + k + 1, s + k);
    // Two triangles for each cell between neighbouring rings. The last ring is left to the bottom
    // cap, so for s = 3 this runs for j = 1 alone.
    for (uint32_t j = 1; j + 1 < s; ++j)
        for (uint32_t k = 0; k < s; ++k) {
            tri(ring(j, k), ring(j + 1, k + 1), ring(j + 1, k));
            tri(ring(j, k), ring(j, k + 1), ring(j + 1, k + 1));
        }
    // s * s - 2 is ring(s - 1, 0), the start of the last ring, and s * s + s - 1 is the first
    // bottom pole vertex: 7 and 11 for s = 3.
    for (uint32_t k = 0; k < s; ++k)
        tri(s * s - 2 + k, s * s - 1 + k, s * s + s - 1 + k);
    return EndShape(mesh, vertexCount, indexCount, indexCount / 3, PRIMITIVE_TRIANGLE_LIST,
                    CullFromFlags(mesh.m_dwRenderFlags));
}

RESULT BuildDisc(C3DObject& mesh, ShapeDiscInfo& info)
{
    // The minimum is written back to the caller's struct. There is no upper limit here; FitsBuild
    // refuses what is too large.
    if (info.m_nSegments < 3)
        info.m_nSegments = 3;
    // Widened to 64 bits before the + 2, so that a count near the 32-bit limit cannot wrap into a
    // small one. The two extra vertices are the centre and the rim point that closes the fan.
    const uint64_t s = info.m_nSegments;
    const uint64_t count = s + 2;
    if (BeginShape(mesh, true, 1, count, count) < 0)
        return ERR_FAILED;

    const float radius = info.m_fDiameter / 2.0f, h = info.m_fHeight / 2.0f;
    const CVector3 n = AxisNormal(info.m_nAxis);
    const bool mapped = info.m_nUVMode == 0 || info.m_nUVMode == 1;
    const uint32_t diffuse = info.m_dwDiffuse, specular = info.m_dwSpecular;
    mesh.SetVertex(0, 0.0f, h, 0.0f, diffuse, 0.5f, 0.5f, n.x, n.y, n.z, specular);
    // The rim runs one step past a full turn. With s = 4, vertex 1 lies at 90 degrees and vertex 5
    // at 450, the same place, which closes the last of the four triangles.
    for (uint32_t i = 1; i <= s + 1; ++i) {
        const float q = static_cast<float>(i) * TWO_PI / static_cast<float>(s);
        const float sq = std::sin(q), cq = std::cos(q);
        CVector3 p(0.0f, 0.0f, 0.0f);
        switch (info.m_nAxis) {
        case 0:
            p = {radius * sq, radius * cq, -h};
            break;
        case 1:
            p = {-h, radius * cq, radius * sq};
            break;
        case 2:
            p = {radius * sq, -h, radius * cq};
            break;
        default:
            break;
        }
        // The picture is laid over the disc as a circle round (0.5, 0.5): at 90 degrees with
        // scales of 1 the rim point gets (1, 0.5). Any other uv mode gives the rim zeros, while
        // the centre keeps its 0.5.
        const float u = mapped ? 0.5f + 0.5f * info.m_fUScale * sq : 0.0f;
        const float v = mapped ? 0.5f - 0.5f * info.m_fVScale * cq : 0.0f;
        mesh.SetVertex(i, p.x, p.y, p.z, diffuse, u, v, n.x, n.y, n.z, specular);
    }
    // The vertices were written in fan order, centre first and then round the rim, so s + 2 of
    // them make s triangles without an index pattern of their own.
    mesh.ResetIndices();
    return EndShape(mesh, static_cast<uint32_t>(count), static_cast<uint32_t>(count), static_cast<uint32_t>(s),
                    PRIMITIVE_TRIANGLE_FAN, CullFromFlags(mesh.m_dwRenderFlags));
}

RESULT BuildGrid(C3DObject& mesh, const ShapeGridInfo& info)
{
    const uint64_t a = info.m_nCellsAcross, c = info.m_nCellsDeep;
    // Both counts are needed as divisors below, so an empty grid is refused before the mesh is
    // touched.
    if (a == 0 || c == 0)
        return ERR_FAILED;
    // A line of cells has one more vertex than cells: 2 by 3 cells give 3 * 4 = 12 vertices, and
    // 36 indices for 12 triangles.
    const uint64_t vertexCount = (a + 1) * (c + 1);
    const uint64_t indexCount = 6 * a * c;
    if (BeginShape(mesh, true, 1, vertexCount, indexCount) < 0)
        return ERR_FAILED;

    const uint32_t across = static_cast<uint32_t>(a) + 1;
    // Numbers the vertices row by row, with x moving fastest. The vertex and index loops both go
    // through it, so their own loop order does not matter to the result.
    auto w = [across](uint32_t x, uint32_t z) { return x + across * z; };
    const float fa = static_cast<float>(a), fc = static_cast<float>(c);
    for (uint32_t x = 0; x <= a; ++x)
        for (uint32_t z = 0; z <= c; ++z) {
            // Centres the sheet on the origin: with width 8 and 4 cells, x = 1 gives 2 - 4 = -2. q
            // runs the other way, from + half the depth at z = 0 down to - half.
            const float p = static_cast<float>(x) * info.m_fWidth / fa - info.m_fWidth / 2.0f;
            const float q = info.m_fDepth / 2.0f - static_cast<float>(z) * info.m_fDepth / fc;
            CVector3 position(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f);
            // An orientation outside 0..2 leaves each vertex at the origin with a zero normal, and
            // the build still succeeds.
            switch (info.m_nOrientation) {
            case 0:
                position = {p, q, 0.0f};
                normal = {0.0f, 0.0f, -1.0f};
                break;
            case 1:
                position = {0.0f, q, p};
                normal = {1.0f, 0.0f, 0.0f};
                break;
            case 2:
                position = {p, 0.0f, q};
                normal = {0.0f, 1.0f, 0.0f};
                break;
            default:
                break;
            }
            // Both coordinates go by the count across: square cells keep square texels.
            const float u = static_cast<float>(x) / fa * info.m_fUScale;
            const float v = static_cast<float>(z) / fa * info.m_fVScale;
            mesh.SetVertex(w(x, z), position.x, position.y, position.z, info.m_dwDiffuse, u, v, normal.x, normal.y,
                           normal.z, info.m_dwSpecular);
        }
    TriangleWriter tri(mesh);
    for (uint32_t x = 0; x < a; ++x)
        for (uint32_t z = 0; z < c; ++z) {
            // The two triangles share the diagonal from (x, z + 1) to (x + 1, z) and have the same
            // winding.
            tri(w(x, z + 1), w(x, z), w(x + 1, z));
            tri(w(x, z + 1), w(x + 1, z), w(x + 1, z + 1));
        }
    return EndShape(mesh, static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(indexCount),
                    static_cast<uint32_t>(2 * a * c), PRIMITIVE_TRIANGLE_LIST, CullFromFlags(mesh.m_dwRenderFlags));
}

// One box face in strip order: the signs of the half sizes at each corner, and which of the two
// uv values (0: A, 1: B) each corner takes for u and v.
struct BoxFace {
    // Passed on as it stands, without the half sizes, so it keeps unit length whatever the
    // proportions of the box.
    int8_t normal[3];
    // Multiplied by the half sizes: with halves 2, 3 and 4 the corner {-1, 1, 1} lands at (-2, 3,
    // 4).
    int8_t corner[4][3];
    // Indexes uvValue, so {1, 0} takes B for u and A for v.
    uint8_t uv[4][2];
};

// In strip order the second and third corners form the diagonal that both triangles share.
// Reordering the corners of a face changes its winding, and its uv row has to move with them.
constexpr BoxFace BOX_OUTSIDE[6] = {
    {{0, 0, 1}, {{-1, 1, 1}, {-1, -1, 1}, {1, 1, 1}, {1, -1, 1}}, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
    {{0, 0, -1}, {{1, 1, -1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, -1}}, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
    {{1, 0, 0}, {{1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {1, -1, -1}}, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
    {{-1, 0, 0}, {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
    {{0, -1, 0}, {{-1, -1, 1}, {-1, -1, -1}, {1, -1, 1}, {1, -1, -1}}, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
    {{0, 1, 0}, {{-1, 1, 1}, {1, 1, 1}, {-1, 1, -1}, {1, 1, -1}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
};

// Mode 1: the outside box with the picture laid the other way on most faces.
constexpr uint8_t BOX_TURNED_UV[6][4][2] = {
    {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
    {{1, 0}, {1, 1}, {0, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{0, 1}, {0, 0}, {1, 1}, {1, 0}},
};

// Mode 2: the faces seen from inside.
constexpr BoxFace BOX_INSIDE[6] = {
    {{0, 0, -1}, {{1, 1, -1}, {1, -1, -1}, {1, 1, 1}, {1, -1, 1}}, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
    {{0, 0, 1}, {{-1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {-1, -1, -1}}, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
    {{-1, 0, 0}, {{1, 1, 1}, {1, -1, 1}, {-1, 1, 1}, {-1, -1, 1}}, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
    {{1, 0, 0}, {{1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
    {{0, 1, 0}, {{1, -1, -1}, {-1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
    {{0, -1, 0}, {{1, 1, -1}, {1, 1, 1}, {-1, 1, -1}, {-1, 1, 1}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
};

RESULT BuildBox(C3DObject& mesh, const ShapeBoxInfo& info)
{
    // Six faces of four vertices. Neighbouring faces do not share corners, because each face needs
    // its own normal and uv there.
    if (BeginShape(mesh, true, 6, 24, 24) < 0)
        return ERR_FAILED;
    // Mode 1 uses the positions and normals of the outside table and replaces the uv choice alone.
    const BoxFace* faces = info.m_nMode == 2 ? BOX_INSIDE : BOX_OUTSIDE;
    const float half[3] = {info.m_fHalfSizeX, info.m_fHalfSizeY, info.m_fHalfSizeZ};
    const float uvValue[2] = {info.m_fUVValueA, info.m_fUVValueB};
    const bool known = info.m_nMode >= 0 && info.m_nMode <= 2;
    const int32_t cull = CullFromFlags(mesh.m_dwRenderFlags);
    for (uint32_t f = 0; f < 6; ++f) {
        const BoxFace& face = faces[f];
        // For a mode outside 0..2 this loop is skipped, while the indices and groups below are
        // still set.
        for (uint32_t k = 0; k < 4 && known; ++k) {
            const uint8_t* uv = info.m_nMode == 1 ? BOX_TURNED_UV[f][k] : face.uv[k];
            mesh.SetVertex(4 * f + k, half[0] * face.corner[k][0], half[1] * face.corner[k][1],
                           half[2] * face.corner[k][2], info.m_dwDiffuse, uvValue[uv[0]], uvValue[uv[1]],
                           face.normal[0], face.normal[1], face.normal[2], info.m_dwSpecular);
        }
        // The indices run 0 to 3 in each face, because the group's base vertex supplies the
        // offset: face 3 has base vertex 12 and first index 12.
        for (uint32_t k = 0; k < 4; ++k)
            mesh.SetIndex(4 * f + k, k);
        const int32_t g = static_cast<int32_t>(f);
        // One group per face lets each face have its own texture. EndShape describes group 0 only,
        // so the box sets its groups and calls Finalize itself.
        mesh.SetGroup(g, 4 * g, 4, 4 * g, 4, 2, PRIMITIVE_TRIANGLE_STRIP, cull, g);
    }
    mesh.Finalize(true);
    return 0;
}

RESULT BuildAxes(C3DObject& mesh, const ShapeAxesInfo& info)
{
    // Pending normal requests are left alone here, and the vertices carry zero normals.
    if (BeginShape(mesh, false, 1, 6, 6) < 0)
        return ERR_FAILED;
    const float l = info.m_fLength;
    const uint32_t colors[3] = {info.m_dwXColor, info.m_dwYColor, info.m_dwZColor};
    // The origin is written once per axis, because a vertex has one colour and a shared origin
    // could not match all three lines.
    for (uint32_t axis = 0; axis < 3; ++axis) {
        const float end[3] = {axis == 0 ? l : 0.0f, axis == 1 ? l : 0.0f, axis == 2 ? l : 0.0f};
        mesh.SetVertex(2 * axis, 0.0f, 0.0f, 0.0f, colors[axis], 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
        mesh.SetVertex(2 * axis + 1, end[0], end[1], end[2], colors[axis], 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    }
    mesh.ResetIndices();
    // Three lines from six vertices. The cull mode is fixed at 0, since lines have no facing, and
    // the mesh's render flags are not consulted.
    return EndShape(mesh, 6, 6, 3, PRIMITIVE_LINE_LIST, 0);
}

RESULT BuildViewCone(C3DObject& mesh, const ShapeViewConeInfo& info)
{
    const uint64_t n = info.m_nSides;
    // The side count is a divisor below. Counts of 1 and 2 are let through.
    if (n == 0)
        return ERR_FAILED;
    const uint64_t count = n + 2;
    if (BeginShape(mesh, false, 1, count, count) < 0)
        return ERR_FAILED;

    const float d = info.m_fDistance, o = info.m_fApexOffset;
    const uint32_t base = info.m_dwBaseColor;
    // The apex sits at -o and the base at d - o, so the offset slides the cone along z while its
    // length stays d.
    mesh.SetVertex(0, 0.0f, 0.0f, -o, info.m_dwApexColor, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    if (n == 4) {
        // Four sides frame the virtual screen: the base takes its proportions.
        const WorldData* wd = mesh.m_pWorldData;
        // Without world data, or with a virtual height of 0, the base falls back to a ratio of 1,
        // which also avoids dividing by zero.
        const float aspect = wd && wd->m_wVirtualHeight
                                 ? static_cast<float>(wd->m_wVirtualWidth) / static_cast<float>(wd->m_wVirtualHeight)
                                 : 1.0f;
        const float e = std::tan(info.m_fAngle) * d;
        // Starts at 135 degrees and goes on in quarter turns, so the points are corners of an
        // upright rectangle. The fifth point repeats the first to close the fan.
        for (uint32_t k = 0; k <= 4; ++k) {
            const float q = 3.0f * MATH_PI / 4.0f + static_cast<float>(k) * MATH_HALF_PI;
            mesh.SetVertex(k + 1, e * std::cos(q), e * aspect * std::sin(q), d - o, base, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                           0);
        }
    } else {
        // Other side counts take the angle itself as the slope, not its tangent.
        const float radius = info.m_fAngle * d / 2.0f;
        // As on the disc, one point more than there are sides closes the fan: with n = 3, points 1
        // and 4 lie at 210 and 570 degrees, the same place.
        for (uint32_t i = 1; i <= n + 1; ++i) {
            const float q = static_cast<float>(i) * TWO_PI / static_cast<float>(n) + MATH_HALF_PI;
            mesh.SetVertex(i, radius * std::cos(q), radius * std::sin(q), d - o, base, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
        }
    }
    mesh.ResetIndices();
    return EndShape(mesh, static_cast<uint32_t>(count), static_cast<uint32_t>(count), static_cast<uint32_t>(n),
                    PRIMITIVE_TRIANGLE_FAN, CullFromFlags(mesh.m_dwRenderFlags));
}

RESULT BuildCylinder(C3DObject& mesh, ShapeCylinderInfo& info)
{
    // Written into the caller's struct whatever was there before, as is the minimum segment count
    // that follows.
    info.m_nReserved = 1;
    if (info.m_nSegments < 3)
        info.m_nSegments = 3;
    const uint64_t s = info.m_nSegments;
    // Each column has a top and a bottom vertex. The segment count is a number of columns, not of
    // sides, and the ends are left open.
    const uint64_t count = 2 * s;
    if (BeginShape(mesh, false, 1, count, count) < 0)
        return ERR_FAILED;

    const float top = info.m_fTopDiameter / 2.0f, bottom = info.m_fBottomDiameter / 2.0f, h = info.m_fHeight / 2.0f;
    // With 5 columns the step is a quarter turn, which gives four sides and 8 strip triangles. The
    // minimum of 3 columns keeps this divisor at 2 or more.
    const float last = static_cast<float>(s - 1);
    for (uint32_t i = 0; i < s; ++i) {
        // The last column repeats the first, so the picture closes round the seam.
        const float q = static_cast<float>(i) * TWO_PI / last;
        const float sq = std::sin(q), cq = std::cos(q);
        CVector3 pt(0.0f, 0.0f, 0.0f), pb(0.0f, 0.0f, 0.0f);
        // Axes 0 and 1 build the same upright cylinder along y; axis 2 lays it along z. Any other
        // axis leaves the points at the origin.
        if (info.m_nAxis == 0 || info.m_nAxis == 1) {
            pt = {top * sq, h, top * cq};
            pb = {bottom * sq, -h, bottom * cq};
        } else if (info.m_nAxis == 2) {
            pt = {top * cq, top * sq, h};
            pb = {bottom * cq, bottom * sq, -h};
        }
        float ut = 0.0f, vt = 0.0f, ub = 0.0f, vb = 0.0f;
        // In mode 0, u falls from the full scale at the first column to 0 at the last, and v is 0
        // at the top and the scale at the bottom. Modes other than 0 and 1 leave all four values
        // at 0.
        if (info.m_nUVMode == 0) {
            ut = ub = (1.0f - static_cast<float>(i) / last) * info.m_fUScale;
            vb = info.m_fVScale;
        } else if (info.m_nUVMode == 1) {
            ut = 1.0f;
        }
        // Top vertices take the even numbers and bottom ones the odd, which is the zigzag a
        // triangle strip needs. Both carry the fixed normal (0, 1, 0).
        mesh.SetVertex(2 * i, pt.x, pt.y, pt.z, info.m_dwDiffuse, ut, vt, 0.0f, 1.0f, 0.0f, info.m_dwSpecular);
        mesh.SetVertex(2 * i + 1, pb.x, pb.y, pb.z, info.m_dwDiffuse, ub, vb, 0.0f, 1.0f, 0.0f, info.m_dwSpecular);
    }
    mesh.ResetIndices();
    return EndShape(mesh, static_cast<uint32_t>(count), static_cast<uint32_t>(count), static_cast<uint32_t>(count - 2),
                    PRIMITIVE_TRIANGLE_STRIP, CullFromFlags(mesh.m_dwRenderFlags));
}

RESULT BuildRing(C3DObject& mesh, const ShapeRingInfo& info)
{
    const uint64_t n = info.m_nSegments, a = info.m_nRings;
    // Both counts are divisors below, and the index formulas assume at least one ring.
    if (n == 0 || a == 0)
        return ERR_FAILED;
    // The last n vertices are never written and no index reaches them.
    const uint64_t vertexCount = n * (a + 1) + 1;
    // The innermost ring is a fan of n triangles, and each further ring adds 2n. With n = 6 and 3
    // rings that is 6 * 5 = 30 triangles and 90 indices.
    const uint64_t primitiveCount = n * (2 * a - 1);
    const uint64_t indexCount = 3 * primitiveCount;
    if (BeginShape(mesh, false, 1, vertexCount, indexCount) < 0)
        return ERR_FAILED;

    const CVector3 normal = AxisNormal(info.m_nAxis);
    const float diameter = info.m_fDiameter, height = info.m_fHeight, g = info.m_fGrowth;
    const uint32_t diffuse = info.m_dwDiffuse, specular = info.m_dwSpecular;
    mesh.SetVertex(0, 0.0f, 0.0f, 0.0f, diffuse, 0.5f, 0.5f, normal.x, normal.y, normal.z, specular);
    // r is a diameter, halved where the points are placed. It starts at an equal share of the full
    // one: 8 over 4 rings gives 2.
    float r = diameter / static_cast<float>(a);
    float z = 0.0f;
    for (uint32_t k = 1; k <= a; ++k) {
        if (k > 1) {
            // Each ring closes the fraction g of the gap that is left, so with diameter 8, 4 rings
            // and g = 0.5 the values are 2, 5, 6.5 and 7.25. The height approaches its limit in
            // the same way: for a height of 4, z is 0, 2, 3 and 3.5.
            r += (diameter - r) * g;
            z = height - height * std::pow(g, static_cast<float>(k - 1));
        }
        // Scales the uv with the ring's size, so rings nearer the centre use the middle of the
        // picture. A diameter of 0 would otherwise divide zero by zero.
        const float share = diameter != 0.0f ? r / diameter : 0.0f;
        for (uint32_t j = 0; j < n; ++j) {
            const float q = static_cast<float>(j + 1) * TWO_PI / static_cast<float>(n);
            const float sq = std::sin(q), cq = std::cos(q);
            CVector3 p(0.0f, 0.0f, 0.0f);
            // The outer rings of axes 1 and 2 keep the height in the third coordinate, unlike the first.
            switch (info.m_nAxis) {
            case 0:
                p = {r / 2.0f * sq, r / 2.0f * cq, z};
                break;
            case 1:
                p = k == 1 ? CVector3(0.0f, r / 2.0f * cq, r / 2.0f * sq) : CVector3(0.0f, r / 2.0f * cq, z);
                break;
            case 2:
                p = k == 1 ? CVector3(r / 2.0f * sq, 0.0f, r / 2.0f * cq) : CVector3(r / 2.0f * sq, 0.0f, z);
                break;
            default:
                break;
            }
            // Vertex 0 is the centre, so ring k starts at (k - 1) * n + 1; the index lambda at()
            // below has to match this.
            mesh.SetVertex((k - 1) * static_cast<uint32_t>(n) + j + 1, p.x, p.y, p.z, diffuse, 0.5f + 0.5f * share * sq,
                           0.5f - 0.5f * share * cq, normal.x, normal.y, normal.z, specular);
        }
    }

    TriangleWriter tri(mesh);
    const uint32_t segments = static_cast<uint32_t>(n);
    for (uint32_t i = 1; i < segments; ++i)
        tri(0, i, i + 1);
    // Closes the fan from the last rim point back to the first. The loop above stops short of it
    // because i + 1 would step into the next ring.
    tri(0, segments, 1);
    for (uint32_t k = 1; k < a; ++k) {
        // Rings count from 1 and points from 0: with 6 segments, at(2, 0) is vertex 7.
        auto at = [segments](uint32_t ring, uint32_t j) { return (ring - 1) * segments + j + 1; };
        for (uint32_t j = 0; j < segments; ++j) {
            // Wraps the last point of a ring to its first, since the rings do not repeat a seam
            // vertex as the sphere's do.
            const uint32_t next = (j + 1) % segments;
            tri(at(k, j), at(k + 1, j), at(k + 1, next));
            tri(at(k, next), at(k, j), at(k + 1, next));
        }
    }
    return EndShape(mesh, static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(indexCount),
                    static_cast<uint32_t>(primitiveCount), PRIMITIVE_TRIANGLE_LIST,
                    CullFromFlags(mesh.m_dwRenderFlags));
}

// Random heights, smoothed and remapped, built through a mesh record; then flat normals made
// continuous across the borders, so that copies of the terrain can be laid side by side.
RESULT BuildTerrain(C3DObject& mesh, const ShapeTerrainInfo& info)
{
    if (info.m_nCells < 1)
        return ERR_FAILED;
    const uint32_t n = static_cast<uint32_t>(info.m_nCells);
    const uint64_t count = uint64_t{n} + 1;
    const uint64_t vertexCount = count * count;
    const uint64_t indexCount = 6 * uint64_t{n} * n;
    // The terrain does not go through BeginShape, so the size is checked here, before the record
    // is allocated and before the mesh is touched.
    if (!FitsBuild(vertexCount, indexCount))
        return ERR_FAILED;

    WorldData* wd = mesh.m_pWorldData;
    auto* raw = new (std::nothrow) C3DObjectRaw(wd);
    if (!raw)
        return ERR_FAILED;
    if (raw->Create(1, static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(indexCount)) < 0 || !raw->m_pData) {
        raw->Release();
        delete raw;
        return ERR_FAILED;
    }
    // Refers into raw, so it must not be used once raw has been released below.
    C3DObjectRawData& d = *raw->m_pData;
    const uint32_t side = static_cast<uint32_t>(count);
    auto w = [side](uint32_t x, uint32_t z) { return x + side * z; };

    std::vector<float> heights(static_cast<size_t>(vertexCount));
    for (uint32_t x = 0; x <= n; ++x)
        for (uint32_t z = 0; z <= n; ++z)
            heights[w(x, z)] = static_cast<double>(NextRandom(wd)) / 4294967296.0 >= 0.55 ? 100.0f : 0.0f;

    // In place, so each vertex already sees the new heights of those before it; the last column
    // and row are copied onto the first so that the borders match.
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t x = 0; x <= n; ++x)
            for (uint32_t z = 0; z <= n; ++z) {
                // Adding n modulo n + 1 is a step back by one, so the three offsets mean previous,
                // same and next, wrapping at the borders. With n = 4, x = 0 reads columns 4, 0 and
                // 1.
                float sum = 0.0f;
                for (uint32_t dx : {n, 0u, 1u})
                    for (uint32_t dz : {n, 0u, 1u})
                        sum += heights[w((x + dx) % side, (z + dz) % side)];
                // Nine heights are summed but weighted by 0.1, so a pass lowers them as well as
                // averaging: an even field of 100 would become 90, then 81.
                const float h = 0.1f * sum;
                heights[w(x, z)] = h;
                if (x == n)
                    heights[w(0, z)] = h;
                if (z == n)
                    heights[w(x, 0)] = h;
                // The two copies above reach only the neighbouring corners; this one brings all
                // four to the same height.
                if (x == n && z == n)
                    heights[w(0, 0)] = heights[w(n, 0)] = heights[w(0, n)] = h;
            }
    // Smoothed heights above 50 land below the minimum: the remap is kept as it is.
    const float low = info.m_fMinHeight, range = info.m_fMaxHeight - info.m_fMinHeight;
    // The remap turns the heights over: 0 becomes the maximum and 50 the minimum.
    for (float& h : heights)
        h = low + range * (1.0f - 0.02f * h);
    // Unless the edges are to be kept, the border is set to height 0 itself, not to the minimum
    // height, and this has to come after the remap or it would be remapped too.
    if (!info.m_nKeepEdges)
        for (uint32_t i = 0; i <= n; ++i)
            heights[w(i, 0)] = heights[w(i, n)] = heights[w(0, i)] = heights[w(n, i)] = 0.0f;

    const float fn = static_cast<float>(n);
    const float cell = info.m_fSize / fn;
    // Half the terrain's size, which centres it on the origin in x and z.
    const float half = fn * cell / 2.0f;
    for (uint32_t x = 0; x <= n; ++x)
        for (uint32_t z = 0; z <= n; ++z) {
            const uint32_t v = w(x, z);
            d.m_avPositions[v] =
                CVector3(static_cast<float>(x) * cell - half, heights[v], static_cast<float>(z) * cell - half);
            // v runs backwards, from the full scale at z = 0 to 0 at z = n.
            d.m_avUV[v] = CVector2(static_cast<float>(x) / fn * info.m_fUScale,
                                   (1.0f - static_cast<float>(z) / fn) * info.m_fVScale);
            d.m_adwDiffuse[v] = d.m_adwSpecular[v] = 0xFFFFFFFFu;
            d.m_avNormals[v] = CVector3(0.0f, 0.0f, 0.0f);
        }
    // x starts at 1 and names the right side of a cell. Each cell writes two triangles that share
    // a diagonal, so k ends exactly at indexCount: 96 for n = 4.
    uint32_t k = 0;
    for (uint32_t x = 1; x <= n; ++x)
        for (uint32_t z = 0; z < n; ++z)
            for (uint32_t v : {w(x - 1, z + 1), w(x, z), w(x - 1, z), w(x, z + 1), w(x, z), w(x - 1, z + 1)})
                d.m_anIndices[k++] = v;
    // The last value is the cull mode, fixed at 1 (clockwise in CullFromFlags) instead of being
    // taken from the mesh's render flags.
    d.m_aGroups[0] = C3DGroupRecord{0,
                                    0,
                                    static_cast<int32_t>(vertexCount),
                                    0,
                                    static_cast<int32_t>(indexCount),
                                    static_cast<int32_t>(2 * uint64_t{n} * n),
                                    PRIMITIVE_TRIANGLE_LIST,
                                    1};
    d.m_aMaterials[0] = DEFAULT_MATERIAL;

    // Done here because this path skips BeginShape, which gives back the texture references for
    // the other shapes.
    mesh.ReleaseTextures(0);
    mesh.ReleaseTextures(1);
    // The result is kept until the record has been freed, so that both outcomes release it.
    const RESULT loaded = mesh.LoadFromRaw(raw, nullptr, nullptr, nullptr);
    raw->Release();
    delete raw;
    if (loaded < 0)
        return ERR_FAILED;

    mesh.Lock();
    // Gives join its input, so it has to run before the borders are averaged.
    mesh.ComputeFlatNormals();
    // Gives all the listed vertices the normalised sum of their normals. Where the normals cancel
    // out, the zero sum is stored undivided, which avoids NaN.
    auto join = [&mesh](std::initializer_list<uint32_t> vertices) {
        CVector3 sum(0.0f, 0.0f, 0.0f);
        for (uint32_t v : vertices) {
            CVector3 normal;
            mesh.GetVertexNormal(&normal, v);
            sum = CVector3(sum.x + normal.x, sum.y + normal.y, sum.z + normal.z);
        }
        const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
        if (length > 0.0f)
            sum = CVector3(sum.x / length, sum.y / length, sum.z / length);
        for (uint32_t v : vertices)
            mesh.SetVertexNormal(v, &sum);
    };
    // Pairs each border point with the one opposite, in both directions. The corners take part in
    // several pairs, so they are joined once more afterwards, all four together; done earlier,
    // that would be overwritten by the pairs.
    for (uint32_t i = 0; i <= n; ++i) {
        join({w(i, 0), w(i, n)});
        join({w(0, i), w(n, i)});
    }
    join({w(0, 0), w(n, 0), w(0, n), w(n, n)});
    // The normals changed after the load built its render state, so it is built again.
    mesh.Finalize(true);
    return 0;
}

} // namespace

// params has to point to the struct that belongs to type, since the casts cannot check it. The
// sphere, disc and cylinder builders may change it, so those structs must be writable. An unknown
// type is refused before the mesh is touched.
RESULT C3DObject::CreateShape(int32_t type, void* params)
{
    if (!params)
        return ERR_FAILED;
    switch (type) {
    case SHAPE_SPHERE:
        return BuildSphere(*this, *static_cast<ShapeSphereInfo*>(params), false);
    case SHAPE_HALF_SPHERE:
        return BuildSphere(*this, *static_cast<ShapeSphereInfo*>(params), true);
    case SHAPE_DISC:
        return BuildDisc(*this, *static_cast<ShapeDiscInfo*>(params));
    case SHAPE_GRID:
        return BuildGrid(*this, *static_cast<const ShapeGridInfo*>(params));
    case SHAPE_BOX:
        return BuildBox(*this, *static_cast<const ShapeBoxInfo*>(params));
    case SHAPE_AXES:
        return BuildAxes(*this, *static_cast<const ShapeAxesInfo*>(params));
    case SHAPE_VIEW_CONE:
        return BuildViewCone(*this, *static_cast<const ShapeViewConeInfo*>(params));
    case SHAPE_TERRAIN:
        return BuildTerrain(*this, *static_cast<const ShapeTerrainInfo*>(params));
    case SHAPE_CYLINDER:
        return BuildCylinder(*this, *static_cast<ShapeCylinderInfo*>(params));
    case SHAPE_RING:
        return BuildRing(*this, *static_cast<const ShapeRingInfo*>(params));
    default:
        return ERR_FAILED;
    }
}

namespace {

// Sources are read after this mesh is released, so the mesh itself cannot be one of them.
bool AreSources(const C3DObject* self, C3DObject* const* objects, int32_t count)
{
    // An empty list is refused as well. The same source may be listed twice and is then copied
    // twice.
    if (!objects || count <= 0)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!objects[i] || objects[i] == self)
            return false;
    return true;
}

// A source without a matrix gives its stored position unchanged.
CVector3 CurrentPosition(CMathHelper& math, C3DObject* source, const CVector3& position)
{
    CVector3 p = position;
    if (source->m_pMatrix)
        math.Vec3TransformCoord(&p, &p, source->m_pMatrix);
    return p;
}

} // namespace

RESULT C3DObject::Merge(C3DObject** objects, int32_t count, const char16_t* texturePathPrefix)
{
    if (!AreSources(this, objects, count))
        return ERR_FAILED;
    // All sources are counted and checked before Release, so a refusal up to this point leaves the
    // mesh as it was.
    uint64_t groups = 0, vertices = 0, indices = 0;
    for (int32_t i = 0; i < count; ++i) {
        const C3DObject* source = objects[i];
        if (!source->m_pCurrentObjectIndex)
            return ERR_FAILED;
        groups += source->m_nGroups;
        vertices += source->m_nVertices;
        indices += source->m_pCurrentObjectIndex->m_nIndices;
    }
    if (groups > MAX_BUILT_COUNT || !FitsBuild(vertices, indices))
        return ERR_FAILED;

    if (Release() < 0)
        return ERR_FAILED;
    // The sources' own normals are copied below, so a pending request is dropped before Create.
    m_dwCreateFlags &= ~PENDING_NORMALS;
    if (Create(static_cast<uint32_t>(groups), static_cast<uint32_t>(vertices), static_cast<uint32_t>(indices)) < 0)
        return ERR_FAILED;
    Lock();

    // Indices are copied without any offset. They are relative to their group's base vertex, and
    // it is that base which SetGroup shifts further down. Each source is locked and closed within
    // one turn of the loop, so a repeated source is not locked twice at once.
    uint32_t next = 0;
    for (int32_t i = 0; i < count; ++i) {
        C3DObject* source = objects[i];
        source->Lock();
        const uint32_t n = source->m_pCurrentObjectIndex->m_nIndices;
        for (uint32_t k = 0; k < n; ++k)
            SetIndex(next++, source->GetIndex(k));
        source->Finalize(false);
    }

    CMathHelper& math = Math();
    // Counts vertices from here on. The sources must be taken in the same order as for the
    // indices, because the group offsets below assume it.
    next = 0;
    for (int32_t i = 0; i < count; ++i) {
        C3DObject* source = objects[i];
        source->Lock();
        for (uint32_t v = 0; v < source->m_nVertices; ++v) {
            CVector3 position(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f);
            uint32_t diffuse = 0, specular = 0;
            float uv[2] = {0.0f, 0.0f};
            source->GetVertex(v, &position, &diffuse, uv, &normal, &specular);
            const CVector3 p = CurrentPosition(math, source, position);
            // Only positions move with the matrix; the normals are kept as they are.
            SetVertex(next++, p.x, p.y, p.z, diffuse, uv[0], uv[1], normal.x, normal.y, normal.z, specular);
        }
        source->Finalize(false);
    }

    RESULT result = 0;
    WorldData* wd = m_pWorldData;
    // Running totals of the sources already passed. FitsBuild has bounded the sums, so the casts
    // back to 32 bits hold.
    int64_t baseVertex = 0, startIndex = 0;
    int32_t group = 0;
    for (int32_t i = 0; i < count; ++i) {
        C3DObject* source = objects[i];
        C3DObjectIndex* index = source->m_pCurrentObjectIndex;
        for (uint32_t g = 0; g < source->m_nGroups; ++g, ++group) {
            if (const C3DGroupRecord* r = index->GetGroupRecord(static_cast<int32_t>(g))) {
                // A cull flag on the source applies to all its groups, so it is baked into the
                // merged records. CullFromFlags would not do here: with no flag set it returns 0,
                // while the record's own mode has to survive.
                int32_t cull = r->m_nCullMode;
                if (source->m_dwRenderFlags & RENDER_CULL_NONE)
                    cull = 0;
                else if (source->m_dwRenderFlags & RENDER_CULL_CCW)
                    cull = 2;
                else if (source->m_dwRenderFlags & RENDER_CULL_CW)
                    cull = 1;
                // If the first source has 100 vertices and 300 indices, a group of the second at
                // base 20 and start 30 moves to 120 and 330.
                SetGroup(group, static_cast<int32_t>(r->m_nBaseVertex + baseVertex), r->m_nVertexCount,
                         static_cast<int32_t>(r->m_nStartIndex + startIndex), r->m_nIndexCount, r->m_nPrimitiveCount,
                         r->m_nPrimitiveType, cull, group);
            }
            for (int32_t stage = 0; stage < 2; ++stage) {
                C3DTexture** entry = source->TextureEntry(static_cast<int32_t>(g), stage);
                C3DTexture* texture = entry ? *entry : nullptr;
                if (!texture)
                    continue;
                // With a prefix, textures are loaded afresh from prefix and name instead of being
                // shared with the source. A failure is remembered but does not stop the merge, so
                // the mesh is finished even when ERR_FAILED is returned.
                if (texturePathPrefix) {
                    const size_t capacity = std::size(wd->m_szScratch);
                    // Strictly less than the capacity, to leave room for the terminator. When the
                    // name does not fit, the load is skipped, as the scratch buffer would still
                    // hold some other text.
                    const bool fits =
                        texture->m_pName && StrLenW(texturePathPrefix) + StrLenW(texture->m_pName) < capacity;
                    if (fits)
                        FormatString(wd->m_szScratch, u"%s%s", texturePathPrefix, texture->m_pName);
                    if (!fits || LoadOneTextureFromFile(texture->m_dwKind, texture->m_dwFlags, wd->m_szScratch, group,
                                                        stage) < 0)
                        result = ERR_FAILED;
                    continue;
                }
                // The merged entry holds a reference of its own, which the mesh's release gives
                // back. A texture that is not shared cannot be held twice and stays unbound.
                C3DTexture* held = m_p3DEngine ? m_p3DEngine->AddRefTexture(texture) : nullptr;
                // Entries lie in pairs, one per stage: group 3, stage 1 is entry 7.
                const uint32_t e = static_cast<uint32_t>(group) * 2 + static_cast<uint32_t>(stage);
                m_ppTextures[e] = m_ppOwnedTextures[e] = held;
                if (!held)
                    result = ERR_FAILED;
            }
        }
        // Advanced only after all groups of the source are done, since they share the same
        // offsets.
        baseVertex += source->m_nVertices;
        startIndex += index->m_nIndices;
    }
    Finalize(true);
    return result;
}

RESULT C3DObject::CreateNormalLines(C3DObject** objects, int32_t count, float length, uint32_t argb)
{
    if (!AreSources(this, objects, count))
        return ERR_FAILED;
    uint64_t vertices = 0;
    for (int32_t i = 0; i < count; ++i)
        vertices += objects[i]->m_nVertices;
    // Two vertices per normal. The same number serves as the index count, because no line shares a
    // vertex with another.
    const uint64_t lineVertices = 2 * vertices;
    if (!FitsBuild(lineVertices, lineVertices))
        return ERR_FAILED;

    if (Release() < 0)
        return ERR_FAILED;
    m_dwCreateFlags &= ~PENDING_NORMALS;
    const uint32_t n = static_cast<uint32_t>(lineVertices);
    if (Create(1, n, n) < 0)
        return ERR_FAILED;
    Lock();
    ResetIndices();

    CMathHelper& math = Math();
    uint32_t next = 0;
    for (int32_t i = 0; i < count; ++i) {
        C3DObject* source = objects[i];
        source->Lock();
        for (uint32_t v = 0; v < source->m_nVertices; ++v) {
            CVector3 position(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f);
            source->GetVertex(v, &position, nullptr, nullptr, &normal, nullptr);
            const CVector3 p = CurrentPosition(math, source, position);
            // The normal is used as stored, neither turned by the matrix nor normalised, so a
            // longer normal draws a longer line. From (1, 1, 1) with normal (0, 1, 0) and length 2
            // the tip is (1, 3, 1).
            const CVector3 tip(p.x + length * normal.x, p.y + length * normal.y, p.z + length * normal.z);
            SetVertex(next++, p.x, p.y, p.z, argb, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
            SetVertex(next++, tip.x, tip.y, tip.z, argb, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
        }
        source->Finalize(false);
    }
    // n is always even, so n / 2 is the exact number of lines, one for each source vertex.
    SetGroup(0, 0, static_cast<int32_t>(n), 0, static_cast<int32_t>(n), static_cast<int32_t>(n / 2),
             PRIMITIVE_LINE_LIST, 0, 0);
    Finalize(true);
    return 0;
}
