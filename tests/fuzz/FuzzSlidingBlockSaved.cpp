// Reads each input as the saved current record of a fixed sliding-block level (a 4 x 4 board with
// the key pair, a blocker and a single block), then plays on from it: drags over every cell in
// both directions, hints, the buttons, frames and drawing, and the record written again.
#include <cstddef>
#include <cstdint>

#include "game/world/HiddenObjectsWorld.h"
#include "minigames/SlidingBlockLevel.h"
#include "tests/fuzz/FuzzElementQuads.h"
#include "tests/fuzz/FuzzScreenWorld.h"
#include "tests/fuzz/SlidingBlockBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScreenWorld screen;
    static CHiddenObjectsWorld world;
    static const std::vector<uint8_t> body = SlidingBlockBody();
    WorldData* wd = screen.Data();
    wd->m_pGameData->m_pGameWorld = &world;
    world.m_pWorldData->m_wRealWidth = 1024;
    world.m_pWorldData->m_wRealHeight = 768;
    CSlidingBlockLevel level(wd, 0);
    CMemoryStream file(STREAM_READ, body.data(), body.size());
    if (level.Load() < 0 || level.LoadFromRaw(&file) < 0)
        return 0;
    level.m_nStarCount = 0;
    level.m_pStarList.reset();
    GiveElementQuads(level, level.m_nElements);
    level.StartPhase(PHASE_ENTER);
    CMemoryStream stream(STREAM_READ, data, size);
    if (level.LoadCurrent(&stream, 63) >= 0) {
        const float cell = level.m_fCellWidth;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                for (const float d : {-2.6f, 1.4f}) {
                    const float x = level.m_fBoardLeft + (c + 0.5f) * cell, y = level.m_fBoardTop + (r + 0.5f) * cell;
                    level.OnMouseDown(x, y);
                    level.OnMouseMove(x + d * cell, y + 1.0f, CVector3(0, 0, 0));
                    level.OnMouseMove(x + d * cell, y + d * cell, CVector3(0, 0, 0));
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
        SinkStream sink;
        level.SaveCurrent(&sink);
    }
    level.Unload();
    screen.Forget();
    world.m_nRequestedLevel = -1;
    world.m_nRequestedView = -1;
    return 0;
}
