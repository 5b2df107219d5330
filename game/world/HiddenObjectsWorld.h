// The game world: the application world of this game. It owns the game state block, the main
// font, the string tables, the menus, popups, HUD modules, levels and overlays, and keeps the main
// window, which it rebuilds when the display switches between a window and full screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/GameData.h"
#include "core/MathHelper.h"
#include "core/PointerList.h"
#include "core/Result.h"
#include "core/Stream.h"
#include "core/World.h"
#include "game/levels/HudWorld.h"
#include "game/world/MainWindowInfo.h"
#include "game/world/OptionsFile.h"
#include "game/world/ScreenState.h"
#include "game/world/WebScoring.h"
#include "platform/win32/WinTypes.h"
#include "ui/screens/MenuWorld.h"
#include "ui/text/LanguageDescriptor.h"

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

class CHint;
class CInertiaPosition;
class CLevel;
class CMenuDialog;
class CMoreGamesScreen;
class CPakEntryStream;
class CPopupText;
class CScreenLayeredLabels;
class CScreenLayeredMenu;
class CScreenLayeredTimer;
class CScreenLayeredTooltip;
class CSound;
class CStars;
class CToolbar;
class CTouchScreen;
class CTpxBackground;
class CTpxMusicManager;
class CTpxScreenshot;
class CVorelFont;
class CWebScoring;
struct CameraClamp;
struct CameraLevel;
struct StringsFile;

// Closes and deletes a stream that OpenRaw gave.
struct RawStreamCloser {
    void operator()(CPakEntryStream* stream) const;
};
using RawStream = std::unique_ptr<CPakEntryStream, RawStreamCloser>;

// Makes the level object of a construction file's level kind: null when it cannot be made.
using LevelFactoryFunc = CLevel* (*)(WorldData* worldData, int32_t index);
// Makes the menu dialog, which acts on the world through world: null when it cannot be made.
using MenuDialogFactoryFunc = CMenuDialog* (*)(WorldData* worldData, IMenuWorld* world);
// Makes one of the world's popups, which Load then initialises: null when it cannot be made.
using PopupFactoryFunc = CPopupText* (*)(WorldData* worldData, IMenuWorld* world);
inline constexpr int LEVEL_KINDS = 4; // 0x4001 to 0x4004

// Units of the credits text.
inline constexpr size_t CREDITS_TEXT_CHARS = 4096;

// How a change of screen comes about: at once, queued, or a queued one taking effect at the end
// of Render.
enum class StateChange { AT_ONCE, QUEUED, APPLIED };

class CHiddenObjectsWorld : public CWorld, public IMenuWorld, public IHudWorld, public IWebScoringWorld {
public:
    // Zero-fills the game state, links it to the world data and sets its construction values.
    CHiddenObjectsWorld();
    // Deletes whatever an Unload that stopped, or none, left.
    ~CHiddenObjectsWorld() override;

    // The switch file, the framework's Load on the layout size, the settings, the main font, the
    // languages and the strings, the music, the full-screen companions and the menus, the game
    // from its construction file, and the profile summaries. It ends in the first logo's state,
    // or in the menu fade when no logo was loaded; ERR_FAILED leaves what was made to Unload. The
    // last three arguments are not used.
    RESULT Load(HWND hWnd, uint16_t width, uint16_t height, uint8_t colorDepth, bool fullscreen, bool resizable,
                bool vsync, int32_t orientation, const char16_t* dataPath, uint32_t reserved1,
                uint32_t reserved2) override;
    // Saves the options and a started game, releases everything in a fixed order, then the
    // framework's Unload. Copes with any part of Load having run.
    RESULT Unload() override;

    // One frame of the current screen: 0.
    RESULT Move() override;
    void Render() override;

    // The localised title (main string 1, in Unicode); defText before any language is loaded.
    // The key is not used. Always 0.
    virtual RESULT GetString(const char16_t* key, const char16_t* defText, char16_t* out, size_t capacity);

    // The construction file's levels and tooltips, the tutorial table and the sound names: the
    // last part of Load.
    RESULT OnPrepareGame();
    // The next queued text of the current level, else the first pending tooltip text, into the
    // in-game popup, whose first page the state then shows: 0, or ERR_FAILED when none waits.
    RESULT ShowIngameMessage(int32_t state);
    // The requested level's intro text into the waiting popup, which shows its first page: 0, or
    // ERR_FAILED when the popup has no text.
    RESULT ShowLevelIntroText();
    // The timed mode's countdown ran out: a shown timer fades out and a hidden-object level with
    // items left replays its view. Nothing happens while a level change waits.
    void OnTimeOut();
    // Requests a level (the current one is left for it), or a view of the current level; Move
    // starts the change once the screen is free. A level that does not exist, or a view the
    // current level does not have, is not requested.
    void GoToLevel(int32_t level);
    void GoToView(int32_t view);
    // Whether view is -1 (none) or one of the level's views.
    bool IsViewOfLevel(int32_t level, int32_t view) const;
    // A level or the outro is on its way: a level does not advance again meanwhile.
    bool IsLevelChangePending() const;
    // Enters a level after its change: resumed as it was when it is the game's current one, else
    // started at its phase of entry; the game is saved, the level's sounds registered and the
    // camera fitted.
    void EnterLevel(int32_t level);
    // Opens the outro menu from its start in place of the level; a finished game's last texts go
    // to the in-game popup.
    CScreenLayeredMenu* OpenOutroMenu();
    // A tooltip (by the low 8 bits of index) slides in or out, and play's messages wait for it.
    void OpenTooltip(int32_t index);
    void CloseTooltip(int32_t index);
    // The tooltips that show first, then the hidden ones.
    void RenderTooltips();
    // The screen changes that the menus, the levels and the HUD ask for, each queued: a language
    // loaded behind the loading picture, the solution of a picture puzzle, the pause, the
    // tutorial of the current level (with the developer switch the menubar's button solves the
    // phase instead), the best times or the main menu with its dialog, both through the menu's
    // opening.
    void ChangeLanguage(int32_t language) override;
    void ShowPicturePreview();
    void ShowPause();
    void ShowTutorial(bool force) override;
    void ShowBestTimes();
    void BackToMenu() override;
    // A web page: with a URL, the menu asks the player whether to leave the game for it (only an
    // http or https address that fits the pending one's room is asked about; anything else is
    // refused without a word); with null, the page the player confirmed opens. QuitAndOpenURL
    // opens it and ends the program.
    void OpenURL(const char16_t* url) override;
    void QuitAndOpenURL() override;
    // The menus' view of the world: its menu dialog, the background, the capture and the labels
    // behind the popups, and its score client, which answers "none" without web scoring.
    CMenuDialog* GetMenuDialog() override;
    // The screen capture has faded out (or there is none).
    bool IsFadeOver() const override;
    CTpxBackground* GetBackground() override;
    CTpxScreenshot* GetScreenshot() override;
    IPopupLabels* GetPopupLabels() override;
    bool HasScoreClient() override;
    bool IsScoreClientBusy() override;
    void ResetScoreState() override;
    RESULT SendUser() override;
    RESULT QueueScores() override;
    RESULT SendNextScore() override;
    bool HasQueuedScores() override;
    bool HasUnsentScores() override;
    // What the score client asks of the world: the construction's level count, the menu dialog's
    // answers, and (below) the save of a record.
    uint32_t GetScoreLevelCount() override;
    void ShowWebDialog(int32_t dialog) override;
    void SendScores() override;
    // The more-games screen with its strings of a language, and its release.
    RESULT OpenMoreGames(int32_t language);
    void CloseMoreGames();
    // Who makes the levels of a kind (0x4001 to 0x4004); the hidden-object kind is the world's own.
    void SetLevelFactory(int32_t kind, LevelFactoryFunc factory);
    // Who makes the menu dialog at Load.
    void SetMenuDialogFactory(MenuDialogFactoryFunc factory);
    // Who makes the three popups at Load; the world's own popup text unless set.
    void SetPopupFactory(PopupFactoryFunc factory);
    // In timed mode, every hidden-object view's phases take their extra seconds, and the view its
    // extra zoom, from the external settings. Each phase is visited once.
    void ApplyTimeAttackSettings();

    // The application name from the game settings, the data folder and the raw folder. Always 0.
    RESULT InitPaths();
    // An archive entry as a stream, positioned after its RawHeader when check is set: null when it
    // is missing (last error RAW_ERROR_MISSING), of another version (RAW_ERROR_VERSION) or of
    // another application. archive null means the main archive. The caller closes and deletes it.
    CPakEntryStream* OpenRaw(const char16_t* name, bool check, PackerFile* archive);
    // The external archive when it is open, else null (the main archive).
    PackerFile* ExternalArchive();

    // Makes language 0..11 current with its main and commons strings, then retitles the window,
    // measures the toolbar's items again and reopens the open layered menu and the labels, so
    // that their localised pictures follow: 0, or ERR_FAILED with the old table and language kept
    // (a charset page that fails leaves the new table in place).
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

    // Changes the screen at once, or at the end of the next Render when queued (with the developer
    // switch, CTRL held makes every change immediate); a change queued replaces one already queued.
    // The click that caused it is forgotten either way, and the level and tooltips count as idle.
    void SetNextState(int32_t state, bool queued);
    // The pointer's place from the screen centre, -1 to 1 each way, into the parallax offset of
    // the menus; with slide, into the slide vector of the current menu as well.
    void UpdatePointerOffset(bool slide);
    // Opens the intro menu from its start, closing whatever screen it replaces: the intro menu.
    CScreenLayeredMenu* OpenIntroMenu();

    // The sound table. AddAudio registers entry index for the current screen (its file is read
    // on the first registration, with looping as asked); the caller then plays the entry's sound.
    // A bad index is ignored.
    void AddAudio(uint32_t index, bool loop) override;
    CSound* GetTableSound(int32_t index) override;
    // The sound volume on the entries kept from the screen before; alpha x that volume while the
    // old screen fades out.
    void ApplySoundVolume() override;
    void FadeOldSounds(float alpha);
    // At each screen change: the data of entries kept from the screen before is given up, and
    // the entries registered since (or marked by a level) are kept for the next one.
    void ReleaseUnusedSounds();
    // One entry per sound name, each with a sound of the audio module and no data (ERR_FAILED when
    // a sound cannot be made); at shut-down every entry's sound is stopped while the module still
    // holds it, and the entries go (their sounds go with the module).
    RESULT CreateSoundEntries();
    void StopSoundTable();
    void FreeSoundEntries();
    // The music: made and read at load time (0, or ERR_FAILED with the last error "Missing music
    // file"; nothing without an audio module), given back at shut-down, and started or stopped
    // by the music volume.
    RESULT LoadMusic();
    void UnloadMusic();
    void ApplyMusicVolume() override;

    // The scene camera. The fit zooms of a scene of that size beside the menubar and above the
    // toolbar, unless the flags leave them out; they need no level.
    float GetFitZoom(float width, float height, bool noToolbar, bool noMenubar);
    float GetFitZoomX(float width, float ignored, bool noMenubar);
    float GetFitZoomY(float ignored, float height, bool noToolbar);
    // The wheel and the zoom button do nothing: no level, a view that fixes the zoom, or a
    // maximum of 1.
    bool IsZoomLocked() override;
    // Holds a camera position and zoom within the current level's rules, after a wheel step or a
    // toggle between fit and maximum; nothing without a current level.
    void ClampCamera(CVector3* position, float* zoom, float step, bool toggle);
    // The three matrices of GameData: the screens' scale to the real size, or the level's camera
    // and fit zoom.
    void UpdateView();
    // Eased moves to a clamped target (y given upwards), to the scene's top-left and bottom-left
    // corners at fit zoom; any press or wheel in play stops them.
    void SetCameraTarget(const CVector3& position, float zoom);
    void EaseCameraToTopLeft();
    void EaseCameraToBottomLeft();
    void StopCameraEasing();
    // On entering a level: fit zoom, left edge at the menubar, bottom edge at the toolbar.
    void RequestCameraFit();
    void ResetCamera();
    // The menubar's zoom button: a toggle for the next clamp.
    void ToggleZoom() override;
    // Move's camera step in play: the eased move while canEase (no level or tooltip animating, the
    // cross-fade over), then the clamp with the pending wheel step and toggle, which it clears.
    void MoveCamera(bool canEase);

    // What the camera reads from the current level and the toolbar: the level's reference size
    // and answers (false without a current level), and the menubar width (x) and toolbar height
    // (y), 0 without a toolbar. Virtual, so that tests give their own.
    virtual bool GetCameraLevel(CameraLevel* out);
    virtual CVector2 GetBarSizes();

    // Save files. The path of "<save folder>/<APP_NAME>.v1.<name>", making the save folder when it
    // is missing; unless noMove, a file of the older name "<APP_NAME>.<name>" there is moved to it
    // first, never over an existing one. 0, or ERR_FAILED with out empty.
    RESULT SaveFilePath(const char16_t* name, bool noMove, char16_t* out, size_t capacity);
    // Reads the player's options before the window exists; 0 only when the whole file was read.
    // language 12 forces no language.
    RESULT LoadOptions(int32_t language);
    // Writes the options file whole or keeps the old one, and keeps the score password sealed in
    // the save file "password.sealed" (none for an empty password): ERR_FAILED when either was
    // not written.
    RESULT SaveOptions();
    // The switch file of the data folder: 0 when it was opened, ERR_FAILED when it was not.
    RESULT LoadPrefetchParams();

    // Profiles: one record and file per mode and slot. The record of a mode and slot; null for
    // MODE_NONE, a slot above 2 or any other value.
    ProgressRecord* GetProfileRecord(int32_t mode, int32_t slot) override;
    // The record of the chosen mode and the current slot: null when no game or no slot is chosen.
    ProgressRecord* GetCurrentRecord();
    // The one way the slot changes: a started game of the old slot is saved first, then no mode
    // is chosen. ERR_FAILED for a slot above 2.
    RESULT SetProfileSlot(uint8_t slot) override;
    // The player's new score password, or none after a log-out: the next SaveOptions seals it or
    // removes the sealed file.
    void SetScorePassword(const char16_t* password) override;
    // A new game of mode in the current slot from the virgin profile, and a game continued from the
    // current slot's file with its whole world state. A started game of another mode is saved
    // first (not by the developer); a failed read chooses no mode.
    RESULT NewGame(int32_t mode);
    RESULT ContinueGame(int32_t mode);
    // The end of a game: unless skipRecord, the chosen game's record is finished, stamped, given
    // its best time and saved (not by the developer); then the outro, queued.
    void GameEnd(bool skipRecord);
    // The virgin profile's times into the record of mode and slot (its flags, best time and
    // tutorial bytes stay), with the whole world state it starts from.
    RESULT OnLoadVirginProfile(int32_t mode, int32_t slot);
    RESULT LoadProfileFile(int32_t mode, int32_t slot, bool fullState);
    RESULT SaveProfileFile(int32_t mode, int32_t slot);
    RESULT SaveProfileSlot(int32_t slot, int32_t mode) override;
    // Saves the current record when a game is chosen and started.
    RESULT SaveStartedProfile();
    // Empties the file, clears the record but its best time, and the name when asked.
    void ResetProfile(int32_t mode, int32_t slot, bool clearName) override;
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
    RESULT SetFullscreen(bool fullscreen) override;

    // What the game does with a window message before, or instead of, the framework. The end of
    // the window quits, unless the display is being switched; a full-screen window takes the
    // display mode when activated and gives it back minimised when not, and confines the cursor.
    // Alt+Enter switches between full screen and a window, once per press; system keys and
    // key-downs go no further, key-downs acting only as the developer's keys. Pointer messages
    // go to the framework at their place in the layout, then to the pointer handlers, unless
    // pointer input waits for the next Move: a release then still lets go of the button, but
    // clicks nothing. Every other message goes to the framework. 0, or ERR_FAILED when the
    // renderer cannot give up its video mode on deactivation.
    RESULT OnMessage(const WorldMessage& message) override;
    // The pointer at (x, y) in layout units (z is 0): a press starts a drag, which pans the scene
    // in play and scrolls the credits; a release near its press is a click in play, one farther
    // away ends the drag. ERR_FAILED always.
    RESULT OnMouseDown(float x, float y, float z);
    RESULT OnMouseMove(float x, float y, float z);
    RESULT OnMouseUp(float x, float y, float z);
    // A wheel step (+0.05 or -0.05) of the zoom, for the next clamp; nothing in the menus, during
    // the penalty, while a change waits or when the zoom is locked.
    void OnMouseWheel(float step);
    // The first shown tooltip closes, wherever the click is; else the tooltip whose entry the
    // click hits toggles. 0 when a tooltip took the click.
    RESULT ClickTooltips(float x, float y);
    // Upright (1) or upside down (2); the other orientations are refused.
    void SetOrientation(int32_t type);
    // The developer's solve: a popup is closed, a hidden-object phase is found whole (and, with
    // CTRL, a level's one exit taken), a mini-game's board is finished.
    void SolveCurrentPhase();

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
    float m_fZoom = -1.0f;                               // -1: fit at the next clamp
    float m_fZoomStep = 0.0f;                            // pending wheel step
    uint8_t m_bZoomToggle = 0;                           // pending toggle between fit and maximum
    CVector3 m_vCameraPos{0.0f, 0.0f, 0.0f};
    uint8_t m_bCameraEasing = 0;
    float m_fCameraEase = 0.0f; // 0..1
    CVector3 m_vCameraTarget{0.0f, 0.0f, 0.0f};
    float m_fZoomTarget = -1.0f;
    float m_fAutoCenterSpeed = 0.0f; // easing parameter per frame unit
    float m_fAbuseTimer = 0.0f;      // frame units since the last miss
    float m_fAbusePenalty = 0.0f;    // frame units left in the penalty
    uint8_t m_nAbuseClicks = 1;
    int32_t m_nLanguageRequest = LANGUAGE_NONE;
    CVorelFont* m_pMainFont = nullptr;
    CTpxMusicManager* m_pMusicManager = nullptr; // only with an audio module
    CWebScoring* m_pWebScoring = nullptr;        // only when switched on
    CHint* m_pHint = nullptr;
    CStars* m_pStars = nullptr;
    CToolbar* m_pToolbar = nullptr;
    std::unique_ptr<CTpxBackground> m_pBackground; // logos, loading sprites, fades
    std::unique_ptr<CTpxScreenshot> m_pScreenshot; // the cross-fade of screen changes
    std::unique_ptr<CTouchScreen> m_pTouchScreen;
    CMoreGamesScreen* m_pMoreGames = nullptr; // while it is open
    std::unique_ptr<CScreenLayeredMenu> m_pMenuIntro;
    std::unique_ptr<CScreenLayeredMenu> m_pMenuConclu;
    CScreenLayeredMenu* m_pMenuCurrent = nullptr; // the open layered menu, intro or outro
    CMenuDialog* m_pMenuDialog = nullptr;
    CLevel** m_ppLevels = nullptr; // one per construction-file entry
    uint32_t m_nLevelCount = 0;    // an exit to this index ends the game
    int32_t m_nCurrentLevel = -1;
    int32_t m_nRequestedLevel = -1;
    int32_t m_nRequestedView = -1;
    int32_t m_nLevelBusy = 0; // non-zero while the level animates: messages wait
    CScreenLayeredTooltip** m_ppTooltips = nullptr;
    uint32_t m_nTooltipCount = 0;
    int32_t m_nTooltipBusy = 0; // 3 while a tooltip slides
    CScreenLayeredLabels* m_pLabels = nullptr;
    CScreenLayeredTimer* m_pTimer = nullptr;
    CPointerList m_listLegals;                 // LegalLine*, in file order
    CPopupText* m_pPopupTextWaiting = nullptr; // level intro texts
    CPopupText* m_pPopupTextIngame = nullptr;  // queued level and tooltip messages
    CPopupText* m_pPopupTextTuto = nullptr;    // tutorial pages
    char16_t* m_pCreditsText = nullptr;        // CREDITS_TEXT_CHARS units, wrapped
    MainWindowInfo* m_pWindow = nullptr;
    AppCallbackFunc m_pfnAppCallback = &DefaultAppCallback;

    // Tests only: told of each change of screen as SetNextState makes it and as Render applies a
    // queued one.
    std::function<void(int32_t state, StateChange change)> m_fnStateObserver;

private:
    // The layout size of the game settings, and the scale of the window to it.
    void SetVirtualSize(uint16_t windowWidth, uint16_t windowHeight);
    // The speed factor, the external archive and settings, the brightness, the web and play
    // settings, the cleared progress and the more-games settings: ERR_FAILED without the external
    // settings.
    RESULT LoadGameSettings();
    RESULT LoadExternalSettings();
    void LoadWebSettings();
    void LoadPlaySettings();
    void LoadMoreGamesSettings();

    // The menu dialog, read from its file and loaded.
    RESULT LoadMenuDialog();
    // The three popups, each made by the popup factory and initialised with the game font size.
    RESULT LoadPopups();
    // The toolbar, the hint and the stars; the labels and the timer, made at game preparation.
    RESULT LoadHudModules();
    RESULT PrepareOverlays();
    // The score client: wired into Load, at the place marked there, when it is built.
    RESULT LoadWebScoring();

    static CLevel* MakeHiddenObjectsLevel(WorldData* worldData, int32_t index);
    static CMenuDialog* MakeMenuDialog(WorldData* worldData, IMenuWorld* world);
    static CPopupText* MakePopupText(WorldData* worldData, IMenuWorld* world);
    RESULT PrepareLevels(const std::vector<uint32_t>& kinds);
    RESULT PrepareTooltips();
    // Unload's releases of the objects of the game, each group in the order Unload names them,
    // and the destructor's deletion of what is still held.
    void ReleaseHudModules();
    void ReleaseWebScoring();
    void ReleaseGameScreens();
    RESULT ReleasePopups();
    void DeleteGameObjects();
    void CloseExternalSettings();

    RESULT LoadMainFont();
    RESULT LoadCharsetFont();
    void LoadTextStyle();
    bool ReadLanguageFile(int32_t language, const char16_t* part, StringsFile& out, bool report);
    void ProbeLanguages();
    void ChooseLanguage();
    void FreeStrings();
    void ReleaseMainFont();
    // Frees the font, the string tables and the long texts.
    void ReleaseTextState();
    // A mouse message's position in layout units, turned with the view's orientation and held
    // inside the layout.
    POINT LayoutPosition(LPARAM lParam) const;
    RESULT OnActivate(HWND hWnd, bool active);
    void OnPointerMessage(const WorldMessage& message);
    void OnDeveloperKey(int key);
    // F9 and F11: the chosen game saved (when asked) and read back whole; a failed read chooses
    // no mode.
    void ReloadProfile(bool save);
    // The road of a click in play, and the count of quick misses on a hidden-object level.
    void RouteClick(float x, float y);
    void CountClick(CLevel& level, bool hit);
    bool IsTooltipOpen() const;
    void SolveHiddenObjectsPhase(CLevel& level);
    // Load's full-screen companions and menus, and Unload's two groups of them, in their places
    // of the unload order.
    RESULT LoadScreens();
    RESULT LoadMenu(std::unique_ptr<CScreenLayeredMenu>& menu, int32_t index, const char16_t* loadLine,
                    const char16_t* readLine);
    void ReleaseScreens();
    void ReleaseMenus();
    void ReleaseMoreGamesScreen();
    // A layered menu opened from its start for the screen, with the menu dialog's sound when asked;
    // the sounds of the screen before are released.
    CScreenLayeredMenu* OpenLayeredMenu(CScreenLayeredMenu* menu, bool dialogSound);
    // The frame timer restarts and pointer input waits for the next Move, after a long load.
    void TickAfterLoad();
    // Each screen state's part of Move and of Render; Render's tells whether the in-game popup
    // is to be drawn over the finished frame.
    void MoveState();
    bool RenderState();
    void RenderDeveloperInfo();
    // The menu dialog's navigation buttons: those shown this frame, the one clicked (0 for none,
    // and without a dialog) and their drawing; and its click sound.
    void ShowNavigation(bool previous, bool next, bool close);
    int32_t NavigationInput();
    void RenderNavigation();
    void PlayClickSound();
    void MoveLogo(int32_t logo);
    void RenderLogo(RESULT (CTpxBackground::*show)());
    void RenderMainMenu();
    void OnMainMenuResult(int32_t result, int32_t navigation);
    void LoadRequestedLanguage();
    void RenderMoreGamesLoad();
    void RenderMoreGames();
    void RenderCreditsLoad();
    void MoveCredits();
    void RenderCredits();
    void RenderLegalsLoad();
    void MoveLegals();
    void RenderLegals();
    // This frame's share of a drag's coasting, for the credits and the legal texts.
    float InertiaScroll();
    bool RenderOutroOpen();
    void MoveOutroMessage();
    void OnOutroClosed();
    // A popup's page turned by the navigation (previous shown past its first page): its answer.
    int32_t MovePopup(CPopupText* popup, bool close);
    void RenderPopup(CPopupText* popup, bool black, bool background);
    void RenderLevelChange();
    void RenderWaitingPopup();
    // The level asked for, entered at the end of its change.
    void EnterRequestedLevel();
    void MoveLevelIntro();
    void MovePlay();
    void RenderPlay();
    void MoveAbuse();
    void MoveTutorial();
    CScreenLayeredTooltip* TooltipAt(int32_t index) const;
    void SendAppEvent(int32_t event, uintptr_t param);
    // The clamp's record for the current level, with its bars, the screen and the pointer.
    CameraClamp MakeCameraClamp(const CameraLevel& level);
    float MaxZoom(const CameraLevel& level) const;

    // The level of index, null for none.
    CLevel* LevelAt(int32_t index) const;

    LevelFactoryFunc m_apfnLevelFactories[LEVEL_KINDS] = {&CHiddenObjectsWorld::MakeHiddenObjectsLevel};
    MenuDialogFactoryFunc m_pfnMenuDialogFactory = &CHiddenObjectsWorld::MakeMenuDialog;
    PopupFactoryFunc m_pfnPopupFactory = &CHiddenObjectsWorld::MakePopupText;

    RESULT ReadOptions(CStream& stream);
    // The options file's fields; the password field holds the older form's units when asked,
    // zeros otherwise.
    bool WriteOptions(CStream& stream, bool olderPassword);
    // The password from its sealed save file; empty, with one log line, when there is a file that
    // cannot be read or unsealed (it is then kept as it is).
    void LoadSealedPassword();
    void ReportSealedPassword(const char* reason);
    // What the save folder keeps of the password, by where it came from: what was read stays; the
    // older field's password is sealed, or stays in that field (keepOlderField); one the player set
    // is sealed, and a cleared one or one that cannot be sealed takes the sealed file away. A seal
    // that fails leaves one log line.
    RESULT SaveSealedPassword(bool& keepOlderField);
    RESULT WriteSealedPassword(const char16_t* path, const char16_t* password, const char* otherwise);
    void ForgetOlderPassword();

    // A save that failed: one line of its file and the system's reason, to the log and to
    // standard error. The path of a save file, or false with that line. A save file opened,
    // written (write false gives it up) and closed in place, or ERR_FAILED with that line: one
    // line however it failed.
    void ReportFailedSave(const char16_t* file, const char* reason);
    bool SaveFilePathOrReport(const char16_t* name, char16_t (&path)[MAX_PATH_CHARS]);
    RESULT WriteSave(const char16_t* path, const std::function<bool(CStream&)>& write);

    // Where the password in memory stands to what the save folder keeps of it.
    enum class PasswordStore : uint8_t {
        eKept,       // read from the sealed file, or not read at all: the save folder's stays
        eOlderField, // read from the options file's older field (m_awOlderPassword)
        eChanged,    // set or cleared by the player, or never read
    };
    PasswordStore m_ePasswordStore = PasswordStore::eChanged;
    char16_t m_awOlderPassword[LOGIN_UNITS] = {};

    // The mode becomes mode, a started game of another one saved first (not by the developer).
    void LeaveMode(int32_t mode);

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
