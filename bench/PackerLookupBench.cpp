// LookupEntry of the last entry against the floor of any linear scan: the same headers walked and
// the same names compared in an archive already in memory.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/LittleEndian.h"
#include "core/PackerFile.h"
#include "platform/win32/WideChar.h"
#include "platform/win32/WinFile.h"
#include "tools/datakit/PakWriter.h"

namespace {

// Five padded digits give names of one length, 20 characters, up to index 99,999. They differ only
// in the digits, so a comparison cannot tell them apart by length.
std::string EntryName(int index)
{
    char name[32];
    std::snprintf(name, sizeof(name), "data/entry_%05d.bin", index);
    return name;
}

// Archives of each size, written once and removed at exit.
class Archives {
public:
    ~Archives()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    // Returns the path of an archive with that many entries, writing it on first request. A failed
    // write returns an empty path and is not remembered, so a later call tries again.
    std::u16string Get(int entries)
    {
        auto it = m_paths.find(entries);
        if (it != m_paths.end())
            return it->second;
        if (m_folder.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "paklookup-XXXXXX").string();
            if (mkdtemp(pattern.data()))
                m_folder = pattern;
        }
        PakWriter writer;
        // Each entry carries 64 bytes, small enough that the scan is mostly headers and names. The
        // fill value wraps after 255.
        for (int i = 0; i < entries; ++i)
            writer.Add(EntryName(i), std::vector<uint8_t>(64, static_cast<uint8_t>(i)));
        const std::u16string path = Utf8ToUtf16((m_folder / ("a" + std::to_string(entries) + ".pak")).string());
        std::string error;
        if (!writer.WriteFile(path, error))
            return {};
        return m_paths[entries] = path;
    }

private:
    std::filesystem::path m_folder;
    std::map<int, std::u16string> m_paths;
};

Archives g_archives;

// Reports the time per entry: the rate of entries over all iterations, inverted. A pass of 1 ms
// over 2,000 entries shows as 500 ns, which makes the archive sizes comparable.
void SetCounters(benchmark::State& state)
{
    state.counters["per_entry"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LookupLastEntry(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    PackerFile packer;
    packer.m_pFile = _wfopen(g_archives.Get(entries).c_str(), u"rb");
    if (!packer.m_pFile) {
        state.SkipWithError("cannot make the archive");
        return;
    }
    // The last entry is the longest way for a linear scan, since the headers of all the others
    // come first.
    const std::string last = EntryName(entries - 1);
    // Widening character by character is enough because the names are plain ASCII.
    const std::u16string request(last.begin(), last.end());
    for (auto _ : state) {
        const RESULT r = LookupEntry(request.c_str(), &packer);
        benchmark::DoNotOptimize(r);
        if (r != ERR_OK) {
            state.SkipWithError("lookup failed");
            break;
        }
    }
    fclose(packer.m_pFile);
    SetCounters(state);
}

void BM_ScanInMemory(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    // The whole archive is read before timing starts, so the loop below measures the walk without
    // file access.
    std::ifstream in(std::filesystem::path(Utf16ToUtf8(g_archives.Get(entries))), std::ios::binary);
    const std::vector<uint8_t> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (archive.empty()) {
        state.SkipWithError("cannot make the archive");
        return;
    }
    const std::string last = EntryName(entries - 1);
    const auto* wanted = reinterpret_cast<const uint8_t*>(last.data());
    for (auto _ : state) {
        size_t found = 0;
        // A record is a 4-byte data size, a 4-byte name length, the name and then the data. The
        // walk ends when fewer than 8 bytes remain for another header.
        for (size_t at = 0; at + 8 <= archive.size();) {
            const uint32_t nameLength = ReadLE32(archive.data() + at + 4);
            // The length is checked before the name is touched, so a damaged header ends the scan
            // rather than causing a read past the buffer.
            if (nameLength > PACKER_MAX_NAME || at + 8 + nameLength > archive.size())
                break;
            if (PackerNameMatches(archive.data() + at + 8, nameLength, wanted, last.size())) {
                found = at;
                break;
            }
            // Steps over header, name and data: 8 + 20 + 64 = 92 bytes here, which puts the last
            // of 100 entries at offset 9,108. The 64-bit operand keeps the sum from wrapping at 32
            // bits.
            at += 8 + uint64_t{nameLength} + ReadLE32(archive.data() + at);
        }
        benchmark::DoNotOptimize(found);
    }
    SetCounters(state);
}

// Both benchmarks take the same three sizes, because each ratio below pairs two runs with the same
// number of entries.
BENCHMARK(BM_LookupLastEntry)->Arg(100)->Arg(2000)->Arg(20000);
BENCHMARK(BM_ScanInMemory)->Arg(100)->Arg(2000)->Arg(20000);

} // namespace

BENCH_RATIO("LookupEntry/in-memory scan, 100 entries", "BM_LookupLastEntry/100", "BM_ScanInMemory/100");
BENCH_RATIO("LookupEntry/in-memory scan, 2000 entries", "BM_LookupLastEntry/2000", "BM_ScanInMemory/2000");
BENCH_RATIO("LookupEntry/in-memory scan, 20000 entries", "BM_LookupLastEntry/20000", "BM_ScanInMemory/20000");
