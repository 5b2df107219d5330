// Takes each input as the sound-name table; a table that is taken names only files of the data
// folder, each ended inside the text.
#include "core/Stream.h"
#include "game/world/HiddenObjectsWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CHiddenObjectsWorld world;
    CMemoryStream stream(STREAM_READ, data, size);
    stream.Open();
    if (world.ReadSoundNames(stream, size) < 0)
        return 0;
    const GameData& gd = world.m_GameData;
    const uint64_t chars = (size - 10) / 2;
    for (uint16_t i = 0; i < gd.m_nSoundCount; ++i) {
        const char16_t* name = gd.m_pSoundNames + gd.m_pSoundNameOffsets[i];
        if (name[0] == u'/' || name[0] == u'\\')
            __builtin_trap();
        uint64_t at = gd.m_pSoundNameOffsets[i];
        while (gd.m_pSoundNames[at] != 0)
            if (++at >= chars)
                __builtin_trap();
    }
    world.FreeSoundNames();
    return 0;
}
