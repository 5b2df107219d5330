// The renderer-independent mesh and scene code: Finalize with smoothed normals on a mesh of
// 100,000 triangles against one pass that only reads the same indices and vertices, and a frame's
// Update plus Pick over a tree of 1,000 containers against a bare walk of the same tree.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/WorldData.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DEnginePrivate.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DObjectPrivate.h"

namespace {

// Meshes kept in plain memory, as a renderer without a device would keep them.
class MemoryIndex : public C3DObjectIndex {
public:
    using C3DObjectIndex::C3DObjectIndex;
    // Sizes the plain array to the index count and zeroes it. SetIndex and GetIndex do no range
    // check, so i must stay below the count given here.
    RESULT Create(uint32_t groups, uint32_t indices) override
    {
        m_an.assign(indices, 0);
        return C3DObjectIndex::Create(groups, indices);
    }
    void SetIndex(uint32_t i, uint32_t value) override { m_an[i] = value; }
    uint32_t GetIndex(uint32_t i) override { return m_an[i]; }
    std::vector<uint32_t> m_an;
};

class MemoryMesh : public C3DObjectPrivate {
public:
    using C3DObjectPrivate::C3DObjectPrivate;
    // Both arrays get one zeroed entry per vertex; calling Create again discards the old contents.
    // The accessors below index them unchecked.
    RESULT Create(uint32_t groups, uint32_t vertices, uint32_t indices) override
    {
        m_positions.assign(vertices, CVector3(0, 0, 0));
        m_normals.assign(vertices, CVector3(0, 0, 0));
        return C3DObjectPrivate::Create(groups, vertices, indices);
    }
    void SetVertexPosition(uint32_t i, const CVector3* p) override { m_positions[i] = *p; }
    void SetVertexNormal(uint32_t i, const CVector3* n) override { m_normals[i] = *n; }
    // Copies the value into the caller's vector and returns that same pointer, so a call can be
    // chained, as the read pass does with ->z.
    CVector3* GetVertexPosition(CVector3* out, uint32_t i) override { return &(*out = m_positions[i]); }
    CVector3* GetVertexNormal(CVector3* out, uint32_t i) override { return &(*out = m_normals[i]); }
    RESULT BuildRenderState() override { return 0; }
    std::vector<CVector3> m_positions, m_normals;
};

class MemoryEngine : public C3DEnginePrivate {
public:
    using C3DEnginePrivate::C3DEnginePrivate;
    // Unload is called here because the overrides of this class can still be reached; once the
    // base destructor runs, virtual calls no longer arrive at them.
    ~MemoryEngine() override { Unload(); }
    RESULT PointSpriteInit() override { return 0; }
    RESULT FogingInit() override { return 0; }

protected:
    // The factories ignore the requested format, since plain memory has one layout. Textures,
    // shaders and shadows are null because these benchmarks create none.
    C3DObject* NewObject(uint32_t) override { return new MemoryMesh(m_pWorldData); }
    C3DObjectIndex* NewIndexBuffer(uint32_t) override { return new MemoryIndex(m_pWorldData); }
    C3DTexture* NewTexture() override { return nullptr; }
    C3DShader* NewShader() override { return nullptr; }
    C3DStencilShadow* NewStencilShadow() override { return nullptr; }
};

// The order of the members matters. The engine is built from data's pointer, so data comes first,
// and destruction runs backwards, so the engine unloads while the math helper and the world data
// still exist.
struct World {
    World() : data(std::make_unique<WorldData>()), engine(data.get()) { data->m_pMathHelper = &math; }
    std::unique_ptr<WorldData> data;
    CMathHelper math;
    MemoryEngine engine;
};

constexpr uint32_t kColumns = 250, kRows = 200; // 2 x 250 x 200 = 100,000 triangles

// A rolling surface as one triangle-list group.
C3DObject* Terrain(World& world)
{
    C3DObject* mesh = world.engine.CreateObject(OBJECT_FORMAT_LIT, 0);
    // 251 x 201 = 50,451 vertices, as a grid has one more line than it has cells, and 250 x 200 x
    // 6 = 300,000 indices.
    const uint32_t vertices = (kColumns + 1) * (kRows + 1), indices = kColumns * kRows * 6;
    mesh->Create(1, vertices, indices);
    mesh->Lock();
    for (uint32_t y = 0; y <= kRows; ++y)
        for (uint32_t x = 0; x <= kColumns; ++x) {
            const CVector3 p(float(x), float(y), std::sin(x * 0.1f) * std::cos(y * 0.07f) * 4.0f);
            mesh->SetVertexPosition(y * (kColumns + 1) + x, &p);
        }
    uint32_t k = 0;
    for (uint32_t y = 0; y < kRows; ++y)
        for (uint32_t x = 0; x < kColumns; ++x) {
            // The corners of one cell: the first has a = 0, b = 1, c = 251, d = 252 and gives the
            // triangles 0 1 251 and 251 1 252. Both wind the same way, so the normals of
            // neighbouring faces point to the same side and do not cancel when smoothed.
            const uint32_t a = y * (kColumns + 1) + x, b = a + 1, c = a + kColumns + 1, d = c + 1;
            for (uint32_t v : {a, b, c, c, b, d})
                mesh->SetIndex(k++, v);
        }
    // The single group spans both buffers whole: 50,451 vertices, 300,000 indices and 100,000
    // triangles.
    mesh->SetGroup(0, 0, int32_t(vertices), 0, int32_t(indices), int32_t(kColumns * kRows * 2), PRIMITIVE_TRIANGLE_LIST,
                   0, -1);
    mesh->Finalize(false);
    return mesh;
}

void BM_FinalizeSmoothNormals(benchmark::State& state)
{
    World world;
    C3DObject* mesh = Terrain(world);
    for (auto _ : state) {
        // Set again before every Finalize, so that each iteration smooths the normals whatever the
        // last call did to the flags. Lock is paired with each Finalize, as in Terrain.
        mesh->m_dwCreateFlags |= OBJECT_SMOOTH_NORMALS;
        mesh->Lock();
        benchmark::DoNotOptimize(mesh->Finalize(false));
    }
    world.engine.DestroyObject(mesh);
}

void BM_ReadIndicesAndVertices(benchmark::State& state)
{
    World world;
    C3DObject* mesh = Terrain(world);
    const uint32_t indices = mesh->m_pCurrentObjectIndex->m_nIndices;
    for (auto _ : state) {
        float sum = 0.0f;
        // The indices are read in order but not followed; each vertex is then read once. Summing
        // everything into a value passed to DoNotOptimize keeps the compiler from dropping the
        // reads.
        for (uint32_t k = 0; k < indices; ++k)
            sum += float(mesh->GetIndex(k));
        for (uint32_t v = 0; v < mesh->m_nVertices; ++v) {
            CVector3 p;
            sum += mesh->GetVertexPosition(&p, v)->z;
        }
        benchmark::DoNotOptimize(sum);
    }
    world.engine.DestroyObject(mesh);
}

// 1 root, 9 panels, 90 rows, 900 buttons: 1,000 nodes.
C3DContainer* Interface(World& world)
{
    // The root has id 0 and the others are numbered depth first, each parent before its children,
    // up to 999.
    C3DContainer* root = world.engine.CreateContainer(0, true);
    const float extents[4] = {4, 4, 4, 4};
    uint32_t id = 1;
    for (int p = 0; p < 9; ++p) {
        C3DContainer* panel = world.engine.CreateContainer(id++, false);
        const CVector3 at(100.0f * p, 0, 0);
        panel->SetPosition(&at);
        root->AttachChild(panel, true);
        for (int r = 0; r < 10; ++r) {
            C3DContainer* row = world.engine.CreateContainer(id++, false);
            const CVector3 down(0, 30.0f * r, 0);
            row->SetPosition(&down);
            panel->AttachChild(row, true);
            for (int b = 0; b < 10; ++b) {
                C3DContainer* button = world.engine.CreateContainer(id++, false);
                // Buttons stand 9 apart in a row, rows 30 apart and panels 100 apart. No offset is
                // negative and the extents are 4, which is why the pick at (-50, -50) finds
                // nothing.
                const CVector3 across(9.0f * b, 0, 0);
                button->SetPosition(&across);
                button->SetExtents(extents);
                row->AttachChild(button, true);
            }
        }
    }
    return root;
}

void BM_UpdateAndPick(benchmark::State& state)
{
    World world;
    C3DContainer* root = Interface(world);
    const float miss[2] = {-50.0f, -50.0f}; // nothing there: every visible node is tested
    for (auto _ : state) {
        // No position is changed between iterations, so the time is that of a frame in which the
        // interface stands still.
        root->Update();
        benchmark::DoNotOptimize(root->Pick(miss));
    }
}

// Counts the node and everything below it; a leaf gives 1 and the whole interface 1 + 9 + 90 + 900
// = 1,000. The list keeps each child's pointer as an integer, which is cast back here.
int Walk(const C3DContainer* node)
{
    int n = 1;
    for (const PointerListNode* c = node->m_listChildren.Head(); c; c = c->m_pNext)
        n += Walk(reinterpret_cast<const C3DContainer*>(c->m_nValue));
    return n;
}

void BM_WalkTree(benchmark::State& state)
{
    World world;
    C3DContainer* root = Interface(world);
    for (auto _ : state)
        benchmark::DoNotOptimize(Walk(root));
}

BENCHMARK(BM_FinalizeSmoothNormals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIndicesAndVertices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateAndPick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkTree)->Unit(benchmark::kMicrosecond);

} // namespace

// The names are those of the registered functions; the namespace around them is not part of the
// name.
BENCH_RATIO("Finalize smooth normals / read pass, 100k triangles", "BM_FinalizeSmoothNormals",
            "BM_ReadIndicesAndVertices");
BENCH_RATIO("Update + Pick / bare walk, 1000 containers", "BM_UpdateAndPick", "BM_WalkTree");
