// OpenRaw of every scene description of the demo archive, header checked, against the floor of
// any such opener: the archive lookup and a plain read of the header, with nothing checked.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/DefaultSettingsTexts.h"
#include "core/LittleEndian.h"
#include "core/MemoryParameterFile.h"
#include "core/PakEntryStream.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/RawHeader.h"
#include "platform/win32/WideChar.h"
#include "tools/datakit/RawHeaderWriter.h"
#include "tools/demodata/DemoData.h"

namespace {

// The demo archive in a folder beside the working one, removed at exit, and a world on it.
class DemoArchive {
public:
    // Prepares everything outside the timed loops: it writes the demo, collects the names of its
    // scene descriptions and points the world at the archive. A failure returns early and shows
    // only through Ready.
    DemoArchive()
        : m_engine(GetEngineDefaultsText().m_pData, GetEngineDefaultsText().m_nSize),
          m_game(GetGameDefaultsText().m_pData, GetGameDefaultsText().m_nSize)
    {
        std::string pattern = (std::filesystem::current_path() / "openraw-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        m_folder = pattern;
        DemoData demo;
        std::string error;
        if (!demo.Build(m_folder / "work", error) || !demo.Write(m_folder, error))
            return;
        // Every entry that begins with the raw header is a scene description.
        std::vector<uint8_t> header;
        // The header is built once for the demo's application name and then used as a prefix. The
        // size test comes first because std::equal would otherwise read past the end of a shorter
        // entry.
        RawHeaderWriter::Append(header, DemoData::kAppName);
        for (const PakWriterEntry& entry : demo.Archive().Entries())
            if (entry.data.size() >= header.size() && std::equal(header.begin(), header.end(), entry.data.begin()))
                m_names.push_back(Utf8ToUtf16(entry.name));
        const std::u16string archive = Utf8ToUtf16((m_folder / "Data_full_Win32" / DemoData::kArchiveName).string());
        // The paths are set up only once the world has accepted its parameters.
        if (m_world.SetParameters(&m_engine, &m_game, nullptr, archive.c_str(), 0, &LookupEntry, nullptr) == 0)
            m_world.InitPaths();
    }
    // The body runs before the members are destroyed, so the folder goes while the world still
    // exists. POSIX allows removing a file that is still open.
    ~DemoArchive()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }

    // Needs both halves of the setup: at least one name found, and the archive open in the world's
    // packer.
    bool Ready() const { return !m_names.empty() && m_world.m_pWorldData->m_Packer.m_pFile; }

    std::filesystem::path m_folder;
    // The world is given pointers to these two parameter files, so they are declared before it and
    // outlive it.
    CMemoryParameterFile m_engine;
    CMemoryParameterFile m_game;
    CHiddenObjectsWorld m_world;
    std::vector<std::u16string> m_names;
};

// Built by the first benchmark that asks and shared by both, so they run on the same names and the
// same open archive.
DemoArchive& Demo()
{
    static DemoArchive demo;
    return demo;
}

void BM_OpenRaw(benchmark::State& state)
{
    DemoArchive& demo = Demo();
    if (!demo.Ready()) {
        state.SkipWithError("no demo archive");
        return;
    }
    for (auto _ : state) {
        for (const std::u16string& name : demo.m_names) {
            // The stream leaves scope after each name, so the measured time covers letting it go
            // as well as opening it.
            const RawStream stream(demo.m_world.OpenRaw(name.c_str(), true, nullptr));
            if (!stream) {
                state.SkipWithError("a scene description did not open");
                return;
            }
            benchmark::DoNotOptimize(stream.get());
        }
    }
    // One iteration opens the whole list, so the time per description is the reported time divided
    // by this counter.
    state.counters["descriptions"] = static_cast<double>(demo.m_names.size());
}

void BM_LookupAndHeaderReadFloor(benchmark::State& state)
{
    DemoArchive& demo = Demo();
    if (!demo.Ready()) {
        state.SkipWithError("no demo archive");
        return;
    }
    PackerFile& packer = demo.m_world.m_pWorldData->m_Packer;
    // Room for the six fixed bytes, whose last four hold the signature's length, and for the
    // longest signature read here.
    uint8_t header[6 + RAW_SIGNATURE_CHARS];
    for (auto _ : state) {
        for (const std::u16string& name : demo.m_names) {
            // The lookup leaves the file at the start of the entry, so the fixed bytes can be read
            // at once.
            if (LookupEntry(name.c_str(), &packer) < 0 || std::fread(header, 1, 6, packer.m_pFile) != 6) {
                state.SkipWithError("a scene description was not found");
                return;
            }
            // The stored length is capped at the space left in the buffer, so a larger value
            // cannot make the read overrun it.
            const size_t length = std::min<size_t>(ReadLE32(header + 2), RAW_SIGNATURE_CHARS);
            benchmark::DoNotOptimize(std::fread(header + 6, 1, length, packer.m_pFile));
        }
    }
}

BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupAndHeaderReadFloor)->Unit(benchmark::kMicrosecond);

} // namespace

BENCH_RATIO("OpenRaw/lookup and header read floor, every demo scene description", "BM_OpenRaw",
            "BM_LookupAndHeaderReadFloor");
