#include "game/world/HiddenObjectsWorld.h"

#include <algorithm>
#include <cstdio>

#include "core/Log.h"
#include "core/ParameterReader.h"
#include "core/TimerFactor.h"
#include "core/WideString.h"
#include "engine/render/3DEngine.h"
#include "game/world/TpxMusicManager.h"
#include "platform/wgl/WinGL.h"
#include "platform/win32/WinDisplay.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessage.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinWindow.h"
#include "ui/screens/InertiaPosition.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/MoreGamesScreen.h"
#include "ui/screens/ScreenLayeredMenu.h"
#include "ui/screens/TouchScreen.h"
#include "ui/screens/TpxBackground.h"
#include "ui/screens/TpxScreenshot.h"
#include "ui/text/LanguageDescriptor.h"
#include "ui/text/VorelFont.h"

namespace {

// The window code's and the loader's log lines are kept but not written.
constexpr bool LOG_WINDOW = false;
constexpr bool LOG_LOAD = false;

constexpr size_t TITLE_CHARS = 260;

int Width(const RECT& rect) { return rect.right - rect.left; }
int Height(const RECT& rect) { return rect.bottom - rect.top; }

void DeclareDpiAware(const char16_t* logPath)
{
    const HMODULE user32 = LoadLibraryW(u"user32.dll");
    if (!user32)
        return;
    if (const FARPROC entry = GetProcAddress(user32, "SetProcessDPIAware")) {
        const auto setProcessDpiAware = reinterpret_cast<BOOL (*)()>(entry);
        if (!setProcessDpiAware())
            Log(logPath, LOG_WINDOW,
                u"# SetProcessDPIAware failed !!! (Can't sets the current process as dots per inch (dpi) aware)\n");
    }
    FreeLibrary(user32);
}

} // namespace

RESULT DefaultAppCallback(int32_t /*event*/, uintptr_t /*param*/) { return ERR_FAILED; }

CHiddenObjectsWorld::CHiddenObjectsWorld()
{
    GameData& gd = m_GameData;
    m_pWorldData->m_pGameData = &gd;
    gd.m_pGameWorld = this;
    gd.m_nTutorialStep = 33;
    gd.m_bTooltipTutorial = 1;
    gd.m_nProfile = 0;
    gd.m_fMusicVolume = 1.0f;
    gd.m_fSoundVolume = 1.0f;
    gd.m_nBrightness = 0xFFFF;
    gd.m_nLanguage = GetSystemLanguage();
}

CHiddenObjectsWorld::~CHiddenObjectsWorld()
{
    WipeText(m_GameData.m_wszPassword);
    ForgetOlderPassword();
    DeleteGameObjects();
    ReleaseTextState();
    FreeProfileTables();
    FreeSoundEntries();
    FreeSoundNames();
    CloseExternalSettings();
}

RESULT CHiddenObjectsWorld::Load(HWND hWnd, uint16_t width, uint16_t height, uint8_t colorDepth, bool fullscreen,
                                 bool resizable, bool vsync, int32_t orientation, const char16_t* dataPath,
                                 uint32_t reserved1, uint32_t reserved2)
{
    WorldData* wd = m_pWorldData;
    const char16_t* logPath = wd->m_szLogPath;
    // The developer's switches first; without a switch file the defaults stay.
    LoadPrefetchParams();
    // The window divided by the scale is the layout size.
    SetVirtualSize(width, height);
    if (CWorld::Load(hWnd, wd->m_wVirtualWidth, wd->m_wVirtualHeight, colorDepth, fullscreen, resizable, vsync,
                     orientation, dataPath, reserved1, reserved2) < 0) {
        Log(logPath, LOG_LOAD, u"# CWorld::Load failed! internal error\n");
        return ERR_FAILED;
    }
    // Resource names keep their whole path.
    Log(logPath, LOG_LOAD, u"# OpenGL implementation (v %S)\n", WglGetVersionString());
    wd->m_nResourceNameSkip = 0;
    // The speed, the external archive and settings, the web and play settings, no game chosen.
    if (LoadGameSettings() < 0)
        return ERR_FAILED;

    // The main font and the text style, then the languages and the strings of the chosen one.
    if (LoadMainFont() < 0)
        return ERR_FAILED;
    LoadTextStyle();
    ProbeLanguages();
    ChooseLanguage();
    if (LoadLanguage(m_GameData.m_nLanguage) < 0) {
        Log(logPath, LOG_LOAD, u"# CHiddenObjectsWorld::Load failed! OnLanguage error\n");
        return ERR_FAILED;
    }
    SendAppEvent(APP_EVENT_LANGUAGE, reinterpret_cast<uintptr_t>(wd->m_hWnd));
    if (OnSymbols() < 0) {
        Log(logPath, LOG_LOAD, u"# CHiddenObjectsWorld::Load failed! OnSymbols error\n");
        return ERR_FAILED;
    }
    if (OnIndivisibleChars() < 0) {
        Log(logPath, LOG_LOAD, u"# CHiddenObjectsWorld::Load failed! OnIndivisibleChars error\n");
        return ERR_FAILED;
    }

    if (LoadMusic() < 0)
        return ERR_FAILED;
    // The toolbar, the hint and the stars.
    if (LoadHudModules() < 0)
        return ERR_FAILED;
    // The intro logos, the background, the screenshot, the touch markers, the credits
    // inertia, the intro and outro menus; the first logo's state.
    if (LoadScreens() < 0)
        return ERR_FAILED;
    // The menu dialog, then the popups that share its navigation buttons.
    if (LoadMenuDialog() < 0)
        return ERR_FAILED;
    if (LoadPopups() < 0)
        return ERR_FAILED;

    if (OnPrepareGame() < 0) {
        Log(logPath, LOG_LOAD, u"# CHiddenObjectsWorld::Load failed! OnPrepareGame error\n");
        return ERR_FAILED;
    }
    // The timed mode's extra seconds, the first dialog, the summaries of the profile files.
    if (m_GameData.m_bTimeAttack)
        ApplyTimeAttackSettings();
    if (m_pMenuDialog)
        m_pMenuDialog->ShowDialog(0);
    if (LoadProfileSummaries() < 0)
        return ERR_OUT_OF_MEMORY;
    // The load is not one long frame.
    ShowCursor(1);
    if (m_pTimerFactor)
        m_pTimerFactor->Tick();
    return 0;
}

RESULT CHiddenObjectsWorld::Unload()
{
    // The options and a started game are saved; failures are not shown. A game can only have
    // been chosen in the menu dialog.
    SaveOptions();
    if (m_pMenuDialog)
        SaveStartedProfile();

    // What the world made, in a fixed order.
    ReleaseMainFont();
    UnloadMusic();
    ReleaseHudModules();
    ReleaseScreens();
    ReleaseMoreGamesScreen();
    ReleaseWebScoring();
    ReleaseMenus();
    ReleaseGameScreens();

    // The tables of the profiles, the strings and the sounds.
    FreeProfileTables();
    FreeStrings();
    FreeSoundEntries();
    FreeSoundNames();

    // A popup that cannot be unloaded ends the Unload; the destructor deletes the rest.
    if (ReleasePopups() < 0)
        return ERR_FAILED;

    // The long texts, the external archive and settings, then the framework's part.
    delete[] m_pCreditsText;
    m_pCreditsText = nullptr;
    Unload_Legals();
    CloseMoreGames();
    CloseExternalSettings();
    return CWorld::Unload();
}

void CHiddenObjectsWorld::ReleaseMainFont()
{
    GameData& gd = m_GameData;
    if (m_pMainFont) {
        m_pMainFont->Release();
        delete m_pMainFont;
        m_pMainFont = nullptr;
    }
    gd.m_pFont = nullptr;
    gd.m_pCharsetPagesPacker = nullptr;
}

void CHiddenObjectsWorld::ReleaseTextState()
{
    ReleaseMainFont();
    FreeStrings();
    delete[] m_pCreditsText;
    m_pCreditsText = nullptr;
    Unload_Legals();
    CloseMoreGames();
}

RECT* CHiddenObjectsWorld::ComputeWindowRect(RECT* rect, uint16_t width, uint16_t height, bool fullscreen)
{
    *rect = RECT{0, 0, width, height};
    AdjustWindowRect(rect, fullscreen ? MAIN_WINDOW_STYLE_FULLSCREEN : MAIN_WINDOW_STYLE_WINDOWED, 0);
    return rect;
}

RESULT CHiddenObjectsWorld::CreateMainWindow(uint16_t width, uint16_t height, bool fullscreen, uint32_t /*unused*/,
                                             MainWindowInfo* info)
{
    DeclareDpiAware(m_pWorldData->m_szLogPath);

    RECT rect;
    ComputeWindowRect(&rect, width, height, fullscreen);
    char16_t title[TITLE_CHARS];
    GetString(MAIN_WINDOW_CLASS, m_GameData.m_wszAppName, title, TITLE_CHARS);

    info->hWnd = CreateWindowExW(
        0, MAIN_WINDOW_CLASS, title, fullscreen ? MAIN_WINDOW_STYLE_FULLSCREEN : MAIN_WINDOW_STYLE_WINDOWED, rect.left,
        rect.top, Width(rect), Height(rect), GetDesktopWindow(), nullptr, info->hInstance, nullptr);
    if (!info->hWnd)
        return ERR_FAILED;
    SetPropW(info->hWnd, WORLD_PROPERTY, this);
    return 0;
}

RESULT CHiddenObjectsWorld::ShowMainWindow(MainWindowInfo* info)
{
    m_pWindow = info;
    ShowWindow(info->hWnd, SW_SHOW);
    UpdateWindow(info->hWnd);
    SetFocus(info->hWnd);
    return 0;
}

RESULT CHiddenObjectsWorld::CenterMainWindow(MainWindowInfo* info)
{
    if (m_pWorldData->m_bFullscreen)
        return 0;
    RECT rect;
    if (!GetWindowRect(info->hWnd, &rect))
        return 0;
    // Centred by its real outer size; a window larger than the screen keeps its caption on it.
    const int width = Width(rect);
    const int height = Height(rect);
    const int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    const int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    SetWindowPos(info->hWnd, HWND_NOTOPMOST, x, y, width, height, SWP_SHOWWINDOW);
    return 0;
}

RESULT CHiddenObjectsWorld::DestroyMainWindow(MainWindowInfo* info)
{
    RemovePropW(info->hWnd, WORLD_PROPERTY);
    DestroyWindow(info->hWnd);
    info->hWnd = nullptr;
    return 0;
}

RESULT CHiddenObjectsWorld::SetFullscreen(bool fullscreen)
{
    WorldData* wd = m_pWorldData;
    if (fullscreen == (wd->m_bFullscreen != 0))
        return 0;
    if (!m_p3DEngine || !m_pWindow)
        return ERR_FAILED;

    // While it is set, the window's destruction is not taken for the end of the program.
    wd->m_bSwitchingDisplay = 1;
    const auto fail = [&] {
        wd->m_bSwitchingDisplay = 0;
        if (!m_pWindow->hWnd)
            PostQuitMessage(0);
        return ERR_FAILED;
    };

    if (m_p3DEngine->ReleaseVideoMode(true) < 0)
        return fail();
    DestroyMainWindow(m_pWindow);
    if (CreateMainWindow(wd->m_wVirtualWidth, wd->m_wVirtualHeight, fullscreen, wd->m_nColorDepth, m_pWindow) < 0)
        return fail();
    if (m_p3DEngine->SetVideoMode(m_pWindow->hWnd, wd->m_wVirtualWidth, wd->m_wVirtualHeight, fullscreen,
                                  wd->m_nColorDepth, true) < 0)
        return fail();
    // The renderer draws into the new window now.
    ReleaseDestroyedWindows();
    CenterMainWindow(m_pWindow);
    ShowMainWindow(m_pWindow);

    // The new window may not have the size of the old one: the scale follows it.
    RECT client;
    if (GetClientRect(m_pWindow->hWnd, &client))
        OnResize(static_cast<uint16_t>(Width(client)), static_cast<uint16_t>(Height(client)));

    wd->m_bSwitchingDisplay = 0;
    PostMessageW(m_pWindow->hWnd, WM_SETCURSOR, 0, 0);
    return 0;
}
