// The program's start on the demo data under the display: wWinMain from its entry to the first
// frame it presents, with the program's own world and modules. Against a floor that does the
// least that start needs through the same platform layer: the same window and GL context, the
// same archive entries read (those the program read before its first frame, recorded once),
// their pictures decoded by libpng's and libjpeg's own loops, and one frame presented. The main
// font starts as a charset whose glyph pages are among those pictures: no glyph is rasterised
// before the first frame.
//
// Each start runs in a child forked from the bench before anything has touched the display, so
// every start is a whole start in a fresh state, with a home and runtime folder of its own. A
// start's time ends where the frame goes to the window: the present probes of the two GL paths
// fire there, and the child reports its time and ends at once.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.h"
#include "bench/support/LibraryDecode.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppResources.h"
#include "app/WinMain.h"
#include "core/LittleEndian.h"
#include "core/PackerFile.h"
#include "core/WorldData.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/MiniGames.h"
#include "platform/d3d8/D3D8GLBackend.h"
#include "platform/wgl/WinGL.h"
#include "platform/win32/WideChar.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinWindow.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/EngineProfile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kChildSeconds = 60;

// ---- Children ----

// Runs body in a forked child, which may write its answer to the descriptor it is given and must
// end with _exit; the parent gets everything written, the child's processor seconds (its threads
// included) and whether it ended with 0.
bool RunInChild(const std::function<void(int answer)>& body, std::string& answer, double* cpuSeconds = nullptr)
{
    int pipes[2];
    if (pipe(pipes) != 0)
        return false;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipes[0]);
        close(pipes[1]);
        return false;
    }
    if (child == 0) {
        close(pipes[0]);
        // A start that stops on a message box is ended rather than waited for.
        alarm(kChildSeconds);
        body(pipes[1]);
        _exit(3);
    }
    close(pipes[1]);
    answer.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipes[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer.append(buffer, static_cast<size_t>(got));
    }
    close(pipes[0]);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (cpuSeconds) {
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        *cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        done += static_cast<size_t>(put);
    }
}

// A child's start in folders of its own: its options, saves and key find nothing of an earlier
// start.
void EnterFreshState(const std::filesystem::path& data, const std::filesystem::path& home)
{
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
    setenv("APPDATA", (home / "appdata").c_str(), 1);
    std::filesystem::current_path(data);
}

// The seconds since start, to the parent; then the child ends there, before the swap.
[[noreturn]] void Report(int answer, Clock::time_point start, const std::string& more = {})
{
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    WriteAll(answer, std::to_string(seconds) + "\n" + more);
    _exit(0);
}

// ---- What the program reads before its first frame ----

struct Entry {
    std::string archive; // the archive's path as the program gave it
    uint64_t offset;     // of the data
    uint32_t size;
};

struct StartRecord {
    std::vector<Entry> entries; // each once, in the order of their first reads
    int width = 0, height = 0;
    bool fullscreen = false;
};

// An entry counts as read once its archive's position has moved into it after its lookup: every
// reader reads the entry found last, from there on, and a lookup that only asks whether an entry
// is there leaves the position at the entry's start. Records of an archive share its open file,
// which lives as long as the world.
std::vector<Entry> g_reads;
std::map<FILE*, Entry> g_lastLookup;

void NoteRead(FILE* archive)
{
    const auto last = g_lastLookup.find(archive);
    if (last == g_lastLookup.end())
        return;
    const Entry entry = last->second;
    g_lastLookup.erase(last);
    const off_t at = ftello(archive);
    const bool read = at > 0 && static_cast<uint64_t>(at) > entry.offset;
    const bool seen = std::any_of(g_reads.begin(), g_reads.end(), [&entry](const Entry& e) {
        return e.archive == entry.archive && e.offset == entry.offset;
    });
    if (read && !seen)
        g_reads.push_back(entry);
}

RESULT RecordingLookup(const char16_t* name, PackerFile* packer)
{
    if (packer && packer->m_pFile)
        NoteRead(packer->m_pFile);
    const RESULT result = LookupEntry(name, packer);
    if (result >= 0)
        g_lastLookup[packer->m_pFile] =
            Entry{Utf16ToUtf8(packer->m_szPath), static_cast<uint64_t>(ftello(packer->m_pFile)), packer->m_dwEntrySize};
    return result;
}

// The program's world with every archive entry read from its Load on recorded; nothing is looked
// up before it.
class RecordingWorld : public CHiddenObjectsWorld {
public:
    RESULT Load(HWND hWnd, uint16_t width, uint16_t height, uint8_t colorDepth, bool fullscreen, bool resizable,
                bool vsync, int32_t orientation, const char16_t* dataPath, uint32_t reserved1,
                uint32_t reserved2) override
    {
        s_window = {width, height, fullscreen};
        m_pWorldData->m_pfnPackerLookup = &RecordingLookup;
        return CHiddenObjectsWorld::Load(hWnd, width, height, colorDepth, fullscreen, resizable, vsync, orientation,
                                         dataPath, reserved1, reserved2);
    }
    struct Window {
        int width, height;
        bool fullscreen;
    };
    static inline Window s_window{};
};

CHiddenObjectsWorld* MakeRecordingWorld()
{
    auto* world = new RecordingWorld();
    RegisterMiniGames(*world);
    return world;
}

std::string SerializeRecord()
{
    std::ostringstream out;
    const RecordingWorld::Window& w = RecordingWorld::s_window;
    out << w.width << ' ' << w.height << ' ' << (w.fullscreen ? 1 : 0) << '\n';
    while (!g_lastLookup.empty())
        NoteRead(g_lastLookup.begin()->first);
    for (const Entry& e : g_reads)
        out << e.offset << ' ' << e.size << ' ' << e.archive << '\n';
    return out.str();
}

bool ParseRecord(const std::string& text, StartRecord& record)
{
    std::istringstream in(text);
    double seconds = 0;
    int fullscreen = 0;
    if (!(in >> seconds >> record.width >> record.height >> fullscreen))
        return false;
    record.fullscreen = fullscreen != 0;
    Entry e;
    while (in >> e.offset >> e.size) {
        in.get();
        if (!std::getline(in, e.archive))
            return false;
        record.entries.push_back(e);
    }
    return !record.entries.empty();
}

// ---- The program ----

// The first frame of either GL path ends the child with its time and what more is asked for.
void EndAtFirstFrame(int answer, Clock::time_point start, const std::function<std::string()>& more)
{
    const auto probe = [answer, start, more](int, int) { Report(answer, start, more ? more() : std::string()); };
    D3D8GLBackend::SetPresentProbe(probe);
    WglSetPresentProbe(probe);
}

// The program as its process entry starts it; the clock runs from wWinMain on.
void RunProgram(int answer, const std::function<std::string()>& more = {})
{
    RegisterAppResources();
    EndAtFirstFrame(answer, Clock::now(), more);
    // A command line, as the tests give: a window of the class elsewhere is not a running instance.
    wWinMain(GetModuleHandleW(nullptr), nullptr, u"-bench", SW_SHOWDEFAULT);
}

// ---- The floor ----

// Every picture among the bytes, decoded by its library's own loop.
bool Decode(uint8_t* (*floor)(const std::vector<uint8_t>&), const std::vector<uint8_t>& bytes)
{
    uint8_t* pixels = floor(bytes);
    std::free(pixels);
    return pixels != nullptr;
}

bool IsPng(const std::vector<uint8_t>& b) { return b.size() > 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }
bool IsJpeg(const std::vector<uint8_t>& b) { return b.size() > 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

// The recorded entries of each archive in one pass over its entry headers.
bool ReadEntries(const StartRecord& record, std::vector<std::vector<uint8_t>>& data)
{
    std::map<std::string, std::set<uint64_t>> wanted;
    for (const Entry& e : record.entries)
        wanted[e.archive].insert(e.offset);
    for (const auto& [archive, offsets] : wanted) {
        std::unique_ptr<FILE, int (*)(FILE*)> file(_wfopen(Utf8ToUtf16(archive).c_str(), u"rb"), &std::fclose);
        if (!file)
            return false;
        size_t left = offsets.size();
        uint64_t position = 0;
        while (left > 0) {
            uint8_t header[8];
            if (std::fread(header, 1, 8, file.get()) != 8)
                return false;
            const uint32_t size = ReadLE32(header);
            const uint32_t nameLength = ReadLE32(header + 4);
            position += 8 + nameLength;
            if (fseeko(file.get(), static_cast<off_t>(position), SEEK_SET) != 0)
                return false;
            if (offsets.contains(position)) {
                std::vector<uint8_t>& bytes = data.emplace_back(size);
                if (std::fread(bytes.data(), 1, size, file.get()) != size)
                    return false;
                --left;
            } else if (fseeko(file.get(), static_cast<off_t>(size), SEEK_CUR) != 0) {
                return false;
            }
            position += size;
        }
    }
    return true;
}

LRESULT FloorWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The program's window and context, its data read and decoded, one frame; false where a step
// fails (the probe of the frame ends the child before it returns).
bool RunFloor(const StartRecord& record)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &FloorWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = u"Startup floor";
    if (!RegisterClassW(&windowClass))
        return false;
    const DWORD style = record.fullscreen ? MAIN_WINDOW_STYLE_FULLSCREEN : MAIN_WINDOW_STYLE_WINDOWED;
    RECT rect{0, 0, record.width, record.height};
    AdjustWindowRect(&rect, style, 0);
    const HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, u"Startup floor", style, rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, GetDesktopWindow(), nullptr, instance, nullptr);
    if (!window)
        return false;
    const HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    const int format = ChoosePixelFormat(dc, &pfd);
    if (!format || !SetPixelFormat(dc, format, &pfd))
        return false;
    const HGLRC context = wglCreateContext(dc);
    if (!context || !wglMakeCurrent(dc, context) || !WglInitExtensions())
        return false;

    std::vector<std::vector<uint8_t>> data;
    if (!ReadEntries(record, data))
        return false;
    for (const std::vector<uint8_t>& bytes : data)
        if ((IsPng(bytes) && !Decode(&PngFloor, bytes)) || (IsJpeg(bytes) && !Decode(&JpegFloor, bytes)))
            return false;

    ShowWindow(window, SW_SHOW);
    SetFocus(window);
    return SwapBuffers(dc) != 0;
}

// ---- The bench ----

// The demo in a folder of its own, removed at exit, and what its start reads.
class Startup {
public:
    Startup()
    {
        if (!std::getenv("DISPLAY")) {
            m_error = "no display";
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "startupbench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            m_error = "no scratch folder";
            return;
        }
        m_folder = pattern;
        m_data = m_folder / "demo";
        // The virgin profile's world loads in a process of its own, so the bench never loads one.
        DemoData demo;
        std::string error;
        if (!demo.Build(m_data / "work", error) || !WriteDemoWithEngineProfile(demo, m_data, error)) {
            m_error = "the demo was not built: " + error;
            return;
        }
        // What the program looks up before its first frame.
        std::string answer;
        if (!RunInChild(
                [this](int answer) {
                    EnterFreshState(m_data, m_folder / "record");
                    SetWorldFactory(&MakeRecordingWorld);
                    RunProgram(answer, &SerializeRecord);
                    _exit(1);
                },
                answer) ||
            !ParseRecord(answer, m_record)) {
            m_error = "the program presented no frame";
            return;
        }
    }

    ~Startup()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }

    const std::string& Error() const { return m_error; }
    const StartRecord& Record() const { return m_record; }

    // One whole start of the program, or of the floor: its seconds to the first frame, or < 0;
    // the processor seconds of the child that made it go to cpuSeconds.
    double Program(double& cpuSeconds)
    {
        return Time([](int answer) { RunProgram(answer); }, cpuSeconds);
    }

    double Floor(double& cpuSeconds)
    {
        return Time(
            [this](int answer) {
                EndAtFirstFrame(answer, Clock::now(), {});
                RunFloor(m_record);
            },
            cpuSeconds);
    }

private:
    double Time(const std::function<void(int answer)>& start, double& cpuSeconds)
    {
        const std::filesystem::path home = m_folder / ("run" + std::to_string(++m_runs));
        std::string answer;
        const bool ended = RunInChild(
            [&](int answer) {
                EnterFreshState(m_data, home);
                start(answer);
                _exit(1);
            },
            answer, &cpuSeconds);
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
        return ended && !answer.empty() ? std::stod(answer) : -1.0;
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_data;
    StartRecord m_record;
    std::string m_error;
    int m_runs = 0;
};

Startup& TheStartup()
{
    static Startup startup;
    return startup;
}

void MeasureStarts(benchmark::State& state, double (Startup::*start)(double& cpuSeconds))
{
    Startup& startup = TheStartup();
    if (!startup.Error().empty()) {
        state.SkipWithError(startup.Error().c_str());
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        double cpuSeconds = 0;
        const double seconds = (startup.*start)(cpuSeconds);
        if (seconds < 0) {
            state.SkipWithError("a start presented no frame");
            return;
        }
        state.SetIterationTime(seconds);
        cpu += cpuSeconds;
    }
    double bytes = 0;
    for (const Entry& e : startup.Record().entries)
        bytes += e.size;
    state.counters["entries"] = static_cast<double>(startup.Record().entries.size());
    state.counters["entry_KiB"] = bytes / 1024;
    // The child's own processor time, to its end just after the frame: the rest of a start is
    // waiting, mostly on the display server.
    state.counters["child_cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}

void BM_ProgramStart(benchmark::State& state) { MeasureStarts(state, &Startup::Program); }
BENCHMARK(BM_ProgramStart)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartFloor(benchmark::State& state) { MeasureStarts(state, &Startup::Floor); }
BENCHMARK(BM_StartFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCH_RATIO("start-up / its floor (target at most 1.5)", "BM_ProgramStart/manual_time", "BM_StartFloor/manual_time");

} // namespace
