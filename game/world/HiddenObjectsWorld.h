// The game world: the application world of this game. It owns the game state block, the main
// font, the string tables and the screens, and keeps the main window, which it rebuilds when the
// display switches between a window and full screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/GameData.h"
#include "core/MathHelper.h"
#include "core/PointerList.h"
#include "core/Result.h"
#include "core/World.h"
#include "game/world/MainWindowInfo.h"
#include "game/world/ScreenState.h"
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

class CPakEntryStream;
class CVorelFont;
struct StringsFile;

// Units of the credits text.
inline constexpr size_t CREDITS_TEXT_CHARS = 4096;

class CHiddenObjectsWorld : public CWorld {
public:
    // Zero-fills the game state, links it to the world data and sets its construction values.
    CHiddenObjectsWorld();
    // Frees whatever a missing Unload left.
    ~CHiddenObjectsWorld() override;

    // The framework's Load, then the main font, the languages and the strings, and the first
    // screen. The last three arguments are not used.
    RESULT Load(HWND hWnd, uint16_t width, uint16_t height, uint8_t colorDepth, bool fullscreen, bool resizable,
                bool vsync, int32_t orientation, const char16_t* dataPath, uint32_t reserved1,
                uint32_t reserved2) override;
    // Frees the font and the tables, closes the external archive, then the framework's Unload.
    RESULT Unload() override;
    // One frame of the current screen: 0.
    RESULT Move() override;
    void Render() override;

    // The localised title (main string 1, in Unicode); defText before any language is loaded.
    // The key is not used. Always 0.
    virtual RESULT GetString(const char16_t* key, const char16_t* defText, char16_t* out, size_t capacity);

    // The application name from the game settings, the data folder and the raw folder. Always 0.
    RESULT InitPaths();
    // An archive entry as a stream, positioned after its RawHeader when check is set: null when it
    // is missing (last error RAW_ERROR_MISSING), of another version (RAW_ERROR_VERSION) or of
    // another application. archive null means the main archive. The caller closes and deletes it.
    CPakEntryStream* OpenRaw(const char16_t* name, bool check, PackerFile* archive);
    // The external archive when it is open, else null (the main archive).
    PackerFile* ExternalArchive();

    // Makes language 0..11 current with its main and commons strings: 0, or ERR_FAILED with the
    // old table and language kept (a charset page that fails leaves the new table in place).
    RESULT LoadLanguage(int32_t language);
    // The symbol table: the charset font's file, else the built-in one.
    RESULT OnSymbols();
    // The two no-break lists of line wrapping. Always 0.
    RESULT OnIndivisibleChars();
    // Reads one strings file as lines into buffer (CREDITS_TEXT_CHARS units); archive null means
    // the main archive.
    RESULT OnWhoisTextEx(const char16_t* path, char16_t* buffer, PackerFile* archive);
    // The wrapped and measured credits text of a language, scrolled in from the bottom.
    RESULT OnWhoisText(int32_t language);
    // The legal texts of a language as lines in m_listLegals, and their freeing.
    RESULT Load_Legals(int32_t language);
    void Unload_Legals();
    // The more-games strings of a language into the more-games table, and their freeing.
    RESULT Load_MoreGames(int32_t language);
    void Unload_MoreGames();

    // Changes the screen at once, or at the end of the next Render when queued.
    void SetNextState(int32_t state, bool queued);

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

    float m_fSpeedFactor = 1.0f; // multiplier of the frame time
    int32_t m_nState = STATE_MENU_FADE;
    int32_t m_nPrevState = STATE_NONE;
    int32_t m_nNextState = STATE_NONE; // queued; STATE_NONE when nothing is
    uint8_t m_bInputLocked = 0;        // pointer messages wait for the next Move
    uint8_t m_bScrollIntro = 1;        // the credits or legal text still enters from the bottom
    float m_fScrollPos = 0.0f;
    CVector3 m_vScrollExtent{0.0f, 0.0f, 0.0f};
    CVorelFont* m_pMainFont = nullptr;
    CPointerList m_listLegals;          // LegalLine*, in file order
    char16_t* m_pCreditsText = nullptr; // CREDITS_TEXT_CHARS units, wrapped

    AppCallbackFunc m_pfnAppCallback = &DefaultAppCallback;
    MainWindowInfo* m_pWindow = nullptr;

private:
    RESULT LoadMainFont();
    RESULT LoadCharsetFont();
    void LoadTextStyle();
    bool ReadLanguageFile(int32_t language, const char16_t* part, StringsFile& out, bool report);
    void ProbeLanguages();
    void ChooseLanguage();
    void FreeStrings();
    // Frees the font, the string tables and the long texts.
    void ReleaseTextState();
    void MoveCredits();
    void RenderCredits();
    void SendAppEvent(int32_t event, uintptr_t param);
};
