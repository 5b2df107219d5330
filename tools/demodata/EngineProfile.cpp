/*
 * Makes the demo's start profile by running the game's own load and save on the data folder just
 * written. BuildEngineProfile forks; the child enters that folder, loads the world without a
 * visible window, saves an empty record into memory and sends the result through a pipe. The same
 * pipe carries either the profile or an error text, and the child's exit status tells the parent
 * which. WriteDemoWithEngineProfile has to write the demo first, because the child reads it from
 * disk, and then writes the archive again with the profile in it.
 */
#include "tools/demodata/EngineProfile.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>

#include "core/DefaultSettingsTexts.h"
#include "core/MemoryParameterFile.h"
#include "core/ModuleRegistry.h"
#include "core/PackerFile.h"
#include "core/PlatformTables.h"
#include "core/ProgressRecord.h"
#include "core/Stream.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/MiniGames.h"
#include "platform/d3d8/D3D8Backend.h"
#include "platform/win32/WideChar.h"
#include "platform/win32/WinWindow.h"
#include "tools/datakit/ProfileFileReader.h"
#include "tools/datakit/RawHeaderWriter.h"
#include "tools/demodata/DemoData.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* PROFILE_ENTRY = "_raw.full.Win32/_profile.full.raw";
// The Direct3D 8 module's row in the module catalogue.
constexpr uint32_t D3D8_MODULE = 2;

// What SaveProfile writes, kept in memory.
class GrowingStream : public CStream {
public:
    GrowingStream() : CStream(STREAM_WRITE) {}
    // Opening and closing do nothing, so the collected bytes can still be read once the save is
    // over.
    RESULT Open() override { return 0; }
    RESULT Close() override { return 0; }
    bool Write(const void* buffer, size_t size, size_t count) override
    {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        // Appends size * count bytes: three items of 4 bytes add 12.
        m_bytes.insert(m_bytes.end(), bytes, bytes + size * count);
        return true;
    }
    std::vector<uint8_t> m_bytes;
};

constexpr const char16_t* WINDOW_CLASS = u"demodata";

// A headless window of the builder's own class, for the renderer: the main window's class would
// answer another running game's single-instance lookup.
HWND MakeHeadlessWindow()
{
    // Headless mode and the null back end are set for the whole process, before any window or
    // renderer exists; this is one reason the work runs in a child.
    SetHeadlessWindows(true);
    SetD3D8BackendFactory([] { return std::make_unique<D3D8NullBackend>(); });
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = WINDOW_CLASS;
    if (!RegisterClassW(&windowClass))
        return nullptr;
    return CreateWindowExW(0, WINDOW_CLASS, WINDOW_CLASS, WS_OVERLAPPEDWINDOW, 0, 0, 1024, 768, nullptr, nullptr,
                           nullptr, nullptr);
}

bool WriteAll(int fd, std::string_view bytes)
{
    // A pipe may take only part of the bytes, so the loop drops what was taken and offers the
    // rest. A call interrupted by a signal is simply repeated.
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

std::string ReadAll(int fd)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means that every write end of the pipe is closed, so the caller must close its own
        // copy first or this never returns.
        if (got <= 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

// The load and the save, in the child process: its working folder is root, and its save folder a
// scratch folder there, so that no profile or option of the builder's user is read.
bool LoadAndSave(const fs::path& root, std::vector<uint8_t>& profile, std::string& error)
{
    // Made absolute before the working folder changes: with root "out", a relative path would
    // afterwards point to out/out/profile-work.
    const fs::path saves = fs::absolute(root / "profile-work");
    std::error_code ec;
    // Clears what an earlier run may have left, so that the world starts without a saved profile.
    fs::remove_all(saves, ec);
    fs::create_directories(saves, ec);
    fs::current_path(root, ec);
    setenv("APPDATA", saves.c_str(), 1);
    const HWND window = MakeHeadlessWindow();

    const SettingsText engineText = GetEngineDefaultsText();
    const SettingsText gameText = GetGameDefaultsText();
    CMemoryParameterFile engine(engineText.m_pData, engineText.m_nSize);
    CMemoryParameterFile game(gameText.m_pData, gameText.m_nSize);
    // Relative to the working folder, so it is found only after the change to root above.
    const std::u16string archive = Utf8ToUtf16(std::string("Data_full_Win32/") + DemoData::kArchiveName);
    std::u16string log = Utf8ToUtf16((saves / "demodata.log").string());
    std::replace(log.begin(), log.end(), u'/', u'\\');

    // As the shell sets the world up, with the Direct3D 8 module alone.
    CHiddenObjectsWorld world;
    RegisterMiniGames(world);
    world.m_GameData.m_bForceCharset = 1;
    world.m_GameData.m_nPlatform = PLATFORM_WIN32;
    // The chain stops at the first failure and its order matters: the parameters are set before
    // the module is registered, and the module is registered before it is validated. Here ec holds
    // the result of current_path, the last call that set it.
    if (ec || !window ||
        world.SetParameters(&engine, &game, nullptr, archive.c_str(), 0, &LookupEntry, log.c_str()) < 0 ||
        Register3DModuleDX81(&world) < 0 || ValidateModules(D3D8_MODULE, 0, 0, 0, world.m_pWorldData) < 0 ||
        world.InitPaths() < 0) {
        error = "the world for the virgin profile could not be set up";
        return false;
    }
    if (world.Load(window, 1024, 768, 32, false, false, false, 1, u"Data_full_Win32\\", 0xFFFF, 0xFFFF) < 0) {
        error = "the world for the virgin profile did not load: " + Utf16ToUtf8(world.m_pWorldData->m_szLastError);
        return false;
    }
    // A record as a new slot has it: nothing played, no level timed.
    std::vector<PlayTime> times(world.m_nLevelCount, PlayTime{});
    ProgressRecord record{};
    record.m_pLevelTimes = times.data();
    GrowingStream stream;
    // The result is kept so that the world is unloaded whether or not the save worked.
    const bool saved = world.SaveProfile(&stream, &record) >= 0;
    world.Unload();
    if (!saved) {
        error = "the world could not write the virgin profile";
        return false;
    }
    // The header goes in front of the saved bytes; VirginWorldParts skips the same length again.
    RawHeaderWriter::Append(profile, DemoData::kAppName);
    profile.insert(profile.end(), stream.m_bytes.begin(), stream.m_bytes.end());
    // Reached only on success; after a failure the scratch folder stays until the next run clears
    // it.
    fs::remove_all(saves, ec);
    return true;
}

} // namespace

bool BuildEngineProfile(const fs::path& root, std::vector<uint8_t>& profile, std::string& error)
{
    // The world loads in a child process, so that the caller's working folder, environment and
    // platform state stay as they were, whatever the caller (a test among them) had set.
    int channel[2];
    // Created before the fork, so that both processes inherit its two ends.
    if (pipe(channel) != 0) {
        error = std::string("no pipe for the virgin profile: ") + std::strerror(errno);
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        error = std::string("no process for the virgin profile: ") + std::strerror(errno);
        close(channel[0]);
        close(channel[1]);
        return false;
    }
    if (child == 0) {
        close(channel[0]);
        std::vector<uint8_t> bytes;
        std::string message;
        const bool made = LoadAndSave(root, bytes, message);
        const std::string_view reply = made
                                           ? std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())
                                           : std::string_view(message);
        const bool sent = WriteAll(channel[1], reply);
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
        // which would otherwise happen twice.
        _exit(made && sent ? 0 : 1);
    }
    // While the parent holds this end open, ReadAll would never see the end of the data.
    close(channel[1]);
    // Read before waiting: a reply larger than the pipe's buffer would block the child in write
    // while the parent waited for it to exit.
    std::string reply = ReadAll(channel[0]);
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal counts as failed too; if it sent nothing, a general message is
    // used.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = reply.empty() ? std::string("the virgin profile's process failed") : reply;
        return false;
    }
    profile.assign(reply.begin(), reply.end());
    return true;
}

bool WriteDemoWithEngineProfile(DemoData& demo, const fs::path& root, std::string& error)
{
    std::vector<uint8_t> profile;
    // The profile is built only if the demo was written, since the child loads that folder.
    if (!demo.Write(root, error) || !BuildEngineProfile(root, profile, error))
        return false;
    demo.Archive().Set(PROFILE_ENTRY, std::move(profile));
    return demo.Archive().WriteFile(Utf8ToUtf16((root / "Data_full_Win32" / DemoData::kArchiveName).string()), error);
}

bool VirginWorldParts(const DemoData& demo, std::vector<uint8_t>& parts, std::string& error)
{
    const std::vector<uint8_t>* bytes = demo.Archive().Find(PROFILE_ENTRY);
    std::vector<uint8_t> header;
    RawHeaderWriter::Append(header, DemoData::kAppName);
    // Guards the offset used below, which would otherwise run past the end of a short entry. Only
    // the length is compared, not the header's content.
    if (!bytes || bytes->size() < header.size()) {
        error = "the demo has no virgin profile";
        return false;
    }
    ProfileFile profile;
    if (!ProfileFileReader::Read(
            std::vector<uint8_t>(bytes->begin() + static_cast<ptrdiff_t>(header.size()), bytes->end()), profile, error))
        return false;
    parts = std::move(profile.worldParts);
    return true;
}
