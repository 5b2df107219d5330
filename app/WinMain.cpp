/*
 * Runs the program from start-up to shut-down around one game world. wWinMain builds things in a
 * fixed order, settings, world, modules, window, load, and records its progress in a Startup, so
 * that AbandonStart can undo just what exists when a step fails. Frames are driven in one of two
 * ways: by WM_TIMER messages that reach WndProc, or by RunLoopFrame whenever the queue has been
 * emptied. Both store the window's state in the world data before they call FrameStep. WndProc
 * finds its world through a window property, and the module list, settings texts and world factory
 * come from g_seams, which must be changed before wWinMain runs to have an effect.
 */
#include "app/WinMain.h"

#include <array>
#include <memory>
#include <new>

#include "core/Format.h"
#include "core/Log.h"
#include "core/MemoryParameterFile.h"
#include "core/ModuleRegistry.h"
#include "core/PackerFile.h"
#include "core/PlatformSettings.h"
#include "core/PlatformTables.h"
#include "core/SelectPlatform.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "engine/audio/AudioEngineDX81.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "engine/network/NetworkEngineOS.h"
#include "engine/opengl/3DEngineGL.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/OptionsFile.h"
#include "minigames/MiniGames.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessage.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinTime.h"
#include "platform/win32/WinWindow.h"
#include "ui/text/LanguageDescriptor.h"

namespace {

// The shell's log lines are kept but not written.
constexpr bool LOG_SHELL = false;

// The closing backslash is needed, because the archive and log names are appended directly.
constexpr const char16_t* DATA_FOLDER = u"Data_full_Win32\\";
constexpr int APP_VERSION_MAJOR = 1;
constexpr int APP_VERSION_MINOR = 203;
// Has to equal the id under which AppResources.cpp registers the icon.
constexpr int ICON_RESOURCE = 131;
constexpr size_t TITLE_CHARS = 260;
constexpr size_t BOX_TEXT_CHARS = 512;

constexpr const char16_t* LOADING_ERROR_TEXT = u"An error occurred while loading.\n\nThe application will now exit.";
constexpr const char16_t* DATA_PATH_WARNING_TEXT = u"The Data path is unreachable.\n\nThe application will now exit.";

// The module implementations of this program, in registration order: 3D "DirectX 8.1",
// 3D "OpenGL 1.2", audio "DirectX Audio 8.1", network "Default OS Network".
constexpr std::array<ModuleRegistrationFunc, 4> PROGRAM_MODULES = {
    &Register3DModuleDX81,
    &Register3DModuleGL,
    &RegisterAudioModuleDX81,
    &RegisterNetworkModuleOS,
};

// The caller owns the world and deletes it. The mini-games are registered here, before the world
// is given its settings or loaded.
CHiddenObjectsWorld* MakeProgramWorld()
{
    auto* world = new CHiddenObjectsWorld();
    RegisterMiniGames(*world);
    return world;
}

// The member initialisers are the program's own set-up, so a freshly made ShellSeams is also the
// reset state.
struct ShellSeams {
    // A span does not own its elements, so a list put here has to outlive the start that reads it.
    std::span<const ModuleRegistrationFunc> registrations{PROGRAM_MODULES};
    SettingsText engineText{};
    SettingsText gameText{};
    WorldFactoryFunc makeWorld = &MakeProgramWorld;
};
ShellSeams g_seams;

SettingsText EngineText() { return g_seams.engineText.m_pData ? g_seams.engineText : GetEngineDefaultsText(); }
SettingsText GameText() { return g_seams.gameText.m_pData ? g_seams.gameText : GetGameDefaultsText(); }

// Builds the caption from the version, for example "Error (v1,203)", and appends the world's last
// error in brackets below the sentence. A null world data or an empty error text leaves the
// sentence alone.
void ShowStartupBox(bool warning, const char16_t* sentence, const WorldData* withLastError)
{
    char16_t caption[64];
    FormatString(caption, warning ? u"Warning (v%d,%03d)" : u"Error (v%d,%03d)", APP_VERSION_MAJOR, APP_VERSION_MINOR);
    char16_t text[BOX_TEXT_CHARS];
    const bool detail = withLastError && withLastError->m_szLastError[0];
    FormatString(text, u"%s%s%s%s", sentence, detail ? u"\n\n(" : u"", detail ? withLastError->m_szLastError : u"",
                 detail ? u")" : u"");
    MessageBoxW(nullptr, text, caption, MB_SETFOREGROUND | (warning ? MB_ICONWARNING : MB_ICONERROR));
}

void ShowErrorBox(const WorldData* withLastError) { ShowStartupBox(false, LOADING_ERROR_TEXT, withLastError); }

// What a start has made so far, released in reverse order when it fails or ends.
struct Startup {
    MainWindowInfo info{};
    std::unique_ptr<CMemoryParameterFile> engineParams;
    std::unique_ptr<CMemoryParameterFile> gameParams;
    // A plain pointer, unlike the parameter files, because the world has to be deleted at an exact
    // point: after its window and its Unload, but before the parameter files it was given.
    CHiddenObjectsWorld* world = nullptr;
    bool classRegistered = false;
    // Set just before Load is called, not after it succeeds, so that a Load that fails halfway is
    // still followed by Unload.
    bool loadCalled = false;
};

// A failed start: the window goes first, so that no message reaches a world being deleted.
int AbandonStart(Startup& startup)
{
    if (startup.world && startup.info.hWnd)
        startup.world->DestroyMainWindow(&startup.info);
    // The class goes after the window, because Windows refuses to unregister a class that still
    // has windows.
    if (startup.classRegistered)
        UnregisterClassW(MAIN_WINDOW_CLASS, startup.info.hInstance);
    if (startup.world && startup.loadCalled)
        startup.world->Unload();
    // Comes after Unload, which may still need the native window for the renderer that draws into
    // it.
    ReleaseDestroyedWindows();
    delete startup.world;
    startup.world = nullptr;
    // The world was handed pointers to both readers in SetParameters, so they are freed only once
    // it is gone.
    startup.engineParams.reset();
    startup.gameParams.reset();
    return -1;
}

// Called right before each FrameStep, so that a frame sees the present minimised and focus state.
void StoreWindowState(WorldData* wd, HWND hwnd)
{
    wd->m_bIconic = IsIconic(hwnd) ? 1 : 0;
    wd->m_bFocused = GetFocus() == hwnd ? 1 : 0;
}

// Keeps an empty queue apart from the end of the loop: the first lets a frame run or the thread
// wait, the second stops everything.
enum class Taken { NOTHING, DISPATCHED, END };

// One waiting message translated and dispatched; WM_QUIT and WM_CLOSE are taken but end the loop.
Taken DispatchOneMessage()
{
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        return Taken::NOTHING;
    // A queued WM_CLOSE is not dispatched, so the default procedure cannot destroy the window
    // here. It stays alive for the ordered shut-down in wWinMain.
    if (message.message == WM_QUIT || message.message == WM_CLOSE)
        return Taken::END;
    // Has to precede the dispatch: it turns key presses into character messages, which are posted
    // to the queue for a later turn.
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return Taken::DISPATCHED;
}

void RunMessageLoop(CHiddenObjectsWorld* world, const MainWindowInfo& info, UINT timerPeriod, uint32_t sleep)
{
    // Without a frame timer, a frame runs each time the queue is empty.
    if (!timerPeriod) {
        // A failed frame ends the loop just as a quit does. In both cases wWinMain goes on to its
        // normal shut-down.
        while (RunLoopFrame(world, info) == LoopFrame::RAN)
            if (sleep)
                Sleep(sleep);
        return;
    }
    // A window timer dies with its window, and a display switch replaces the window.
    HWND timerWindow = info.hWnd;
    for (;;) {
        // info is a reference, so a handle replaced while a message was dispatched shows up here.
        // Without a new timer the loop would wait for WM_TIMER messages that no longer come.
        if (info.hWnd && info.hWnd != timerWindow) {
            SetTimer(info.hWnd, 0, timerPeriod, nullptr);
            timerWindow = info.hWnd;
        }
        // Takes one message per turn rather than emptying the queue, so that the window check
        // above runs between messages.
        const Taken taken = DispatchOneMessage();
        if (taken == Taken::END) {
            KillTimer(info.hWnd, 0);
            return;
        }
        // The frames come with WM_TIMER; until then nothing needs the processor.
        if (taken == Taken::NOTHING)
            WaitMessage();
    }
}

// Goes through the audio, network and 3D slots in that order and passes over a slot without a
// descriptor. The input slot is not reported.
void LogFailedModules(const WorldData* wd, const char16_t* logPath)
{
    for (const int type : {MODULE_AUDIO, MODULE_NETWORK, MODULE_3D}) {
        const ModuleDescriptor* descriptor = wd->m_aModules[type].m_pDescriptor;
        if (descriptor)
            Log(logPath, LOG_SHELL, u"# ValidateModules failed! (\"%s\", \"%s\")\n", DATA_FOLDER,
                descriptor->m_szLongName);
    }
}

// Starts from an empty struct and reads the [WORLD] section; the last argument of each read is the
// value used when the key is absent. The module numbers are constants, not settings, and the
// dialog receives them along with the rest before ValidateModules does.
void FillPlatformSettings(PlatformSettings& settings, const CParameterReader& engine)
{
    settings = PlatformSettings{};
    settings.m_bAskMeOnStart = engine.GetBool(u"WORLD", u"ASK_ME_ON_START", false);
    settings.m_w3DModule = 2;
    settings.m_wAudioModule = 2;
    settings.m_wInputModule = 0;
    settings.m_wNetworkModule = 1;
    settings.m_wWidth = static_cast<uint16_t>(engine.GetShort(u"WORLD", u"WIDTH", 1024));
    settings.m_wHeight = static_cast<uint16_t>(engine.GetShort(u"WORLD", u"HEIGHT", 768));
    settings.m_nColorDepth = static_cast<uint8_t>(engine.GetChar(u"WORLD", u"COLOR_DEPTH", 32));
    settings.m_bFullscreen = engine.GetBool(u"WORLD", u"FULLSCREEN", true);
    settings.m_bResizable = engine.GetBool(u"WORLD", u"RESIZABLE", false);
    settings.m_bVSync = engine.GetBool(u"WORLD", u"V_SYNC_ENABLE", true);
    // Zero lets ReadPlatformDefaults replace the size and the fullscreen flag later on.
    settings.m_bForceSettings = 0;
    settings.m_dwDisableControls = 0;
    settings.m_dwOrientation = 1;
}

// Builds the keys from the platform's upper-case name and reads them from [CAMERA]. Each present
// value is the fallback of its own read, so a missing key changes nothing. An unknown platform
// uses the Win32 name.
void ReadPlatformDefaults(PlatformSettings& settings, const CParameterReader& game, int32_t platform)
{
    const PlatformInfo* row = GetPlatformInfo(platform);
    const char16_t* name = row ? row->m_szUpperName : g_aPlatforms[PLATFORM_WIN32].m_szUpperName;
    char16_t key[64];
    FormatString(key, u"DEFAULT_%s_WIDTH", name);
    settings.m_wWidth = static_cast<uint16_t>(game.GetInt(u"CAMERA", key, settings.m_wWidth));
    FormatString(key, u"DEFAULT_%s_HEIGHT", name);
    settings.m_wHeight = static_cast<uint16_t>(game.GetInt(u"CAMERA", key, settings.m_wHeight));
    FormatString(key, u"DEFAULT_%s_FULLSCREEN", name);
    settings.m_bFullscreen = game.GetBool(u"CAMERA", key, settings.m_bFullscreen != 0);
}

} // namespace

UINT FrameTimerPeriod(int32_t framesPerSecond)
{
    if (framesPerSecond <= 0)
        return 0;
    // The fraction is dropped: 60 frames per second give 16 ms. Above 1000 the result would be 0,
    // which means no timer, so it is raised to 1.
    const UINT period = static_cast<UINT>(1000.0 / framesPerSecond);
    return period ? period : 1;
}

ATOM RegisterMainWindowClass(HINSTANCE instance)
{
    WNDCLASSW windowClass{};
    windowClass.style = 0;
    windowClass.lpfnWndProc = &WndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    // The icon must already be registered, which main does before it calls wWinMain.
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ICON_RESOURCE));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = MAIN_WINDOW_CLASS;
    return RegisterClassW(&windowClass);
}

bool DispatchWaitingMessages()
{
    for (;;) {
        const Taken taken = DispatchOneMessage();
        // An empty queue returns true. An end message returns false at once and leaves whatever is
        // queued behind it.
        if (taken != Taken::DISPATCHED)
            return taken == Taken::NOTHING;
    }
}

LoopFrame RunLoopFrame(CHiddenObjectsWorld* world, const MainWindowInfo& info)
{
    // A quit is answered before the world is touched, so no further frame runs after it.
    if (!DispatchWaitingMessages())
        return LoopFrame::QUIT;
    StoreWindowState(world->m_pWorldData, info.hWnd);
    return world->FrameStep() < 0 ? LoopFrame::FAILED : LoopFrame::RAN;
}

int wWinMain(HINSTANCE instance, HINSTANCE prevInstance, const char16_t* cmdLine, int showCommand)
{
    // A start without arguments raises a running instance instead.
    if (!cmdLine || !cmdLine[0]) {
        // The check comes before anything is created, so the early return has nothing to release.
        // With arguments on the command line it is skipped, and a second instance can run.
        if (const HWND running = FindWindowW(MAIN_WINDOW_CLASS, nullptr)) {
            SetForegroundWindow(running);
            ShowWindow(running, SW_SHOW);
            return -1;
        }
    }

    Startup startup;
    // The window handle starts as null, which tells AbandonStart that there is no window yet.
    startup.info = MainWindowInfo{instance, prevInstance, cmdLine, showCommand, nullptr};

    // The data folder and the two compiled-in settings texts.
    char16_t dataPath[MAX_PATH_CHARS];
    StrCopyW(dataPath, MAX_PATH_CHARS, DATA_FOLDER);
    const SettingsText engineText = EngineText();
    const SettingsText gameText = GameText();
    startup.engineParams = std::make_unique<CMemoryParameterFile>(engineText.m_pData, engineText.m_nSize);
    startup.gameParams = std::make_unique<CMemoryParameterFile>(gameText.m_pData, gameText.m_nSize);
    CParameterReader& engine = *startup.engineParams;
    CParameterReader& game = *startup.gameParams;

    // Without an application name there is no data to look for.
    char16_t appName[APP_NAME_CHARS];
    game.GetString(u"PATH", u"APP_NAME", u"", appName, APP_NAME_CHARS);
    if (!appName[0]) {
        ShowStartupBox(true, DATA_PATH_WARNING_TEXT, nullptr);
        return AbandonStart(startup);
    }

    // The log lies beside the data folder.
    char16_t logPath[MAX_PATH_CHARS];
    // The path climbs out of the data folder: for a name of Game it is
    // Data_full_Win32\..\Game.log.
    FormatString(logPath, u"%s..\\%s.log", dataPath, appName);
    Log(logPath, LOG_SHELL, u"# STARTED...\n");

    // The game world, told that it runs on Windows with the charset font.
    CHiddenObjectsWorld* world = startup.world = g_seams.makeWorld();
    WorldData* wd = world->m_pWorldData;
    world->m_pfnAppCallback = &OnApplicationEvent;
    world->m_GameData.m_bForceCharset = 1;
    world->m_GameData.m_nPlatform = PLATFORM_WIN32;

    // The main archive and the framework's settings.
    char16_t archivePath[MAX_PATH_CHARS];
    FormatString(archivePath, u"%s%s_full_%s.pak", dataPath, appName, g_aPlatforms[PLATFORM_WIN32].m_szMixedName);
    Log(logPath, LOG_SHELL, u"# RES__PACKER build : \"%s\"\n", archivePath);
    if (world->SetParameters(&engine, &game, nullptr, archivePath, 0, &LookupEntry, logPath) < 0) {
        // The box is shown before AbandonStart deletes the world from which wd was taken.
        ShowErrorBox(wd);
        return AbandonStart(startup);
    }

    // The module implementations; a registration that fails has simply registered nothing.
    for (const ModuleRegistrationFunc registration : g_seams.registrations)
        registration(world);

    // The platform settings, the settings dialog when asked for, and the modules they name.
    PlatformSettings settings;
    FillPlatformSettings(settings, engine);
    // The dialog opens only when the setting asks for it; otherwise the values just read stand. A
    // negative result ends the start.
    if (settings.m_bAskMeOnStart && SelectPlatform(&settings, &engine, wd) < 0) {
        Log(logPath, LOG_SHELL, u"# SelectPlatform failed! \"%s\"\n", dataPath);
        ShowErrorBox(nullptr);
        return AbandonStart(startup);
    }
    if (ValidateModules(settings.m_w3DModule, settings.m_wAudioModule, settings.m_wInputModule,
                        settings.m_wNetworkModule, wd) < 0) {
        LogFailedModules(wd, logPath);
        ShowErrorBox(nullptr);
        return AbandonStart(startup);
    }

    // The game's layout size, then the player's choice, then a held Shift.
    if (!settings.m_bForceSettings)
        ReadPlatformDefaults(settings, game, world->m_GameData.m_nPlatform);
    // From here each step overrides the one before. Only the fullscreen flag is taken from the
    // options, and a failed LoadOptions leaves it as it was.
    if (world->LoadOptions(LANGUAGE_NONE) >= 0)
        settings.m_bFullscreen = wd->m_bFullscreen;
    // The sign bit of GetKeyState is set while the key is down, so holding Shift forces a window
    // whatever the settings say.
    if (GetKeyState(VK_SHIFT) < 0)
        settings.m_bFullscreen = 0;

    if (!RegisterMainWindowClass(instance)) {
        ShowErrorBox(nullptr);
        return AbandonStart(startup);
    }
    // Set only after success, so a failed start never unregisters a class it did not register.
    startup.classRegistered = true;

    // The main window and its title.
    const bool fullscreen = settings.m_bFullscreen != 0;
    // Fills in startup.info.hWnd, which the title, the load, the timer and AbandonStart all read
    // afterwards.
    if (world->CreateMainWindow(settings.m_wWidth, settings.m_wHeight, fullscreen, settings.m_bResizable,
                                &startup.info) < 0) {
        ShowErrorBox(wd);
        return AbandonStart(startup);
    }
    char16_t title[TITLE_CHARS];
    FormatString(title, u"%s - %s", MAIN_WINDOW_CLASS, appName);
    SetWindowTextW(startup.info.hWnd, title);

    // The game world's load, then the window centred and shown.
    startup.loadCalled = true;
    if (world->Load(startup.info.hWnd, settings.m_wWidth, settings.m_wHeight, settings.m_nColorDepth, fullscreen,
                    settings.m_bResizable != 0, settings.m_bVSync != 0, 1, DATA_FOLDER, 0xFFFF, 0xFFFF) < 0) {
        ShowErrorBox(wd);
        return AbandonStart(startup);
    }
    if (world->CenterMainWindow(&startup.info) < 0 || world->ShowMainWindow(&startup.info) < 0) {
        ShowErrorBox(wd);
        return AbandonStart(startup);
    }

    // Frames from a window timer, or whenever the queue is empty, until the loop ends.
    const UINT timerPeriod = FrameTimerPeriod(engine.GetInt(u"WORLD", u"FRAME_TIMER", 0));
    uint32_t sleep = static_cast<uint32_t>(engine.GetInt(u"WORLD", u"SLEEP_TIMER", 0));
    if (timerPeriod) {
        // With no callback given, the timer sends WM_TIMER to WndProc, which runs the frame. The
        // sleep is cleared because the timer already sets the pace.
        SetTimer(startup.info.hWnd, 0, timerPeriod, nullptr);
        sleep = 0;
    }
    RunMessageLoop(world, startup.info, timerPeriod, sleep);

    // Shut-down. The native window outlives the world's Unload, which releases the renderer that
    // draws into it.
    if (world->DestroyMainWindow(&startup.info) < 0) {
        ShowErrorBox(wd);
        return AbandonStart(startup);
    }
    UnregisterClassW(MAIN_WINDOW_CLASS, instance);
    // Keeps the record true to what still exists, like the null world below.
    startup.classRegistered = false;
    world->Unload();
    ReleaseDestroyedWindows();
    delete world;
    startup.world = nullptr;
    startup.engineParams.reset();
    startup.gameParams.reset();
    Log(logPath, LOG_SHELL, u"# ENDED.\n");
    return 0;
}

LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The property is missing until it has been attached to the window, so earlier messages go
    // straight to the default procedure.
    auto* world = static_cast<CHiddenObjectsWorld*>(GetPropW(hwnd, WORLD_PROPERTY));
    if (world) {
        if (message == WM_TIMER) {
            StoreWindowState(world->m_pWorldData, hwnd);
            // A window procedure cannot end the loop itself. The posted WM_QUIT does so when
            // DispatchOneMessage takes it.
            if (world->FrameStep() < 0)
                PostQuitMessage(0);
        }
        const WorldMessage worldMessage{hwnd, message, wParam, lParam};
        // The world sees every message, WM_TIMER included. A negative answer skips the default
        // handling and is returned as -1.
        if (world->OnMessage(worldMessage) < 0)
            return -1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

RESULT OnApplicationEvent(int32_t event, uintptr_t param)
{
    if (event != APP_EVENT_LANGUAGE)
        return 0;
    // For the language event the parameter carries the window handle. Other events have returned
    // before this cast.
    const HWND hwnd = reinterpret_cast<HWND>(param);
    auto* world = static_cast<CHiddenObjectsWorld*>(GetPropW(hwnd, WORLD_PROPERTY));
    if (!world)
        return 0;
    char16_t title[TITLE_CHARS];
    // Fetches the title from the world's texts, so it replaces the one wWinMain composed from the
    // class and application names.
    world->GetString(MAIN_WINDOW_CLASS, u"", title, TITLE_CHARS);
    SetWindowTextW(hwnd, title);
    return 0;
}

void SetModuleRegistrations(std::span<const ModuleRegistrationFunc> registrations)
{
    g_seams.registrations = registrations;
}

// Replaces both texts together. One whose data pointer is null selects the compiled-in text when
// EngineText or GameText is asked.
void SetSettingsTexts(SettingsText engineText, SettingsText gameText)
{
    g_seams.engineText = engineText;
    g_seams.gameText = gameText;
}

void SetWorldFactory(WorldFactoryFunc factory) { g_seams.makeWorld = factory ? factory : &MakeProgramWorld; }

void ResetShellSeams() { g_seams = ShellSeams{}; }
