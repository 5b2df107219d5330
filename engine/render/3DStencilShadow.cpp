/*
 * Builds shadow volume triangles on the CPU for a set of caster meshes. Init sizes the caster
 * array, SetCaster attaches a mesh and reserves its point buffers, and BuildVolume refills those
 * buffers from the mesh's outline as seen from the first light. The buffers keep their size
 * between builds and only the counts restart, so readers must go by the counts. Render draws
 * nothing here.
 */
#include "engine/render/3DStencilShadow.h"

#include <new>
#include <stdexcept>
#include <vector>

#include "core/ParameterReader.h"
#include "core/WorldData.h"
#include "engine/render/3DObject.h"

namespace {

// Used by Init, and by BuildVolume when the world data has no math helper.
CMathHelper g_shadowMath;

// Two mesh vertex numbers. Their order is that of the triangle that added the edge, and it sets
// the winding of the side quad.
struct Edge {
    uint32_t p, q;
};

// Removes the edge in either direction when it is listed (the last entry takes its place),
// otherwise appends it: edges shared by two lit triangles cancel, the silhouette remains.
void ToggleEdge(std::vector<Edge>& edges, uint32_t p, uint32_t q)
{
    // Triangles 0,1,2 and 2,1,3 share edge 1-2: the second one removes it and 0-1, 2-0, 1-3, 3-2
    // remain. Vertex numbers are compared, not positions, so duplicated vertices along a seam do
    // not cancel.
    for (size_t i = 0; i < edges.size(); ++i) {
        if ((edges[i].p == p && edges[i].q == q) || (edges[i].p == q && edges[i].q == p)) {
            edges[i] = edges.back();
            edges.pop_back();
            return;
        }
    }
    edges.push_back({p, q});
}

CVector3 Sub(const CVector3& a, const CVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

} // namespace

C3DStencilShadow::~C3DStencilShadow() { delete[] m_pCasters; }

RESULT C3DStencilShadow::Init(int32_t casterCount, uint32_t shadowColor)
{
    if (casterCount < 0)
        return ERR_FAILED;
    delete[] m_pCasters;
    m_pCasters = nullptr;
    // The count stays 0 until the new array exists, so a failed allocation leaves an object
    // without casters that the index checks still guard.
    m_nCasters = 0;
    if (casterCount > 0) {
        m_pCasters = new (std::nothrow) StencilCaster[casterCount];
        if (!m_pCasters)
            return ERR_FAILED;
    }
    m_nCasters = casterCount;
    const CParameterReader* params = m_pWorldData ? m_pWorldData->m_pEngineParams : nullptr;
    m_bShowConstruct = params && params->GetBool(u"STENCIL_SHADOW", u"SHOW_CONSTRUCT", false) ? 1 : 0;
    m_dwShadowColor = shadowColor;
    g_shadowMath.MatrixIdentity(&m_matrix);
    return 0;
}

RESULT C3DStencilShadow::Release()
{
    delete[] m_pCasters;
    m_pCasters = nullptr;
    m_nCasters = 0;
    return 0;
}

void C3DStencilShadow::SetCaster(int32_t i, C3DObject* object, CMatrix4* matrix, const CVector3* boxMin,
                                 const CVector3* boxMax)
{
    if (i < 0 || i >= m_nCasters)
        return;
    StencilCaster& c = m_pCasters[i];
    // Object and matrix are kept as pointers and read again at each BuildVolume, so they must
    // outlive their use here. A null box corner leaves the previous one in place.
    c.m_pObject = object;
    c.m_pMatrix = matrix;
    if (boxMin)
        c.m_vBoxMin = *boxMin;
    if (boxMax)
        c.m_vBoxMax = *boxMax;
    c.m_nSideCount = 0;
    c.m_nCapCount = 0;
    c.m_avSides.clear();
    c.m_avCaps.clear();
    // Zero capacity makes BuildVolume drop every point, which covers each early exit below.
    c.m_nCapacity = 0;
    if (!object)
        return;
    // Multiplied in 64 bits because 30,000,000 vertices would need 6,000,000,000 points, beyond 32
    // bits. The limit is the largest value the int32_t capacity can hold.
    const uint64_t capacity = uint64_t{object->m_nVertices} * 200u;
    if (capacity > 0x7FFFFFFFu)
        return;
    try {
        c.m_avSides.assign(static_cast<size_t>(capacity), CVector3(0.0f, 0.0f, 0.0f));
        c.m_avCaps.assign(static_cast<size_t>(capacity), CVector3(0.0f, 0.0f, 0.0f));
        c.m_nCapacity = static_cast<int32_t>(capacity);
    } catch (const std::exception&) {
        // Either both buffers match the capacity or both are empty.
        c.m_avSides.clear();
        c.m_avCaps.clear();
    }
}

RESULT C3DStencilShadow::BuildVolume(int32_t i)
{
    if (i < 0 || i >= m_nCasters || !m_pCasters[i].m_pObject)
        return 0;
    StencilCaster& c = m_pCasters[i];
    C3DObject* mesh = c.m_pObject;
    CMathHelper& math = m_pWorldData && m_pWorldData->m_pMathHelper ? *m_pWorldData->m_pMathHelper : g_shadowMath;
    c.m_nSideCount = 0;
    c.m_nCapCount = 0;
    CMatrix4 matrix;
    if (c.m_pMatrix)
        matrix = *c.m_pMatrix;
    else
        math.MatrixIdentity(&matrix);
    const LightInfo& light = m_pWorldData->m_aLights[0];
    // Used as a direction towards the light, not as a point: facing dots it with the normals, and
    // the far points are pushed the opposite way. Its length scales the push.
    const CVector3 l(light.m_afPosition[0], light.m_afPosition[1], light.m_afPosition[2]);

    if (c.m_pMatrix)
        mesh->SetMatrixPointer(c.m_pMatrix);
    mesh->Lock();
    C3DObjectIndex* index = mesh->m_pCurrentObjectIndex;
    const uint32_t groups = index ? index->m_nGroups : 0;
    std::vector<Edge> edges;
    // Points beyond the capacity are dropped silently, so the count never passes the buffer's end.
    auto put = [&](std::vector<CVector3>& points, int32_t& count, const CVector3& p) {
        if (count < c.m_nCapacity)
            points[static_cast<size_t>(count++)] = p;
    };
    auto position = [&](uint32_t v) {
        CVector3 p(0.0f, 0.0f, 0.0f), out;
        mesh->GetVertexPosition(&p, v);
        return *math.Vec3TransformCoord(&out, &p, &matrix);
    };
    for (uint32_t step = 0; step < groups; ++step) {
        // The record at step supplies only the draw order, which picks the group to process.
        const C3DGroupRecord* order = index->GetGroupRecord(static_cast<int32_t>(step));
        const C3DGroupRecord* g = order ? index->GetGroupRecord(order->m_nDrawOrder) : nullptr;
        if (!g || (g->m_nPrimitiveType != PRIMITIVE_TRIANGLE_LIST && g->m_nPrimitiveType != PRIMITIVE_TRIANGLE_FAN))
            continue;
        if (!IsGroupRecordValid(*g, index->m_nGroups, index->m_nIndices, mesh->m_nVertices))
            continue;
        // Edges cancel only within one group; one shared by two groups stays in both outlines.
        edges.clear();
        const int64_t s = g->m_nStartIndex, n = g->m_nIndexCount;
        auto vertex = [&](int64_t k) { return mesh->GetIndex(static_cast<uint32_t>(k)) + g->m_nBaseVertex; };
        auto facing = [&](uint32_t a, uint32_t b, uint32_t cc) {
            // For a (0,0,0), b (1,0,0), c (0,1,0) the normal is (0,0,-1), so the triangle is lit
            // when l.z is 0 or less. Edge-on and zero-area triangles count as lit.
            const CVector3 pa = position(a), pb = position(b), pc = position(cc);
            const CVector3 e1 = Sub(pc, pb), e2 = Sub(pb, pa);
            CVector3 normal;
            math.Vec3Cross(&normal, &e1, &e2);
            return math.Vec3Dot(&normal, &l) >= 0.0f;
        };
        auto inMesh = [&](uint32_t v) { return v < mesh->m_nVertices; };
        if (g->m_nPrimitiveType == PRIMITIVE_TRIANGLE_LIST) {
            // Leftover indices are ignored: 7 indices give two triangles.
            for (int64_t k = s; k + 2 < s + n; k += 3) {
                const uint32_t a = vertex(k), b = vertex(k + 1), cc = vertex(k + 2);
                if (!inMesh(a) || !inMesh(b) || !inMesh(cc) || !facing(a, b, cc))
                    continue;
                ToggleEdge(edges, a, b);
                ToggleEdge(edges, b, cc);
                ToggleEdge(edges, cc, a);
            }
        } else {
            // With n = 5, j runs from 1 to 3 and three triangles are tested; only their rim edges
            // enter the list.
            for (int64_t j = 1; j + 1 < n; ++j) {
                const uint32_t hub = vertex(s), a = vertex(s + j), b = vertex(s + j + 1);
                if (inMesh(hub) && inMesh(a) && inMesh(b) && facing(hub, a, b))
                    ToggleEdge(edges, a, b);
            }
        }
        if (edges.empty())
            continue;
        CVector3 nearSum(0.0f, 0.0f, 0.0f), farSum(0.0f, 0.0f, 0.0f);
        struct Quad {
            CVector3 p, q, pFar, qFar;
        };
        std::vector<Quad> quads;
        quads.reserve(edges.size());
        for (const Edge& e : edges) {
            Quad quad{position(e.p), position(e.q), {}, {}};
            quad.pFar = {quad.p.x - 10.0f * l.x, quad.p.y - 10.0f * l.y, quad.p.z - 10.0f * l.z};
            quad.qFar = {quad.q.x - 10.0f * l.x, quad.q.y - 10.0f * l.y, quad.q.z - 10.0f * l.z};
            // The box is in the space the caster's matrix maps to. With p (1,5,0) and l (0,1,0)
            // the far point is (1,-5,0); a box whose lowest y is 0 lifts it to (1,0,0).
            for (CVector3* v : {&quad.p, &quad.q, &quad.pFar, &quad.qFar})
                math.Vec3Clamp(v, &c.m_vBoxMax, &c.m_vBoxMin);
            for (const CVector3* v : {&quad.p, &quad.q})
                nearSum = {nearSum.x + v->x, nearSum.y + v->y, nearSum.z + v->z};
            for (const CVector3* v : {&quad.pFar, &quad.qFar})
                farSum = {farSum.x + v->x, farSum.y + v->y, farSum.z + v->z};
            for (const CVector3& v : {quad.p, quad.q, quad.pFar, quad.q, quad.qFar, quad.pFar})
                put(c.m_avSides, c.m_nSideCount, v);
            quads.push_back(quad);
        }
        // Each edge added two points to either sum, so 4 edges divide by 8. The empty check above
        // keeps this from dividing by zero.
        const float inv = 1.0f / static_cast<float>(2 * edges.size());
        const CVector3 nearCentre(nearSum.x * inv, nearSum.y * inv, nearSum.z * inv);
        const CVector3 farCentre(farSum.x * inv, farSum.y * inv, farSum.z * inv);
        // A second pass, since the centres are known only after every edge is summed. Each edge
        // yields one near and one far triangle.
        for (const Quad& quad : quads)
            for (const CVector3& v : {nearCentre, quad.p, quad.q, farCentre, quad.pFar, quad.qFar})
                put(c.m_avCaps, c.m_nCapCount, v);
    }
    mesh->Finalize(false);
    return 0;
}

void C3DStencilShadow::Render(int32_t) {}
