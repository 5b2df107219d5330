// Takes each input as the body of a construction file and then, from where that read stopped,
// of a tutorial table; a construction that is taken must fit the bytes it came from.
#include <vector>

#include "core/Stream.h"
#include "game/world/HiddenObjectsWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CHiddenObjectsWorld world;
    CMemoryStream stream(STREAM_READ, data, size);
    stream.Open();
    std::vector<uint32_t> kinds;
    if (world.ReadConstruction(stream, size, kinds) >= 0 &&
        (kinds.size() != world.m_nLevelCount || kinds.size() > 1000 || 17 + 4 * kinds.size() > size ||
         world.m_nTooltipCount > 1000))
        __builtin_trap();
    world.ReadTutorialTable(stream);
    return 0;
}
