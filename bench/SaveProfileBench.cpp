// SaveProfileFile of a 20-level game against the floor of any atomic save of the same bytes in
// the same on-disk folder: write a temporary file, fsync it, close it and rename it over the old.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/WideString.h"
#include "game/world/HiddenObjectsWorld.h"

namespace {

// Times the game's profile save against a plain write, fsync and rename of the same bytes. The
// global g_folder points APPDATA at a fresh folder before main runs, so saves land there and not
// among real ones. Both benchmarks fill an equal GameWorld; the floor saves once untimed, reads
// the file back and then rewrites those bytes over it.
constexpr uint32_t kLevels = 20;

// A save folder beside the working folder, on disk as the player's would be, removed at exit.
class SaveFolder {
public:
    SaveFolder()
    {
        // mkdtemp fills in the X characters in place. A system's temporary folder may be held in
        // memory, where fsync costs next to nothing; the working folder avoids that.
        std::string pattern = (std::filesystem::current_path() / "saveprofile-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
        setenv("APPDATA", m_path.c_str(), 1);
    }
    ~SaveFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    std::filesystem::path File() const
    {
        // Must match the path SaveProfileFile builds for the name, mode and profile number used
        // below, or the floor finds no file to read.
        return m_path / "Tpx Saga" / "Tarvimond" / "Tarvimond.v1.profile_normal_full_0.sav";
    }

private:
    std::filesystem::path m_path;
};

SaveFolder g_folder;

struct GameWorld {
    GameWorld()
    {
        StrCopyW(world.m_GameData.m_wszAppName, APP_NAME_CHARS, u"Tarvimond");
        world.m_nLevelCount = kLevels;
        world.m_nTooltipCount = 12;
        world.m_GameData.m_nElementCount = 2400;
        world.m_GameData.m_nParamCount = 60;
        ProgressRecord& record = *world.GetProfileRecord(MODE_NORMAL, 0);
        // The record borrows the array that lives in this struct; it does not own it.
        record.m_pLevelTimes = times;
        record.m_bStarted = 1;
        for (uint32_t i = 0; i < kLevels; ++i)
            times[i] = PlayTime{static_cast<float>(i), static_cast<uint8_t>(i), 0};
    }
    // Clears the borrowed pointer before the world's own destructor runs, so that the world never
    // meets an array it did not allocate.
    ~GameWorld() { world.GetProfileRecord(MODE_NORMAL, 0)->m_pLevelTimes = nullptr; }

    CHiddenObjectsWorld world;
    PlayTime times[kLevels];
};

void BM_SaveProfileFile(benchmark::State& state)
{
    GameWorld game;
    for (auto _ : state) {
        if (game.world.SaveProfileFile(MODE_NORMAL, 0) < 0) {
            state.SkipWithError("the save failed");
            break;
        }
    }
}

void BM_AtomicWriteFloor(benchmark::State& state)
{
    GameWorld game;
    if (game.world.SaveProfileFile(MODE_NORMAL, 0) < 0) {
        state.SkipWithError("the save failed");
        return;
    }
    std::ifstream in(g_folder.File(), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string target = g_folder.File().string();
    const std::string temporary = target + ".tmp";
    for (auto _ : state) {
        // The rename takes the temporary name away, so each iteration creates a new file.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        // A short write counts as a failure, and fsync is reached only after a full one. The data
        // must be on disk before the rename makes it the save.
        const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                        ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        // Both names are in one folder, so the rename stays within a file system and replaces the
        // old save in one step.
        if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) {
            state.SkipWithError("the plain save failed");
            break;
        }
    }
}

BENCHMARK(BM_SaveProfileFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AtomicWriteFloor)->Unit(benchmark::kMicrosecond);

} // namespace

BENCH_RATIO("SaveProfileFile/atomic write floor, 20 levels", "BM_SaveProfileFile", "BM_AtomicWriteFloor");
