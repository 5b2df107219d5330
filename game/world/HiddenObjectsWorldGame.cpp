// The game world's game: the objects made from the construction file and the load-time tables,
// the HUD modules, menu dialog and popups, the popups' texts of play, the time-out, and the release
// of all of it.
#include <new>
#include <vector>

#include "core/Log.h"
#include "core/PackedParameterFile.h"
#include "core/PakEntryStream.h"
#include "core/ParameterReader.h"
#include "core/Random.h"
#include "engine/audio/Sound.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/Hint.h"
#include "game/levels/Level.h"
#include "game/levels/ScreenLayeredLabels.h"
#include "game/levels/ScreenLayeredTimer.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Stars.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/SaveFolder.h"
#include "game/world/SoundEntry.h"
#include "game/world/TpxMusicManager.h"
#include "game/world/WebScoring.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/PopupText.h"
#include "ui/text/StringTable.h"

namespace {

// The world's log lines are kept but not written.
constexpr bool LOG_GAME = false;

constexpr const char16_t* LOAD_MISSING = u"# CHiddenObjectsWorld::Load failed! \"%s\" is missing !!!\n";
constexpr const char16_t* PREPARE_MISSING = u"# CHiddenObjectsWorld::OnPrepareGame failed! \"%s\" is missing !!!\n";
constexpr const char16_t* PREPARE_UNREADABLE =
    u"# CHiddenObjectsWorld::OnPrepareGame failed! \"%s\" cannot be read !!!\n";

// Indexed by phase number and built into the settings keys of ApplyTimeAttackSettings, so the
// order must follow the phase numbers and the spelling the settings file.
const char16_t* const PHASE_NAMES[PHASE_RECORDS] = {u"EXTRA_OBJECTS", u"HIDDEN_OBJECTS", u"COLLECTION_OBJECTS",
                                                    u"BONUS_OBJECTS"};

// A scene description of the raw folder, opened with its header check in the main archive: null,
// with the missing line logged, when it cannot be.
template <class... Args>
RawStream OpenChecked(CHiddenObjectsWorld& world, const char16_t* missingLine, const char16_t* pattern,
                      const Args&... args)
{
    // The pattern's first "%s" takes the raw folder: "%s_level_%d.raw" with index 3 on platform 0
    // gives "_raw.full.Win32/_level_3.raw". A name that cannot be formatted returns null without a
    // log line.
    char16_t name[MAX_PATH_CHARS];
    if (!FormatPath(name, MAX_PATH_CHARS, pattern, world.m_GameData.m_wszRawFolder, args...))
        return nullptr;
    RawStream stream(world.OpenRaw(name, true, nullptr));
    if (!stream)
        Log(world.m_pWorldData->m_szLogPath, LOG_GAME, missingLine, name);
    return stream;
}

// A screen made for the game: its Load, then its scene description of the raw folder and index.
template <class Screen>
RESULT LoadScreen(CHiddenObjectsWorld& world, Screen* screen, const char16_t* pattern, int32_t index)
{
    // Accepts a null screen as a failure, so callers can pass the result of a nothrow allocation
    // or a factory unchecked. The screen is not deleted on failure; it stays with the member that
    // holds it.
    if (!screen || Failed(screen->Load()))
        return ERR_FAILED;
    const RawStream stream = OpenChecked(world, PREPARE_MISSING, pattern, index);
    if (!stream)
        return ERR_FAILED;
    if (Failed(screen->LoadFromRaw(stream.get()))) {
        // A reader that refused a record has logged why; one that ran out of bytes has not.
        WorldData* wd = world.m_pWorldData;
        char16_t name[MAX_PATH_CHARS];
        // This line is logged with true and not LOG_GAME, unlike the line for a missing file.
        if (!wd->m_szLastError[0] && FormatPath(name, MAX_PATH_CHARS, pattern, world.m_GameData.m_wszRawFolder, index))
            Log(wd->m_szLogPath, true, PREPARE_UNREADABLE, name);
        return ERR_FAILED;
    }
    return 0;
}

// Makes count screens into a zeroed array, each by make(index), and loads them in index order;
// those made before a failure stay for Unload.
template <class Screen, class Make>
RESULT PrepareEach(CHiddenObjectsWorld& world, Screen**& screens, uint32_t count, const char16_t* pattern, Make make)
{
    // The zeroing matters when a screen fails: with 5 screens and a failure at index 2, slots 3
    // and 4 are null and the release functions pass over them. A count of 0 gives an empty array
    // and success.
    screens = new (std::nothrow) Screen* [count] {};
    if (!screens)
        return ERR_OUT_OF_MEMORY;
    for (uint32_t i = 0; i < count; ++i) {
        const auto index = static_cast<int32_t>(i);
        // Stored before it is loaded, so a half-loaded screen is still reached by the release.
        screens[i] = make(index);
        if (Failed(LoadScreen(world, screens[i], pattern, index)))
            return ERR_FAILED;
    }
    return 0;
}

// Once every screen exists: each level, tooltip and the labels check what their files name. The
// first refusal logs its line and sets the last error.
RESULT CheckAllReferences(const CHiddenObjectsWorld& world)
{
    for (uint32_t i = 0; world.m_ppLevels && i < world.m_nLevelCount; ++i)
        if (world.m_ppLevels[i] && Failed(world.m_ppLevels[i]->CheckReferences()))
            return ERR_FAILED;
    for (uint32_t i = 0; world.m_ppTooltips && i < world.m_nTooltipCount; ++i)
        if (world.m_ppTooltips[i] && Failed(world.m_ppTooltips[i]->CheckReferences()))
            return ERR_FAILED;
    return world.m_pLabels && Failed(world.m_pLabels->CheckReferences()) ? ERR_FAILED : 0;
}

// What the stream has not yet consumed: an entry of 100 bytes with 24 consumed leaves 76. The
// readers of tables receive it with the stream.
uint64_t BytesLeft(const CPakEntryStream& stream) { return stream.m_dwEntrySize - stream.m_dwConsumed; }

// A popup is free for a new text only when it has no page, no next page and no text waiting.
bool IsIdle(const CPopupText& popup) { return !popup.m_pPage && !popup.m_pNextPage && !popup.m_wszText[0]; }

// Unloads before deleting and then clears the caller's pointer, so a second release, or
// DeleteGameObjects later, finds null and does nothing. What Unload returns is not looked at.
template <class Object> void UnloadAndDelete(Object*& object)
{
    if (!object)
        return;
    object->Unload();
    delete object;
    object = nullptr;
}

// The count must be the one the array was made with. Null slots, left by a preparation that
// stopped early, are skipped.
template <class Object> void UnloadAndDelete(Object**& objects, uint32_t count)
{
    if (!objects)
        return;
    for (uint32_t i = 0; i < count; ++i)
        UnloadAndDelete(objects[i]);
    delete[] objects;
    objects = nullptr;
}

// Deletes without Unload. Null is fine, as delete ignores it.
template <class Object> void Delete(Object*& object)
{
    delete object;
    object = nullptr;
}

template <class Object> void Delete(Object**& objects, uint32_t count)
{
    if (!objects)
        return;
    for (uint32_t i = 0; i < count; ++i)
        delete objects[i];
    delete[] objects;
    objects = nullptr;
}

} // namespace

// Returns null when memory runs out, which LoadScreen then reports as a failed level.
CLevel* CHiddenObjectsWorld::MakeHiddenObjectsLevel(WorldData* worldData, int32_t index)
{
    return new (std::nothrow) CHiddenObjectsLevel(worldData, index);
}

CMenuDialog* CHiddenObjectsWorld::MakeMenuDialog(WorldData* worldData, IMenuWorld* world)
{
    return new (std::nothrow) CMenuDialog(worldData, world);
}

// Takes effect at the next LoadMenuDialog. Setting null makes that load fail.
void CHiddenObjectsWorld::SetMenuDialogFactory(MenuDialogFactoryFunc factory) { m_pfnMenuDialogFactory = factory; }

// Kinds outside the table are ignored without notice. The slot is the kind less the first level
// kind, the same subtraction PrepareLevels makes, and a factory must be set before the levels are
// prepared.
void CHiddenObjectsWorld::SetLevelFactory(int32_t kind, LevelFactoryFunc factory)
{
    if (kind >= SCREEN_LEVEL_HIDDEN_OBJECTS && kind < SCREEN_LEVEL_HIDDEN_OBJECTS + LEVEL_KINDS)
        m_apfnLevelFactories[kind - SCREEN_LEVEL_HIDDEN_OBJECTS] = factory;
}

CPopupText* CHiddenObjectsWorld::MakePopupText(WorldData* worldData, IMenuWorld* world)
{
    return new (std::nothrow) CPopupText(worldData, world);
}

// Serves all three popups of LoadPopups, which fails if this is null.
void CHiddenObjectsWorld::SetPopupFactory(PopupFactoryFunc factory) { m_pfnPopupFactory = factory; }

// The order matters: the construction file gives the level kinds, then the screens are made and
// loaded, then the tables are read, and references are checked last. A failure returns at once and
// leaves what was made for the release functions.
RESULT CHiddenObjectsWorld::OnPrepareGame()
{
    WorldData* wd = m_pWorldData;
    SeedRandom(wd, SeedFromClock());

    std::vector<uint32_t> kinds;
    {
        // The enclosing block closes this stream before the levels open theirs from the same
        // archive.
        RawStream stream = OpenChecked(*this, PREPARE_MISSING, u"%s_construct.raw");
        if (!stream || Failed(ReadConstruction(*stream, BytesLeft(*stream), kinds)))
            return ERR_FAILED;
    }
    if (Failed(PrepareLevels(kinds)) || Failed(PrepareTooltips()) || Failed(PrepareOverlays()))
        return ERR_FAILED;

    {
        RawStream stream = OpenChecked(*this, PREPARE_MISSING, u"%s_menu_tuto.raw");
        if (!stream || Failed(ReadTutorialTable(*stream)))
            return ERR_FAILED;
    }

    // Without an audio engine neither the sound names nor the sound entries are made, and the
    // preparation still succeeds.
    if (m_pAudioEngine) {
        const char16_t* name = u"strings/_sounds.ascii.ucs2.raw";
        // Opened without the header check, so the reader starts at the first byte of the entry.
        RawStream stream(OpenRaw(name, false, nullptr));
        if (!stream) {
            Log(wd->m_szLogPath, LOG_GAME, PREPARE_MISSING, name);
            return ERR_FAILED;
        }
        if (Failed(ReadSoundNames(*stream, BytesLeft(*stream))) || Failed(CreateSoundEntries()))
            return ERR_FAILED;
    }
    // Left to the end because a screen may name another one that is made after it.
    return CheckAllReferences(*this);
}

// Needs one kind for each level, since the index of the level also picks its kind.
RESULT CHiddenObjectsWorld::PrepareLevels(const std::vector<uint32_t>& kinds)
{
    return PrepareEach(*this, m_ppLevels, m_nLevelCount, u"%s_level_%d.raw", [&](int32_t index) -> CLevel* {
        // The subtraction is unsigned, so a kind one below the first level kind wraps to
        // 4294967295 and the single comparison refuses it along with those too high. No factory
        // gives a null level, which LoadScreen turns into a failure.
        const uint32_t kind = kinds[static_cast<size_t>(index)] - SCREEN_LEVEL_HIDDEN_OBJECTS;
        const LevelFactoryFunc make = kind < LEVEL_KINDS ? m_apfnLevelFactories[kind] : nullptr;
        return make ? make(m_pWorldData, index) : nullptr;
    });
}

RESULT CHiddenObjectsWorld::PrepareTooltips()
{
    return PrepareEach(*this, m_ppTooltips, m_nTooltipCount, u"%s_tooltip_%d.raw",
                       [this](int32_t index) { return new (std::nothrow) CScreenLayeredTooltip(m_pWorldData, index); });
}

// Labels and timer exist once each, under index 0, and are opened as soon as they are loaded,
// while PrepareLevels and PrepareTooltips only load.
RESULT CHiddenObjectsWorld::PrepareOverlays()
{
    WorldData* wd = m_pWorldData;
    m_pLabels = new (std::nothrow) CScreenLayeredLabels(wd, 0);
    // LoadScreen comes first because it also catches a null screen; Open is called only after it
    // succeeds.
    if (Failed(LoadScreen(*this, m_pLabels, u"%s_labels_%d.raw", 0)) || Failed(m_pLabels->Open()))
        return ERR_FAILED;
    m_pTimer = new (std::nothrow) CScreenLayeredTimer(wd, 0);
    return Failed(LoadScreen(*this, m_pTimer, u"%s_timer_%d.raw", 0)) || Failed(m_pTimer->Open()) ? ERR_FAILED : 0;
}

// With no network engine or with scoring switched off this succeeds and makes nothing, so a null
// m_pWebScoring is not an error by itself.
RESULT CHiddenObjectsWorld::LoadWebScoring()
{
    WorldData* wd = m_pWorldData;
    if (!m_pNetworkEngine || !m_GameData.m_bWebScoring)
        return 0;
    m_pWebScoring = new (std::nothrow) CWebScoring(wd, this);
    if (!m_pWebScoring || Failed(m_pWebScoring->Load())) {
        Log(wd->m_szLogPath, LOG_GAME, u"# CHiddenObjectsWorld::Load failed! CWebScoring error\n");
        return ERR_FAILED;
    }
    return 0;
}

// Each module goes into its member before it is checked, so ReleaseHudModules also reaches one
// that failed halfway. Hint and stars read their files only after their own Load.
RESULT CHiddenObjectsWorld::LoadHudModules()
{
    WorldData* wd = m_pWorldData;
    const char16_t* logPath = wd->m_szLogPath;
    const auto fail = [logPath](const char16_t* line) {
        Log(logPath, LOG_GAME, line);
        return ERR_FAILED;
    };
    m_pToolbar = new (std::nothrow) CToolbar(wd, this);
    if (!m_pToolbar || Failed(m_pToolbar->Load()))
        return fail(u"# CHiddenObjectsWorld::Load failed! CToolbar error\n");

    m_pHint = new (std::nothrow) CHint(wd, this);
    if (!m_pHint || Failed(m_pHint->Load()))
        return fail(u"# CHiddenObjectsWorld::Load failed! CHint error\n");
    // The stream lives through both branches and closes at their end. A missing file is already
    // logged by OpenChecked, so this returns without a second line.
    if (RawStream stream = OpenChecked(*this, LOAD_MISSING, u"%s_menu_hint.raw"); !stream)
        return ERR_FAILED;
    else if (Failed(m_pHint->LoadFromRaw(stream.get())))
        return fail(u"# CHiddenObjectsWorld::Load failed! m_pHint error\n");

    m_pStars = new (std::nothrow) CStars(wd, this);
    if (!m_pStars || Failed(m_pStars->Load()))
        return fail(u"# CHiddenObjectsWorld::Load failed! CStars error\n");
    if (RawStream stream = OpenChecked(*this, LOAD_MISSING, u"%s_menu_stars.raw"); !stream)
        return ERR_FAILED;
    else if (Failed(m_pStars->LoadFromRaw(stream.get())))
        return fail(u"# CHiddenObjectsWorld::Load failed! m_pStars error\n");
    return 0;
}

RESULT CHiddenObjectsWorld::LoadMenuDialog()
{
    WorldData* wd = m_pWorldData;
    // An absent factory and a factory that returns null end in the same error.
    m_pMenuDialog = m_pfnMenuDialogFactory ? m_pfnMenuDialogFactory(wd, this) : nullptr;
    if (!m_pMenuDialog)
        return ERR_OUT_OF_MEMORY;
    // The dialog's file is read before its Load.
    RawStream stream = OpenChecked(*this, LOAD_MISSING, u"%s_menu_dialog.raw");
    if (!stream)
        return ERR_FAILED;
    if (Failed(m_pMenuDialog->LoadFromRaw(stream.get()))) {
        Log(wd->m_szLogPath, LOG_GAME, u"# CHiddenObjectsWorld::Load failed! m_pMenuDialog error\n");
        return ERR_FAILED;
    }
    if (Failed(m_pMenuDialog->Load())) {
        Log(wd->m_szLogPath, LOG_GAME, u"# CHiddenObjectsWorld::Load failed! CMenuDialog error\n");
        return ERR_FAILED;
    }
    return 0;
}

// Makes and starts the three popups in turn. The first failure ends the loop; the popups made
// until then stay in their members for the release.
RESULT CHiddenObjectsWorld::LoadPopups()
{
    WorldData* wd = m_pWorldData;
    const struct {
        // A reference to the world's member, so assigning through the table sets the member
        // itself.
        CPopupText*& popup;
        const char16_t* line;
    } popups[] = {
        {m_pPopupTextWaiting, u"# CHiddenObjectsWorld::Load failed! CPopupText waiting error\n"},
        {m_pPopupTextIngame, u"# CHiddenObjectsWorld::Load failed! CPopupText ingame error\n"},
        {m_pPopupTextTuto, u"# CHiddenObjectsWorld::Load failed! CPopupText tuto error\n"},
    };
    for (const auto& [popup, line] : popups) {
        popup = m_pfnPopupFactory ? m_pfnPopupFactory(wd, this) : nullptr;
        // The game font size must be set by then, which LoadTextStyle does.
        if (!popup || Failed(popup->Init(m_GameData.m_vGameFontSize))) {
            Log(wd->m_szLogPath, LOG_GAME, line);
            return ERR_FAILED;
        }
    }
    return 0;
}

// Writes the external settings over the loaded views, so it has to run after the levels are
// prepared. Without external settings the views keep their own values; with them, a key that is
// absent writes 0.
void CHiddenObjectsWorld::ApplyTimeAttackSettings()
{
    const CParameterReader* external = m_GameData.m_pExternalParams;
    if (!external || !m_ppLevels)
        return;
    char16_t key[128];
    for (uint32_t l = 0; l < m_nLevelCount; ++l) {
        CLevel* level = m_ppLevels[l];
        // Only this type of level has views that may be cast below.
        if (!level || level->m_nType != SCREEN_LEVEL_HIDDEN_OBJECTS)
            continue;
        for (int32_t v = 0; v < level->m_nViewCount; ++v) {
            auto* view = static_cast<CHiddenObjectsView*>(level->GetView(v));
            if (!view)
                continue;
            // A phase that leads back to one already seen ends the walk.
            bool visited[PHASE_RECORDS] = {};
            // Follows the chain from the first phase and stops at an index outside the table or
            // one already seen. A chain 0, 1, 3, 1 sets phases 0, 1 and 3 and ends there instead
            // of looping.
            for (int32_t phase = view->m_nFirstPhase; phase >= 0 && phase < PHASE_RECORDS && !visited[phase];
                 phase = view->m_aPhases[phase].m_nNextPhase) {
                visited[phase] = true;
                // Keys count levels and views from 1: level index 0, view index 1 and phase 2 read
                // LEVEL_1_PARAM_2_EXTRA_SECONDS_ON_COLLECTION_OBJECTS.
                FormatString(key, u"LEVEL_%d_PARAM_%d_EXTRA_SECONDS_ON_%s", l + 1, v + 1, PHASE_NAMES[phase]);
                view->m_aPhases[phase].m_nExtraSeconds = external->GetInt(u"TIME_ATTACK", key, 0);
            }
            if (view->m_nFirstPhase < PHASE_RECORDS) {
                FormatString(key, u"LEVEL_%d_PARAM_%d_EXTRA_ZOOM", l + 1, v + 1);
                view->m_fExtraZoom = external->GetFloat(u"ZOOM_RATIO", key, 0.0f);
            }
        }
    }
}

// Negative indices are refused before the cast, which would turn them into large ones. A slot can
// be null too, so one test of the result covers both cases.
CLevel* CHiddenObjectsWorld::LevelAt(int32_t index) const
{
    if (!m_ppLevels || index < 0 || static_cast<uint32_t>(index) >= m_nLevelCount)
        return nullptr;
    return m_ppLevels[index];
}

// Feeds the popup one text at a time. While it is busy nothing new is fetched and the call only
// moves it on; when it is idle the level's messages come before those of the tooltips, in index
// order. Failure means there is nothing to show, and the state is then left alone.
RESULT CHiddenObjectsWorld::ShowIngameMessage(int32_t state)
{
    CPopupText* popup = m_pPopupTextIngame;
    if (!popup)
        return ERR_FAILED;
    if (IsIdle(*popup)) {
        CLevel* level = LevelAt(m_nCurrentLevel);
        if (const int32_t message = level ? level->FrontMessage() : -1; message != -1) {
            popup->SetText(message, STRING_TABLE_MAIN);
            // Removed only once the popup has the text, so the following message is in front at
            // the next fetch.
            level->PopMessage();
        } else {
            for (uint32_t i = 0; m_ppTooltips && i < m_nTooltipCount; ++i) {
                CScreenLayeredTooltip* tooltip = m_ppTooltips[i];
                if (tooltip && tooltip->m_nPendingText != -1) {
                    popup->SetText(tooltip->m_nPendingText, STRING_TABLE_MAIN);
                    // Marks this text as taken; other tooltips keep theirs for later calls.
                    tooltip->m_nPendingText = -1;
                    break;
                }
            }
        }
    }
    // Asked again because the search above may have found nothing.
    if (IsIdle(*popup))
        return ERR_FAILED;
    SetNextState(state, popup->OnTextNext() != 0);
    return 0;
}

// Works on the requested level and view, not the current ones. A popup that already holds text is
// just moved on, and the intro is not fetched again until it is idle.
RESULT CHiddenObjectsWorld::ShowLevelIntroText()
{
    CPopupText* popup = m_pPopupTextWaiting;
    if (!popup)
        return ERR_FAILED;
    CLevel* level = LevelAt(m_nRequestedLevel);
    if (IsIdle(*popup) && level) {
        if (const int32_t text = level->GetIntroText(m_nRequestedView); text != -1) {
            popup->SetText(text, STRING_TABLE_MAIN);
            level->m_nIntroText = -1;
            GameData& gd = m_GameData;
            const CLevelView* view = level->GetView(level->m_nCurrentView);
            // The sound plays only with an audio engine, a volume other than zero and an index
            // inside the sound table; otherwise the text appears without it.
            if (m_pAudioEngine && gd.m_fSoundVolume != 0.0f && view && view->m_nIntroSound < gd.m_nSoundCount) {
                // The sound is added before it is played, since the entry's sound pointer is used
                // directly on the next line.
                AddAudio(view->m_nIntroSound, false);
                gd.m_pSounds[view->m_nIntroSound].m_pSound->Play();
            }
        }
    }
    if (!popup->m_wszText[0])
        return ERR_FAILED;
    popup->OnTextNext();
    return 0;
}

// Acts only while the timer is shown or fading in. It stops the timer, puts back what was found in
// the current phase and enters the same view again.
void CHiddenObjectsWorld::OnTimeOut()
{
    CScreenLayeredTimer* timer = m_pTimer;
    if (!timer || (timer->m_nFadeState != FADE_SHOWN && timer->m_nFadeState != FADE_IN))
        return;
    // The view's restart would replace the level or view the player is already on the way to,
    // asked for or at the end of a link's fade; that entry starts the timer anew.
    CLevel* level = LevelAt(m_nCurrentLevel);
    if (IsLevelChangePending() || (level && level->m_nType == SCREEN_LEVEL_HIDDEN_OBJECTS &&
                                   static_cast<CHiddenObjectsLevel*>(level)->IsLinkLeaving()))
        return;
    // The stop comes before the remaining checks, so the timer also ends on levels that have
    // nothing to restart.
    timer->Stop();
    if (!m_pToolbar || m_pToolbar->m_nItemCount <= 0 || !level || level->m_nType != SCREEN_LEVEL_HIDDEN_OBJECTS)
        return;
    // Tooltips are restored along with the level and for the same phase, before the view is
    // entered again. All of them are asked, whichever level is current.
    for (uint32_t i = 0; m_ppTooltips && i < m_nTooltipCount; ++i)
        if (m_ppTooltips[i])
            m_ppTooltips[i]->RestoreFound(level->m_nPhase, -1);
    level->RestoreFound(level->m_nPhase, -1);
    level->OnTimeOut();
    // Last, so that the view is requested with the found objects already put back.
    GoToView(level->m_nCurrentView);
}

// Safe to repeat, and usable after LoadHudModules failed partway, as null members are skipped.
void CHiddenObjectsWorld::ReleaseHudModules()
{
    UnloadAndDelete(m_pHint);
    UnloadAndDelete(m_pStars);
    UnloadAndDelete(m_pToolbar);
}

void CHiddenObjectsWorld::ReleaseWebScoring() { UnloadAndDelete(m_pWebScoring); }

// The level and tooltip counts keep their values afterwards. Code that loops over these arrays
// must therefore test the array pointer first, as LevelAt and the loops above do.
void CHiddenObjectsWorld::ReleaseGameScreens()
{
    UnloadAndDelete(m_pMenuDialog);
    UnloadAndDelete(m_ppLevels, m_nLevelCount);
    UnloadAndDelete(m_ppTooltips, m_nTooltipCount);
    UnloadAndDelete(m_pLabels);
    UnloadAndDelete(m_pTimer);
}

RESULT CHiddenObjectsWorld::ReleasePopups()
{
    // The loop holds the addresses of the members, so Delete clears the member and not a copy.
    // Popups handled before a failure are already gone and null.
    for (CPopupText** popup : {&m_pPopupTextWaiting, &m_pPopupTextIngame, &m_pPopupTextTuto}) {
        if (!*popup)
            continue;
        // One that cannot be unloaded stays, with the rest, for the destructor.
        if (Failed((*popup)->Unload()))
            return ERR_FAILED;
        Delete(*popup);
    }
    return 0;
}

// Deletes without unloading, so the release functions should have run first where an Unload is
// wanted. Whatever they removed is null by now and is passed over; a popup whose Unload failed is
// deleted here.
void CHiddenObjectsWorld::DeleteGameObjects()
{
    Delete(m_pMusicManager);
    Delete(m_pHint);
    Delete(m_pStars);
    Delete(m_pToolbar);
    Delete(m_pWebScoring);
    Delete(m_pMenuDialog);
    Delete(m_ppLevels, m_nLevelCount);
    Delete(m_ppTooltips, m_nTooltipCount);
    Delete(m_pLabels);
    Delete(m_pTimer);
    Delete(m_pPopupTextWaiting);
    Delete(m_pPopupTextIngame);
    Delete(m_pPopupTextTuto);
}
