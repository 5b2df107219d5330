// Takes each input as the switch file of the data folder.
#include "game/world/OptionsFile.h"
#include "tests/fuzz/FuzzSaveFolder.h"

// Writes the input to disk, loads it through the world and compares the resulting flags with
// values worked out here from the raw bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzSaveFolder folder;
    CHiddenObjectsWorld& world = folder.World();
    FuzzSaveFolder::Write(folder.DataPath("prefetch.params"), data, size);
    GameData& gd = world.m_GameData;
    gd.m_bDeveloper = 0;
    gd.m_bForceCharset = 1;
    if (world.LoadPrefetchParams() < 0)
        __builtin_trap(); // the file is there
    // Bytes 2, 1, 0, 1, 9, 0 must give developer 1, scoring 0, links 1 and charset 0; with five
    // bytes the defaults 0, 0, 1 and the preset 1 must hold.
    const bool taken = size >= 6 && data[0] == 2;
    if (gd.m_bDeveloper != (taken ? data[1] : 0) || gd.m_bWebScoring != (taken ? data[2] : 0) ||
        gd.m_bWebLinks != (taken ? data[3] : 1) || gd.m_bForceCharset != (taken ? data[5] : 1) ||
        gd.m_bShowLevelInfo != gd.m_bDeveloper)
        __builtin_trap();
    return 0;
}
