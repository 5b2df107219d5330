// Takes each input as both the construction file and the tutorial table of an archive, each
// opened with its raw header check and read from its body; a construction that is taken must
// fit the bytes of its entry.
#include <vector>

#include "core/PakEntryStream.h"
#include "core/WideString.h"
#include "game/world/HiddenObjectsWorld.h"
#include "tests/fuzz/FuzzFile.h"
#include "tools/datakit/PakWriter.h"

namespace {

CHiddenObjectsWorld& World()
{
    static CHiddenObjectsWorld* world = [] {
        auto* w = new CHiddenObjectsWorld();
        w->m_pWorldData->m_pfnPackerLookup = &LookupEntry;
        StrCopyW(w->m_GameData.m_wszAppName, APP_NAME_CHARS, u"Tarvimond");
        WideToNarrow(w->m_GameData.m_wszAppName, w->m_GameData.m_szAppName);
        return w;
    }();
    return *world;
}

uint64_t BytesLeft(const CPakEntryStream& stream) { return stream.m_dwEntrySize - stream.m_dwConsumed; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> archive;
    const std::vector<uint8_t> entry(data, data + size);
    for (const char* name : {"_raw.full.Win32/_construct.raw", "_raw.full.Win32/_menu_tuto.raw"})
        PakWriter::AppendRawEntry(archive, name, entry.data(), static_cast<uint32_t>(entry.size()));
    FILE* file = OpenAsFile(archive.data(), archive.size());
    if (!file)
        return 0;
    CHiddenObjectsWorld& world = World();
    world.m_pWorldData->m_Packer.m_pFile = file;

    if (CPakEntryStream* stream = world.OpenRaw(u"_raw.full.Win32/_construct.raw", true, nullptr)) {
        const uint64_t body = BytesLeft(*stream);
        std::vector<uint32_t> kinds;
        if (world.ReadConstruction(*stream, body, kinds) >= 0 &&
            (kinds.size() != world.m_nLevelCount || kinds.size() > 1000 || 17 + 4 * kinds.size() > body ||
             world.m_nTooltipCount > 1000))
            __builtin_trap();
        stream->Close();
        delete stream;
    }
    if (CPakEntryStream* stream = world.OpenRaw(u"_raw.full.Win32/_menu_tuto.raw", true, nullptr)) {
        world.ReadTutorialTable(*stream);
        stream->Close();
        delete stream;
    }
    world.m_pWorldData->m_Packer.m_pFile = nullptr;
    std::fclose(file);
    return 0;
}
