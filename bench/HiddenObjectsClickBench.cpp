// A missed click on a hidden-object level: 255 objects of one name, that name the one visible
// toolbar item, each object's collision group 2,000 triangles away from the pointer, so that the
// click tests every triangle of every object. The floor tests the same corners read from a plain
// array, each turned by Vec3TransformCoord with the scene matrix and then met with the ray by
// IntersectRayTriangle, which is what any hit test has to do.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <vector>

#include "core/GameData.h"
#include "engine/render/3DObject.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "tests/support/RecordingEngine.h"

namespace {

constexpr uint32_t kObjects = 255;
constexpr uint32_t kTriangles = 2000;
// Two rows of vertices under each object; triangle t uses (t/2, t/2 + 1) of one row and one of
// the other.
constexpr uint32_t kRow = kTriangles / 2 + 1;
constexpr int32_t kLabel = 1;
constexpr float kClickX = 10.0f, kClickY = 10.0f;

// The quotient picks the row and the remainder the column. An object is a band one unit high with
// x from 2000 to 3000, and bands start two units apart: object 254 spans y = 608 to 609.
CVector3 Corner(uint32_t object, uint32_t vertex)
{
    const float x = 2000.0f + static_cast<float>(vertex % kRow);
    const float y = 100.0f + 2.0f * static_cast<float>(object) + static_cast<float>(vertex / kRow);
    return CVector3(x, y, 0.0f);
}

// Two triangles fill one unit cell between the rows: triangle 0 is 0, 1, 1001 and triangle 1 is 1,
// 1002, 1001. The last, 1999, uses 1000, 2001 and 2000, so indices stay within an object's 2002
// vertices.
uint32_t Index(uint32_t triangle, uint32_t k)
{
    const uint32_t column = triangle / 2;
    const uint32_t corners[2][3] = {{column, column + 1, kRow + column},
                                    {column + 1, kRow + column + 1, kRow + column}};
    return corners[triangle % 2][k];
}

struct ClickScene {
    ClickScene() : level(world.Data(), 0)
    {
        WorldData* wd = world.Data();
        wd->m_pGameData = &game;
        wd->m_dTimeFactor = 1.0;
        CMathHelper& math = *wd->m_pMathHelper;
        math.MatrixIdentity(&game.m_mtxScene);
        // Moves corner (2000, 100) to (2003, 105). The pointer at (10, 10) is still far outside,
        // and both sides have a real transform to apply.
        math.MatrixSetTranslationXYZ(&game.m_mtxScene, 3.0f, 5.0f, 0.0f);
        math.MatrixIdentity(&game.m_mtxFitOffset);
        game.m_pGameWorld = &hoWorld;
        toolbar = new CToolbar(wd);
        hoWorld.m_pToolbar = toolbar;

        // Load runs before the stars, views and elements are replaced with the bench's own, so
        // that it cannot overwrite them.
        level.Load();
        level.m_nStarCount = 0;
        level.m_pStarList.reset();
        level.m_nViewCount = 1;
        // Comes after m_nViewCount is set, so that the views are made for the count of one.
        level.CreateViews();
        level.m_nElements = kObjects;
        level.m_pElements = std::make_unique<CScreenElement[]>(kObjects);
        for (uint32_t e = 0; e < kObjects; ++e) {
            CScreenElement& element = level.m_pElements[e];
            element = CScreenElement{};
            element.m_nType = 1;
            // Same label as the toolbar item added below. An element with another label would not
            // be the thing looked for.
            element.m_nLabel = kLabel;
            element.m_dwFlags = ELEMENT_SHOWN | ELEMENT_ACTIVE;
        }
        C3DObject* mesh = level.m_pCollisionObject;
        mesh->Create(kObjects, kObjects * 2 * kRow, kObjects * 3 * kTriangles);
        mesh->Lock();
        for (uint32_t e = 0; e < kObjects; ++e) {
            for (uint32_t v = 0; v < 2 * kRow; ++v) {
                const CVector3 c = Corner(e, v);
                mesh->SetVertex(e * 2 * kRow + v, c.x, c.y, c.z, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
            }
            for (uint32_t t = 0; t < kTriangles; ++t)
                for (uint32_t k = 0; k < 3; ++k)
                    mesh->SetIndex(e * 3 * kTriangles + 3 * t + k, Index(t, k));
            // Group e holds the triangles of element e. Group 3 starts at vertex 6006 and index
            // 18000, and its indices count from that vertex.
            mesh->SetGroup(static_cast<int32_t>(e), static_cast<int32_t>(e * 2 * kRow), static_cast<int32_t>(2 * kRow),
                           static_cast<int32_t>(e * 3 * kTriangles), static_cast<int32_t>(3 * kTriangles),
                           static_cast<int32_t>(kTriangles), PRIMITIVE_TRIANGLE_LIST, 0, -1);
        }
        mesh->Finalize(false);

        level.m_nPhase = 1;
        toolbar->m_nMaxVisible = 1;
        toolbar->m_fTextWidthMaxX = 1024.0f;
        toolbar->AddItem(kLabel, false);
        toolbar->Update();

        // The same triangles in the same order, written out as 1,530,000 corners. They are stored
        // unmoved, because the floor has to pay for the transform in each iteration.
        for (uint32_t e = 0; e < kObjects; ++e)
            for (uint32_t t = 0; t < kTriangles; ++t)
                for (uint32_t k = 0; k < 3; ++k)
                    corners.push_back(Corner(e, Index(t, k)));
    }
    // Runs while all members still exist. The pointer is cleared because game is declared after
    // world and so is destroyed before it.
    ~ClickScene()
    {
        level.Unload();
        world.Data()->m_pGameData = nullptr;
    }
    // A copy's world data would still point at the first object's game, and that game at the first
    // object's hoWorld.
    ClickScene(const ClickScene&) = delete;
    ClickScene& operator=(const ClickScene&) = delete;

    // Declared first because level is constructed from its data; members are built in this order.
    CRecordingWorld world;
    GameData game{};
    CHiddenObjectsWorld hoWorld;
    CToolbar* toolbar = nullptr; // the world's
    CHiddenObjectsLevel level;
    std::vector<CVector3> corners;
};

ClickScene& Scene()
{
    // Built on first use and shared by both benchmarks, so the setup stays out of the timed loops.
    static ClickScene scene;
    return scene;
}

void BM_MissedClick(benchmark::State& state)
{
    ClickScene& scene = Scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.level.OnClick(kClickX, kClickY));
}

void BM_PlainCorners(benchmark::State& state)
{
    ClickScene& scene = Scene();
    CMathHelper& math = *scene.world.Data()->m_pMathHelper;
    // The ray starts at z = 1 and points down at the z = 0 plane of the triangles, so only x and y
    // decide a hit.
    const CVector3 origin(kClickX, kClickY, 1.0f), direction(0.0f, 0.0f, -1.0f);
    for (auto _ : state) {
        bool hit = false;
        const std::vector<CVector3>& c = scene.corners;
        // Stops at the first hit. With none, it goes through all 510,000 triangles.
        for (size_t i = 0; i + 2 < c.size() && !hit; i += 3) {
            CVector3 turned[3];
            for (int k = 0; k < 3; ++k)
                math.Vec3TransformCoord(&turned[k], &c[i + k], &scene.game.m_mtxScene);
            hit = math.IntersectRayTriangle(&origin, &direction, &turned[0], &turned[1], &turned[2], nullptr,
                                            nullptr) != 0.0f;
        }
        benchmark::DoNotOptimize(hit);
    }
}

} // namespace

BENCHMARK(BM_MissedClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCorners)->Unit(benchmark::kMillisecond);

BENCH_RATIO("missed click over 255 objects of 2,000 triangles / the same corners from an array", "BM_MissedClick",
            "BM_PlainCorners");
