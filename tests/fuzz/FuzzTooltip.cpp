// Reads each input as the body of a tooltip file (the definition, the triggers, the final text,
// the completion's actions and the sounds). Its meshes are not in any archive here, so the read
// ends failing after the body; the tooltip is then played as it stands over meshes of the first
// byte's group count: every trigger found, the completion, the slide, clicks, drawing, its record
// and a restore.
#include <cstddef>
#include <cstdint>

#include "game/levels/ScreenLayeredTooltip.h"
#include "tests/fuzz/FuzzScreenWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static FuzzScreenWorld world;
    CScreenLayeredTooltip tooltip(world.Data(), 0);
    if (tooltip.Load() < 0)
        return 0;
    CMemoryStream stream(STREAM_READ, data + 1, size - 1);
    tooltip.LoadFromRaw(&stream);
    FuzzScreenWorld::GiveGroups(tooltip.m_pDisplayObject, data[0] & 15u);
    FuzzScreenWorld::GiveGroups(tooltip.m_pCollisionObject, data[0] >> 4);
    tooltip.SnapshotFlags();
    tooltip.CheckReferences();
    for (int32_t t = 0; t < tooltip.m_nTriggerCount && t < 64; ++t)
        tooltip.Trigger(tooltip.m_pTriggers[t].m_nKey, tooltip.m_pTriggers[t].m_nKey2);
    tooltip.CheckDone();
    for (int frame = 0; frame < 12; ++frame) {
        tooltip.Move();
        tooltip.Render();
    }
    tooltip.OnClick(50.0f, 50.0f);
    tooltip.OnEnter();
    tooltip.RenderContainer();
    SinkStream sink;
    tooltip.SaveState(&sink);
    tooltip.SaveCurrent(&sink);
    tooltip.RestoreFound(0, 1);
    tooltip.Unload();
    world.Forget();
    return 0;
}
