// Reads each input as a click-and-score level's file body (the layered definition, the common
// part, the cells and a click-score part per view), then, when its references hold, plays it a
// little: the round, spawns over many frames, clicks, the hint, the tutorial's steps, and the
// profile records written and read back from the rest of the input. The first byte gives the
// meshes' group count and the frame's time factor.
#include <cstddef>
#include <cstdint>

#include "core/Random.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/ClickScoreLevel.h"
#include "tests/fuzz/FuzzScreenWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static FuzzScreenWorld screen;
    static CHiddenObjectsWorld world;
    WorldData* wd = screen.Data();
    wd->m_pGameData->m_pGameWorld = &world;
    wd->m_dTimeFactor = 1.0 + (data[0] >> 4);
    SeedRandom(wd, 5489);
    CClickScoreLevel level(wd, 0);
    if (level.Load() < 0)
        return 0;
    level.m_nStarCount = 0;
    level.m_pStarList.reset();
    const uint32_t groups = data[0] & 15u;
    CMemoryStream stream(STREAM_READ, data + 1, size - 1);
    if (level.LoadFromRaw(&stream) >= 0 && level.CheckReferences() >= 0) {
        FuzzScreenWorld::GiveGroups(level.m_pDisplayObject, groups);
        FuzzScreenWorld::GiveGroups(level.m_pCollisionObject, groups);
        level.BuildGrid();
        level.StartPhase(PHASE_ENTER);
        level.SnapshotFlags();
        for (int frame = 0; frame < 120; ++frame) {
            if (frame % 7 == 0)
                level.OnClick(static_cast<float>(frame * 9 % 1024), static_cast<float>(frame * 5 % 768));
            level.Move();
            level.Render();
        }
        level.UseHint();
        level.StartTutorial();
        for (int32_t step = 22; step < 40; ++step) {
            wd->m_pGameData->m_nTutorialStep = step;
            if (level.NextTutorialStep() < 0)
                break;
            level.RenderTutorial();
        }
        level.OnLeaveView();
        level.OnLeaveLevel();
        SinkStream sink;
        level.SaveState(&sink);
        level.SaveCurrent(&sink);
        if (level.LoadState(&stream, 63) >= 0 && level.LoadCurrent(&stream, 63) >= 0)
            for (int frame = 0; frame < 4; ++frame) {
                level.Move();
                level.Render();
            }
        level.SaveCurrent(&sink);
    }
    level.Unload();
    screen.Forget();
    world.m_nRequestedLevel = -1;
    world.m_nRequestedView = -1;
    return 0;
}
