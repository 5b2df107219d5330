// Reads each input as the body of a timer file (the definition, the text anchor and size) and
// then, from what is left, a timer record of a profile; runs the countdown and draws it. The first
// byte gives the display mesh's group count.
#include <cstddef>
#include <cstdint>

#include "game/levels/ScreenLayeredTimer.h"
#include "tests/fuzz/FuzzScreenWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static FuzzScreenWorld world;
    CScreenLayeredTimer timer(world.Data(), 0);
    if (timer.Load() < 0)
        return 0;
    FuzzScreenWorld::GiveGroups(timer.m_pDisplayObject, data[0] & 15u);
    CMemoryStream stream(STREAM_READ, data + 1, size - 1);
    if (timer.LoadFromRaw(&stream) >= 0) {
        timer.LoadState(&stream, 63);
        for (int frame = 0; frame < 4; ++frame) {
            timer.Move();
            timer.RenderMesh();
            timer.RenderText();
        }
        timer.Stop();
        timer.Move();
        SinkStream sink;
        timer.SaveState(&sink);
    }
    timer.Unload();
    world.Forget();
    return 0;
}
