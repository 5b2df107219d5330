#include "game/world/HiddenObjectsWorld.h"

#include <algorithm>

#include "core/Log.h"
#include "core/ParameterReader.h"
#include "core/WideString.h"
#include "engine/render/3DEngine.h"
#include "platform/win32/WinDisplay.h"
#include "platform/win32/WinMessage.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinWindow.h"

namespace {

// The window code's log lines are kept but not written.
constexpr bool LOG_WINDOW = false;

constexpr size_t TITLE_CHARS = 260;

// One full-screen switch per Alt+Enter press: set by the key-down, cleared by any system key-up.
bool g_bAltEnterLatch = false;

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
}

RESULT CHiddenObjectsWorld::GetString(const char16_t* /*key*/, const char16_t* defText, char16_t* out,
                                      size_t capacity)
{
    // The strings files are not read yet, so every key gives its default.
    if (out && capacity)
        StrCopyW(out, capacity, defText ? defText : u"");
    return 0;
}

RESULT CHiddenObjectsWorld::LoadOptions(int32_t /*language*/)
{
    const CParameterReader* game = m_pWorldData->m_pGameParams;
    if (game)
        game->GetString(u"PATH", u"APP_NAME", u"undefined", m_GameData.m_wszAppName, APP_NAME_CHARS);
    else
        StrCopyW(m_GameData.m_wszAppName, APP_NAME_CHARS, u"undefined");
    // The options file comes with the player's saved state; until then nothing is read and the
    // settings texts decide.
    return ERR_FAILED;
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

    info->hWnd = CreateWindowExW(0, MAIN_WINDOW_CLASS, title,
                                 fullscreen ? MAIN_WINDOW_STYLE_FULLSCREEN : MAIN_WINDOW_STYLE_WINDOWED, rect.left,
                                 rect.top, Width(rect), Height(rect), GetDesktopWindow(), nullptr, info->hInstance,
                                 nullptr);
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

RESULT CHiddenObjectsWorld::OnMessage(const WorldMessage& message)
{
    switch (message.message) {
    case WM_SYSKEYDOWN:
        if (message.wParam == static_cast<WPARAM>(VK_RETURN) && (message.lParam & 1)) {
            if (!g_bAltEnterLatch && SetFullscreen(m_pWorldData->m_bFullscreen == 0) < 0)
                PostQuitMessage(0);
            g_bAltEnterLatch = true;
        }
        return 0;
    case WM_SYSKEYUP:
        g_bAltEnterLatch = false;
        return 0;
    default:
        return CWorld::OnMessage(message);
    }
}
