// Reads each input as a hidden-object level's file body (the layered definition, the common part
// and a hidden-object part per view), then, when its references hold, plays it a little: the
// view's first phase, clicks, frames, a hint, the quiz's answer, and the profile records written
// and read back from the rest of the input. The first byte gives the meshes' group count.
#include <cstddef>
#include <cstdint>

#include "core/Random.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/world/HiddenObjectsWorld.h"
#include "tests/fuzz/FuzzScreenWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static FuzzScreenWorld screen;
    static CHiddenObjectsWorld world;
    WorldData* wd = screen.Data();
    wd->m_pGameData->m_pGameWorld = &world;
    SeedRandom(wd, 5489);
    CHiddenObjectsLevel level(wd, 0);
    if (level.Load() < 0)
        return 0;
    level.m_nStarCount = 0;
    level.m_pStarList.reset();
    const uint32_t groups = data[0] & 15u;
    CMemoryStream stream(STREAM_READ, data + 1, size - 1);
    if (level.LoadFromRaw(&stream) >= 0 && level.CheckReferences() >= 0) {
        FuzzScreenWorld::GiveGroups(level.m_pDisplayObject, groups);
        FuzzScreenWorld::GiveGroups(level.m_pCollisionObject, groups);
        level.AdvancePhase(true, nullptr);
        level.SnapshotFlags();
        for (int frame = 0; frame < 4; ++frame) {
            level.OnClick(50.0f, 50.0f);
            level.Move();
            level.Render();
        }
        level.UseHint();
        level.m_nQuizChoice = static_cast<uint8_t>(data[0] >> 4);
        level.OnQuizAnswer();
        level.OnLeaveView();
        level.OnLeaveLevel();
        SinkStream sink;
        level.SaveState(&sink);
        level.SaveCurrent(&sink);
        if (level.LoadState(&stream, 63) >= 0)
            level.LoadCurrent(&stream, 63);
        level.SaveState(&sink);
    }
    level.Unload();
    screen.Forget();
    world.m_nRequestedLevel = -1;
    world.m_nRequestedView = -1;
    return 0;
}
