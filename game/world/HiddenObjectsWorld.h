// The game world: the application world of this game, with its main window, which it rebuilds
// when the display switches between a window and full screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/GameData.h"
#include "core/Result.h"
#include "core/World.h"
#include "game/world/MainWindowInfo.h"
#include "platform/win32/WinTypes.h"

// Events the game world sends through its application callback.
inline constexpr int32_t APP_EVENT_LOAD_BEGIN = 14;
inline constexpr int32_t APP_EVENT_LOAD_END = 15;
inline constexpr int32_t APP_EVENT_LANGUAGE = 18; // parameter: the window

// The parameter is pointer-sized, as it carries a window handle.
using AppCallbackFunc = RESULT (*)(int32_t event, uintptr_t param);

// The callback of a world whose application installed none: does nothing.
RESULT DefaultAppCallback(int32_t event, uintptr_t param);

// The window class of the main window, also the key of the localised title.
inline constexpr const char16_t* MAIN_WINDOW_CLASS = u"Tpx Saga";
// The window property that carries the world.
inline constexpr const char16_t* WORLD_PROPERTY = u"pWorld";

inline constexpr DWORD MAIN_WINDOW_STYLE_FULLSCREEN =
    WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU;
inline constexpr DWORD MAIN_WINDOW_STYLE_WINDOWED =
    WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
static_assert(MAIN_WINDOW_STYLE_FULLSCREEN == 0x96080000 && MAIN_WINDOW_STYLE_WINDOWED == 0x06CA0000);

class CHiddenObjectsWorld : public CWorld {
public:
    // Zero-fills the game state, links it to the world data and sets its construction values.
    CHiddenObjectsWorld();
    ~CHiddenObjectsWorld() override = default;

    // The localised text of a key; defText when there is none. Always 0.
    virtual RESULT GetString(const char16_t* key, const char16_t* defText, char16_t* out, size_t capacity);

    // Reads the player's options before the window exists; 0 only when the whole file was read.
    // language 12 forces no language.
    RESULT LoadOptions(int32_t language);

    // The outer rectangle of a main window whose client area is width x height.
    RECT* ComputeWindowRect(RECT* rect, uint16_t width, uint16_t height, bool fullscreen);
    // Creates the main window into info->hWnd and attaches the world to it: 0 or ERR_FAILED.
    RESULT CreateMainWindow(uint16_t width, uint16_t height, bool fullscreen, uint32_t unused, MainWindowInfo* info);
    // Shows the window and gives it the focus; keeps info for a later SetFullscreen.
    RESULT ShowMainWindow(MainWindowInfo* info);
    // Centres a window on the screen; a full-screen window stays where it is.
    RESULT CenterMainWindow(MainWindowInfo* info);
    // Detaches the world from the window and destroys it.
    RESULT DestroyMainWindow(MainWindowInfo* info);
    // Rebuilds the window and the renderer's video mode for full screen or a window: 0, or
    // ERR_FAILED (the switch flag is cleared either way, and quit is posted when no window is left).
    RESULT SetFullscreen(bool fullscreen);

    // Alt+Enter switches between full screen and a window, once per press; system keys go no
    // further. Every other message goes to the framework.
    RESULT OnMessage(const WorldMessage& message) override;

    GameData m_GameData{};

    AppCallbackFunc m_pfnAppCallback = &DefaultAppCallback;
    MainWindowInfo* m_pWindow = nullptr;
};
