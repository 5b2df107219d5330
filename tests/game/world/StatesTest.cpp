// The game world's screen states on the demo data, headless on the recording renderer and audio
// module at a fixed time step: scripted scenarios from the start, the main menu's results, a new
// game, play's penalty and the outro traced state by state; a queued change replacing another,
// CTRL with the developer switch, a click that changed the screen, a level asking for its advance
// every frame, level requests that name no level, a view and a continued game entered, the
// scrolls of the credits and legal texts, the web addresses a screen asks to open, and the
// developer's lines. The menu dialog (made through the world's seam) and the levels are doubles
// whose answers the test scripts; the popups are the world's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/3DContainer.h"
#include "engine/render/3DTextContainer.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/world/HiddenObjectsWorld.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinTime.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/support/ScriptedPlayer.h"
#include "tools/datakit/ConstructionWriter.h"
#include "tools/datakit/HudFileWriter.h"
#include "tools/datakit/ProfileFileWriter.h"
#include "tools/datakit/RawHeaderWriter.h"
#include "tools/datakit/SettingsTextWriter.h"
#include "tools/demodata/DemoLanguage.h"
#include "tools/demodata/DemoOverlays.h"
#include "ui/screens/InertiaPosition.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/MoreGamesScreen.h"
#include "ui/screens/PopupText.h"
#include "ui/screens/TpxScreenshot.h"

namespace {

// A menu dialog that answers what the test asks, once each: a result at its next Render, or, as a
// click on one of its rows would, only on a frame the left button was released; and a navigation
// button, for every read of the frame it is first read in, as the dialog's own input stands for
// the frame.
class ScriptedDialog : public CMenuDialog {
public:
    using CMenuDialog::CMenuDialog;
    void Render() override
    {
        CMenuDialog::Render();
        if (m_pWorldData->m_abMouseReleased[0] && onRelease)
            m_nResult = std::exchange(onRelease, 0);
        else if (result)
            m_nResult = std::exchange(result, 0);
    }
    int32_t GetNavInput() override
    {
        // The player's counter tells the frames apart.
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        if (m_nNavigation && !m_bAnswering) {
            m_bAnswering = true;
            m_nFrame = now.QuadPart;
        } else if (m_bAnswering && now.QuadPart != m_nFrame) {
            m_bAnswering = false;
            m_nNavigation = 0;
        }
        return m_nNavigation;
    }
    // The navigation button pressed for the next frame.
    void Navigate(int32_t id)
    {
        m_nNavigation = id;
        m_bAnswering = false;
    }

    int32_t result = 0;
    int32_t onRelease = 0;

private:
    int32_t m_nNavigation = 0;
    bool m_bAnswering = false;
    int64_t m_nFrame = 0;
};

CMenuDialog* MakeScriptedDialog(WorldData* worldData, IMenuWorld* world)
{
    return new ScriptedDialog(worldData, world);
}

// A hidden-object level of one view that reads its file and its part of a profile without
// complaint, opens, runs the test's step each frame, and counts its closes and its starts.
class ScriptedLevel : public CHiddenObjectsLevel {
public:
    ScriptedLevel(WorldData* worldData, int32_t index) : CHiddenObjectsLevel(worldData, index)
    {
        m_bSaveState = 0;
        m_nViewCount = 1;
    }
    RESULT LoadFromRaw(CStream*) override { return 0; }
    RESULT SaveCurrent(CStream*) override { return 0; }
    RESULT LoadCurrent(CStream*, int32_t) override { return 0; }
    CLevelView* GetView(int32_t index) override { return index == 0 ? &view : nullptr; }
    RESULT Open() override
    {
        m_bObjectsLoaded = 1;
        return 0;
    }
    RESULT Move() override
    {
        if (step)
            step(*this);
        return 0;
    }
    void OnLeaveView() override { ++viewsLeft; }
    RESULT Close() override
    {
        ++closes;
        return CHiddenObjectsLevel::Close();
    }
    void SnapshotFlags() override { ++starts; } // once each time its phase of entry starts

    CHiddenObjectsView view;
    std::function<void(ScriptedLevel&)> step;
    int viewsLeft = 0;
    int closes = 0;
    int starts = 0;
};

CLevel* MakeScriptedLevel(WorldData* worldData, int32_t index) { return new ScriptedLevel(worldData, index); }

// The demo world with levels of the scripted kind and a virgin profile for them, the scripted
// dialog and the world's three popups, played by the scripted player from its first state on.
class StateRig : public ScriptedPlayer {
public:
    struct Options {
        int levels = 1;
        bool tutorialsSeen = true;
    };

    void Load(Options options)
    {
        PakWriter& pak = m_demo.DemoArchive();
        ConstructionFile construction;
        construction.levelKinds.assign(options.levels, SCREEN_LEVEL_HIDDEN_OBJECTS);
        pak.Set("_raw.full.Win32/_construct.raw", ConstructionWriter::Build(construction, DemoData::kAppName));
        std::vector<uint8_t> header;
        RawHeaderWriter::Append(header, DemoData::kAppName);
        for (int i = 0; i < options.levels; ++i)
            pak.Set("_raw.full.Win32/_level_" + std::to_string(i) + ".raw", header);
        ProfileFile virgin;
        // The demo's screens without its levels and tooltip, which the construction here replaces.
        const DemoData::Totals& totals = m_demo.Demo().ConstructionTotals();
        virgin.elementTotal = totals.elements - totals.gameElements;
        virgin.levelTimes.resize(options.levels);
        HudFileWriter::AppendNewGameStates(virgin.worldParts, 0);
        AppendDemoTimerStartState(virgin.worldParts);
        pak.Set("_raw.full.Win32/_profile.full.raw", ProfileFileWriter::BuildVirgin(virgin, DemoData::kAppName));
        m_demo.UseRecordingAudio();
        CHiddenObjectsWorld& made = m_demo.Make();
        made.SetLevelFactory(SCREEN_LEVEL_HIDDEN_OBJECTS, &MakeScriptedLevel);
        made.SetMenuDialogFactory(&MakeScriptedDialog);
        ASSERT_EQ(Start(made, [this](HWND window) { return m_demo.Load(window); }), 0)
            << Utf16ToUtf8(m_demo.LastError());

        CHiddenObjectsWorld& world = World();
        // The slot's tutorials, which a new game keeps.
        for (int32_t mode : {MODE_NORMAL, MODE_TIMED})
            for (uint8_t& seen : world.GetProfileRecord(mode, world.m_GameData.m_nProfile)->m_abTutorialSeen)
                seen = options.tutorialsSeen ? 1 : 0;
        m_dialog = static_cast<ScriptedDialog*>(world.m_pMenuDialog);
    }

    ScriptedLevel& Level(int i) { return *static_cast<ScriptedLevel*>(World().m_ppLevels[i]); }

    // The intro passed quickly, then the main menu at the normal speed with its fade over and a
    // trace of its own.
    bool ToMainMenu()
    {
        World().m_fSpeedFactor = 10.0f;
        const bool reached = RunTo(STATE_MENU);
        WaitForFade();
        World().m_fSpeedFactor = 1.0f;
        ClearTrace();
        return reached;
    }

    DemoWorld m_demo;
    ScriptedDialog* m_dialog = nullptr;
};

using Options = StateRig::Options;

TEST(StatesTest, ScriptedScenariosGoThroughTheirStatesInOrder)
{
    struct Act {
        std::function<void(StateRig&)> act;
        int32_t until; // the state the act leads to
    };
    const auto result = [](int32_t r) { return [r](StateRig& t) { t.m_dialog->result = r; }; };
    const auto press = [](int32_t id) {
        return [id](StateRig& t) {
            t.WaitForFade();
            t.m_dialog->Navigate(id);
        };
    };
    const auto nothing = [](StateRig&) {};
    struct Case {
        const char* name;
        Options options;
        std::vector<Act> acts;         // from the main menu
        std::vector<int32_t> expected; // the states entered, from the main menu
    };
    const Case cases[] = {
        {"credits, closed", {}, {{result(43), STATE_CREDITS}, {press(NAV_CLOSE), STATE_MENU}}, {14, 15, 10}},
        {"the ending, closed",
         {},
         {{result(16), STATE_OUTRO}, {press(NAV_CLOSE), STATE_MENU}},
         {18, 19, 21, 22, 23, 5, 6, 8, 9, 10}},
        {"more games, closed", {}, {{result(8), STATE_MORE_GAMES}, {press(NAV_CLOSE), STATE_MENU}}, {12, 13, 10}},
        {"legal texts, which the demo has none of", {}, {{result(44), STATE_MENU}}, {16, 10}},
        {"a language", {}, {{[](StateRig& t) { t.World().ChangeLanguage(0); }, STATE_MENU}}, {11, 10}},
        {"a new game", {}, {{result(12), STATE_PLAY}}, {24, 28, 30}},
        {"a new game on a view with an intro text",
         {},
         {{[](StateRig& t) {
               t.Level(0).view.m_IntroText.m_nText = 1;
               t.m_dialog->result = 12;
           },
           STATE_LEVEL_INTRO},
          {press(NAV_NEXT), STATE_PLAY}},
         {24, 25, 26, 27, 30}},
        {"the first play of a kind, and its tutorial closed",
         {.tutorialsSeen = false},
         {{result(12), STATE_TUTORIAL}, {press(NAV_CLOSE), STATE_PLAY}},
         {24, 28, 30, 34, 30}},
        {"the click-abuse penalty",
         {},
         {{result(12), STATE_PLAY},
          {[](StateRig& t) {
               t.World().m_fAbusePenalty = 10.0f;
               t.World().SetNextState(STATE_ABUSE, true);
           },
           STATE_ABUSE},
          {nothing, STATE_PLAY}},
         {24, 28, 30, 32, 30}},
        {"back to the menu from play",
         {},
         {{result(12), STATE_PLAY}, {[](StateRig& t) { t.World().BackToMenu(); }, STATE_MENU}},
         {24, 28, 30, 5, 6, 8, 9, 10}},
        {"a game's end with a last text",
         {},
         {{result(12), STATE_PLAY},
          {[](StateRig& t) { t.World().GameEnd(false); }, STATE_OUTRO_FADE},
          {[](StateRig& t) { t.Level(0).PushMessage(1); }, STATE_OUTRO_MESSAGE},
          {press(NAV_NEXT), STATE_OUTRO}},
         {24, 28, 30, 18, 19, 20, 21, 22, 23}},
    };
    {
        SCOPED_TRACE("the start");
        StateRig start;
        start.Load({});
        ASSERT_TRUE(start.RunTo(STATE_MENU));
        EXPECT_EQ(start.Trace(), (std::vector<int32_t>{2, 3, 4, 5, 6, 8, 9, 10}));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateRig t;
        t.Load(c.options);
        ASSERT_TRUE(t.ToMainMenu());
        for (const Act& a : c.acts) {
            a.act(t);
            ASSERT_TRUE(t.RunTo(a.until)) << "stuck in " << t.World().m_nState;
        }
        // And the screen stays.
        for (int frame = 0; frame < 30; ++frame)
            t.Frame();
        EXPECT_EQ(t.Trace(), c.expected);
    }
}

} // namespace

TEST(StatesTest, AChangeQueuedOverAnotherReplacesIt)
{
    StateRig t;
    t.Load({});
    ASSERT_TRUE(t.ToMainMenu());
    CHiddenObjectsWorld& world = t.World();
    const auto captures = [&] {
        const auto& calls = t.m_demo.Engine().m_calls;
        return std::count(calls.begin(), calls.end(), "CopyFromScreen");
    };
    const auto before = captures();
    t.ClearTrace();
    world.SetNextState(STATE_CREDITS_LOAD, true);
    world.SetNextState(STATE_LEGALS_LOAD, true);
    EXPECT_EQ(world.m_nState, STATE_MENU) << "nothing changes before the end of Render";
    world.Move();
    world.Render();
    EXPECT_EQ(t.Trace(), (std::vector<int32_t>{STATE_LEGALS_LOAD}));
    EXPECT_EQ(world.m_nPrevState, STATE_MENU);
    EXPECT_EQ(captures(), before + 1) << "one capture for the one change";
}

TEST(StatesTest, WithTheDeveloperSwitchCtrlMakesAQueuedChangeImmediate)
{
    struct Case {
        const char* name;
        bool developer;
        bool ctrl;
        bool queued;
        bool atOnce;
    };
    const Case cases[] = {
        {"developer with CTRL", true, true, true, true},
        {"developer without CTRL", true, false, true, false},
        {"CTRL without the switch", false, true, true, false},
        {"asked at once", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetKeyStateSource([&](int key) { return key == VK_CONTROL && c.ctrl ? SHORT{-32768} : SHORT{0}; });
        CHiddenObjectsWorld world;
        world.m_GameData.m_bDeveloper = c.developer;
        world.m_nState = STATE_MENU;
        world.m_nLevelBusy = 3;
        world.m_nTooltipBusy = 3;
        world.m_pWorldData->m_abMouseDown[0] = 1;
        world.m_pWorldData->m_abMouseReleased[0] = 1;
        world.SetNextState(STATE_CREDITS_LOAD, c.queued);
        EXPECT_EQ(world.m_nState, c.atOnce ? STATE_CREDITS_LOAD : STATE_MENU);
        EXPECT_EQ(world.m_nNextState, c.atOnce ? STATE_NONE : STATE_CREDITS_LOAD);
        EXPECT_EQ(world.m_nPrevState, c.atOnce ? STATE_MENU : STATE_NONE);
        // Either way the click is forgotten and the level and tooltips count as idle.
        EXPECT_EQ(world.m_pWorldData->m_abMouseDown[0], 0);
        EXPECT_EQ(world.m_pWorldData->m_abMouseReleased[0], 0);
        EXPECT_EQ(world.m_nLevelBusy, 0);
        EXPECT_EQ(world.m_nTooltipBusy, 0);
    }
    SetKeyStateSource({});
}

// The intro menu's slide ends in Move and the main menu is drawn by the same frame's Render: a
// click made during the slide and released on that frame is not the main menu's.
TEST(StatesTest, AClickThatEndedWithTheScreenIsNotSeenByTheNextOne)
{
    for (const bool duringSlide : {true, false}) {
        SCOPED_TRACE(duringSlide ? "released on the frame the slide ends" : "released in the main menu");
        StateRig t;
        t.Load({});
        CHiddenObjectsWorld& world = t.World();
        ASSERT_TRUE(t.RunTo(duringSlide ? STATE_MENU_SLIDE : STATE_MENU));
        // The slide's last frame is the third.
        if (duringSlide) {
            t.Frame();
            t.Frame();
            ASSERT_EQ(world.m_nState, STATE_MENU_SLIDE);
        }
        t.m_dialog->onRelease = 43; // the credits' row
        t.Click(512, 400);
        t.Frame();
        if (duringSlide) {
            ASSERT_EQ(world.m_nState, STATE_MENU);
            t.Frame();
        }
        EXPECT_EQ(world.m_nState, duringSlide ? STATE_MENU : STATE_CREDITS_LOAD);
    }
}

TEST(StatesTest, ALevelAskingForItsAdvanceEveryFrameAdvancesOnce)
{
    struct Case {
        const char* name;
        std::function<void(CHiddenObjectsWorld&)> advance;
        int32_t end; // where the advance leads
        bool waits;  // the change waits for the cross-fade; the outro is queued at once
    };
    const Case cases[] = {
        {"to the next level", [](CHiddenObjectsWorld& w) { w.GoToLevel(1); }, STATE_PLAY, true},
        {"to another view", [](CHiddenObjectsWorld& w) { w.GoToView(0); }, STATE_PLAY, true},
        {"to the game's end", [](CHiddenObjectsWorld& w) { w.GameEnd(false); }, STATE_OUTRO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateRig t;
        t.Load({.levels = 2});
        CHiddenObjectsWorld& world = t.World();
        ASSERT_TRUE(t.ToMainMenu());
        // Through the intro text, so that play begins under the cross-fade, which the change waits for.
        t.Level(0).view.m_IntroText.m_nText = 1;
        t.m_dialog->result = 12;
        ASSERT_TRUE(t.RunTo(STATE_LEVEL_INTRO));
        t.WaitForFade();
        t.m_dialog->Navigate(NAV_NEXT);
        ASSERT_TRUE(t.RunTo(STATE_PLAY));
        ASSERT_NE(world.m_pScreenshot->m_fAlpha, 0.0f);

        int asks = 0, advances = 0;
        t.Level(0).step = [&](ScriptedLevel&) {
            ++asks;
            if (world.IsLevelChangePending())
                return;
            ++advances;
            c.advance(world);
        };
        t.ClearTrace();
        for (int frame = 0; frame < 400 && (t.Trace().empty() || world.m_nState != c.end); ++frame)
            t.Frame();
        t.Level(0).step = nullptr;
        if (c.waits) {
            EXPECT_GT(asks, 1) << "the level kept asking while its change waited";
        }
        EXPECT_EQ(advances, 1);
        EXPECT_EQ(world.m_nState, c.end);
    }
}

TEST(StatesTest, ALevelRequestThatNamesNoLevelChangesNothing)
{
    StateRig t;
    t.Load({.levels = 2});
    CHiddenObjectsWorld& world = t.World();
    ASSERT_TRUE(t.ToMainMenu());
    for (const int32_t level : {-1, -2, 2, 3, 0x7FFFFFFF}) {
        SCOPED_TRACE(level);
        world.GoToLevel(level);
        EXPECT_EQ(world.m_nRequestedLevel, -1);
    }
    // Without a current level there is no view to go to.
    world.GoToView(0);
    EXPECT_EQ(world.m_nRequestedView, -1);
    t.ClearTrace();
    for (int frame = 0; frame < 30; ++frame)
        t.Frame();
    EXPECT_TRUE(t.Trace().empty());

    // In play, the level being played is not left for none.
    t.m_dialog->result = 12;
    ASSERT_TRUE(t.RunTo(STATE_PLAY));
    world.GoToLevel(2);
    world.GoToLevel(-1);
    EXPECT_EQ(world.m_nRequestedLevel, -1);
    EXPECT_EQ(t.Level(0).viewsLeft, 0);
    // Nor for a view it does not have (it has one).
    for (const int32_t view : {1, -1, -2}) {
        SCOPED_TRACE(view);
        world.GoToView(view);
        EXPECT_EQ(world.m_nRequestedView, -1);
        EXPECT_EQ(world.m_nRequestedLevel, -1);
    }
    t.ClearTrace();
    for (int frame = 0; frame < 30; ++frame)
        t.Frame();
    EXPECT_TRUE(t.Trace().empty());

    // Such a view in the request all the same is ignored at the entry: the game goes on in its view.
    world.m_nRequestedView = 1;
    world.GoToLevel(0);
    t.ClearTrace();
    for (int frame = 0; frame < 400 && (t.Trace().empty() || t.Trace().back() != STATE_PLAY); ++frame)
        t.Frame();
    EXPECT_EQ(t.Trace(), (std::vector<int32_t>{24, 28, 30}));
    EXPECT_EQ(t.Level(0).m_nCurrentView, 0);
    EXPECT_EQ(t.Level(0).starts, 1) << "resumed, not started again";
    EXPECT_EQ(world.m_nRequestedView, -1);
}

// The credits wrap however far a drag took them, a coast that is not a number does not move
// them, and a legal text shorter than the screen stays at the top.
TEST(StatesTest, TheScrollsStayFiniteAndInsideTheirBounds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        int32_t state;
        float extent;    // of the text, down
        float position;  // before the frame
        float velocity;  // of the drag's coast
        float low, high; // where the position may be after it
    };
    // The credits wrap in [-(384 + extent), 384 + extent]; the legal texts clamp to
    // [min(0, -(extent - 576)), 0].
    const Case cases[] = {
        {"credits far below", STATE_CREDITS, 100.0f, -1.0e9f, 0.0f, -484.0f, 484.0f},
        {"credits far above", STATE_CREDITS, 100.0f, 7.0e8f, 0.0f, -484.0f, 484.0f},
        {"credits coasting by NaN", STATE_CREDITS, 100.0f, 50.0f, nan, 40.0f, 50.0f},
        {"credits coasting by infinity", STATE_CREDITS, 100.0f, 50.0f, inf, 40.0f, 50.0f},
        {"a short legal text dragged up", STATE_LEGALS, 100.0f, -300.0f, 0.0f, 0.0f, 0.0f},
        {"a short legal text dragged down", STATE_LEGALS, 100.0f, 300.0f, 0.0f, 0.0f, 0.0f},
        {"a long legal text past its end", STATE_LEGALS, 2000.0f, -5000.0f, 0.0f, -1424.0f, -1424.0f},
        {"a long legal text inside", STATE_LEGALS, 2000.0f, -700.0f, 0.0f, -700.0f, -700.0f},
        {"a legal text coasting by NaN", STATE_LEGALS, 2000.0f, -700.0f, nan, -700.0f, -700.0f},
    };
    StateRig t;
    t.Load({});
    ASSERT_TRUE(t.ToMainMenu());
    CHiddenObjectsWorld& world = t.World();
    ASSERT_NE(world.m_pInertiaCredits, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.m_nState = c.state;
        world.m_bScrollIntro = 0;
        world.m_vScrollExtent.y = c.extent;
        world.m_fScrollPos = c.position;
        world.m_pInertiaCredits->m_vVelocity = CVector2(0.0f, c.velocity);
        world.m_pWorldData->m_dTimeFactor = 1.0;
        world.Move();
        EXPECT_TRUE(std::isfinite(world.m_fScrollPos));
        EXPECT_GE(world.m_fScrollPos, c.low);
        EXPECT_LE(world.m_fScrollPos, c.high);
    }
}

// A web address is asked about only when it is one and the pending one holds it whole; anything
// else is refused without a question. The confirmed one is handed to the shell and forgotten.
TEST(StatesTest, OnlyAWholeWebAddressIsAskedAbout)
{
    StateRig t;
    t.Load({});
    ASSERT_TRUE(t.ToMainMenu());
    CHiddenObjectsWorld& world = t.World();
    GameData& gd = world.m_GameData;
    const std::u16string prefix = u"https://example.org/";
    const std::u16string fits = prefix + std::u16string(URL_CHARS - 1 - prefix.size(), u'a');
    const std::u16string tooLong = fits + u"b";

    world.m_nState = STATE_CREDITS;
    for (const std::u16string& refused : {tooLong, std::u16string(u"file:///etc/passwd"),
                                          std::u16string(u"javascript:alert(1)"), std::u16string(u"https://")}) {
        SCOPED_TRACE(Utf16ToUtf8(refused));
        world.OpenURL(refused.c_str());
        EXPECT_EQ(gd.m_wszPendingUrl[0], 0);
        EXPECT_EQ(world.m_nNextState, STATE_NONE) << "no question";
    }

    world.OpenURL(fits.c_str());
    EXPECT_EQ(std::u16string(gd.m_wszPendingUrl), fits);
    EXPECT_EQ(world.m_pMenuDialog->m_nDialog, 2) << "whether to leave the game";
    EXPECT_EQ(world.m_nNextState, STATE_MENU);
    // Asked about another while the question stands, the pending one stays.
    world.OpenURL(u"file:///etc/passwd");
    EXPECT_EQ(std::u16string(gd.m_wszPendingUrl), fits);

    world.OpenURL(nullptr);
    EXPECT_EQ(t.OpenedAddresses(), std::vector<std::string>{Utf16ToUtf8(fits)});
    EXPECT_EQ(gd.m_wszPendingUrl[0], 0);
    world.OpenURL(nullptr);
    EXPECT_EQ(t.OpenedAddresses().size(), 1u) << "once";
}

// More games on the demo data, with the third game's address a file's: its tile opens its detail
// but the platform button asks for nothing, while the first game's page, once the player leaves
// the game for it, reaches the shell, and the game ends.
TEST(StatesTest, OnlyAWebAddressOfTheMoreGamesReachesTheShell)
{
    StateRig t;
    SettingsTextWriter moreGames;
    moreGames.Section("MORE_GAMES");
    moreGames.Key("ENABLE_MORE_GAMES", "1");
    for (const char* n : {"1", "3"})
        moreGames.Key(std::string("MORE_GAMES_") + n + "_ENABLE", "1");
    moreGames.Key("MORE_GAMES_1_URL", "https://example.org/games/ombrelune");
    moreGames.Key("MORE_GAMES_3_URL", "file:///etc/passwd");
    t.m_demo.DemoArchive().Set("HiddenObjects.MoreGames.Win32.ini", moreGames.Bytes());
    t.Load({});
    ASSERT_TRUE(t.ToMainMenu());
    CHiddenObjectsWorld& world = t.World();
    t.m_dialog->result = 8;
    ASSERT_TRUE(t.RunTo(STATE_MORE_GAMES));
    t.WaitForFade();
    ASSERT_NE(world.m_pMoreGames, nullptr);
    CMoreGamesScreen& screen = *world.m_pMoreGames;
    ASSERT_EQ(screen.m_nPageCount, 1);

    const auto clickTile = [&](int slot) {
        const auto* page = reinterpret_cast<C3DContainer*>(screen.m_pPagesContainer->m_listChildren.Head()->m_nValue);
        const PointerListNode* node = page->m_listChildren.Head();
        for (int i = 0; i < slot; ++i)
            node = node->m_pNext;
        CVector3 at;
        reinterpret_cast<C3DContainer*>(node->m_nValue)->GetPosition(&at);
        t.Click(static_cast<int>(at.x), static_cast<int>(at.y));
        t.Frame();
    };
    const auto press = [&](int32_t id) {
        t.m_dialog->Navigate(id);
        t.Frame();
    };

    clickTile(1);
    ASSERT_EQ(screen.m_nDetail, 2);
    EXPECT_EQ(screen.m_pDetailPopup->m_nString, 5);
    press(NAV_PLATFORM);
    EXPECT_EQ(world.m_GameData.m_wszPendingUrl[0], 0);
    EXPECT_EQ(world.m_nState, STATE_MORE_GAMES);
    for (int i = 0; i < 10 && screen.m_nDetail != -1; ++i)
        press(NAV_NEXT);

    clickTile(0);
    ASSERT_EQ(screen.m_nDetail, 0);
    press(NAV_PLATFORM);
    EXPECT_EQ(std::u16string(world.m_GameData.m_wszPendingUrl), u"https://example.org/games/ombrelune");
    EXPECT_EQ(world.m_pMenuDialog->m_nDialog, 2) << "whether to leave the game";
    // The player says yes.
    world.QuitAndOpenURL();
    EXPECT_FALSE(t.Frame());
    EXPECT_EQ(t.OpenedAddresses(), std::vector<std::string>{"https://example.org/games/ombrelune"});
}

// Without entries in the game settings the screen cannot be made, and the main menu stays.
TEST(StatesTest, MoreGamesWithoutEntriesLeaveThePlayerInTheMainMenu)
{
    StateRig t;
    // The section given first hides the game text's own: the dialog's platform logo comes along.
    t.m_demo.PrefixGameText(
        "[MORE_GAMES]\r\nMORE_GAMES_COUNT = 0\r\n"
        "PLATFORM_TEXTURE_FILE_NAME_WIN32 = textures.Desktop/logo.windows.128x128.png\r\n");
    t.Load({});
    ASSERT_TRUE(t.ToMainMenu());
    t.m_dialog->result = 8;
    ASSERT_TRUE(t.RunTo(STATE_MENU));
    t.Frames(30);
    EXPECT_EQ(t.Trace(), (std::vector<int32_t>{STATE_MORE_GAMES_LOAD, STATE_MENU}));
    EXPECT_EQ(t.World().m_pMoreGames, nullptr);
}

// Previous turns a popup's page back and leaves the screen it stands on: the intro text of a
// level and a message of play, each of two pages.
TEST(StatesTest, PreviousPagesBackWithoutLeavingThePopup)
{
    // A text of the demo's in two pages: the tile puzzle's title and help.
    const auto twoPages = [](StateRig& t) { return t.World().m_GameData.m_anTutorialTexts[18]; };
    struct Case {
        const char* name;
        std::function<void(StateRig&)> open;
        int32_t state;
        CPopupText* CHiddenObjectsWorld::*popup;
    };
    const Case cases[] = {
        {"an intro text",
         [&](StateRig& t) {
             t.Level(0).view.m_IntroText.m_nText = twoPages(t);
             t.m_dialog->result = 12;
         },
         STATE_LEVEL_INTRO, &CHiddenObjectsWorld::m_pPopupTextWaiting},
        {"a message of play",
         [&](StateRig& t) {
             t.m_dialog->result = 12;
             ASSERT_TRUE(t.RunTo(STATE_PLAY));
             t.Level(0).PushMessage(twoPages(t));
         },
         STATE_MESSAGE, &CHiddenObjectsWorld::m_pPopupTextIngame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateRig t;
        t.Load({});
        ASSERT_TRUE(t.ToMainMenu());
        c.open(t);
        ASSERT_TRUE(t.RunTo(c.state));
        t.WaitForFade();
        const CPopupText& popup = *(t.World().*c.popup);
        const auto press = [&](int32_t id) {
            t.m_dialog->Navigate(id);
            t.Frame();
        };
        ASSERT_EQ(popup.m_pPage, popup.m_wszText);
        press(NAV_NEXT);
        EXPECT_NE(popup.m_pPage, popup.m_wszText);
        for (int i = 0; i < 2; ++i) {
            press(NAV_PREVIOUS);
            EXPECT_EQ(popup.m_pPage, popup.m_wszText);
            EXPECT_EQ(t.World().m_nState, c.state);
            EXPECT_EQ(t.World().m_nNextState, STATE_NONE);
        }
        press(NAV_NEXT);
        press(NAV_NEXT);
        EXPECT_TRUE(t.RunTo(STATE_PLAY));
    }
}

// A view of the level being played is entered without closing the level, and a continued game
// goes on where it was left, its phase not started again.
TEST(StatesTest, AViewKeepsTheLevelOpenAndAContinuedGameResumes)
{
    StateRig t;
    t.Load({});
    ASSERT_TRUE(t.ToMainMenu());
    CHiddenObjectsWorld& world = t.World();
    t.m_dialog->result = 12;
    ASSERT_TRUE(t.RunTo(STATE_PLAY));
    ScriptedLevel& level = t.Level(0);
    EXPECT_EQ(level.starts, 1);

    t.ClearTrace();
    world.GoToView(0);
    for (int frame = 0; frame < 400 && (t.Trace().empty() || t.Trace().back() != STATE_PLAY); ++frame)
        t.Frame();
    EXPECT_EQ(t.Trace(), (std::vector<int32_t>{24, 28, 30}));
    EXPECT_EQ(level.closes, 0) << "the view's level stays open";
    EXPECT_EQ(level.starts, 2) << "the view starts at its phase of entry";
    EXPECT_EQ(world.m_nRequestedView, -1);

    world.BackToMenu();
    ASSERT_TRUE(t.RunTo(STATE_MENU));
    EXPECT_EQ(level.closes, 1) << "the menu closes the level";
    t.ClearTrace();
    t.m_dialog->result = 13;
    ASSERT_TRUE(t.RunTo(STATE_PLAY));
    EXPECT_EQ(t.Trace(), (std::vector<int32_t>{24, 28, 30}));
    EXPECT_EQ(level.starts, 2) << "resumed, not started again";
    EXPECT_EQ(world.m_nCurrentLevel, 0);
    EXPECT_TRUE(level.m_bObjectsLoaded);
}

// The developer's lines are drawn in play alone, with the switch and the level info on: one line
// for the level played, or one per level with the debug info.
TEST(StatesTest, TheDeveloperLinesShowOnlyInPlayWithTheSwitch)
{
    StateRig t;
    t.Load({.levels = 3});
    ASSERT_TRUE(t.ToMainMenu());
    CHiddenObjectsWorld& world = t.World();
    GameData& gd = world.m_GameData;
    const auto draws = [&] {
        t.Frame();
        t.m_demo.Engine().m_draws.clear();
        t.Frame();
        return t.m_demo.Engine().m_draws.size();
    };
    const auto withSwitch = [&](bool developer, bool info, bool debug) {
        gd.m_bDeveloper = developer;
        gd.m_bShowLevelInfo = info;
        gd.m_bShowDebugInfo = debug;
        return draws();
    };
    const size_t menu = withSwitch(false, false, false);
    EXPECT_EQ(withSwitch(true, true, true), menu) << "not in the menu";

    gd.m_bDeveloper = 0;
    t.m_dialog->result = 12;
    ASSERT_TRUE(t.RunTo(STATE_PLAY));
    t.WaitForFade();
    const size_t play = withSwitch(false, true, true);
    EXPECT_EQ(withSwitch(true, false, true), play) << "without the level info";
    const size_t current = withSwitch(true, true, false);
    const size_t all = withSwitch(true, true, true);
    EXPECT_GT(current, play);
    EXPECT_GT(all, current) << "three lines are more than one";
}

// The dialog's own rows, clicked where they are drawn: the options' credits open the credits with
// their logos and close back to the menu; a language chosen in the languages dialog is loaded
// behind the loading picture, and the dialogs opened after it read its strings.
TEST(StatesTest, TheDialogsRowsLeadToTheCreditsAndToAnotherLanguage)
{
    StateRig t;
    t.Load({});
    ASSERT_TRUE(t.ToMainMenu());
    CHiddenObjectsWorld& world = t.World();
    CMenuDialog& dialog = *world.m_pMenuDialog;
    const auto clickOn = [&](int32_t item) {
        ASSERT_TRUE(t.ClickItem(item)) << item;
        t.Frame();
    };
    clickOn(ITEM_OPTIONS);
    EXPECT_EQ(t.Dialog(), DIALOG_OPTIONS);
    clickOn(ITEM_CREDITS);
    ASSERT_TRUE(t.RunTo(STATE_CREDITS));
    EXPECT_NE(dialog.m_pCreditsContainer, nullptr) << "the logos";
    t.WaitForFade();
    t.m_dialog->Navigate(NAV_CLOSE);
    ASSERT_TRUE(t.RunTo(STATE_MENU));
    EXPECT_EQ(dialog.m_pCreditsContainer, nullptr);
    EXPECT_EQ(dialog.m_pTexLogoDev, nullptr);

    t.WaitForFade();
    clickOn(ITEM_LANGUAGES);
    ASSERT_EQ(t.Dialog(), DIALOG_LANGUAGES);
    clickOn(ITEM_LANGUAGE_1 + 1);
    EXPECT_EQ(t.Dialog(), DIALOG_OPTIONS);
    ASSERT_TRUE(t.RunTo(STATE_MENU));
    EXPECT_EQ(world.m_GameData.m_nLanguage, 1);
    t.WaitForFade();
    clickOn(ITEM_NO); // the options' close button
    ASSERT_EQ(t.Dialog(), DIALOG_MAIN);
    C3DContainer* play = dialog.m_pDialogContainer->FindById(ITEM_PLAY);
    ASSERT_NE(play, nullptr);
    auto* label = reinterpret_cast<C3DTextContainer*>(play->m_listChildren.Head()->m_nValue);
    EXPECT_EQ(std::u16string(label->GetText()), u"Jouer");
}
