// Profile files and the records they fill, on worlds of a small construction without modules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/StreamFields.h"
#include "game/levels/Level.h"
#include "platform/win32/WinTime.h"
#include "tests/game/world/SaveFolderFixture.h"
#include "tools/datakit/ProfileFileReader.h"
#include "tools/datakit/ProfileFileWriter.h"

namespace {

constexpr uint32_t kLevels = 2;
constexpr uint32_t kTooltips = 1;
constexpr uint32_t kElements = 300;
constexpr uint32_t kViews = 4; // two in each level
constexpr int32_t kStrings = 10;

// A started game of this construction, every field away from a fresh record's.
ProfileFile StartedGame()
{
    // The counts must equal those that NewGameWorld gives its world, or the header check refuses
    // the file before any other field is read.
    ProfileFile file;
    file.tooltipCount = kTooltips;
    file.elementTotal = kElements;
    file.viewTotal = kViews;
    file.started = 1;
    file.scoreSent = 1;
    file.total = {100.0f, 12, 1};
    file.best = {5.0f, 3, 0};
    file.hour = 9;
    file.minute = 8;
    file.second = 7;
    file.year = 2025;
    file.month = 6;
    file.day = 5;
    file.dateValid = 1;
    file.tutorialSeen = {1, 0, 1, 0};
    // The first time holds the largest values still accepted, 1800 ticks and 60 minutes; 1801
    // ticks and 61 minutes are refused further down.
    file.levelTimes = {{1800.0f, 60, 0}, {3.0f, 0, 0}};
    file.currentLevel = 1;
    file.requestedLevel = 0;
    file.requestedView = 1;
    file.abuseTimer = 12.5f;
    file.abuseClicks = 2;
    file.zoom = 1.5f;
    file.cameraX = -20.0f;
    file.cameraY = 30.0f;
    // The last valid index of a table of 10 strings. The -1 below means no text.
    file.waitingPopupText = 9;
    file.ingamePopupText = -1;
    return file;
}

bool SameTime(const PlayTime& a, const ProfileFileTime& b)
{
    // The ticks are compared bit by bit and not as numbers, so 0.0 and -0.0 differ and a NaN would
    // equal its own copy.
    return std::memcmp(&a.m_fTicks, &b.ticks, 4) == 0 && a.m_nMinutes == b.minutes && a.m_nHours == b.hours;
}

// The record fields a profile file holds, compared with a file's.
void ExpectRecord(const ProgressRecord& record, const ProfileFile& file)
{
    EXPECT_EQ(record.m_bStarted, file.started);
    EXPECT_EQ(record.m_bFinished, file.finished);
    EXPECT_EQ(record.m_bScoreSent, file.scoreSent);
    EXPECT_TRUE(SameTime(record.m_Total, file.total));
    EXPECT_TRUE(SameTime(record.m_Best, file.best));
    EXPECT_EQ(record.m_nHour, file.hour);
    EXPECT_EQ(record.m_nMinute, file.minute);
    EXPECT_EQ(record.m_nSecond, file.second);
    EXPECT_EQ(record.m_nYear, file.year);
    EXPECT_EQ(record.m_nMonth, file.month);
    EXPECT_EQ(record.m_nDay, file.day);
    EXPECT_EQ(record.m_bDateValid, file.dateValid);
    for (int i = 0; i < TUTORIAL_KINDS; ++i)
        EXPECT_EQ(record.m_abTutorialSeen[i], file.tutorialSeen[i]) << i;
    // The loop below indexes both arrays, so a wrong count must stop here. It ends this helper
    // only; the calling test goes on.
    ASSERT_EQ(file.levelTimes.size(), kLevels);
    for (uint32_t i = 0; i < kLevels; ++i)
        EXPECT_TRUE(SameTime(record.m_pLevelTimes[i], file.levelTimes[i])) << i;
}

// A level of two views that keeps nothing in a profile, so that the files hold no world parts.
class ViewsOnlyLevel : public CLevel {
public:
    ViewsOnlyLevel(WorldData* worldData, int32_t index) : CLevel(worldData, index)
    {
        // Two views for each level, so a requested view may be 0 or 1 although the game has four.
        m_nViewCount = kViews / kLevels;
        m_bSaveState = 0;
    }
    // Saving writes nothing and loading takes nothing, and the two must stay alike: a byte written
    // by one and not read by the other would shift whatever follows it in the file.
    RESULT SaveCurrent(CStream*) override { return 0; }
    RESULT LoadCurrent(CStream*, int32_t) override { return 0; }
};

class ProfileFileTest : public SaveFolderTest {
protected:
    // A world of the construction, its records as Load leaves them without any profile file.
    std::unique_ptr<CHiddenObjectsWorld> NewGameWorld()
    {
        auto world = NewWorld();
        world->m_ppLevels = new CLevel*[kLevels];
        for (uint32_t i = 0; i < kLevels; ++i)
            world->m_ppLevels[i] = new ViewsOnlyLevel(world->m_pWorldData, static_cast<int32_t>(i));
        world->m_nLevelCount = kLevels;
        world->m_nTooltipCount = kTooltips;
        // The header of a profile is held against these counts, so they are set before the
        // summaries are read. The view total goes into m_nParamCount.
        world->m_GameData.m_nElementCount = kElements;
        world->m_GameData.m_nParamCount = kViews;
        world->m_GameData.m_nStringsCount = kStrings;
        world->m_GameData.m_nMode = MODE_NONE;
        // Missing files are no failure. Files that a test writes before it calls this function are
        // already in the records when it returns; those written later are not.
        EXPECT_EQ(world->LoadProfileSummaries(), 0);
        return world;
    }

    // Reads bytes as a profile of the record of mode 0 slot 0.
    static RESULT Load(CHiddenObjectsWorld& world, const Bytes& bytes, bool fullState, bool force = false)
    {
        // Without fullState the read ends after the record. With it the world fields follow, but
        // for a game not started only when force is set as well.
        CMemoryStream stream(STREAM_READ, bytes.data(), bytes.size());
        stream.Open();
        return world.LoadProfile(&stream, world.GetProfileRecord(MODE_NORMAL, 0), fullState, force);
    }

    static Bytes RecordBytes(const ProgressRecord& record)
    {
        // The level times lie behind a pointer, so these bytes hold its address and not the times.
        // A test that needs them unchanged must compare them separately.
        Bytes bytes(sizeof(ProgressRecord));
        std::memcpy(bytes.data(), &record, sizeof(record));
        return bytes;
    }
};

TEST_F(ProfileFileTest, AHeaderOfAnotherVersionOrConstructionIsRefused)
{
    const Bytes good = ProfileFileWriter::Build(StartedGame());
    // The version is two bytes at 0 and the four counts are four bytes each at 2, 6, 10 and 14, so
    // the header ends at 18.
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value; // written little-endian over the field
        size_t size;
    } cases[] = {
        {"version 62", 0, 62, 2},
        {"version 64", 0, 64, 2},
        {"one more level", 2, kLevels + 1, 4},
        {"one more tooltip", 6, kTooltips + 1, 4},
        {"one more element", 10, kElements + 1, 4},
        {"one more view", 14, kViews + 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = good;
        // The low byte goes first: for version 62 in two bytes, offset 0 gets 62 and offset 1 gets
        // 0.
        for (size_t i = 0; i < c.size; ++i)
            bytes[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
        auto world = NewGameWorld();
        const Bytes before = RecordBytes(*world->GetProfileRecord(MODE_NORMAL, 0));
        const std::vector<PlayTime> timesBefore(world->GetProfileRecord(MODE_NORMAL, 0)->m_pLevelTimes,
                                                world->GetProfileRecord(MODE_NORMAL, 0)->m_pLevelTimes + kLevels);
        // Even a forced full read must refuse the header, and must do so before it touches the
        // record, its times or the world.
        EXPECT_EQ(Load(*world, bytes, true, true), ERR_FAILED);
        EXPECT_EQ(RecordBytes(*world->GetProfileRecord(MODE_NORMAL, 0)), before);
        const PlayTime* times = world->GetProfileRecord(MODE_NORMAL, 0)->m_pLevelTimes;
        EXPECT_EQ(std::memcmp(times, timesBefore.data(), kLevels * sizeof(PlayTime)), 0);
        EXPECT_EQ(world->m_nCurrentLevel, -1);
    }
}

TEST_F(ProfileFileTest, TheRecordIsTakenOnlyWhole)
{
    const ProfileFile game = StartedGame();
    const Bytes good = ProfileFileWriter::Build(game);
    // Each case changes its own copy of the game, so every damaged file has just the one fault its
    // name tells.
    auto bad = [&](void (*change)(ProfileFile&)) {
        ProfileFile file = game;
        change(file);
        return ProfileFileWriter::Build(file);
    };
    // clang-format off
    struct Case {
        // Level times start at 45 and take 6 bytes each, four of ticks and one each of minutes and
        // hours. Two levels end at 57, so the last cut, at 45 + 12 - 1 = 56, lacks a single byte.
        // An hour of 255 is valid only as part of the whole "never" value, which is why both 255
        // with ordinary ticks and 255 with 254 minutes are refused.
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"cut in the flags", Bytes(good.begin(), good.begin() + 19)},
        {"cut in the date", Bytes(good.begin(), good.begin() + 37)},
        {"cut in the last level time", Bytes(good.begin(), good.begin() + 45 + 6 * kLevels - 1)},
        {"a NaN tick", bad([](ProfileFile& f) { f.total.ticks = std::nanf(""); })},
        {"1e30 ticks", bad([](ProfileFile& f) { f.best.ticks = 1e30f; })},
        {"1801 ticks", bad([](ProfileFile& f) { f.levelTimes[1].ticks = 1801.0f; })},
        {"negative ticks", bad([](ProfileFile& f) { f.levelTimes[0].ticks = -1.0f; })},
        {"61 minutes", bad([](ProfileFile& f) { f.total.minutes = 61; })},
        {"255 hours not never", bad([](ProfileFile& f) { f.levelTimes[0] = {1.0f, 0, 255}; })},
        {"never but for its minutes", bad([](ProfileFile& f) { f.best = {FLT_MAX, 254, 255}; })},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = NewGameWorld();
        const ProgressRecord& record = *world->GetProfileRecord(MODE_NORMAL, 0);
        const Bytes before = RecordBytes(record);
        EXPECT_EQ(Load(*world, c.bytes, false), ERR_FAILED);
        EXPECT_EQ(RecordBytes(record), before);
        // Fresh times are "never", so one taken before the fault was found would show here. In the
        // case of 1801 ticks in level 1, the valid time of level 0 must not have been stored
        // either.
        for (uint32_t i = 0; i < kLevels; ++i)
            EXPECT_TRUE(IsPlayTimeNever(record.m_pLevelTimes[i]));
    }
}

TEST_F(ProfileFileTest, ASummaryStopsAfterTheLevelTimes)
{
    const ProfileFile game = StartedGame();
    Bytes bytes = ProfileFileWriter::Build(game);
    // This cuts the file at 57, right after the second level time, so the two bytes added next
    // stand where the world fields should begin.
    bytes.resize(45 + 6 * kLevels);
    bytes.insert(bytes.end(), {0xde, 0xad}); // a damaged world part
    auto world = NewGameWorld();
    // A summary succeeds on a file whose world part is damaged, so the menu data of a record
    // survives when the game itself can't be continued.
    ASSERT_EQ(Load(*world, bytes, false), 0);
    ExpectRecord(*world->GetProfileRecord(MODE_NORMAL, 0), game);
    EXPECT_EQ(world->m_nCurrentLevel, -1);
    EXPECT_EQ(world->m_fZoom, -1.0f);

    // The full read of the same bytes fails in the world fields, after taking the record.
    auto full = NewGameWorld();
    // A failed full read can leave a new record behind. A caller must not take ERR_FAILED to mean
    // that nothing changed.
    EXPECT_EQ(Load(*full, bytes, true), ERR_FAILED);
    ExpectRecord(*full->GetProfileRecord(MODE_NORMAL, 0), game);
    EXPECT_EQ(full->m_nCurrentLevel, -1);

    // A game not started reads no world state, whatever follows; force reads it.
    ProfileFile unstarted = game;
    unstarted.started = 0;
    const Bytes unstartedBytes = ProfileFileWriter::Build(unstarted);
    auto notRead = NewGameWorld();
    EXPECT_EQ(Load(*notRead, unstartedBytes, true), 0);
    EXPECT_EQ(notRead->m_nCurrentLevel, -1);
    auto forced = NewGameWorld();
    EXPECT_EQ(Load(*forced, unstartedBytes, true, true), 0);
    EXPECT_EQ(forced->m_nCurrentLevel, 1);
}

TEST_F(ProfileFileTest, WorldFieldsAreTakenOnlyWhenAllAreSound)
{
    // With two levels, two views in each and 10 strings, levels and views run from -1 to 1 and
    // texts from -1 to 9, where -1 means none. A view is measured against the current level, so 2
    // is refused although the game has four, and any view needs a level. Zoom must be finite and
    // above 0, or exactly -1.
    struct Case {
        const char* name;
        void (*change)(ProfileFile&);
        bool taken;
    } cases[] = {
        {"as saved", [](ProfileFile&) {}, true},
        {"no level, view or text",
         [](ProfileFile& f) { f.currentLevel = f.requestedLevel = f.requestedView = f.waitingPopupText = -1; }, true},
        {"zoom -1 (fit)", [](ProfileFile& f) { f.zoom = -1.0f; }, true},
        {"current level past the count", [](ProfileFile& f) { f.currentLevel = kLevels; }, false},
        {"current level -2", [](ProfileFile& f) { f.currentLevel = -2; }, false},
        {"requested level past the count", [](ProfileFile& f) { f.requestedLevel = 7; }, false},
        {"view past every view", [](ProfileFile& f) { f.requestedView = kViews; }, false},
        {"a view of the game beyond its level's", [](ProfileFile& f) { f.requestedView = 2; }, false},
        {"a view without a level", [](ProfileFile& f) { f.currentLevel = -1; }, false},
        {"view -2", [](ProfileFile& f) { f.requestedView = -2; }, false},
        {"zoom 0", [](ProfileFile& f) { f.zoom = 0.0f; }, false},
        {"zoom NaN", [](ProfileFile& f) { f.zoom = std::nanf(""); }, false},
        {"zoom infinite", [](ProfileFile& f) { f.zoom = INFINITY; }, false},
        {"camera infinite", [](ProfileFile& f) { f.cameraY = -INFINITY; }, false},
        {"abuse timer NaN", [](ProfileFile& f) { f.abuseTimer = std::nanf(""); }, false},
        {"waiting text past the table", [](ProfileFile& f) { f.waitingPopupText = kStrings; }, false},
        {"in-game text -5", [](ProfileFile& f) { f.ingamePopupText = -5; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileFile file = StartedGame();
        c.change(file);
        auto world = NewGameWorld();
        EXPECT_EQ(Load(*world, ProfileFileWriter::Build(file), true), c.taken ? 0 : ERR_FAILED);
        // One bad field must keep all the others out. The expected values of a refused file are
        // those of a fresh world, such as 1 abuse click where the file has 2, so a field stored
        // before the last check would show.
        EXPECT_EQ(world->m_nCurrentLevel, c.taken ? file.currentLevel : -1);
        EXPECT_EQ(world->m_nRequestedLevel, c.taken ? file.requestedLevel : -1);
        EXPECT_EQ(world->m_nRequestedView, c.taken ? file.requestedView : -1);
        EXPECT_EQ(world->m_nAbuseClicks, c.taken ? file.abuseClicks : 1);
        EXPECT_EQ(world->m_fZoom, c.taken ? file.zoom : -1.0f);
        EXPECT_EQ(world->m_vCameraPos.x, c.taken ? file.cameraX : 0.0f);
    }
}

TEST_F(ProfileFileTest, ASavedProfileReadsBackThroughAnIndependentReader)
{
    ProfileFile game = StartedGame();
    game.waitingPopupText = -1; // what the popups show is theirs to give
    auto world = NewGameWorld();
    // The game is brought into the world through the full read, so the save below has both a
    // record and world fields to write.
    ASSERT_EQ(Load(*world, ProfileFileWriter::Build(game), true), 0);
    world->m_vCameraPos.z = 99.0f; // not part of the file
    ASSERT_EQ(world->SaveProfileFile(MODE_NORMAL, 0), 0);

    const Bytes saved = ReadBytes(SavePath("profile_normal_full_0.sav"));
    ProfileFile read;
    std::string error;
    ASSERT_TRUE(ProfileFileReader::Read(saved, read, error)) << error;
    // Building both again compares each field of the format at once, and fields left out of the
    // format, such as the camera's z, can't matter.
    EXPECT_EQ(ProfileFileWriter::Build(read), ProfileFileWriter::Build(game));
    EXPECT_TRUE(read.worldParts.empty());
    EXPECT_FALSE(std::filesystem::exists(SavePath("profile_normal_full_0.sav.tmp")));

    // Each mode and slot has its own file.
    world->GetProfileRecord(MODE_TIMED, 2)->m_bFinished = 1;
    // This call takes the slot first and then the mode, the reverse of SaveProfileFile.
    ASSERT_EQ(world->SaveProfileSlot(2, MODE_TIMED), 0);
    ASSERT_TRUE(ProfileFileReader::Read(ReadBytes(SavePath("profile_timed_full_2.sav")), read, error)) << error;
    EXPECT_EQ(read.finished, 1);
    // Modes without a record and slots past 2 are refused. Slot 3 is the options' value for no
    // profile and has no file.
    EXPECT_EQ(world->SaveProfileFile(MODE_NONE, 0), ERR_FAILED);
    EXPECT_EQ(world->SaveProfileFile(MODE_NORMAL, 3), ERR_FAILED);

    // A fresh start finds the summary; continuing the game restores the world.
    auto next = NewGameWorld();
    // The summary was read while the world was made. It brings back the record but no level, which
    // stays -1 until ContinueGame reads the file in full.
    ExpectRecord(*next->GetProfileRecord(MODE_NORMAL, 0), game);
    EXPECT_EQ(next->GetProfileRecord(MODE_TIMED, 2)->m_bFinished, 1);
    EXPECT_TRUE(IsPlayTimeNever(next->GetProfileRecord(MODE_NORMAL, 1)->m_Total));
    EXPECT_EQ(next->m_nCurrentLevel, -1);
    ASSERT_EQ(next->ContinueGame(MODE_NORMAL), 0);
    EXPECT_EQ(next->m_GameData.m_nMode, MODE_NORMAL);
    EXPECT_EQ(next->m_nCurrentLevel, 1);
    EXPECT_EQ(next->m_fZoom, 1.5f);
    EXPECT_EQ(next->m_vCameraPos.y, 30.0f);
}

TEST_F(ProfileFileTest, ChangingTheSlotSavesTheOldGameAndChoosesNoMode)
{
    // Slot 1 holds another player's game, whose file must stay as it is.
    ProfileFile other = StartedGame();
    other.total = {1.0f, 59, 9};
    const Bytes otherBytes = ProfileFileWriter::Build(other);
    WriteBytes(SavePath("profile_normal_full_1.sav"), otherBytes);

    auto world = NewGameWorld();
    GameData& gd = world->m_GameData;
    ASSERT_EQ(Load(*world, ProfileFileWriter::Build(StartedGame()), true), 0);
    gd.m_nMode = MODE_NORMAL;
    // The total now differs from the 100 ticks that were loaded, so a 2 in the file proves that it
    // was written from memory.
    world->GetCurrentRecord()->m_Total = {2.0f, 0, 0};
    EXPECT_EQ(world->SetProfileSlot(3), ERR_FAILED);
    // The save has to come before the slot changes. In the other order the game would go into the
    // file of slot 1 and destroy the one kept there.
    ASSERT_EQ(world->SetProfileSlot(1), 0);
    EXPECT_EQ(gd.m_nProfile, 1);
    EXPECT_EQ(gd.m_nMode, MODE_NONE);
    EXPECT_EQ(world->GetCurrentRecord(), nullptr);
    ProfileFile saved;
    std::string error;
    ASSERT_TRUE(ProfileFileReader::Read(ReadBytes(SavePath("profile_normal_full_0.sav")), saved, error)) << error;
    EXPECT_EQ(saved.total.ticks, 2.0f);

    // Quitting now saves nothing, so slot 1 keeps its bytes.
    EXPECT_EQ(world->SaveStartedProfile(), 0);
    EXPECT_EQ(ReadBytes(SavePath("profile_normal_full_1.sav")), otherBytes);

    // Without a chosen mode, or with a game not started, a change writes no file.
    std::filesystem::remove(SavePath("profile_normal_full_0.sav"));
    ASSERT_EQ(world->SetProfileSlot(0), 0);
    gd.m_nMode = MODE_TIMED;
    ASSERT_EQ(world->SetProfileSlot(2), 0);
    EXPECT_FALSE(std::filesystem::exists(SavePath("profile_normal_full_0.sav")));
    EXPECT_FALSE(std::filesystem::exists(SavePath("profile_timed_full_0.sav")));
}

TEST_F(ProfileFileTest, AFailedContinueChoosesNoModeAndLeavesTheFile)
{
    ProfileFile damaged = StartedGame();
    // The level is past the count of 2, so the record is good and loads as a started game, but the
    // world fields are refused.
    damaged.currentLevel = 5;
    const Bytes bytes = ProfileFileWriter::Build(damaged);
    WriteBytes(SavePath("profile_timed_full_0.sav"), bytes);

    auto world = NewGameWorld();
    EXPECT_EQ(world->ContinueGame(MODE_TIMED), ERR_FAILED);
    EXPECT_EQ(world->m_GameData.m_nMode, MODE_NONE);
    // With a mode still set, a started record and an empty world would be written over the
    // player's file here. Choosing none is what protects it.
    EXPECT_EQ(world->SaveStartedProfile(), 0);
    EXPECT_EQ(ReadBytes(SavePath("profile_timed_full_0.sav")), bytes);

    std::filesystem::remove(SavePath("profile_timed_full_0.sav"));
    // The summary of the game is still in memory, but continuing needs the file itself.
    EXPECT_EQ(world->ContinueGame(MODE_TIMED), ERR_FAILED);
    EXPECT_EQ(world->m_GameData.m_nMode, MODE_NONE);
}

TEST_F(ProfileFileTest, ANewGameStartsFromTheVirginProfile)
{
    ProfileFile virgin;
    virgin.tooltipCount = kTooltips;
    virgin.elementTotal = kElements;
    virgin.viewTotal = kViews;
    // One time for each of the two levels. They are zero and not "never", so a new game can be
    // told from a slot that was never played.
    virgin.levelTimes = {{0.0f, 0, 0}, {0.0f, 0, 0}};
    virgin.abuseTimer = 60.0f;
    virgin.abuseClicks = 1;
    // This entry passes the raw header check and fails in the header of the profile inside it,
    // which leaves no error text.
    ProfileFile otherConstruction = virgin;
    otherConstruction.viewTotal = kViews + 1;

    // The slot already holds a finished game, whose file must survive a start that fails.
    const Bytes slotFile = ProfileFileWriter::Build(StartedGame());
    struct Case {
        const char* name;
        Bytes entry; // empty: no virgin profile in the archive
        RESULT result;
        const char16_t* lastError;
    } cases[] = {
        {"virgin profile", ProfileFileWriter::BuildVirgin(virgin, "Tarvimond"), 0, u""},
        {"missing", Bytes{}, ERR_FAILED, u"Invalid construction,\na new construction must be made"},
        {"raw version 118",
         [&] {
             Bytes bytes = ProfileFileWriter::BuildVirgin(virgin, "Tarvimond");
             // The entry starts with the raw file's version, whose low byte comes first, so this
             // changes the version alone.
             bytes[0] = 118;
             return bytes;
         }(),
         ERR_FAILED, u"The raw version files changed,\na new construction must be made"},
        {"another construction", ProfileFileWriter::BuildVirgin(otherConstruction, "Tarvimond"), ERR_FAILED, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written anew for each case, as the successful one saves over it, and before
        // the world is made, so that its summary is loaded.
        WriteBytes(SavePath("profile_normal_full_0.sav"), slotFile);
        PakWriter archive;
        // The missing case adds no profile, and this entry keeps its archive from being empty.
        archive.Add("readme.txt", std::string_view("demo"));
        if (!c.entry.empty())
            archive.Add("_raw.full.Win32/_profile.full.raw", c.entry);
        auto world = NewGameWorld();
        UseArchive(*world, archive);
        ProgressRecord& record = *world->GetProfileRecord(MODE_NORMAL, 0);
        // Both bytes are set to the opposite of what the slot's file holds, so the checks below
        // can tell a value kept in memory from one read again.
        record.m_bDateValid = 0;
        record.m_bFinished = 1;

        // The start must not report success, or keep a mode, unless the virgin profile was read
        // whole.
        EXPECT_EQ(world->NewGame(MODE_NORMAL), c.result);
        EXPECT_EQ(std::u16string(world->m_pWorldData->m_szLastError), c.lastError);
        EXPECT_EQ(world->m_GameData.m_nMode, c.result == 0 ? MODE_NORMAL : MODE_NONE);
        // Flags, best time and tutorial bytes are the slot's own; its date-valid byte stays.
        EXPECT_EQ(record.m_bStarted, 1);
        EXPECT_EQ(record.m_bFinished, 1);
        EXPECT_EQ(record.m_Best.m_nMinutes, 3);
        EXPECT_EQ(record.m_abTutorialSeen[0], 1);
        EXPECT_EQ(record.m_bDateValid, 0);
        if (c.result == 0) {
            EXPECT_TRUE(SameTime(record.m_Total, ProfileFileTime{}));
            EXPECT_TRUE(SameTime(record.m_pLevelTimes[0], ProfileFileTime{}));
            EXPECT_EQ(world->m_nCurrentLevel, -1);
            EXPECT_EQ(world->m_fAbuseTimer, 60.0f);
        }
        world->SaveStartedProfile();
        // The two sides agree when the file changed after a success or stayed the same after a
        // failure. After a failure no mode is chosen, so the save before this does nothing.
        EXPECT_EQ(ReadBytes(SavePath("profile_normal_full_0.sav")) == slotFile, c.result != 0);
    }
}

TEST_F(ProfileFileTest, AResetEmptiesTheFileAndKeepsTheBestTime)
{
    // Written before the world is made, so its summary fills the record; the check that it is
    // started confirms that.
    WriteBytes(SavePath("profile_normal_full_2.sav"), ProfileFileWriter::Build(StartedGame()));
    auto world = NewGameWorld();
    GameData& gd = world->m_GameData;
    ProgressRecord& record = *world->GetProfileRecord(MODE_NORMAL, 2);
    ASSERT_TRUE(record.m_bStarted);
    StrCopyW(gd.m_aProfileNames[2], PROFILE_NAME_CHARS, u"Eve");

    // The last argument decides whether the player's name goes too.
    world->ResetProfile(MODE_NORMAL, 2, false);
    // The file is cut to nothing and not deleted. Reading it then fails at the header, as the end
    // of this test shows.
    EXPECT_EQ(std::filesystem::file_size(SavePath("profile_normal_full_2.sav")), 0u);
    EXPECT_EQ(record.m_bStarted + record.m_bScoreSent + record.m_bDateValid + record.m_abTutorialSeen[0], 0);
    EXPECT_TRUE(IsPlayTimeNever(record.m_Total));
    EXPECT_TRUE(IsPlayTimeNever(record.m_pLevelTimes[0]));
    // The best time outlives the reset and keeps its 3 minutes, while the total and the level
    // times go back to "never".
    EXPECT_EQ(record.m_Best.m_nMinutes, 3);
    EXPECT_EQ(std::u16string(gd.m_aProfileNames[2]), u"Eve");
    world->ResetProfile(MODE_NORMAL, 2, true);
    EXPECT_EQ(gd.m_aProfileNames[2][0], 0);
    // An empty file is no profile.
    EXPECT_EQ(world->LoadProfileFile(MODE_NORMAL, 2, false), ERR_FAILED);
}

TEST_F(ProfileFileTest, TheEndOfAGameFinishesAndSavesItsRecordUnlessSkipped)
{
    // The third value of SYSTEMTIME is the day of the week, so this is 3 January 2030, 04:05:06.
    // The source is shared by the whole process and is put back at the end.
    SetLocalTimeSource([] { return SYSTEMTIME{2030, 1, 2, 3, 4, 5, 6, 0}; });
    struct Case {
        const char* name;
        int32_t mode;
        bool skip;
        bool developer;
        bool recorded;
        bool saved;
    } cases[] = {
        {"a timed game", MODE_TIMED, false, false, true, true},
        {"the ending watched again", MODE_TIMED, true, false, false, false},
        {"no game chosen", MODE_NONE, false, false, false, false},
        {"the developer's game", MODE_TIMED, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A file left by the first case would make the later ones seem to save.
        std::filesystem::remove(SavePath("profile_timed_full_0.sav"));
        auto world = NewGameWorld();
        world->m_GameData.m_nMode = c.mode;
        world->m_GameData.m_bDeveloper = c.developer ? 1 : 0;
        ProgressRecord& record = *world->GetProfileRecord(MODE_TIMED, 0);
        record.m_bStarted = 1;
        // The best time of a fresh record is "never", so this total of 1 minute becomes the best.
        // Where nothing is recorded, the minutes stay at the 255 of "never".
        record.m_Total = {3.0f, 1, 0};
        world->GameEnd(c.skip);
        EXPECT_EQ(record.m_bFinished, c.recorded ? 1 : 0);
        EXPECT_EQ(record.m_bDateValid, c.recorded ? 1 : 0);
        EXPECT_EQ(record.m_nYear, c.recorded ? 2030 : 0);
        EXPECT_EQ(record.m_Best.m_nMinutes, c.recorded ? 1 : 255);
        // The outro follows in each case, also when nothing is recorded or saved.
        EXPECT_EQ(world->m_nNextState, STATE_OUTRO_FADE);
        // Written at once: the game may never come to another save point of this record.
        ASSERT_EQ(std::filesystem::exists(SavePath("profile_timed_full_0.sav")), c.saved);
        if (!c.saved)
            continue;
        ProfileFile saved;
        std::string error;
        ASSERT_TRUE(ProfileFileReader::Read(ReadBytes(SavePath("profile_timed_full_0.sav")), saved, error)) << error;
        EXPECT_EQ(saved.finished, 1);
        EXPECT_EQ(saved.dateValid, 1);
        EXPECT_EQ(saved.year, 2030);
        EXPECT_EQ(saved.best.minutes, 1);
    }
    ResetTimeSources();
}

TEST_F(ProfileFileTest, ChangingTheModeSavesTheOldGameWithItsOwnWorld)
{
    ProfileFile timed = StartedGame();
    // The story has a zoom of 1.5, so the zoom in a saved file tells whose world was written.
    timed.zoom = 0.75f;
    const Bytes timedBytes = ProfileFileWriter::Build(timed);
    ProfileFile virgin;
    virgin.tooltipCount = kTooltips;
    virgin.elementTotal = kElements;
    virgin.viewTotal = kViews;
    virgin.levelTimes = {{0.0f, 0, 0}, {0.0f, 0, 0}};
    PakWriter archive;
    archive.Add("_raw.full.Win32/_profile.full.raw", ProfileFileWriter::BuildVirgin(virgin, "Tarvimond"));
    struct Case {
        const char* name;
        int32_t mode; // the mode chosen
        bool continued;
        bool developer;
        bool saved;
    } cases[] = {
        {"a timed game continued", MODE_TIMED, true, false, true},
        {"a new timed game", MODE_TIMED, false, false, true},
        {"the story continued again", MODE_NORMAL, true, false, false},
        {"a timed game continued by the developer", MODE_TIMED, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The story's file is gone while the world is made, so its record starts fresh, and the
        // timed file is in place, so its summary is loaded.
        std::filesystem::remove(SavePath("profile_normal_full_0.sav"));
        WriteBytes(SavePath("profile_timed_full_0.sav"), timedBytes);
        auto world = NewGameWorld();
        UseArchive(*world, archive);
        GameData& gd = world->m_GameData;
        gd.m_bDeveloper = c.developer ? 1 : 0;
        // A story game in play, further on than any file of it.
        ASSERT_EQ(Load(*world, ProfileFileWriter::Build(StartedGame()), true), 0);
        gd.m_nMode = MODE_NORMAL;
        // The game in memory has 2 ticks while the file written next has 100, so the file shows
        // whether the change of mode saved.
        world->GetCurrentRecord()->m_Total = {2.0f, 0, 0};
        WriteBytes(SavePath("profile_normal_full_0.sav"), ProfileFileWriter::Build(StartedGame()));
        const Bytes storyBefore = ReadBytes(SavePath("profile_normal_full_0.sav"));

        // Both ways must save the story before they read the other profile. Afterwards the world
        // fields belong to the timed game, and the story's file would get a zoom of 0.75 or the
        // virgin one.
        ASSERT_EQ(c.continued ? world->ContinueGame(c.mode) : world->NewGame(c.mode), 0);
        EXPECT_EQ(gd.m_nMode, c.mode);
        const Bytes story = ReadBytes(SavePath("profile_normal_full_0.sav"));
        // Continuing the same mode reads the story's file again and drops the 2 ticks in memory,
        // and a developer's game is not written at all.
        if (!c.saved) {
            EXPECT_EQ(story, storyBefore);
            continue;
        }
        ProfileFile saved;
        std::string error;
        ASSERT_TRUE(ProfileFileReader::Read(story, saved, error)) << error;
        EXPECT_EQ(saved.total.ticks, 2.0f);
        EXPECT_EQ(saved.zoom, 1.5f) << "the story's own world";
        // Choosing the mode doesn't write the timed file, not even for a new game; the old one
        // stays until the new game is saved.
        EXPECT_EQ(ReadBytes(SavePath("profile_timed_full_0.sav")), timedBytes);
    }
}

TEST_F(ProfileFileTest, PlayTimeGoesToTheTotalAndTheCurrentLevel)
{
    auto world = NewGameWorld();
    ProgressRecord& record = *world->GetProfileRecord(MODE_TIMED, 1);
    // One call adds this factor in ticks. Both times start at "never", which counts as zero for
    // the first addition, so the total goes to 2 and then to 4 and doesn't grow from FLT_MAX.
    world->m_pWorldData->m_dTimeFactor = 2.0;
    world->m_nCurrentLevel = 1;
    world->AddPlayTime(MODE_TIMED, 1);
    EXPECT_EQ(record.m_Total.m_fTicks, 2.0f);
    EXPECT_TRUE(IsPlayTimeNever(record.m_pLevelTimes[0]));
    EXPECT_EQ(record.m_pLevelTimes[1].m_fTicks, 2.0f);
    // Without a current level the time goes to the total alone, and the level keeps its 2 ticks.
    world->m_nCurrentLevel = -1;
    world->AddPlayTime(MODE_TIMED, 1);
    EXPECT_EQ(record.m_Total.m_fTicks, 4.0f);
    EXPECT_EQ(record.m_pLevelTimes[1].m_fTicks, 2.0f);
    world->AddPlayTime(MODE_NONE, 1); // no record: nothing happens
}

} // namespace
