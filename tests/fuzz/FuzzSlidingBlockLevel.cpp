// Reads each input as a sliding-block level's file body (the layered definition, the common part,
// the level-wide part and a sliding part per view), then, when its references hold, plays it a
// little: the entry, drags steered by the first byte, the buttons, two hints, the key's exit,
// drawing, and the saved part written and read back from the rest of the input. The first byte's
// low bits give the meshes' group count.
#include <cstddef>
#include <cstdint>

#include "game/world/HiddenObjectsWorld.h"
#include "minigames/SlidingBlockLevel.h"
#include "tests/fuzz/FuzzElementQuads.h"
#include "tests/fuzz/FuzzScreenWorld.h"

namespace {

void Play(CSlidingBlockLevel& level, uint8_t steer)
{
    level.StartPhase(PHASE_ENTER);
    for (int k = 0; k < 6; ++k) {
        const float x = static_cast<float>((steer * (k + 3)) % 110), y = static_cast<float>((steer * (k + 7)) % 110);
        level.OnMouseDown(x, y);
        for (int step = 1; step <= 3; ++step) {
            const float d = static_cast<float>(step) * 25.0f * ((steer >> (k % 4)) & 1 ? 1.0f : -1.0f);
            level.OnMouseMove(k % 2 ? x + d : x, k % 2 ? y : y + d, CVector3(0, 0, 0));
        }
        level.OnMouseUp(x, y);
    }
    level.UseHint();
    level.UseHint();
    for (int e = 0; e < 9; ++e)
        level.OnClick(10.0f * e + 5.0f, 5.0f);
    for (int frame = 0; frame < 24; ++frame) {
        level.Move();
        level.Render();
    }
    level.RenderSolution();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static FuzzScreenWorld screen;
    static CHiddenObjectsWorld world;
    WorldData* wd = screen.Data();
    wd->m_pGameData->m_pGameWorld = &world;
    world.m_pWorldData->m_wRealWidth = 1024;
    world.m_pWorldData->m_wRealHeight = 768;
    CSlidingBlockLevel level(wd, 0);
    if (level.Load() < 0)
        return 0;
    level.m_nStarCount = 0;
    level.m_pStarList.reset();
    const uint32_t groups = data[0] & 15u;
    CMemoryStream stream(STREAM_READ, data + 1, size - 1);
    if (level.LoadFromRaw(&stream) >= 0 && level.CheckReferences() >= 0) {
        GiveElementQuads(level, groups);
        Play(level, data[0]);
        SinkStream sink;
        level.SaveCurrent(&sink);
        if (level.LoadCurrent(&stream, 63) >= 0) {
            level.Move();
            level.Render();
            level.OnMouseDown(50, 50);
            level.OnMouseMove(90, 50, CVector3(0, 0, 0));
            level.OnMouseUp(90, 50);
        }
        level.SaveCurrent(&sink);
    }
    level.Unload();
    screen.Forget();
    world.m_nRequestedLevel = -1;
    world.m_nRequestedView = -1;
    return 0;
}
