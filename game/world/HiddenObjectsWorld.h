// The game world: the application world of this game. It owns the game state block, the main
// font, the string tables and the screens, and keeps the main window, which it rebuilds when the
// display switches between a window and full screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/GameData.h"
#include "core/MathHelper.h"
#include "core/PointerList.h"
#include "core/Result.h"
#include "core/Stream.h"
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

class CInertiaPosition;
class CPakEntryStream;
class CScreenLayeredMenu;
class CTouchScreen;
class CTpxBackground;
class CTpxScreenshot;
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

    // The framework's Load, then the main font, the languages and the strings, the full-screen
    // companions and the menus. It ends in the first logo's state, or in the menu fade when no
    // logo was loaded. The last three arguments are not used.
    RESULT Load(HWND hWnd, uint16_t width, uint16_t height, uint8_t colorDepth, bool fullscreen, bool resizable,
                bool vsync, int32_t orientation, const char16_t* dataPath, uint32_t reserved1,
                uint32_t reserved2) override;
    // Frees the font, the screens, the menus and the tables, closes the external archive, then the
    // framework's Unload.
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

    // Changes the screen at once, or at the end of the next Render when queued; the click that
    // caused it is forgotten either way.
    void SetNextState(int32_t state, bool queued);
    // The pointer's place from the screen centre, -1 to 1 each way, into the parallax offset of
    // the menus; with slide, into the slide vector of the current menu as well.
    void UpdatePointerOffset(bool slide);
    // The scene matrices of the current screen.
    void UpdateView();
    // Opens the intro menu from its start, closing whatever screen it replaces: the intro menu.
    CScreenLayeredMenu* OpenIntroMenu();
    // A press at (x, y) in layout units.
    RESULT OnMouseDown(float x, float y, float z);

    // Save files. The path of "<save folder>/<APP_NAME>.v1.<name>", making the save folder when it
    // is missing; unless noMove, a file of the older name "<APP_NAME>.<name>" there is moved to it
    // first, never over an existing one. 0, or ERR_FAILED with out empty.
    RESULT SaveFilePath(const char16_t* name, bool noMove, char16_t* out, size_t capacity);
    // Reads the player's options before the window exists; 0 only when the whole file was read.
    // language 12 forces no language.
    RESULT LoadOptions(int32_t language);
    // Writes the options file whole or keeps the old one: ERR_FAILED only when it was not written.
    RESULT SaveOptions();
    // The switch file of the data folder: 0 when it was opened, ERR_FAILED when it was not.
    RESULT LoadPrefetchParams();

    // Profiles: one record and file per mode and slot. The record of a mode and slot; null for
    // MODE_NONE, a slot above 2 or any other value.
    ProgressRecord* GetProfileRecord(int32_t mode, int32_t slot);
    // The record of the chosen mode and the current slot: null when no game or no slot is chosen.
    ProgressRecord* GetCurrentRecord();
    // The one way the slot changes: a started game of the old slot is saved first, then no mode
    // is chosen. ERR_FAILED for a slot above 2.
    RESULT SetProfileSlot(uint8_t slot);
    // A new game of mode in the current slot from the virgin profile, and a game continued from the
    // current slot's file with its whole world state. A failed read chooses no mode.
    RESULT NewGame(int32_t mode);
    RESULT ContinueGame(int32_t mode);
    // The end of a game: unless skipRecord, the chosen game's record is finished, stamped and
    // given its best time (written at the next save point); then the outro, queued.
    void GameEnd(bool skipRecord);
    // The virgin profile's times into the record of mode and slot (its flags, best time and
    // tutorial bytes stay), with the whole world state it starts from.
    RESULT OnLoadVirginProfile(int32_t mode, int32_t slot);
    RESULT LoadProfileFile(int32_t mode, int32_t slot, bool fullState);
    RESULT SaveProfileFile(int32_t mode, int32_t slot);
    RESULT SaveProfileSlot(int32_t slot, int32_t mode);
    // Saves the current record when a game is chosen and started.
    RESULT SaveStartedProfile();
    // Empties the file, clears the record but its best time, and the name when asked.
    void ResetProfile(int32_t mode, int32_t slot, bool clearName);
    // A profile from any stream: the header must match this construction; the record is taken
    // only whole; the world state only when fullState and the record is started or force is set.
    RESULT LoadProfile(CStream* stream, ProgressRecord* record, bool fullState, bool force);
    RESULT SaveProfile(CStream* stream, const ProgressRecord* record);
    // One frame of play time on the record's total and on the current level's time.
    void AddPlayTime(int32_t mode, int32_t slot);
    // Every record gets a level-time table, "never" throughout, then the summary of its file.
    RESULT LoadProfileSummaries();
    void FreeProfileTables();

    // The tables the game is prepared from, each read from a stream at its body with size bytes
    // left, and taken only whole. The construction file gives the level kinds, in level order,
    // at most 1,000 levels and 1,000 tooltips.
    RESULT ReadConstruction(CStream& stream, uint64_t size, std::vector<uint32_t>& levelKinds);
    RESULT ReadTutorialTable(CStream& stream);
    // The sound names: a strings file of at most 65,535 names, none absolute or with a ".." part.
    RESULT ReadSoundNames(CStream& stream, uint64_t size);
    void FreeSoundNames();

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
    // further. Pointer moves, presses and releases go to the framework at their place in the
    // layout, a press to OnMouseDown as well, unless pointer input waits for the next Move. Every
    // other message goes to the framework.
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
    std::unique_ptr<CInertiaPosition> m_pInertiaCredits; // drags of the credits and legal texts
    CVector3 m_vPointerLast{0.0f, 0.0f, 0.0f};           // last pointer position of a drag
    CVector3 m_vPointerDown{0.0f, 0.0f, 0.0f};           // pointer position at the press
    float m_fZoom = -1.0f; // -1: fit at the next clamp
    CVector3 m_vCameraPos{0.0f, 0.0f, 0.0f};
    float m_fAbuseTimer = 0.0f;
    uint8_t m_nAbuseClicks = 1;
    CVorelFont* m_pMainFont = nullptr;
    std::unique_ptr<CTpxBackground> m_pBackground; // logos, loading sprites, fades
    std::unique_ptr<CTpxScreenshot> m_pScreenshot; // the cross-fade of screen changes
    std::unique_ptr<CTouchScreen> m_pTouchScreen;
    std::unique_ptr<CScreenLayeredMenu> m_pMenuIntro;
    std::unique_ptr<CScreenLayeredMenu> m_pMenuConclu;
    CScreenLayeredMenu* m_pMenuCurrent = nullptr; // the open layered menu, intro or outro
    uint32_t m_nLevelCount = 0; // an exit to this index ends the game
    int32_t m_nCurrentLevel = -1;
    int32_t m_nRequestedLevel = -1;
    int32_t m_nRequestedView = -1;
    uint32_t m_nTooltipCount = 0;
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
    void ReleaseMainFont();
    // A mouse message's position in layout units, turned with the view's orientation.
    CVector2 LayoutPosition(LPARAM lParam) const;
    // Load's full-screen companions and menus, and Unload's two groups of them, in their places
    // of the unload order.
    RESULT LoadScreens();
    RESULT LoadMenu(std::unique_ptr<CScreenLayeredMenu>& menu, int32_t index, const char16_t* loadLine,
                    const char16_t* readLine);
    void ReleaseScreens();
    void ReleaseMenus();
    // The frame timer restarts and pointer input waits for the next Move, after a long load.
    void TickAfterLoad();
    void MoveLogo(int32_t logo);
    void RenderLogo(RESULT (CTpxBackground::*show)());
    void RenderCreditsLoad();
    void MoveCredits();
    void RenderCredits();
    void SendAppEvent(int32_t event, uintptr_t param);

    RESULT ReadOptions(CStream& stream);
    bool WriteOptions(CStream& stream);

    // What the world's modules keep in a profile after the fixed fields, in this order: hint,
    // toolbar, timer, the tooltips and levels that save their state, then, with a current level,
    // its own part and every tooltip's.
    RESULT SaveWorldParts(CStream* stream);
    RESULT LoadWorldParts(CStream* stream, uint16_t version);
    // The popups' side of a profile: what the waiting and in-game popups show (-1 none), emptied
    // before a read and given the saved texts after the fixed fields.
    void GetPopupTexts(int32_t& waiting, int32_t& ingame);
    void ClearPopups();
    void ShowPopupTexts(int32_t waiting, int32_t ingame);
};
