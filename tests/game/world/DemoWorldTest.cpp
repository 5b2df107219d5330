// The whole Load and Unload of the game world over the demo data and over damaged copies of it,
// and the demo's profiles: the virgin profile read and written back, a game saved and continued,
// and the two mends that keep one slot's game out of another slot's file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/PakEntryStream.h"
#include "core/Random.h"
#include "game/levels/Hint.h"
#include "game/levels/Stars.h"
#include "game/levels/Toolbar.h"
#include "game/world/RawHeader.h"
#include "game/world/SoundEntry.h"
#include "platform/win32/WinTime.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RecordingAudioEngine.h"
#include "tools/datakit/ConstructionWriter.h"
#include "tools/datakit/ProfileFileWriter.h"
#include "tools/datakit/RawHeaderWriter.h"
#include "tools/datakit/StringsFileWriter.h"
#include "tools/demodata/DemoClickScore.h"
#include "tools/demodata/DemoLanguage.h"
#include "tools/demodata/DemoLevels.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/MoreGamesScreen.h"
#include "ui/screens/PopupText.h"
#include "ui/text/LanguageDescriptor.h"
#include "ui/text/StringTable.h"

namespace {

// Drives the game world through Load, play, saving and Unload on a private copy of the demo data,
// and compares fields, error texts and the bytes of the save files. A test prepares archive
// entries, save files, audio and factories before Load, because what it sets later is not seen by
// that start. Files written by Unload are read only after it returns. These constants are archive
// entry names, used to remove, replace or look up the entries the game opens.
constexpr const char* kConstruction = "_raw.full.Win32/_construct.raw";
constexpr const char* kTutorial = "_raw.full.Win32/_menu_tuto.raw";
constexpr const char* kVirgin = "_raw.full.Win32/_profile.full.raw";
constexpr const char* kSounds = "strings/_sounds.ascii.ucs2.raw";

// Measures the header by building one with the demo's application name, so no length is written
// down here. It is used to separate an archive entry's header from its body.
size_t RawHeaderSize()
{
    Bytes header;
    RawHeaderWriter::Append(header, DemoData::kAppName);
    return header.size();
}

// Makes a string of the characters, so that EXPECT_EQ compares text and not two addresses. The
// pointer must not be null and the text must end with a zero.
std::u16string Text(const char16_t* text) { return text; }

TEST(DemoWorldTest, TheDemoGoesThroughTheWholeLoadAndUnloadSavesTheOptions)
{
    DemoWorld demo;
    demo.UseAudio();
    ASSERT_EQ(demo.Load(), 0) << Utf16ToUtf8(demo.LastError());
    EXPECT_EQ(demo.LastError(), u"");
    const CHiddenObjectsWorld& world = demo.World();
    const GameData& gd = demo.Game();
    const WorldData& wd = *demo.Data();

    // The switch file, the layout and the settings.
    EXPECT_EQ(gd.m_bForceCharset, 1);
    EXPECT_EQ(gd.m_bDeveloper, 0);
    EXPECT_EQ(gd.m_bWebScoring, 1);
    EXPECT_EQ(gd.m_bWebLinks, 1);
    EXPECT_EQ(wd.m_wVirtualWidth, 1024);
    EXPECT_EQ(wd.m_wVirtualHeight, 768);
    // The scale is the real width over the layout's width: 1024 / 1024 gives 1. The smaller layout
    // in the last test gives 1024 / 512 = 2.
    EXPECT_EQ(wd.m_vScale.x, 1.0f);
    EXPECT_EQ(world.m_fSpeedFactor, 1.0f);
    EXPECT_EQ(world.m_fAutoCenterSpeed, 0.005f);
    EXPECT_EQ(gd.m_nBrightness, 127);
    EXPECT_EQ(gd.m_fMaxZoomRatio, 1.3f);
    EXPECT_EQ(gd.m_fAbuseSecondsShowed, 2.0f); // 2.5 in the compiled-in text
    EXPECT_EQ(gd.m_fAbuseUnderSeconds, 1.0f);
    EXPECT_EQ(gd.m_nAbuseOverClick, 3);
    EXPECT_EQ(world.m_fAbuseTimer, 30.0f);
    EXPECT_EQ(gd.m_nSecondsPerStar, 15);
    EXPECT_EQ(gd.m_anModeVersion[MODE_NORMAL], 1);
    EXPECT_EQ(Text(gd.m_wszMainWebSiteUrl), u"https://example.org/");
    EXPECT_EQ(gd.m_bTimeAttack, 1);
    // Copied into a vector so that the four values are compared at once and a failure prints them
    // all.
    EXPECT_EQ(std::vector<int32_t>(gd.m_anSecondsPerObject, gd.m_anSecondsPerObject + 4),
              (std::vector<int32_t>{25, 20, 25, 40}));
    EXPECT_NE(gd.m_pMoreGamesParams, nullptr);
    EXPECT_EQ(gd.m_bMoreGames, 1);

    // The game: its levels with the study's tooltip, the tutorial table, the sound names.
    EXPECT_EQ(gd.m_nConstructNumber, 1u);
    EXPECT_EQ(world.m_nLevelCount, static_cast<uint32_t>(DEMO_LEVEL_COUNT));
    EXPECT_EQ(world.m_nTooltipCount, 1u);
    EXPECT_EQ(gd.m_bTooltipTutorial, 1);
    // The entries the kinds read are texts, the others none: 2 to 17 (but for 5 to 7, 9 and 11)
    // the hidden-object levels', 18 to 27 the tile puzzle's, 1 and 28 to 30 the click-and-score
    // level's, 35 to 39 the sliding board's.
    for (size_t i = 0; i < std::size(gd.m_anTutorialTexts); ++i) {
        // Index 0 lies outside both ranges, so it must hold -1 like the other unused entries.
        const bool used = (i >= 1 && i <= DEMO_TUTORIAL_PAGE && i != 5 && i != 6 && i != 7 && i != 9 && i != 11) ||
                          (i >= 35 && i <= 39);
        if (used) {
            // A used entry is an index into the strings, so it must lie from 0 to one below their
            // count; -1 can then stand for no text.
            EXPECT_GE(gd.m_anTutorialTexts[i], 0) << i;
            EXPECT_LT(gd.m_anTutorialTexts[i], gd.m_nStringsCount) << i;
        } else {
            EXPECT_EQ(gd.m_anTutorialTexts[i], -1) << i;
        }
    }
    ASSERT_EQ(gd.m_nSoundCount, 19); // with the mini-games' moves, solves, pop and miss
    // The names lie one after another in a single character buffer, and the offset table gives
    // where each one starts. Text reads from there up to the zero that ends the name.
    EXPECT_EQ(Text(gd.m_pSoundNames + gd.m_pSoundNameOffsets[0]), u"sounds/click.wav");
    EXPECT_EQ(Text(gd.m_pSoundNames + gd.m_pSoundNameOffsets[3]), u"sounds/star.wav");
    EXPECT_EQ(gd.m_nMode, MODE_NONE);
    // A slot nobody has played still has its level times allocated, and its total is marked as
    // never played instead of being a played time of zero.
    EXPECT_NE(gd.m_aProfiles[MODE_TIMED][2].m_pLevelTimes, nullptr);
    EXPECT_TRUE(IsPlayTimeNever(gd.m_aProfiles[MODE_TIMED][2].m_Total));
    // A good start must leave the log empty too; a warning that does not fail the Load would show
    // here.
    EXPECT_EQ(demo.LogText(), "");

    EXPECT_EQ(demo.Unload(), 0);
    // Unload is what writes the options, so the file is read only after it.
    EXPECT_EQ(ReadFileBytes(demo.SavePath("options.sav")).size(), 322u);
}

// A popup that cannot be initialised, as one without its sound.
class FailingPopup : public CPopupText {
public:
    using CPopupText::CPopupText;
    // Returns the failure without calling the base Init, so the object exists but was never set
    // up. The world has to release it in that state.
    RESULT Init(const CVector2&) override { return ERR_FAILED; }
};

// The world's popups, the last of the three failing.
CPopupText* MakeLastPopupFailing(WorldData* worldData, IMenuWorld* world)
{
    // The count lives as long as the process. Calls 1 and 2 give working popups and call 3 the
    // failing one, so two good popups already exist when the failure comes. The pattern starts
    // afresh for the next world only while a world makes exactly three.
    static int made = 0;
    return ++made % 3 == 0 ? new FailingPopup(worldData, world) : new CPopupText(worldData, world);
}

// Damaged demo data: each fails the Load with its text, and the Unload after it releases what
// was made (the sanitizers see the rest).
TEST(DemoWorldTest, DamagedDemoDataFailsTheLoadWithItsTextAndUnloadsClean)
{
    // Builds a construction file with the given level kinds. The stated count is separate from the
    // list, so a file can claim levels it does not hold: an empty list with 1u << 31 claims
    // 2147483648.
    const auto construction = [](std::vector<uint32_t> kinds, std::optional<uint32_t> stated = {}) {
        ConstructionFile file;
        file.levelKinds = std::move(kinds);
        file.statedLevelCount = stated;
        return ConstructionWriter::Build(file, DemoData::kAppName);
    };
    // The check is an EXPECT because a gtest ASSERT returns without a value and cannot stand in a
    // function that returns one.
    const auto sounds = [](const std::vector<std::string>& names) {
        Bytes bytes;
        std::string error;
        EXPECT_TRUE(StringsFileWriter::Build(names, bytes, error)) << error;
        return bytes;
    };
    // The damage is applied to a fresh world before its Load. The error is the exact LastError
    // expected, and an empty one means that the Load must fail without leaving a text.
    struct Case {
        const char* name;
        std::function<void(DemoWorld&)> damage;
        std::u16string error;
    };
    const Case cases[] = {
        {"no external settings", [](DemoWorld& d) { d.DemoArchive().Remove("HiddenObjects.External.Desktop.ini"); },
         u""},
        {"no construction", [](DemoWorld& d) { d.DemoArchive().Remove(kConstruction); }, RAW_ERROR_MISSING},
        {"a construction of another version",
         [](DemoWorld& d) {
             // The header is written by hand because the version belongs to it and not to the
             // body. The body is a regular one, so the refusal comes from the header.
             Bytes file;
             RawHeaderWriter::Append(file, DemoData::kAppName, 118);
             const Bytes body = ConstructionWriter::BuildBody(ConstructionFile{});
             file.insert(file.end(), body.begin(), body.end());
             d.DemoArchive().Set(kConstruction, file);
         },
         RAW_ERROR_VERSION},
        {"a level kind that is none", [&](DemoWorld& d) { d.DemoArchive().Set(kConstruction, construction({0x4005})); },
         u""},
        {"a mini-game kind nobody makes",
         [&](DemoWorld& d) {
             // The archive is changed before Make, since Make copies it into the world and a later
             // change would not arrive. Make also registers the mini-games, so the factory can be
             // taken away only after it.
             d.DemoArchive().Set(kConstruction, construction({0x4002}));
             d.Make().SetLevelFactory(0x4002, nullptr);
         },
         u""},
        {"a mini-game kind reading another kind's file",
         [&](DemoWorld& d) { d.DemoArchive().Set(kConstruction, construction({0x4002})); }, RAW_ERROR_MISSING},
        {"a level without its file", [&](DemoWorld& d) { d.DemoArchive().Set(kConstruction, construction({0x4001})); },
         RAW_ERROR_MISSING},
        {"a level file with nothing after its header",
         [&](DemoWorld& d) {
             d.DemoArchive().Set(kConstruction, construction({0x4001}));
             // The entry exists and its header is valid, so opening it succeeds and the failure
             // comes from reading the level. That is why no missing-file text is expected, unlike
             // in the case before.
             Bytes header;
             RawHeaderWriter::Append(header, DemoData::kAppName);
             d.DemoArchive().Set("_raw.full.Win32/_level_0.raw", header);
         },
         u""},
        {"2^31 levels stated", [&](DemoWorld& d) { d.DemoArchive().Set(kConstruction, construction({}, 1u << 31)); },
         u""},
        {"no labels", [](DemoWorld& d) { d.DemoArchive().Remove("_raw.full.Win32/_labels_0.raw"); }, RAW_ERROR_MISSING},
        {"no timer mesh", [](DemoWorld& d) { d.DemoArchive().Remove("_raw.full.Win32/_timer_0.obj.3dx"); }, u""},
        {"a cut timer file",
         [](DemoWorld& d) {
             // Works on a copy of the entry, shortens it by one byte and puts it back under the
             // same name. The entry is still found, so only the reading can notice the loss.
             Bytes cut = *d.DemoArchive().Find("_raw.full.Win32/_timer_0.raw");
             cut.resize(cut.size() - 1);
             d.DemoArchive().Set("_raw.full.Win32/_timer_0.raw", cut);
         },
         u""},
        {"no tutorial table", [](DemoWorld& d) { d.DemoArchive().Remove(kTutorial); }, RAW_ERROR_MISSING},
        {"a cut tutorial table",
         [](DemoWorld& d) {
             Bytes cut = *d.DemoArchive().Find(kTutorial);
             cut.resize(cut.size() - 1);
             d.DemoArchive().Set(kTutorial, cut);
         },
         u""},
        {"no sound names", [](DemoWorld& d) { d.DemoArchive().Remove(kSounds); }, RAW_ERROR_MISSING},
        {"a sound outside the data folder",
         [&](DemoWorld& d) {
             // The first name is a good one, so the bad one must be caught further down the list.
             // From sounds, the first \"..\" leads to the data folder and the second leads out of
             // it.
             d.DemoArchive().Set(kSounds, sounds({"sounds/click.wav", "sounds/../../secret.wav"}));
         },
         u""},
        {"a sound name beyond the names",
         [](DemoWorld& d) {
             // Raw takes the counts, characters and offsets as they are given. The text has two
             // characters, at 0 and 1, so the offset 2 is the first one past the end.
             d.DemoArchive().Set(kSounds, StringsFileWriter::Raw(2, 2, 2, 1, {u'a', 0}, {2}));
         },
         u""},
        {"no toolbar picture", [](DemoWorld& d) { d.DemoArchive().Remove("textures.Desktop/toolbar.1024x45.png"); },
         u"Missing file: textures.Desktop/toolbar.1024x45.png"},
        {"no hint timer picture", [](DemoWorld& d) { d.DemoArchive().Remove("textures/timer.png"); },
         u"Missing file: textures/timer.png"},
        {"no hint file", [](DemoWorld& d) { d.DemoArchive().Remove("_raw.full.Win32/_menu_hint.raw"); },
         RAW_ERROR_MISSING},
        {"a hint file with nothing after its header",
         [](DemoWorld& d) {
             Bytes header;
             RawHeaderWriter::Append(header, DemoData::kAppName);
             d.DemoArchive().Set("_raw.full.Win32/_menu_hint.raw", header);
         },
         u""},
        {"no stars file", [](DemoWorld& d) { d.DemoArchive().Remove("_raw.full.Win32/_menu_stars.raw"); },
         RAW_ERROR_MISSING},
        {"a popup that cannot be initialised", [](DemoWorld& d) { d.Make().SetPopupFactory(&MakeLastPopupFailing); },
         u""},
        {"the second charset page only in the main archive",
         [](DemoWorld& d) {
             // The external archive gets the descriptor and page 0 but not page 1. The copy of
             // page 1 in the main archive must not fill the gap, and the error names that page.
             d.External().Add("fonts/times.desktop.charset", *d.DemoArchive().Find("fonts/times.desktop.charset"));
             d.External().Add("fonts/times.desktop.0.png", *d.DemoArchive().Find("fonts/times.desktop.0.png"));
         },
         u"Missing file: fonts/times.desktop.1.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case takes a new copy of the demo data, so one case's damage does
        // not reach the next.
        DemoWorld demo;
        demo.UseAudio();
        c.damage(demo);
        EXPECT_EQ(demo.Load(), ERR_FAILED);
        EXPECT_EQ(demo.LastError(), c.error);
        // Unload has to succeed after a Load that stopped at any of these points, with some parts
        // made and others not.
        EXPECT_EQ(demo.Unload(), 0);
        // What the failed start found of the player's is kept.
        EXPECT_EQ(ReadFileBytes(demo.SavePath("options.sav")).size(), 322u);
    }
}

// The play screen's bands and hint come with the world: the camera fits the scene beside them,
// the hint starts with none of at most 9 and sounds the hint's tone, and a new game's profile
// carries both parts.
TEST(DemoWorldTest, TheToolbarAndTheHintLoadWithTheWorld)
{
    DemoWorld demo;
    ASSERT_EQ(demo.Load(), 0) << Utf16ToUtf8(demo.LastError());
    CHiddenObjectsWorld& world = demo.World();
    ASSERT_NE(world.m_pToolbar, nullptr);
    ASSERT_NE(world.m_pHint, nullptr);
    const CVector2 bars = world.GetBarSizes();
    EXPECT_EQ(bars.x, 60.0f);
    EXPECT_EQ(bars.y, 45.0f);
    EXPECT_EQ(world.m_pHint->m_nHintMax, 9);
    EXPECT_EQ(world.m_pHint->m_nHintCount, 0);
    EXPECT_EQ(world.m_pHint->m_nSound, 2) << "sounds/hint.wav";
    // The charge is 90 times 30, which is 2700; the factors are kept apart as in the abuse timer,
    // where one second counts 30.
    EXPECT_EQ(world.m_pHint->m_fChargeTotal, 90.0f * 30.0f);
    EXPECT_EQ(world.NewGame(MODE_NORMAL), 0);
    EXPECT_EQ(world.m_pToolbar->m_nItemCount, 0);
}

// The stars sound a tone of their own, which no other user of the level registers: the level's
// entry registers it beside the hint's, so that a star found is heard.
TEST(DemoWorldTest, TheStarsOwnSoundIsRegisteredAtTheLevelsEntryAndHeard)
{
    DemoWorld demo;
    demo.UseRecordingAudio();
    // This set is static and shared by every test that uses the recording engine, so its content
    // is kept here to be put back.
    const std::set<std::u16string> music = CRecordingAudioEngine::s_startFiles;
    CRecordingAudioEngine::s_startFiles.insert(u"Data_full_Win32\\sounds/hint.wav");
    CRecordingAudioEngine::s_startFiles.insert(u"Data_full_Win32\\sounds/star.wav");
    const RESULT loaded = demo.Load();
    // Put back before the result is checked: a failing ASSERT leaves the test at once and would
    // leave the two added files in the set for later tests.
    CRecordingAudioEngine::s_startFiles = music;
    ASSERT_EQ(loaded, 0) << Utf16ToUtf8(demo.LastError());
    CHiddenObjectsWorld& world = demo.World();
    GameData& gd = world.m_GameData;
    ASSERT_NE(world.m_pStars, nullptr);
    const uint16_t star = world.m_pStars->m_nSound;
    // Stops the test before the number is used as an index into the offsets and the sounds.
    ASSERT_LT(star, gd.m_nSoundCount);
    EXPECT_EQ(Text(gd.m_pSoundNames + gd.m_pSoundNameOffsets[star]), u"sounds/star.wav");
    EXPECT_NE(star, world.m_pHint->m_nSound);

    gd.m_fSoundVolume = 1.0f;
    ASSERT_EQ(world.NewGame(MODE_NORMAL), 0);
    world.EnterLevel(0);
    ASSERT_EQ(world.m_nCurrentLevel, 0);
    // The cast holds only because UseRecordingAudio was called before Load, so that the sounds are
    // the recording engine's.
    auto& sound = *static_cast<CRecordingSound*>(gd.m_pSounds[star].m_pSound);
    EXPECT_NE(gd.m_pSounds[star].m_nState, SOUND_STATE_UNLOADED);
    EXPECT_TRUE(sound.m_bLoaded);
    world.m_pStars->PlaySound();
    // Exactly one play also shows that entering the level loads the sound without playing it.
    EXPECT_EQ(sound.m_calls.plays, 1);
    EXPECT_TRUE(sound.IsPlaying());
}

// Each language's strings name the five games the demo shows, and give each its detail text.
TEST(DemoWorldTest, TheDemoShowsItsGamesInEveryLanguage)
{
    DemoWorld demo;
    ASSERT_EQ(demo.Load(), 0) << Utf16ToUtf8(demo.LastError());
    CHiddenObjectsWorld& world = demo.World();
    for (const int32_t language : {LANGUAGE_EN, LANGUAGE_FR, LANGUAGE_RU}) {
        SCOPED_TRACE(language);
        // Each language opens the screen anew and closes it at the end of the round, so the
        // captions are those of the language asked for.
        ASSERT_EQ(world.OpenMoreGames(language), 0);
        const CMoreGamesScreen& screen = *world.m_pMoreGames;
        // The screen has room for 36 games, but only the entries enabled in the strings are shown.
        // Those are counted below and must come to five.
        EXPECT_EQ(demo.Game().m_nMoreGamesCount, 36);
        int shown = 0;
        for (int32_t i = 0; i < screen.m_nEntryCount; ++i) {
            const CMoreGamesEntry& entry = screen.m_pEntries[static_cast<size_t>(i)];
            if (!entry.m_bEnabled)
                continue;
            ++shown;
            EXPECT_NE(std::u16string(entry.m_wszCaption), MISSING_STRING);
            // With a start position of 0, rfind can match only at the beginning, so a result of 0
            // means that the address starts with this text.
            EXPECT_EQ(std::u16string(entry.m_wszUrl).rfind(u"https://", 0), 0u);
        }
        EXPECT_EQ(shown, 5);
        world.CloseMoreGames();
    }
}

TEST(DemoWorldTest, TheVirginProfileReadsAndWritesBackByteForByte)
{
    DemoWorld demo;
    ASSERT_EQ(demo.Load(), 0) << Utf16ToUtf8(demo.LastError());
    const Bytes virgin = *demo.DemoArchive().Find(kVirgin);
    // The archive entry has a raw header before the profile, while a saved profile has none. The
    // header is cut off here so that the two can be compared byte for byte.
    const Bytes body(virgin.begin() + static_cast<std::ptrdiff_t>(RawHeaderSize()), virgin.end());

    CHiddenObjectsWorld& world = demo.World();
    // OpenRaw deals with the header, so LoadProfile starts at the body. The RawStream keeps the
    // stream alive while LoadProfile uses the bare pointer.
    const RawStream stream(world.OpenRaw(u"_raw.full.Win32/_profile.full.raw", true, nullptr));
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(world.LoadProfile(stream.get(), world.GetProfileRecord(MODE_NORMAL, 0), true, true), 0);
    ASSERT_EQ(world.SaveProfileFile(MODE_NORMAL, 0), 0);
    EXPECT_EQ(ReadFileBytes(demo.SavePath("profile_normal_full_0.sav")), body);
    // The starting state it gave the world.
    EXPECT_EQ(world.m_fAbuseTimer, 30.0f);
    EXPECT_EQ(world.m_nAbuseClicks, 1);
    EXPECT_EQ(world.m_fZoom, -1.0f);
    EXPECT_EQ(world.m_nCurrentLevel, -1);
}

TEST(DemoWorldTest, ASavedGameContinuesInTheNextRun)
{
    // Kept outside the block so that the bytes outlive the first world. That world is gone before
    // the second is made, and only the file carries the game over.
    Bytes saved;
    {
        DemoWorld first;
        ASSERT_EQ(first.Load(), 0) << Utf16ToUtf8(first.LastError());
        CHiddenObjectsWorld& world = first.World();
        // The slot is chosen before the game starts, so that the current record and the file saved
        // below are both those of slot 1.
        ASSERT_EQ(world.SetProfileSlot(1), 0);
        ASSERT_EQ(world.NewGame(MODE_TIMED), 0);
        ProgressRecord* record = world.GetCurrentRecord();
        ASSERT_NE(record, nullptr);
        record->m_bStarted = 1; // as entering a level marks it
        // Four frames at a factor of 1000 add 4000 ticks. A minute takes 1800 of them, so the
        // total becomes 2 minutes and 400 ticks, which is what the next run must show.
        first.Data()->m_dTimeFactor = 1000.0;
        for (int frame = 0; frame < 4; ++frame)
            world.AddPlayTime(MODE_TIMED, 1);
        // These values differ from the starting ones (zoom -1, timer 30, 1 click), so a continue
        // that restored nothing would be noticed.
        world.m_fZoom = 1.25f;
        world.m_vCameraPos = CVector3(-12.0f, 40.5f, 0.0f);
        world.m_fAbuseTimer = 7.0f;
        world.m_nAbuseClicks = 2;
        ASSERT_EQ(world.SaveProfileFile(MODE_TIMED, 1), 0);
        saved = ReadFileBytes(first.SavePath("profile_timed_full_1.sav"));
        ASSERT_FALSE(saved.empty());
    }

    DemoWorld next;
    // The file must be in place before Load, which reads the summaries of the slots.
    WriteFileBytes(next.SavePath("profile_timed_full_1.sav"), saved);
    ASSERT_EQ(next.Load(), 0) << Utf16ToUtf8(next.LastError());
    CHiddenObjectsWorld& world = next.World();
    // The summary shows the game in the menu before anything is continued.
    const ProgressRecord& summary = *world.GetProfileRecord(MODE_TIMED, 1);
    EXPECT_EQ(summary.m_bStarted, 1);
    EXPECT_EQ(summary.m_Total.m_nMinutes, 2);
    EXPECT_EQ(summary.m_Total.m_fTicks, 400.0f);
    // Reading the summary must leave the world's own state alone: the zoom is still the starting
    // one and becomes 1.25 only when the game is continued.
    EXPECT_EQ(world.m_fZoom, -1.0f);

    ASSERT_EQ(world.SetProfileSlot(1), 0);
    ASSERT_EQ(world.ContinueGame(MODE_TIMED), 0);
    EXPECT_EQ(next.Game().m_nMode, MODE_TIMED);
    EXPECT_EQ(world.m_fZoom, 1.25f);
    EXPECT_EQ(world.m_vCameraPos.x, -12.0f);
    EXPECT_EQ(world.m_vCameraPos.y, 40.5f);
    EXPECT_EQ(world.m_fAbuseTimer, 7.0f);
    EXPECT_EQ(world.m_nAbuseClicks, 2);
    EXPECT_EQ(world.m_nCurrentLevel, -1);
    // Saved again unchanged, it is the same file.
    ASSERT_EQ(world.SaveProfileFile(MODE_TIMED, 1), 0);
    EXPECT_EQ(ReadFileBytes(next.SavePath("profile_timed_full_1.sav")), saved);
}

// Another player's game in a slot, as the demo's construction writes it.
Bytes OtherPlayersGame()
{
    ProfileFile other;
    other.started = 1;
    other.total = {900.0f, 42, 3};
    other.currentLevel = -1;
    other.abuseTimer = 30.0f;
    return ProfileFileWriter::Build(other);
}

TEST(DemoWorldTest, QuittingAfterASlotChangeLeavesTheOtherSlotsFileAsItWas)
{
    DemoWorld demo;
    const Bytes other = OtherPlayersGame();
    // Written before Load, so that the world finds slot 1 taken when it starts.
    WriteFileBytes(demo.SavePath("profile_normal_full_1.sav"), other);
    ASSERT_EQ(demo.Load(), 0) << Utf16ToUtf8(demo.LastError());
    CHiddenObjectsWorld& world = demo.World();
    ASSERT_EQ(world.NewGame(MODE_NORMAL), 0);
    // Slot 0 now has a started game and a zoom of its own, so there is something to save at the
    // slot change and something that could end up in the wrong file.
    world.GetCurrentRecord()->m_bStarted = 1;
    world.m_fZoom = 2.0f;

    // The menu's slot buttons: slot 0's game is saved with its own world, and no game is chosen.
    ASSERT_EQ(world.SetProfileSlot(1), 0);
    EXPECT_EQ(demo.Game().m_nMode, MODE_NONE);
    // Taken between the slot change and the quit. The comparison at the end then shows that Unload
    // did not write slot 0 again.
    const Bytes slot0 = ReadFileBytes(demo.SavePath("profile_normal_full_0.sav"));
    ASSERT_FALSE(slot0.empty());

    // No game is chosen at this point, so quitting has no game to save, and both profile files
    // must keep their bytes.
    ASSERT_EQ(demo.Unload(), 0);
    EXPECT_EQ(ReadFileBytes(demo.SavePath("profile_normal_full_1.sav")), other);
    EXPECT_EQ(ReadFileBytes(demo.SavePath("profile_normal_full_0.sav")), slot0);
}

TEST(DemoWorldTest, AProfileThatCannotBeContinuedIsRefusedAndStaysAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(ProfileFile&)> damage;
        size_t cut = 0; // bytes taken off the end
    };
    // The tick that is no number needs a case of its own, because every ordering comparison with a
    // NaN is false and a test for \"too small or too large\" would let it through.
    const Case cases[] = {
        {"another version", [](ProfileFile& f) { f.version = 64; }},
        {"one more level", [](ProfileFile& f) { f.levelTimes.push_back({}); }},
        {"one more tooltip", [](ProfileFile& f) { f.tooltipCount = 1; }},
        {"a tick that is no number", [](ProfileFile& f) { f.total.ticks = std::nanf(""); }},
        {"a current level past the count", [](ProfileFile& f) { f.currentLevel = 0; }},
        {"cut in the world fields", [](ProfileFile&) {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoWorld demo;
        ProfileFile file;
        file.started = 1;
        file.abuseTimer = 30.0f;
        c.damage(file);
        Bytes bytes = ProfileFileWriter::Build(file);
        // The damage changes fields before the file is built, while the cut shortens the finished
        // bytes. A cut of 0 leaves them whole.
        bytes.resize(bytes.size() - c.cut);
        WriteFileBytes(demo.SavePath("profile_timed_full_0.sav"), bytes);
        // A bad profile does not stop the program from starting; the refusal is expected only when
        // the player continues that game.
        ASSERT_EQ(demo.Load(), 0) << Utf16ToUtf8(demo.LastError());
        CHiddenObjectsWorld& world = demo.World();

        EXPECT_EQ(world.ContinueGame(MODE_TIMED), ERR_FAILED);
        // The mode stays at none after the refusal, so the Unload that follows has no half-read
        // game to write over the file.
        EXPECT_EQ(demo.Game().m_nMode, MODE_NONE);
        ASSERT_EQ(demo.Unload(), 0);
        EXPECT_EQ(ReadFileBytes(demo.SavePath("profile_timed_full_0.sav")), bytes);
    }
}

// The random generator is seeded from the tick count, so a fixed one gives the same game.
TEST(DemoWorldTest, TheTickCountFixesTheSeed)
{
    const auto draws = [](uint32_t ticks) {
        // Set before the world is made, so that the seed is taken from it. The number is captured
        // by value because the source stays installed after this function has returned.
        SetTickCountSource([ticks] { return ticks; });
        DemoWorld text;
        EXPECT_EQ(text.Load(), 0);
        std::vector<uint32_t> out;
        out.reserve(8);
        for (int i = 0; i < 8; ++i)
            out.push_back(NextRandom(text.Data()));
        return out;
    };
    const std::vector<uint32_t> first = draws(123456);
    EXPECT_EQ(draws(123456), first);
    // One tick more is enough for another sequence. Eight draws are compared, so a single equal
    // number does not matter.
    EXPECT_NE(draws(123457), first);
    // The source is shared by the whole process, and without this later tests would run on a clock
    // that stands still. The checks above are EXPECTs, so a failure still reaches this line.
    ResetTimeSources();
}

TEST(DemoWorldTest, LoadSettingsFallBackOrAreHeldToTheirRange)
{
    struct Case {
        const char* name;
        // Settings text placed before the game's own, with the line ends of an ini file.
        const char* sections;
        std::function<void(const CHiddenObjectsWorld&)> expect;
    };
    // The values are chosen to lie outside what the setting can hold or to leave it out. In the
    // last case 261 is 256 + 5, and only the low byte, 5, is kept.
    const Case cases[] = {
        {"a layout size that is none", "[CAMERA]\r\nDEFAULT_WIN32_WIDTH = 0\r\nDEFAULT_WIN32_HEIGHT = -768\r\n",
         [](const CHiddenObjectsWorld& w) {
             // Neither a zero width nor a negative height is taken, and the layout is the usual
             // 1024 by 768.
             EXPECT_EQ(w.m_pWorldData->m_wVirtualWidth, 1024);
             EXPECT_EQ(w.m_pWorldData->m_wVirtualHeight, 768);
             EXPECT_EQ(w.m_pWorldData->m_vScale.x, 1.0f);
         }},
        {"a smaller layout", "[CAMERA]\r\nDEFAULT_WIN32_WIDTH = 512\r\nDEFAULT_WIN32_HEIGHT = 384\r\n",
         [](const CHiddenObjectsWorld& w) {
             EXPECT_EQ(w.m_pWorldData->m_wVirtualWidth, 512);
             EXPECT_EQ(w.m_pWorldData->m_vScale.x, 2.0f);
             EXPECT_EQ(w.m_pWorldData->m_wRealWidth, 1024);
         }},
        {"no layout size: the platform's row", "[CAMERA]\r\nMAX_ZOOM_REF_RATIO = 0.5\r\n",
         [](const CHiddenObjectsWorld& w) {
             // The section is there but names no size, which leads to another fallback than a bad
             // size does: 480 by 320 and not 1024 by 768.
             EXPECT_EQ(w.m_pWorldData->m_wVirtualWidth, 480);
             EXPECT_EQ(w.m_pWorldData->m_wVirtualHeight, 320);
             // The ratio of 0.5 is raised to 1, the lowest value expected here.
             EXPECT_EQ(w.m_GameData.m_fMaxZoomRatio, 1.0f);
         }},
        {"abuse values",
         "[ABUSE]\r\nIS_ABUSING_UNDER_SECONDS = 1.9\r\nABUSE_SECONDS_SHOWED = -4\r\nABUSE_OVER_CLICK = 1\r\n",
         [](const CHiddenObjectsWorld& w) {
             // The fraction is dropped, not rounded: 1.9 becomes 1. The timer follows the whole
             // number, 1 x 30 = 30, and not 1.9 x 30 = 57.
             EXPECT_EQ(w.m_GameData.m_fAbuseUnderSeconds, 1.0f);
             EXPECT_EQ(w.m_fAbuseTimer, 30.0f);
             // A negative time is raised to 0, and a click limit of 1 to 2.
             EXPECT_EQ(w.m_GameData.m_fAbuseSecondsShowed, 0.0f);
             EXPECT_EQ(w.m_GameData.m_nAbuseOverClick, 2);
         }},
        // The section given first hides the compiled-in one: the stars' picture comes along.
        {"the low byte of the seconds per star",
         "[STARS]\r\nADD_SECONDS_PER_STAR_IN_TIMED_MODE = 261\r\nSTARS_TEXTURE_FILE_NAME = "
         "textures/buttons.modes.png\r\n",
         [](const CHiddenObjectsWorld& w) { EXPECT_EQ(w.m_GameData.m_nSecondsPerStar, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoWorld text;
        // Replaced by an empty line instead of being removed, because a start without this file
        // fails. This way the Load succeeds with no external settings at all.
        text.DemoArchive().Set("HiddenObjects.External.Desktop.ini", Bytes{'\n'});
        text.PrefixGameText(c.sections);
        ASSERT_EQ(text.Load(), 0) << Utf16ToUtf8(text.LastError());
        c.expect(text.World());
        // Without web addresses in the external settings there are none.
        EXPECT_EQ(text.Game().m_wszWebScoringServerUrl[0], 0);
        // The full demo has time attack switched on; with the external settings emptied it is off.
        EXPECT_EQ(text.Game().m_bTimeAttack, 0);
    }
}

} // namespace
