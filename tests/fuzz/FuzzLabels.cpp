// Reads each input as the body of a labels file (the definition and the label records), checks
// the records' elements and draws every label a page could ask for. The first byte gives the
// display mesh's group count.
#include <cstddef>
#include <cstdint>

#include "game/levels/ScreenLayeredLabels.h"
#include "tests/fuzz/FuzzScreenWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static FuzzScreenWorld world;
    CScreenLayeredLabels labels(world.Data(), 0);
    if (labels.Load() < 0)
        return 0;
    FuzzScreenWorld::GiveGroups(labels.m_pDisplayObject, data[0] & 15u);
    CMemoryStream stream(STREAM_READ, data + 1, size - 1);
    if (labels.LoadFromRaw(&stream) >= 0) {
        labels.CheckReferences();
        for (int32_t i = -1; i <= labels.m_nRecordCount; ++i)
            labels.ShowLabel(i);
    }
    labels.Unload();
    world.Forget();
    return 0;
}
