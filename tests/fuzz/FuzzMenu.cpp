// Reads each input as the body of a menu file (the definition, the layers, the offsets), then
// draws the layers every way the world does. The first byte gives the display mesh's group count.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzScreenWorld.h"
#include "ui/screens/ScreenLayeredMenu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static FuzzScreenWorld world;
    CScreenLayeredMenu menu(world.Data(), 0);
    if (menu.Load() < 0)
        return 0;
    FuzzScreenWorld::GiveGroups(menu.m_pDisplayObject, data[0] & 15u);
    CMemoryStream stream(STREAM_READ, data + 1, size - 1);
    if (menu.LoadFromRaw(&stream) >= 0) {
        menu.m_fAnimation = 0.5f;
        menu.RenderZoomIn();
        menu.RenderZoomOut();
        menu.RenderSlide();
        for (int flags = 0; flags < 4; ++flags)
            menu.RenderParallax(flags & 1, flags & 2);
    }
    menu.Unload();
    world.Forget();
    return 0;
}
