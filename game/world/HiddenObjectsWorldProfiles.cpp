// The game world's profiles: the record of each mode and slot, its file, and the play time.
#include <cmath>
#include <new>
#include <vector>

#include "core/Log.h"
#include "core/PakEntryStream.h"
#include "core/StreamFields.h"
#include "game/levels/Hint.h"
#include "game/levels/Level.h"
#include "game/levels/ScreenLayeredTimer.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/SaveFolder.h"
#include "ui/screens/PopupText.h"
#include "ui/text/StringTable.h"

namespace {

// The world's log lines are kept but not written.
constexpr bool LOG_PROFILES = false;

// LoadProfile takes a file only when its version equals this number exactly. Changing the order or
// size of anything SaveProfile writes therefore needs a new number, or older files would be read
// at the wrong offsets.
constexpr uint16_t PROFILE_VERSION = 63;
constexpr size_t PROFILE_FILE_NAME_CHARS = 64;
// Indexed by mode, and part of the file name: mode 0 in slot 2 gives "profile_normal_full_2.sav".
// Renaming or reordering an entry makes the game look for existing saves under another name.
const char16_t* const MODE_NAMES[MODE_COUNT] = {u"normal", u"timed"};

// The name of the file of a mode and slot that has a record: "profile_%s_%s_%d.sav". False when
// there is no such record.
bool ProfileName(CHiddenObjectsWorld& world, int32_t mode, int32_t slot, char16_t (&name)[PROFILE_FILE_NAME_CHARS])
{
    // The record lookup comes first because it is also the range check: it stops the expression
    // before MODE_NAMES is indexed with a bad mode.
    return world.GetProfileRecord(mode, slot) &&
           FormatPath(name, PROFILE_FILE_NAME_CHARS, u"profile_%s_%s_%d.sav", MODE_NAMES[mode], u"full", slot);
}

// Its path in the save folder; false without a record or a save folder.
bool ProfilePath(CHiddenObjectsWorld& world, int32_t mode, int32_t slot, bool noMove, char16_t (&path)[MAX_PATH_CHARS])
{
    char16_t name[PROFILE_FILE_NAME_CHARS];
    return ProfileName(world, mode, slot, name) && Succeeded(world.SaveFilePath(name, noMove, path, MAX_PATH_CHARS));
}

bool IsIndexOrNone(int32_t index, uint32_t count)
{
    // With a count of 5, the values -1 and 0 to 4 pass, while 5 and -2 do not. The sign is tested
    // before the cast, which would turn a negative index into a huge unsigned one.
    return index == -1 || (index >= 0 && static_cast<uint32_t>(index) < count);
}

// The world fields that follow the level times, taken only when all of them are read and sound.
struct SavedWorldFields {
    int32_t currentLevel, requestedLevel, requestedView;
    float abuseTimer;
    uint8_t abuseClicks;
    float zoom, cameraX, cameraY;
    int32_t waitingText, ingameText;

    // The order of the chain is the order in the file and must match the writes in SaveProfile. It
    // stops at the first failed read, leaving the earlier fields filled, so the result must be
    // checked before any field is used.
    bool Read(CStream& stream)
    {
        return ReadField(&stream, currentLevel) && ReadField(&stream, requestedLevel) &&
               ReadField(&stream, requestedView) && ReadField(&stream, abuseTimer) && ReadField(&stream, abuseClicks) &&
               ReadField(&stream, zoom) && ReadField(&stream, cameraX) && ReadField(&stream, cameraY) &&
               ReadField(&stream, waitingText) && ReadField(&stream, ingameText);
    }
};

} // namespace

// The bounds check for the whole profile table: callers pass mode and slot unchecked and test for
// null instead. The pointer leads into m_aProfiles, so the caller does not own it.
ProgressRecord* CHiddenObjectsWorld::GetProfileRecord(int32_t mode, int32_t slot)
{
    if (mode < 0 || mode >= MODE_COUNT || slot < 0 || slot >= PROFILE_SLOTS)
        return nullptr;
    return &m_GameData.m_aProfiles[mode][slot];
}

ProgressRecord* CHiddenObjectsWorld::GetCurrentRecord()
{
    return GetProfileRecord(m_GameData.m_nMode, m_GameData.m_nProfile);
}

RESULT CHiddenObjectsWorld::SetProfileSlot(uint8_t slot)
{
    GameData& gd = m_GameData;
    if (slot >= PROFILE_SLOTS)
        return ERR_FAILED;
    // Choosing the slot already in use changes nothing, so the running game keeps its mode.
    if (slot == gd.m_nProfile)
        return 0;
    // The world state in memory belongs to the old slot's game: saved with it, never with the new one.
    if (gd.m_nMode != MODE_NONE) {
        // This must come before m_nProfile changes, because the save finds its record and its file
        // name through the current mode and slot. Clearing the mode afterwards means a game has to
        // be started or continued anew in the new slot.
        SaveStartedProfile();
        gd.m_nMode = MODE_NONE;
    }
    gd.m_nProfile = slot;
    return 0;
}

// Both ways into a game call this first, while the old mode is still current, since
// SaveStartedProfile works on the current record. Re-entering the same mode saves nothing, and a
// developer's game is not saved here, but the mode is set in each case.
void CHiddenObjectsWorld::LeaveMode(int32_t mode)
{
    GameData& gd = m_GameData;
    // The world in memory is the old mode's game: saved with its record before the new one's is read.
    if (gd.m_nMode != MODE_NONE && gd.m_nMode != mode && !gd.m_bDeveloper)
        SaveStartedProfile();
    gd.m_nMode = mode;
}

// Starts from the raw starting profile instead of the player's file: the old mode is saved, the
// current slot's record and the world are filled from the raw file, then the first level is
// entered.
RESULT CHiddenObjectsWorld::NewGame(int32_t mode)
{
    GameData& gd = m_GameData;
    LeaveMode(mode);
    if (Failed(OnLoadVirginProfile(mode, gd.m_nProfile))) {
        // As for a failed continue: a world read in part is never saved over the player's game.
        gd.m_nMode = MODE_NONE;
        return ERR_FAILED;
    }
    // Done after the load, because LoadWorldParts also restores the hint's state and would
    // overwrite an earlier reset.
    if (m_pHint)
        m_pHint->ResetCharge();
    GoToLevel(0);
    return 0;
}

// Unlike NewGame, this reads the player's own file and asks for the full state, so the levels,
// menus' texts and camera come back along with the record.
RESULT CHiddenObjectsWorld::ContinueGame(int32_t mode)
{
    GameData& gd = m_GameData;
    LeaveMode(mode);
    if (Failed(LoadProfileFile(mode, gd.m_nProfile, true))) {
        // A world read in part is never saved over the player's file.
        gd.m_nMode = MODE_NONE;
        return ERR_FAILED;
    }
    // For a started record, LoadProfile has just set m_nCurrentLevel from the file.
    GoToLevel(m_nCurrentLevel);
    return 0;
}

// Closes the current record and moves on to the outro. The fade is requested in every case, also
// when there is no record, when skipRecord is set or when the save fails.
void CHiddenObjectsWorld::GameEnd(bool skipRecord)
{
    ProgressRecord* record = GetCurrentRecord();
    if (record && !skipRecord) {
        // The flag, date and best time are set before the save below so that the file contains
        // them.
        record->m_bFinished = 1;
        StampProfileDate(record);
        UpdateBestTime(record);
        // Written now: the game may never come to another save point of this record.
        if (!m_GameData.m_bDeveloper)
            SaveProfileFile(m_GameData.m_nMode, m_GameData.m_nProfile);
    }
    SetNextState(STATE_OUTRO_FADE, true);
}

// Reads the raw starting profile into a temporary record with its own table of times, then copies
// that into the player's record. A missing raw file or a bad mode or slot returns before the
// record is touched.
RESULT CHiddenObjectsWorld::OnLoadVirginProfile(int32_t mode, int32_t slot)
{
    ProgressRecord* record = GetProfileRecord(mode, slot);
    char16_t name[MAX_PATH_CHARS];
    if (!record || !FormatPath(name, MAX_PATH_CHARS, u"%s_profile.full.raw", m_GameData.m_wszRawFolder))
        return ERR_FAILED;
    const RawStream stream(OpenRaw(name, true, nullptr));
    if (!stream) {
        Log(m_pWorldData->m_szLogPath, LOG_PROFILES,
            u"# CHiddenObjectsWorld::OnLoadVirginProfile failed! \"%s\" is missing !!!\n", name);
        return ERR_FAILED;
    }
    std::vector<PlayTime> levelTimes(m_nLevelCount, PlayTime{});
    ProgressRecord virgin{};
    // LoadProfile refuses a record without a times table when there are levels, so the temporary
    // one borrows the vector's storage. That storage ends with this method, and the player's
    // record must not be left pointing at it.
    virgin.m_pLevelTimes = levelTimes.data();
    // The date flag belongs to the player's record, not to the starting profile, so it is kept
    // aside and put back after the copy.
    const uint8_t dateValid = record->m_bDateValid;
    // The last argument forces the world state to be read even if the starting record is not
    // marked as started.
    const RESULT result = LoadProfile(stream.get(), &virgin, true, true);
    CopyProgressRecord(record, &virgin, m_nLevelCount);
    record->m_bDateValid = dateValid;
    return result;
}

// With fullState false only the record is refreshed and the world's levels and camera stay as they
// are, which is how LoadProfileSummaries uses it. Popups are cleared either way, as LoadProfile
// does that first.
RESULT CHiddenObjectsWorld::LoadProfileFile(int32_t mode, int32_t slot, bool fullState)
{
    char16_t path[MAX_PATH_CHARS];
    if (!ProfilePath(*this, mode, slot, false, path))
        return ERR_FAILED;
    CDiskFileStream stream(STREAM_READ, path);
    if (Failed(stream.Open()))
        return ERR_FAILED;
    const RESULT result = LoadProfile(&stream, GetProfileRecord(mode, slot), fullState, false);
    stream.Close();
    return result;
}

// Writes the record together with the world now in memory, so mode and slot should be those of the
// game being played. It does not look at m_bStarted; SaveStartedProfile makes that check.
RESULT CHiddenObjectsWorld::SaveProfileFile(int32_t mode, int32_t slot)
{
    char16_t name[PROFILE_FILE_NAME_CHARS];
    char16_t path[MAX_PATH_CHARS];
    if (!ProfileName(*this, mode, slot, name) || !SaveFilePathOrReport(name, path))
        return ERR_FAILED;
    ProgressRecord* record = GetProfileRecord(mode, slot);
    return WriteSave(path, [this, record](CStream& stream) { return Succeeded(SaveProfile(&stream, record)); });
}

// Takes the slot before the mode, the reverse of the other profile methods. Both are int32_t, so
// the compiler will not notice swapped arguments.
RESULT CHiddenObjectsWorld::SaveProfileSlot(int32_t slot, int32_t mode)
{
    return Failed(SaveProfileFile(mode, slot)) ? ERR_FAILED : 0;
}

RESULT CHiddenObjectsWorld::SaveStartedProfile()
{
    const ProgressRecord* record = GetCurrentRecord();
    // A game that was not started has nothing to save. That counts as success, and the existing
    // file is left alone.
    if (!record || !record->m_bStarted)
        return 0;
    return SaveProfileSlot(m_GameData.m_nProfile, m_GameData.m_nMode);
}

void CHiddenObjectsWorld::ResetProfile(int32_t mode, int32_t slot, bool clearName)
{
    ProgressRecord* record = GetProfileRecord(mode, slot);
    if (!record)
        return;
    // An emptied file fails at the version read in LoadProfile, so the slot then loads as one
    // without a saved game. The outcome of the write is not reported, and the record in memory is
    // reset regardless.
    char16_t path[MAX_PATH_CHARS];
    // Left empty.
    if (ProfilePath(*this, mode, slot, false, path))
        WriteSave(path, [](CStream&) { return true; });
    // Names are kept per slot, not per mode, so clearing one affects both modes of that slot.
    if (clearName)
        m_GameData.m_aProfileNames[slot][0] = 0;
    ResetProgressRecord(record, m_nLevelCount);
    for (uint8_t& seen : record->m_abTutorialSeen)
        seen = 0;
    record->m_bDateValid = 0;
}

// Works in stages: the version and the four totals, then the record, then the world fields, then
// the parts of the modules. Each stage is checked before the next is read. The early stages change
// neither record nor world, but a failure among the modules comes after the world fields have been
// replaced.
RESULT CHiddenObjectsWorld::LoadProfile(CStream* stream, ProgressRecord* record, bool fullState, bool force)
{
    GameData& gd = m_GameData;
    const char16_t* logPath = m_pWorldData->m_szLogPath;
    // Runs before any check, so the popups are gone even when the load fails or reads only the
    // record.
    ClearPopups();
    if (!stream || !record)
        return ERR_FAILED;

    uint16_t version = 0;
    if (!ReadField(stream, version))
        return ERR_FAILED;
    if (version != PROFILE_VERSION) {
        Log(logPath, LOG_PROFILES,
            u"# CHiddenObjectsWorld::LoadProfile failed! SAVE profile files version has changed !!!\n");
        return ERR_FAILED;
    }
    // The totals stand in the order SaveProfile writes them. They tie a save to the game data it
    // was made with: a file saved with 20 levels is refused once the game has 21, because its
    // per-level tables would no longer line up.
    const struct {
        uint32_t expected;
        const char16_t* line;
    } totals[] = {
        {m_nLevelCount, u"# CHiddenObjectsWorld::LoadProfile failed! SAVE profile levels count has changed !!!\n"},
        {m_nTooltipCount, u"# CHiddenObjectsWorld::LoadProfile failed! SAVE profile tooltips count has changed !!!\n"},
        {gd.m_nElementCount,
         u"# CHiddenObjectsWorld::LoadProfile failed! SAVE profile element count has changed !!!\n"},
        {gd.m_nParamCount, u"# CHiddenObjectsWorld::LoadProfile failed! SAVE profile param count has changed !!!\n"},
    };
    for (const auto& total : totals) {
        uint32_t count = 0;
        if (!ReadField(stream, count) || count != total.expected) {
            Log(logPath, LOG_PROFILES, total.line);
            return ERR_FAILED;
        }
    }

    // The record is taken only whole, so a damaged file never leaves it half changed.
    if (m_nLevelCount && !record->m_pLevelTimes)
        return ERR_FAILED;
    std::vector<PlayTime> levelTimes(m_nLevelCount);
    // Starting from a copy keeps the record's own table pointer, while the file's times go into
    // the local vector until the whole record has been read.
    ProgressRecord read = *record;
    if (!ReadProgressRecord(*stream, read, levelTimes.data(), m_nLevelCount))
        return ERR_FAILED;
    *record = read;
    // The times are copied into the record's existing table rather than swapped in, since the
    // vector is freed on return.
    for (uint32_t i = 0; i < m_nLevelCount; ++i)
        record->m_pLevelTimes[i] = levelTimes[i];

    // A summary load ends here, as does one for a record that was not started, unless forced. The
    // rest of the stream is then left unread.
    if (!fullState || !(record->m_bStarted || force))
        return 0;

    SavedWorldFields saved{};
    if (!saved.Read(*stream))
        return ERR_FAILED;
    // A negative string count becomes 0, so that only -1, no text, passes the index checks below.
    const uint32_t strings = gd.m_nStringsCount > 0 ? static_cast<uint32_t>(gd.m_nStringsCount) : 0;
    // A requested view is one of the saved current level's, the level a continued game enters.
    const bool sound = IsIndexOrNone(saved.currentLevel, m_nLevelCount) &&
                       IsIndexOrNone(saved.requestedLevel, m_nLevelCount) &&
                       IsViewOfLevel(saved.currentLevel, saved.requestedView) && std::isfinite(saved.abuseTimer) &&
                       (saved.zoom == -1.0f || (std::isfinite(saved.zoom) && saved.zoom > 0.0f)) &&
                       std::isfinite(saved.cameraX) && std::isfinite(saved.cameraY) &&
                       IsIndexOrNone(saved.waitingText, strings) && IsIndexOrNone(saved.ingameText, strings);
    // Everything is tested before the first member is assigned. For the zoom, -1 is accepted as a
    // value of its own, while 0, other negatives, NaN and infinity are refused.
    if (!sound)
        return ERR_FAILED;
    // Must be set before LoadWorldParts, which uses it to find the level whose current state comes
    // last in the stream.
    m_nCurrentLevel = saved.currentLevel;
    m_nRequestedLevel = saved.requestedLevel;
    m_nRequestedView = saved.requestedView;
    m_fAbuseTimer = saved.abuseTimer;
    m_nAbuseClicks = saved.abuseClicks;
    m_fZoom = saved.zoom;
    m_vCameraPos.x = saved.cameraX;
    m_vCameraPos.y = saved.cameraY;
    ShowPopupTexts(saved.waitingText, saved.ingameText);

    return Failed(LoadWorldParts(stream, version)) ? ERR_FAILED : 0;
}

// Writes exactly what LoadProfile reads, in the same order; any change has to be made in both. The
// world fields are always written, whether or not the record is started, and the reader decides if
// they are used.
RESULT CHiddenObjectsWorld::SaveProfile(CStream* stream, const ProgressRecord* record)
{
    const GameData& gd = m_GameData;
    if (!stream || !record || (m_nLevelCount && !record->m_pLevelTimes))
        return ERR_FAILED;
    int32_t waitingText = -1;
    int32_t ingameText = -1;
    GetPopupTexts(waitingText, ingameText);
    CStream& out = *stream;
    const bool written =
        WriteField(&out, PROFILE_VERSION) && WriteField(&out, m_nLevelCount) && WriteField(&out, m_nTooltipCount) &&
        WriteField(&out, gd.m_nElementCount) && WriteField(&out, gd.m_nParamCount) &&
        WriteProgressRecord(out, *record, record->m_pLevelTimes, m_nLevelCount) && WriteField(&out, m_nCurrentLevel) &&
        WriteField(&out, m_nRequestedLevel) && WriteField(&out, m_nRequestedView) && WriteField(&out, m_fAbuseTimer) &&
        WriteField(&out, m_nAbuseClicks) && WriteField(&out, m_fZoom) && WriteField(&out, m_vCameraPos.x) &&
        WriteField(&out, m_vCameraPos.y) && WriteField(&out, waitingText) && WriteField(&out, ingameText);
    if (!written)
        return ERR_FAILED;
    return Failed(SaveWorldParts(stream)) ? ERR_FAILED : 0;
}

// Adds the elapsed ticks to the record's total and, when a level is current, to that level's time.
// Time spent outside a level still counts in the total.
void CHiddenObjectsWorld::AddPlayTime(int32_t mode, int32_t slot)
{
    ProgressRecord* record = GetProfileRecord(mode, slot);
    if (!record)
        return;
    const float ticks = static_cast<float>(m_pWorldData->m_dTimeFactor);
    AddTicks(record->m_Total, ticks);
    if (record->m_pLevelTimes && m_nCurrentLevel >= 0 && static_cast<uint32_t>(m_nCurrentLevel) < m_nLevelCount)
        AddTicks(record->m_pLevelTimes[m_nCurrentLevel], ticks);
}

// Gives each record its table of level times and fills it from its file. The level count must be
// known by now, because it sizes the tables and is compared with the count in each file.
RESULT CHiddenObjectsWorld::LoadProfileSummaries()
{
    // Frees the tables of an earlier call and nulls the pointers, so after running out of memory
    // halfway each record has either a table or null.
    FreeProfileTables();
    for (int32_t slot = 0; slot < PROFILE_SLOTS; ++slot) {
        for (int32_t mode = 0; mode < MODE_COUNT; ++mode) {
            ProgressRecord* record = GetProfileRecord(mode, slot);
            record->m_pLevelTimes = new (std::nothrow) PlayTime[m_nLevelCount];
            if (!record->m_pLevelTimes)
                return ERR_OUT_OF_MEMORY;
            // These values remain when a slot has no readable file, which is why the results of
            // the loads below are ignored.
            for (uint32_t i = 0; i < m_nLevelCount; ++i)
                record->m_pLevelTimes[i] = PLAY_TIME_NEVER;
            record->m_Total = PLAY_TIME_NEVER;
            record->m_Best = PLAY_TIME_NEVER;
        }
        for (int32_t mode = 0; mode < MODE_COUNT; ++mode)
            LoadProfileFile(mode, slot, false);
    }
    return 0;
}

void CHiddenObjectsWorld::FreeProfileTables()
{
    for (auto& mode : m_GameData.m_aProfiles) {
        for (ProgressRecord& record : mode) {
            delete[] record.m_pLevelTimes;
            // Nulling the pointer makes a second call harmless, since delete[] on null does
            // nothing.
            record.m_pLevelTimes = nullptr;
        }
    }
}

// What the world's modules keep in a profile, as far as they are built: a module that is not
// there has no part.

RESULT CHiddenObjectsWorld::SaveWorldParts(CStream* stream)
{
    // The parts follow each other with no marker written here to say which are present. The same
    // modules, and the same m_bSaveState flags, must therefore be in place when the file is
    // loaded, or a part would read the bytes of another.
    if ((m_pHint && Failed(m_pHint->SaveState(stream))) || (m_pToolbar && Failed(m_pToolbar->SaveState(stream))) ||
        (m_pTimer && Failed(m_pTimer->SaveState(stream))))
        return ERR_FAILED;
    for (uint32_t i = 0; m_ppTooltips && i < m_nTooltipCount; ++i) {
        CScreenLayeredTooltip* tooltip = m_ppTooltips[i];
        if (tooltip && tooltip->m_bSaveState && Failed(tooltip->SaveState(stream)))
            return ERR_FAILED;
    }
    for (uint32_t i = 0; m_ppLevels && i < m_nLevelCount; ++i) {
        CLevel* level = m_ppLevels[i];
        if (level && level->m_bSaveState && Failed(level->SaveState(stream)))
            return ERR_FAILED;
    }
    // Without a current level the profile ends here. LoadWorldParts stops at the same point,
    // because the level index was saved earlier in the file.
    CLevel* current = LevelAt(m_nCurrentLevel);
    if (!current)
        return 0;
    if (Failed(current->SaveCurrent(stream)))
        return ERR_FAILED;
    // The tooltips' results are not looked at.
    for (uint32_t i = 0; m_ppTooltips && i < m_nTooltipCount; ++i)
        if (m_ppTooltips[i])
            m_ppTooltips[i]->SaveCurrent(stream);
    return 0;
}

// The mirror of SaveWorldParts, in the same order. It loads straight into the living modules, so a
// failure leaves those already read changed; NewGame and ContinueGame answer that by dropping the
// mode.
RESULT CHiddenObjectsWorld::LoadWorldParts(CStream* stream, uint16_t version)
{
    if ((m_pHint && Failed(m_pHint->LoadState(stream, version))) ||
        (m_pToolbar && Failed(m_pToolbar->LoadState(stream, version))) ||
        (m_pTimer && Failed(m_pTimer->LoadState(stream, version))))
        return ERR_FAILED;
    for (uint32_t i = 0; m_ppTooltips && i < m_nTooltipCount; ++i) {
        CScreenLayeredTooltip* tooltip = m_ppTooltips[i];
        if (tooltip && tooltip->m_bSaveState && Failed(tooltip->LoadState(stream, version)))
            return ERR_FAILED;
    }
    for (uint32_t i = 0; m_ppLevels && i < m_nLevelCount; ++i) {
        CLevel* level = m_ppLevels[i];
        if (level && level->m_bSaveState && Failed(level->LoadState(stream, version)))
            return ERR_FAILED;
    }
    CLevel* current = LevelAt(m_nCurrentLevel);
    if (!current)
        return 0;
    if (Failed(current->LoadCurrent(stream, version)))
        return ERR_FAILED;
    for (uint32_t i = 0; m_ppTooltips && i < m_nTooltipCount; ++i)
        if (m_ppTooltips[i])
            m_ppTooltips[i]->LoadCurrent(stream, version);
    // Done last, once the level's own current state has been loaded, and only for levels of this
    // type.
    if (current->m_nType == SCREEN_LEVEL_HIDDEN_OBJECTS)
        current->ResetAmbientSounds();
    return 0;
}

// A popup that was not made gives -1, the same value ShowPopupTexts takes as no text.
void CHiddenObjectsWorld::GetPopupTexts(int32_t& waiting, int32_t& ingame)
{
    waiting = m_pPopupTextWaiting ? m_pPopupTextWaiting->m_nString : -1;
    ingame = m_pPopupTextIngame ? m_pPopupTextIngame->m_nString : -1;
}

void CHiddenObjectsWorld::ClearPopups()
{
    // The third popup is cleared too, although its text is not part of a saved profile.
    for (CPopupText* popup : {m_pPopupTextWaiting, m_pPopupTextIngame, m_pPopupTextTuto})
        if (popup)
            popup->Clear();
}

// Shows one text at most, and the waiting one wins: with waiting 12 and ingame 7 only 12 appears.
// The ingame text is not used as a substitute even if the waiting popup does not exist.
void CHiddenObjectsWorld::ShowPopupTexts(int32_t waiting, int32_t ingame)
{
    if (waiting != -1) {
        if (m_pPopupTextWaiting)
            m_pPopupTextWaiting->SetText(waiting, STRING_TABLE_MAIN);
    } else if (ingame != -1 && m_pPopupTextIngame) {
        m_pPopupTextIngame->SetText(ingame, STRING_TABLE_MAIN);
    }
}
