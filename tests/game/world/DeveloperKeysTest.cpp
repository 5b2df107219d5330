// The developer's keys, pressed by the scripted player on a loaded game world with two languages:
// without the switch file's developer switch no key-down changes anything, with it each key does
// its one thing, and in neither case does a key-down reach the framework's key state.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/3DEngine.h"
#include "engine/render/3DView.h"
#include "tests/game/world/TestCharset.h"
#include "tests/game/world/TextWorld.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScriptedPlayer.h"
#include "ui/screens/PopupText.h"

namespace {

// What any developer key could change.
struct Snapshot {
    // Take() fills this struct by position, so the order of the fields here has to match the order
    // of the values there. A new field also needs its own line in ExpectSame, or a change in it
    // goes unnoticed.
    int32_t state, next;
    float speed;
    uint8_t wireframe, collisions, debugInfo, levelInfo;
    float music;
    int32_t language;
    std::u16string title;
    int32_t orientation;
    int32_t popupString;
    // Play time of the first story slot, the one the game rows use; the quote key writes to it.
    PlayTime total;
    // Whether the slot's file exists, not what is in it. A save shows up here if the file was
    // absent before.
    bool saved;
};

// Compares field by field with EXPECT, so one run names each field that a key changed. Floats are
// compared exactly too, because an ignored key must leave the very same value behind.
void ExpectSame(const Snapshot& a, const Snapshot& b)
{
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.next, b.next);
    EXPECT_EQ(a.speed, b.speed);
    EXPECT_EQ(a.wireframe, b.wireframe);
    EXPECT_EQ(a.collisions, b.collisions);
    EXPECT_EQ(a.debugInfo, b.debugInfo);
    EXPECT_EQ(a.levelInfo, b.levelInfo);
    EXPECT_EQ(a.music, b.music);
    EXPECT_EQ(a.language, b.language);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.orientation, b.orientation);
    EXPECT_EQ(a.popupString, b.popupString);
    EXPECT_EQ(a.total.m_fTicks, b.total.m_fTicks);
    EXPECT_EQ(a.total.m_nMinutes, b.total.m_nMinutes);
    EXPECT_EQ(a.total.m_nHours, b.total.m_nHours);
    EXPECT_EQ(a.saved, b.saved);
}

class DeveloperKeysTest : public ::testing::Test {
protected:
    // The archive is filled completely before Start, whose callback loads the world from it. A
    // failed ASSERT here makes the test framework skip the test body, so the tests can count on a
    // loaded world.
    void SetUp() override
    {
        const std::vector<TestCharsetPage> pages = LatinCyrillicPages();
        const FontCodeMap codes = TestCharsetCodes(pages);
        AddTestCharset(m_text.Archive(), pages);
        m_text.Archive().Add("strings/_symbols.utf8.indexed.ucs2.raw", TestSymbols(codes));
        // The second text differs between the languages, so the window title tells which one is
        // really loaded, independently of m_nLanguage.
        TextWorld::AddLanguage(m_text.Archive(), "en", {"last", "Title"}, {"Thanks"}, &codes);
        TextWorld::AddLanguage(m_text.Archive(), "fr", {"dernier", "Titre"}, {"Merci"}, &codes);
        ASSERT_EQ(m_player.Start(m_text.Make(), [this](HWND window) { return m_text.Load(window); }), 0)
            << Utf16ToUtf8(m_text.LastError());
        // The language rows count from this index: 0 is "en", 1 is "fr".
        ASSERT_EQ(Game().m_nLanguage, 0);
    }
    CHiddenObjectsWorld& World() { return m_text.World(); }
    GameData& Game() { return m_text.Game(); }
    std::filesystem::path ProfileFile() const { return m_text.SavePath("profile_normal_full_0.sav"); }

    std::u16string Title() const { return m_player.Title(); }
    // Reads everything anew through the world on each call, so a snapshot taken after a reload
    // doesn't use pointers from before it.
    Snapshot Take()
    {
        CHiddenObjectsWorld& world = World();
        const GameData& gd = Game();
        const WorldData* wd = m_text.Data();
        return Snapshot{world.m_nState,
                        world.m_nNextState,
                        world.m_fSpeedFactor,
                        wd->m_bWireframe,
                        gd.m_bShowCollisions,
                        gd.m_bShowDebugInfo,
                        gd.m_bShowLevelInfo,
                        gd.m_fMusicVolume,
                        gd.m_nLanguage,
                        Title(),
                        world.m_p3DEngine->m_pView->m_nOrientation,
                        world.m_pPopupTextIngame->m_nString,
                        gd.m_aProfiles[MODE_NORMAL][0].m_Total,
                        std::filesystem::exists(ProfileFile())};
    }
    // Members are destroyed in reverse order, so m_text goes before the player that was started
    // with it.
    ScriptedPlayer m_player;
    TextWorld m_text;
};

TEST_F(DeveloperKeysTest, EachKeyActsOnlyWithTheDeveloperSwitch)
{
    CHiddenObjectsWorld& world = World();
    GameData& gd = Game();
    // Fetched once and used by the orientation rows, which run before the rows that reload the
    // game.
    C3DView* view = world.m_p3DEngine->m_pView;
    // Clearing the next state matters as much as setting the current one: otherwise a request left
    // by an earlier row could pass for the effect of this key.
    const auto play = [&] {
        world.m_nState = STATE_PLAY;
        world.m_nNextState = STATE_NONE;
    };
    // A game of the first slot in story mode, with no file yet.
    const auto game = [&] {
        // Removing the file makes its existence after the key press proof of a save. Removing a
        // file that isn't there is no error.
        play();
        gd.m_nMode = MODE_NORMAL;
        gd.m_nProfile = 0;
        std::filesystem::remove(ProfileFile());
    };
    // One key press with its starting state and its expected result. The lambdas capture the
    // test's locals by reference, so the rows must not outlive the test body.
    struct Row {
        const char* name;
        int key;
        // Control is held from before the setup until after both presses of the key.
        bool control;
        // Runs once per row, before both presses. It need set just what its key depends on, since
        // the comparison snapshot is taken after it.
        std::function<void()> setup;
        // A null effect is a check as well: the press with the switch on must then leave the
        // snapshot unchanged.
        std::function<void()> effect; // with the switch; null: none to see
    };
    // The rows share one world and run in this order, so state carries over. F1, F2, F3 and F6
    // have an empty setup and expect 1, which relies on their flags still being 0 from the load.
    // The language reload row sets just the index to 1; the title becomes "Titre" when the key
    // loads that language. The speed moves by 0.1 and is held at zero: 1.0 gives 1.1 or 0.9, while
    // 0.05 gives 0 instead of -0.05.
    const Row rows[] = {
        {"Escape ends a logo", VK_ESCAPE, false, [&] { world.m_nState = STATE_LOGO_2; },
         [&] { EXPECT_EQ(world.m_nNextState, STATE_LOGO_3); }},
        {"Escape in a message", VK_ESCAPE, false, [&] { world.m_nState = STATE_MESSAGE; }, nullptr},
        {"Down turns the view over", VK_DOWN, false, [&] { view->SetOrientation(ORIENTATION_0); },
         [&] { EXPECT_EQ(view->m_nOrientation, ORIENTATION_180); }},
        {"Up turns it back", VK_UP, false, [&] { view->SetOrientation(ORIENTATION_180); },
         [&] { EXPECT_EQ(view->m_nOrientation, ORIENTATION_0); }},
        {"Left is refused", VK_LEFT, false, [&] { view->SetOrientation(ORIENTATION_0); }, nullptr},
        {"Right is refused", VK_RIGHT, false, [&] { view->SetOrientation(ORIENTATION_0); }, nullptr},
        {"Control and numpad 0 reload the language", VK_NUMPAD0, true, [&] { gd.m_nLanguage = 1; },
         [&] { EXPECT_EQ(Title(), u"Titre"); }},
        {"Control and numpad 2 load the second language", VK_NUMPAD2, true, [&] { world.LoadLanguage(0); },
         [&] {
             // The row before leaves French loaded, so the setup loads language 0 first. The
             // numpad digit counts from one: 2 selects index 1, and 3 would need an index 2 that
             // two languages don't have.
             EXPECT_EQ(gd.m_nLanguage, 1);
             EXPECT_EQ(Title(), u"Titre");
         }},
        {"numpad 2 without Control", VK_NUMPAD2, false, [] {}, nullptr},
        {"Control and numpad 3: no third language", VK_NUMPAD3, true, [] {}, nullptr},
        {"numpad * resets the speed", VK_MULTIPLY, false, [&] { world.m_fSpeedFactor = 0.3f; },
         [&] { EXPECT_EQ(world.m_fSpeedFactor, 1.0f); }},
        {"numpad + speeds up", VK_ADD, false, [&] { world.m_fSpeedFactor = 1.0f; },
         [&] { EXPECT_FLOAT_EQ(world.m_fSpeedFactor, 1.1f); }},
        {"numpad - slows down", VK_SUBTRACT, false, [&] { world.m_fSpeedFactor = 1.0f; },
         [&] { EXPECT_FLOAT_EQ(world.m_fSpeedFactor, 0.9f); }},
        {"numpad - stops at a standstill", VK_SUBTRACT, false, [&] { world.m_fSpeedFactor = 0.05f; },
         [&] { EXPECT_EQ(world.m_fSpeedFactor, 0.0f); }},
        {"numpad / stands still", VK_DIVIDE, false, [&] { world.m_fSpeedFactor = 1.0f; },
         [&] { EXPECT_EQ(world.m_fSpeedFactor, 0.0f); }},
        {"F1 wireframe", VK_F1, false, [] {}, [&] { EXPECT_EQ(m_text.Data()->m_bWireframe, 1); }},
        {"F2 collisions", VK_F2, false, [] {}, [&] { EXPECT_EQ(gd.m_bShowCollisions, 1); }},
        {"F3 debug information", VK_F3, false, [] {}, [&] { EXPECT_EQ(gd.m_bShowDebugInfo, 1); }},
        {"F4 closes the message", VK_F4, false,
         [&] {
             world.m_nState = STATE_MESSAGE;
             // The popup gets a text so that the -1 expected afterwards shows that the key cleared
             // it.
             world.m_pPopupTextIngame->SetText(0, 0);
         },
         [&] {
             EXPECT_EQ(world.m_pPopupTextIngame->m_nString, -1);
             // The state itself is play at once; this is no request through m_nNextState as with
             // F7.
             EXPECT_EQ(world.m_nState, STATE_PLAY);
         }},
        // The tutorial and the pause come with the screens of play.
        {"F5", VK_F5, false, play, nullptr},
        {"F6 level information", VK_F6, false, [] {}, [&] { EXPECT_EQ(gd.m_bShowLevelInfo, 1); }},
        {"F7 pauses", VK_F7, false, play, [&] { EXPECT_EQ(world.m_nNextState, STATE_PAUSE); }},
        {"F8 silences the music", VK_F8, false, [&] { gd.m_fMusicVolume = 0.7f; },
         [&] { EXPECT_EQ(gd.m_fMusicVolume, 0.0f); }},
        {"F8 brings it back", VK_F8, false, [&] { gd.m_fMusicVolume = 0.0f; },
         [&] { EXPECT_EQ(gd.m_fMusicVolume, 1.0f); }},
        {"F9 saves and reloads the game", VK_F9, false, game,
         [&] {
             // The setup removed the file, so the key must have written it. The reload then finds
             // it and keeps story mode, unlike the two rows that follow.
             EXPECT_TRUE(std::filesystem::exists(ProfileFile()));
             EXPECT_EQ(world.m_nState, STATE_NONE);
             EXPECT_EQ(gd.m_nMode, MODE_NORMAL);
         }},
        // Without a file to read back no game is chosen any more.
        {"Control and F9 reload without saving", VK_F9, true, game,
         [&] {
             EXPECT_FALSE(std::filesystem::exists(ProfileFile()));
             EXPECT_EQ(world.m_nState, STATE_NONE);
             EXPECT_EQ(gd.m_nMode, MODE_NONE);
         }},
        {"F11 reloads", VK_F11, false, game,
         [&] {
             // F11 ends exactly as Control and F9 do: no file is written, and the reload finds
             // none.
             EXPECT_FALSE(std::filesystem::exists(ProfileFile()));
             EXPECT_EQ(world.m_nState, STATE_NONE);
             EXPECT_EQ(gd.m_nMode, MODE_NONE);
         }},
        {"F9 without a game", VK_F9, false,
         [&] {
             // The play state alone isn't enough for F9. The row before left no file, so a save
             // made here would turn the snapshot's saved field to true.
             play();
             gd.m_nMode = MODE_NONE;
         },
         nullptr},
        {"the quote key ends the game", VK_OEM_7, false, game,
         [&] {
             // Looked up when the effect runs, after the press, so it reads the record as the key
             // left it.
             const ProgressRecord& record = gd.m_aProfiles[MODE_NORMAL][0];
             EXPECT_EQ(record.m_Total.m_nHours, 12);
             EXPECT_EQ(record.m_Total.m_nMinutes, 34);
             EXPECT_EQ(record.m_Total.m_fTicks, 56.0f);
             EXPECT_EQ(record.m_bFinished, 1);
             // The outro is requested, not yet entered.
             EXPECT_EQ(world.m_nNextState, STATE_OUTRO_FADE);
         }},
    };
    // Every code the developer has, beyond those above.
    std::vector<int> others = {VK_NUMPAD1};
    // The numpad codes are consecutive, so the loop covers 4 to 9; 0, 2 and 3 have rows of their
    // own above.
    for (int key = VK_NUMPAD4; key <= VK_NUMPAD9; ++key)
        others.push_back(key);

    // Each row presses its key twice after a single setup. That works because the first press,
    // with the switch off, must change nothing, so the second starts from the same state. For a
    // key that toggles, a first press that acted would also spoil the second result.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.control)
            m_player.KeyDown(VK_CONTROL);
        row.setup();
        gd.m_bDeveloper = 0;
        // Taken after the setup, and used for the press without the switch as well as for a row
        // with no effect.
        const Snapshot before = Take();
        m_player.Key(row.key);
        ExpectSame(Take(), before);
        gd.m_bDeveloper = 1;
        m_player.Key(row.key);
        if (row.effect)
            row.effect();
        else
            ExpectSame(Take(), before);
        // Switched off before Control is released and before the next setup, so neither runs with
        // the developer keys active.
        gd.m_bDeveloper = 0;
        if (row.control)
            m_player.KeyUp(VK_CONTROL);
    }
    // Held for the whole loop. The switch is still off, as the last row left it.
    m_player.KeyDown(VK_CONTROL);
    for (const int key : others) {
        SCOPED_TRACE(key);
        const Snapshot before = Take();
        m_player.Key(key);
        ExpectSame(Take(), before);
    }
    // Key-downs never reach the framework's key state.
    EXPECT_EQ(m_text.Data()->m_nKeyDownCount, 0);
    // The counter and a single key's entry are both checked, after many presses that include
    // Control itself.
    EXPECT_EQ(m_text.Data()->m_abKeyDown[KeyIndex(VK_F1)], 0);
}

TEST_F(DeveloperKeysTest, AReloadThatCannotReadTheSlotChoosesNoGameSoTheFileStaysAsItWas)
{
    CHiddenObjectsWorld& world = World();
    GameData& gd = Game();
    gd.m_bDeveloper = 1;
    gd.m_nProfile = 0;
    // The slot is marked as started and saved once, which gives a genuine file to cut short.
    gd.m_aProfiles[MODE_NORMAL][0].m_bStarted = 1;
    ASSERT_EQ(world.SaveProfileFile(MODE_NORMAL, 0), 0);
    Bytes cut = ReadFileBytes(ProfileFile());
    // More than 8 bytes guarantees that the half kept below isn't empty: 9 bytes would still leave
    // 4. The reload thus meets a truncated file, not an empty one.
    ASSERT_GT(cut.size(), 8u);
    cut.resize(cut.size() / 2);
    // Both keys reload without saving. Plain F9 isn't among them because it saves first and would
    // replace the cut file.
    struct Case {
        const char* name;
        int key;
        bool control;
    } cases[] = {{"F11", VK_F11, false}, {"Control and F9", VK_F9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so the second doesn't depend on what the first left on disk.
        WriteFileBytes(ProfileFile(), cut);
        world.m_nState = STATE_PLAY;
        // The case before ended with no mode chosen, so the game has to be chosen again.
        gd.m_nMode = MODE_NORMAL;
        if (c.control)
            m_player.KeyDown(VK_CONTROL);
        m_player.Key(c.key);
        if (c.control)
            m_player.KeyUp(VK_CONTROL);
        EXPECT_EQ(gd.m_nMode, MODE_NONE);
        // The save points of play write nothing now.
        EXPECT_EQ(world.SaveStartedProfile(), 0);
        EXPECT_EQ(ReadFileBytes(ProfileFile()), cut);
    }
}

} // namespace
