// Reads each input as a layered definition followed by the two profile records of the screen,
// then uses what was read: the hit test, the snapshot, the restore and the records written back.
// The first byte gives the meshes' group count, the second the type restored.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzScreenWorld.h"
#include "ui/screens/ScreenLayered.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static FuzzScreenWorld world;
    CScreenLayered screen(world.Data(), 0);
    if (screen.Load() < 0)
        return 0;
    const uint32_t groups = data[0] & 15u;
    FuzzScreenWorld::GiveGroups(screen.m_pDisplayObject, groups);
    FuzzScreenWorld::GiveGroups(screen.m_pCollisionObject, groups);
    CMemoryStream stream(STREAM_READ, data + 2, size - 2);
    if (screen.LoadFromRaw(&stream) >= 0) {
        screen.LoadState(&stream, 63);
        screen.LoadCurrent(&stream, 63);
        screen.RestoreFound(data[1] & 15, data[1] >> 4);
        for (uint32_t e = 0; e < screen.m_nElements + 2 && e < 20; ++e)
            screen.HitTestElement(e, 50.0f, 50.0f);
        SinkStream sink;
        screen.SaveState(&sink);
        screen.SaveCurrent(&sink);
        screen.SnapshotFlags();
        screen.RestoreFound(8, -1);
        screen.SaveCurrent(&sink);
    }
    screen.Unload();
    world.Forget();
    return 0;
}
