// Reads each input as a tile puzzle's file body (the layered definition, the common part, the
// buttons and a tile part per view), then, when its references hold, plays it a little: the
// entry's shuffle, clicks on buttons and cells, a drag, hints, frames, the tutorial, the preview
// and the saved part written and read back from the rest of the input. The first byte gives the
// meshes' group count and the seed.
#include <cstddef>
#include <cstdint>

#include "core/GameData.h"
#include "core/Random.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/TilePuzzleLevel.h"
#include "tests/fuzz/FuzzScreenWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static FuzzScreenWorld screen;
    static CHiddenObjectsWorld world;
    WorldData* wd = screen.Data();
    wd->m_pGameData->m_pGameWorld = &world;
    for (WorldData* each : {wd, world.m_pWorldData})
        if (each) {
            each->m_wRealWidth = 1024;
            each->m_wRealHeight = 768;
        }
    SeedRandom(wd, 5489u + (data[0] >> 4));
    CTilePuzzleLevel level(wd, 0);
    if (level.Load() < 0)
        return 0;
    level.m_nStarCount = 0;
    level.m_pStarList.reset();
    const uint32_t groups = data[0] & 31u;
    CMemoryStream stream(STREAM_READ, data + 1, size - 1);
    if (level.LoadFromRaw(&stream) >= 0 && level.CheckReferences() >= 0) {
        FuzzScreenWorld::GiveGroups(level.m_pDisplayObject, groups);
        FuzzScreenWorld::GiveGroups(level.m_pCollisionObject, groups);
        level.BuildTiles();
        level.StartPhase(PHASE_ENTER);
        const float points[][2] = {{10, 10}, {50, 50}, {99, 1}, {150, 40}, {20, 80}};
        for (int frame = 0; frame < 5; ++frame) {
            level.OnClick(points[frame][0], points[frame][1]);
            level.OnMouseDown(points[frame][0], points[frame][1]);
            level.OnMouseMove(points[4 - frame][0], points[4 - frame][1], CVector3{});
            level.Render();
            level.OnMouseUp(points[4 - frame][0], points[4 - frame][1]);
            level.UseHint();
            level.Move();
        }
        level.RenderSolution();
        level.StartTutorial();
        for (int32_t step = 12; step <= 21; ++step) {
            wd->m_pGameData->m_nTutorialStep = step;
            level.NextTutorialStep();
            level.RenderTutorial();
        }
        level.Solve();
        level.OnLeaveView();
        SinkStream sink;
        level.SaveState(&sink);
        level.SaveCurrent(&sink);
        if (level.LoadCurrent(&stream, 63) >= 0) {
            level.Render();
            level.OnClick(50.0f, 50.0f);
        }
    }
    level.Unload();
    screen.Forget();
    world.m_nRequestedLevel = -1;
    world.m_nRequestedView = -1;
    world.m_nNextState = STATE_NONE;
    return 0;
}
