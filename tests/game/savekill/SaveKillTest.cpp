// Saves killed at random moments: a child process loads the demo world and saves its profile and
// options over and over, telling the parent when each save begins and ends; the parent kills it
// with SIGKILL at a random moment. Each file must then be whole: the save finished last, or the one
// that was in flight. "--kills N" sets the number of kills (20 by default).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "core/DefaultSettingsTexts.h"
#include "core/MemoryParameterFile.h"
#include "core/ModuleRegistry.h"
#include "core/PackerFile.h"
#include "core/WideString.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/MiniGames.h"
#include "platform/win32/WideChar.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RecordingModule.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/OptionsFileWriter.h"
#include "tools/datakit/ProfileFileWriter.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/EngineProfile.h"

namespace {

int g_kills = 20;

// What save number i holds: every value follows from i, so that the parent can write the same
// bytes with the data kit.
struct SavedState {
    explicit SavedState(uint64_t i)
        : ticks(static_cast<float>(i % 1800)), minutes(static_cast<uint8_t>((i / 1800) % 61)),
          zoom(1.0f + static_cast<float>(i % 1000)), language(static_cast<int32_t>(i % 12)),
          music(static_cast<float>(i % 101) / 100.0f), fullscreen(static_cast<uint8_t>(i % 2)),
          name(u"Player " + Utf8ToUtf16(std::to_string(i)))
    {
    }
    float ticks;
    uint8_t minutes;
    float zoom;
    int32_t language;
    float music;
    uint8_t fullscreen;
    std::u16string name;
};

// The demo's totals, which every profile's header repeats, and the world parts a new game starts
// with.
DemoData::Totals g_totals;
Bytes g_worldParts;

Bytes ExpectedProfile(uint64_t i)
{
    const SavedState state(i);
    ProfileFile file;
    file.tooltipCount = g_totals.tooltips;
    file.elementTotal = g_totals.elements;
    file.viewTotal = g_totals.views;
    file.levelTimes.assign(g_totals.levels, ProfileFileTime{});
    file.started = 1;
    file.total = {state.ticks, state.minutes, 0};
    file.best = ProfileFileTime::Never();
    file.requestedLevel = 0; // the new game's first level, not entered yet
    file.abuseTimer = 30.0f;
    file.zoom = state.zoom;
    // The start state of the modules, tooltips and levels, which no save here changes.
    file.worldParts = g_worldParts;
    return ProfileFileWriter::Build(file);
}

Bytes ExpectedOptions(uint64_t i)
{
    const SavedState state(i);
    OptionsFile file;
    file.fullscreen = state.fullscreen;
    file.language = state.language;
    file.musicVolume = state.music;
    file.names[0] = state.name;
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(OptionsFileWriter::Build(file, bytes, error)) << error;
    return bytes;
}

void Report(int fd, char what, uint64_t i)
{
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%c %llu\n", what, static_cast<unsigned long long>(i));
    if (write(fd, line, static_cast<size_t>(length)) != length)
        _exit(3);
}

// The child: the demo world on the recording renderer, then saves from number first on until it
// is killed. It never returns.
[[noreturn]] void SaveUntilKilled(const std::filesystem::path& folder, uint64_t first, int fd)
{
    if (chdir(folder.c_str()) != 0)
        _exit(2);
    const SettingsText engineText = GetEngineDefaultsText();
    const SettingsText gameText = GetGameDefaultsText();
    CMemoryParameterFile engine(engineText.m_pData, engineText.m_nSize);
    CMemoryParameterFile game(gameText.m_pData, gameText.m_nSize);
    auto* world = new CHiddenObjectsWorld();
    RegisterMiniGames(*world);
    const std::u16string archive = Utf8ToUtf16((folder / "Data_full_Win32" / DemoData::kArchiveName).string());
    if (world->SetParameters(&engine, &game, nullptr, archive.c_str(), 0, &LookupEntry, nullptr) < 0 ||
        RegisterRecordingModule(world) < 0 || ValidateModules(2, 0, 0, 0, world->m_pWorldData) < 0)
        _exit(2);
    world->InitPaths();
    world->m_GameData.m_bForceCharset = 1;
    if (world->Load(nullptr, 1024, 768, 32, false, false, false, 1, u"Data_full_Win32\\", 0xFFFF, 0xFFFF) < 0 ||
        world->NewGame(MODE_NORMAL) < 0)
        _exit(2);
    GameData& gd = world->m_GameData;
    ProgressRecord* record = world->GetCurrentRecord();
    Report(fd, 'R', first);
    for (uint64_t i = first;; ++i) {
        const SavedState state(i);
        PlayTime* levelTimes = record->m_pLevelTimes;
        *record = ProgressRecord{};
        record->m_pLevelTimes = levelTimes;
        record->m_bStarted = 1;
        record->m_Total = {state.ticks, state.minutes, 0};
        record->m_Best = PLAY_TIME_NEVER;
        world->m_fZoom = state.zoom;
        world->m_pWorldData->m_bFullscreen = state.fullscreen;
        gd.m_nLanguage = state.language;
        gd.m_fMusicVolume = state.music;
        StrCopyW(gd.m_aProfileNames[0], PROFILE_NAME_CHARS, state.name.c_str());
        Report(fd, 'B', i);
        if (world->SaveProfileFile(MODE_NORMAL, 0) < 0 || world->SaveOptions() < 0)
            _exit(4);
        Report(fd, 'D', i);
    }
}

// What the parent read of a child: the last save begun and the last one finished.
struct Progress {
    bool ready = false;
    int64_t begun = -1;
    int64_t done = -1;

    // Whole lines only: a read may end inside one.
    void Take(const std::string& text)
    {
        m_pending += text;
        size_t end;
        while ((end = m_pending.find('\n')) != std::string::npos) {
            char what = 0;
            long long i = -1;
            if (std::sscanf(m_pending.c_str(), "%c %lld", &what, &i) == 2) {
                if (what == 'R')
                    ready = true;
                else if (what == 'B')
                    begun = i;
                else if (what == 'D')
                    done = i;
            }
            m_pending.erase(0, end + 1);
        }
    }

private:
    std::string m_pending;
};

std::string ReadAvailable(int fd, int timeoutMs)
{
    std::string text;
    pollfd poller{fd, POLLIN, 0};
    char buffer[4096];
    while (poll(&poller, 1, timeoutMs) > 0) {
        const ssize_t size = read(fd, buffer, sizeof buffer);
        if (size <= 0)
            break;
        text.append(buffer, static_cast<size_t>(size));
        timeoutMs = 0;
    }
    return text;
}

TEST(SaveKillTest, AKilledSaveLeavesTheLastFinishedFileOrTheOneInFlight)
{
    TempFolder folder;
    {
        DemoData demo;
        std::string error;
        ASSERT_TRUE(demo.Build(folder.Path() / "demodata-work", error)) << error;
        ASSERT_TRUE(WriteDemoWithEngineProfile(demo, folder.Path(), error)) << error;
        ASSERT_TRUE(VirginWorldParts(demo, g_worldParts, error)) << error;
        g_totals = demo.ConstructionTotals();
    }
    setenv("APPDATA", (folder.Path() / "appdata").c_str(), 1);
    const std::filesystem::path saves = folder.Path() / "appdata" / "Tpx Saga" / "Tarvimond";
    const std::filesystem::path profilePath = saves / "Tarvimond.v1.profile_normal_full_0.sav";
    const std::filesystem::path optionsPath = saves / "Tarvimond.v1.options.sav";

    std::mt19937 random(20261219);
    std::uniform_int_distribution<int> delayMs(0, 40);
    // The save each file holds, -1 for none; a save in flight at a kill may have put its file in
    // place before the kill.
    int64_t profileHolds = -1;
    int64_t optionsHolds = -1;
    uint64_t next = 0;
    int inFlight = 0;
    for (int kill = 0; kill < g_kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            SaveUntilKilled(folder.Path(), next, fds[1]);
        }
        close(fds[1]);

        Progress progress;
        for (int wait = 0; wait < 600 && !progress.ready; ++wait)
            progress.Take(ReadAvailable(fds[0], 100));
        ASSERT_TRUE(progress.ready) << "the child did not load the demo world";
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;
        progress.Take(ReadAvailable(fds[0], 0));
        close(fds[0]);

        const bool flying = progress.begun > progress.done;
        inFlight += flying ? 1 : 0;
        // Each file is whole: the save finished last, or the one in flight.
        const auto check = [&](const std::filesystem::path& path, Bytes (*expected)(uint64_t), int64_t& holds) {
            const int64_t finished = progress.done >= 0 ? progress.done : holds;
            const Bytes bytes = ReadFileBytes(path);
            if (finished < 0 ? !std::filesystem::exists(path) : bytes == expected(static_cast<uint64_t>(finished))) {
                holds = finished;
                return true;
            }
            if (flying && bytes == expected(static_cast<uint64_t>(progress.begun))) {
                holds = progress.begun;
                return true;
            }
            return false;
        };
        EXPECT_TRUE(check(profilePath, &ExpectedProfile, profileHolds))
            << "the profile, saves " << progress.done << " done and " << progress.begun << " begun";
        EXPECT_TRUE(check(optionsPath, &ExpectedOptions, optionsHolds))
            << "the options, saves " << progress.done << " done and " << progress.begun << " begun";
        if (::testing::Test::HasFailure())
            break;
        if (progress.begun >= 0)
            next = static_cast<uint64_t>(progress.begun + 1);
    }
    std::printf("%d kills, %d of them during a save; the files hold saves %lld and %lld\n", g_kills, inFlight,
                static_cast<long long>(profileHolds), static_cast<long long>(optionsHolds));
    EXPECT_GE(profileHolds, 0) << "no save finished at all";
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--kills") == 0)
            g_kills = std::max(1, std::atoi(argv[i + 1]));
    return RUN_ALL_TESTS();
}
