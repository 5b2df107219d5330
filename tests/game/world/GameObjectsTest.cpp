// What the game world asks of its levels, tooltips, timer and popups, shown with doubles of them:
// the in-game messages and their order, the time-out, the intro text of a requested level, and
// the time-attack settings of each phase.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/ScreenLayeredTimer.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/TilePuzzleLevel.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/support/FileBytes.h"
#include "ui/screens/PopupText.h"

namespace {

// Counts what the time-out asks of it.
template <class Base> class Counting : public Base {
public:
    using Base::Base;
    // Shared by the level and the tooltip double through the template base. It records the
    // arguments without calling the base and reports that nothing was restored.
    bool RestoreFound(int32_t type, int32_t exceptIndex) override
    {
        restored.push_back({type, exceptIndex});
        return false;
    }
    // One {type, exceptIndex} pair per call, in call order, so a repeated call shows up as an
    // extra entry.
    std::vector<std::pair<int32_t, int32_t>> restored;
};

class CountingLevel : public Counting<CHiddenObjectsLevel> {
public:
    using Counting::Counting;
    // Counts the call in place of the base's handling, so the effects seen in the test come from
    // the world.
    bool OnTimeOut() override
    {
        ++timeOuts;
        return false;
    }
    int timeOuts = 0;
};

// The world takes what is put into it and deletes it.
template <class Object> Object** ArrayOf(std::initializer_list<Object*> objects)
{
    // Allocated with new[] because the world takes over the array as well as its objects; neither
    // may live on the stack. Callers name the element type, as in ArrayOf<CLevel>, so that
    // pointers to derived levels convert to the base.
    auto** array = new Object*[objects.size()];
    std::copy(objects.begin(), objects.end(), array);
    return array;
}

TEST(GameObjectsTest, IngameMessagesComeFromTheLevelFirstThenFromTheTooltipsOneAtATime)
{
    CHiddenObjectsWorld world;
    WorldData* wd = world.m_pWorldData;
    auto* level = new CHiddenObjectsLevel(wd, 0);
    // Two messages wait in the level, so the test can tell taking one from taking all.
    level->PushMessage(5);
    level->PushMessage(6);
    // Has no pending text and comes first in the array, so the search must pass over it.
    auto* quiet = new CScreenLayeredTooltip(wd, 0);
    auto* pending = new CScreenLayeredTooltip(wd, 1);
    auto* later = new CScreenLayeredTooltip(wd, 2);
    pending->m_nPendingText = 7;
    later->m_nPendingText = 8;
    world.m_ppLevels = ArrayOf<CLevel>({level});
    world.m_nLevelCount = 1;
    world.m_nCurrentLevel = 0;
    world.m_ppTooltips = ArrayOf<CScreenLayeredTooltip>({quiet, pending, later});
    world.m_nTooltipCount = 3;
    auto* popup = world.m_pPopupTextIngame = new CPopupText(wd, &world);
    world.m_nState = STATE_PLAY;

    ASSERT_EQ(world.ShowIngameMessage(STATE_MESSAGE), 0);
    EXPECT_EQ(popup->m_nString, 5);
    // Showing 5 also removed it from the level's queue, which moves 6 to the front.
    EXPECT_EQ(level->FrontMessage(), 6);
    EXPECT_EQ(world.m_nNextState, STATE_MESSAGE) << "the first page is shown after a cross-fade";
    // While the popup shows a text, no other is taken.
    ASSERT_EQ(world.ShowIngameMessage(STATE_MESSAGE), 0);
    EXPECT_EQ(popup->m_nString, 5);
    EXPECT_EQ(level->FrontMessage(), 6);

    // The level's remaining message comes first, then the tooltips in array order. Each round
    // clears the popup, since a text still showing would block the next.
    const int32_t expected[] = {6, 7, 8};
    for (const int32_t text : expected) {
        popup->Clear();
        ASSERT_EQ(world.ShowIngameMessage(STATE_MESSAGE), 0);
        EXPECT_EQ(popup->m_nString, text);
    }
    EXPECT_EQ(level->FrontMessage(), -1);
    // A text that was shown is reset to -1 in its tooltip, so it isn't shown again.
    EXPECT_EQ(pending->m_nPendingText, -1);
    EXPECT_EQ(later->m_nPendingText, -1);

    popup->Clear();
    // Reset so that the failing call can be seen to request no state of its own.
    world.m_nNextState = STATE_NONE;
    EXPECT_EQ(world.ShowIngameMessage(STATE_MESSAGE), ERR_FAILED);
    EXPECT_EQ(world.m_nNextState, STATE_NONE);
    // Without a current level the tooltips still speak.
    world.m_nCurrentLevel = -1;
    // The tooltip skipped so far speaks as soon as it has a text.
    quiet->m_nPendingText = 9;
    ASSERT_EQ(world.ShowIngameMessage(STATE_MESSAGE), 0);
    EXPECT_EQ(popup->m_nString, 9);
}

TEST(GameObjectsTest, ATimeOutStopsAShownTimerAndReplaysAHiddenObjectViewWithItemsLeft)
{
    struct Case {
        const char* name;
        // The timer's fade state before the time-out; fadeAfter is the state expected once it has
        // been handled.
        int32_t fade;
        // Becomes the toolbar's item count, which decides whether there is anything left to replay
        // for.
        int32_t items;
        bool hiddenObjects;
        bool linkTaken; // a link to level 1 waits
        int32_t fadeAfter;
        bool replayed;
    };
    // The first four rows vary the timer alone: shown or fading in, it fades out and the view is
    // replayed; hidden or already fading out, nothing happens. With no items or in a mini-game the
    // timer still fades out, but without a replay. A waiting level change leaves even the timer as
    // it was.
    const Case cases[] = {
        {"a hidden timer", FADE_HIDDEN, 2, true, false, FADE_HIDDEN, false},
        {"a timer fading out", FADE_OUT, 2, true, false, FADE_OUT, false},
        {"a shown timer", FADE_SHOWN, 2, true, false, FADE_OUT, true},
        {"a timer fading in", FADE_IN, 2, true, false, FADE_OUT, true},
        {"nothing left to find", FADE_SHOWN, 0, true, false, FADE_OUT, false},
        {"a mini-game", FADE_SHOWN, 2, false, false, FADE_OUT, false},
        {"a level change waits", FADE_SHOWN, 2, true, true, FADE_SHOWN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHiddenObjectsWorld world;
        WorldData* wd = world.m_pWorldData;
        auto* level = new CountingLevel(wd, 0);
        level->m_nViewCount = 1;
        ASSERT_EQ(level->CreateViews(), 0);
        // Phase 2 comes back as the type in the {2, -1} expected from RestoreFound.
        level->m_nPhase = 2;
        // Just the type number is changed. The object stays the same counting double, so its
        // records can still be checked.
        if (!c.hiddenObjects)
            level->m_nType = SCREEN_LEVEL_TILE_PUZZLE;
        auto* tooltip = new Counting<CScreenLayeredTooltip>(wd, 0);
        // The second level is there as a target for GoToLevel(1).
        world.m_ppLevels = ArrayOf<CLevel>({level, new CHiddenObjectsLevel(wd, 1)});
        world.m_nLevelCount = 2;
        world.m_nCurrentLevel = 0;
        world.m_ppTooltips = ArrayOf<CScreenLayeredTooltip>({tooltip});
        world.m_nTooltipCount = 1;
        world.m_pTimer = new CScreenLayeredTimer(wd, 0);
        world.m_pTimer->m_nFadeState = c.fade;
        world.m_pToolbar = new CToolbar(wd);
        world.m_pToolbar->m_nItemCount = c.items;
        // The link has to be taken before the time-out, because the case is about a change already
        // waiting.
        if (c.linkTaken)
            world.GoToLevel(1);

        world.OnTimeOut();
        EXPECT_EQ(world.m_pTimer->m_nFadeState, c.fadeAfter);
        // A replay asks once for phase 2 with -1 as the excepted index; without a replay the list
        // must be empty. The tooltip and the level are both held to it.
        const std::vector<std::pair<int32_t, int32_t>> restored =
            c.replayed ? std::vector<std::pair<int32_t, int32_t>>{{2, -1}} : std::vector<std::pair<int32_t, int32_t>>{};
        EXPECT_EQ(tooltip->restored, restored);
        EXPECT_EQ(level->restored, restored);
        EXPECT_EQ(level->timeOuts, c.replayed ? 1 : 0);
        // The replay asks for the current view; a link taken keeps its own level.
        EXPECT_EQ(world.m_nRequestedLevel, c.replayed ? 0 : c.linkTaken ? 1 : -1);
        // GoToLevel(1) names no view, so the view stays -1 in the link case too.
        EXPECT_EQ(world.m_nRequestedView, c.replayed ? 0 : -1);
    }
}

// A hidden-object level whose views are the test's.
class ViewsLevel : public CHiddenObjectsLevel {
public:
    ViewsLevel(WorldData* worldData, std::vector<CHiddenObjectsView> views)
        : CHiddenObjectsLevel(worldData, 0), m_views(std::move(views))
    {
        // Counted from the member, not from the parameter, which is empty after the move.
        m_nViewCount = static_cast<int32_t>(m_views.size());
    }
    // Points into the vector without a range check, so the index must be valid and m_views must
    // not grow while such a pointer is in use.
    CLevelView* GetView(int32_t index) override { return &m_views[static_cast<size_t>(index)]; }

    std::vector<CHiddenObjectsView> m_views;
};

// View records are move-only (they own their scene actions).
template <class... Views> std::vector<CHiddenObjectsView> ViewList(Views&&... views)
{
    // A braced initializer list would copy its elements, which move-only views forbid, so they are
    // pushed one by one in argument order.
    std::vector<CHiddenObjectsView> list;
    (list.push_back(std::forward<Views>(views)), ...);
    return list;
}

// Builds a view that starts in phase `first`; next[p] is the phase that follows phase p. Phases
// past the end of the list keep their default.
CHiddenObjectsView View(int32_t first, std::vector<int32_t> next)
{
    CHiddenObjectsView view;
    view.m_nFirstPhase = first;
    for (size_t p = 0; p < next.size(); ++p)
        view.m_aPhases[p].m_nNextPhase = next[p];
    return view;
}

TEST(GameObjectsTest, TheRequestedLevelsIntroTextGoesToTheWaitingPopupOnceUnlessItRepeats)
{
    for (const bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "repeating" : "once");
        CHiddenObjectsWorld world;
        WorldData* wd = world.m_pWorldData;
        CHiddenObjectsView view;
        view.m_IntroText.m_nText = 4;
        view.m_IntroText.m_bRepeat = repeat;
        // The text sits in view 1 behind a blank view 0, so finding it shows that the requested
        // view is used and not simply the first.
        auto* level = new ViewsLevel(wd, ViewList(CHiddenObjectsView{}, std::move(view)));
        world.m_ppLevels = ArrayOf<CLevel>({level});
        world.m_nLevelCount = 1;
        auto* popup = world.m_pPopupTextWaiting = new CPopupText(wd, &world);

        EXPECT_EQ(world.ShowLevelIntroText(), ERR_FAILED) << "no level is requested";
        world.m_nRequestedLevel = 0;
        world.m_nRequestedView = 1;
        ASSERT_EQ(world.ShowLevelIntroText(), 0);
        EXPECT_EQ(popup->m_nString, 4);
        // The text goes straight to the popup; the level's own intro text stays unset.
        EXPECT_EQ(level->m_nIntroText, -1);
        EXPECT_NE(popup->m_pPage, nullptr) << "its first page is shown";

        popup->Clear();
        // The same request still stands, so the difference comes from the view's flag alone:
        // without it the first showing used the text up.
        EXPECT_EQ(world.ShowLevelIntroText(), repeat ? 0 : ERR_FAILED);
        EXPECT_EQ(popup->m_nString, repeat ? 4 : -1);
    }
}

TEST(GameObjectsTest, TheTimeAttackWalkVisitsEachPhaseOnceAndEnds)
{
    DemoWorld demo;
    // Has to be in the archive before Load, which reads the settings. Level and view numbers in
    // the keys count from one, so LEVEL_1_PARAM_2 means level 0, view 1. The object kind picks the
    // phase: extra is 0, hidden 1, collection 2 and bonus 3.
    demo.DemoArchive().Set("HiddenObjects.External.Desktop.ini", [] {
        const std::string text =
            "[TIME_ATTACK]\r\nENABLE_TIME_ATTACK = 1\r\n"
            "LEVEL_1_PARAM_1_EXTRA_SECONDS_ON_EXTRA_OBJECTS = 11\r\n"
            "LEVEL_1_PARAM_1_EXTRA_SECONDS_ON_HIDDEN_OBJECTS = 12\r\n"
            "LEVEL_1_PARAM_2_EXTRA_SECONDS_ON_COLLECTION_OBJECTS = 23\r\n"
            "LEVEL_1_PARAM_3_EXTRA_SECONDS_ON_BONUS_OBJECTS = -34\r\n"
            "LEVEL_2_PARAM_1_EXTRA_SECONDS_ON_EXTRA_OBJECTS = 99\r\n"
            "SECONDS_PER_EXTRA_OBJECT = 0\r\nSECONDS_PER_HIDDEN_OBJECT = 12\r\n"
            "SECONDS_PER_COLLECTION_OBJECT = -4\r\nSECONDS_PER_BONUS_OBJECT = 1\r\n"
            "[ZOOM_RATIO]\r\nLEVEL_1_PARAM_1_EXTRA_ZOOM = 0.5\r\n"
            "LEVEL_1_PARAM_3_EXTRA_ZOOM = 0.75\r\n"
            "LEVEL_1_PARAM_4_EXTRA_ZOOM = 0.9\r\n";
        return Bytes(text.begin(), text.end());
    }());
    ASSERT_EQ(demo.Load(), 0) << Utf16ToUtf8(demo.LastError());
    CHiddenObjectsWorld& world = demo.World();
    ASSERT_EQ(demo.Game().m_bTimeAttack, 1);
    // Under a second an object would leave its phase no time: each such setting takes its default
    // of 10 with a line in the log.
    const GameData& gd = demo.Game();
    // In the order extra, hidden, collection, bonus: 0 and -4 become 10, while 12 stays and 1 is
    // just high enough to stay.
    EXPECT_EQ(std::vector<int32_t>(gd.m_anSecondsPerObject, gd.m_anSecondsPerObject + 4),
              (std::vector<int32_t>{10, 12, 10, 1}));
    const std::string log = demo.LogText();
    EXPECT_NE(log.find("SECONDS_PER_EXTRA_OBJECT = 0 is below 1"), std::string::npos) << log;
    EXPECT_NE(log.find("SECONDS_PER_COLLECTION_OBJECT = -4 is below 1"), std::string::npos) << log;
    size_t lines = 0;
    // Searching on from at + 1 finds the next match. Exactly two lines means that the valid values
    // 12 and 1 were not reported.
    for (size_t at = log.find("is below 1"); at != std::string::npos; at = log.find("is below 1", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u);
    // 0 -> 1 -> 0 and 2 -> 2 go round; 3 leads outside the records; the arrows view has no phase.
    auto* level =
        new ViewsLevel(demo.Data(), ViewList(View(0, {1, 0}), View(2, {0, 0, 2}), View(3, {0, 0, 0, -7}), View(6, {})));
    // A mini-game among the levels, so the walk also meets a level that isn't a hidden-object one.
    auto* puzzle = new CTilePuzzleLevel(demo.Data(), 1);
    // The levels loaded with the demo are released before their array pointer is overwritten
    // below.
    demo.ReleaseLevels();
    world.m_ppLevels = ArrayOf<CLevel>({level, puzzle});
    world.m_nLevelCount = 2;

    std::promise<void> done;
    // The walk gets its own thread because a cycle that isn't noticed would otherwise hang the
    // whole test run.
    std::thread walk([&] {
        world.ApplyTimeAttackSettings();
        done.set_value();
    });
    if (done.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the walk goes round a phase cycle";
        // A running thread can't be stopped from outside, and it uses locals of this test by
        // reference, so returning from here isn't possible.
        std::abort();
    }
    // After the join nothing else touches the views, so they can be read without a lock.
    walk.join();
    const std::vector<CHiddenObjectsView>& views = level->m_views;
    // The view starts in phase 0 and goes on to 1, so both phases get their extra before the way
    // back to 0 ends the walk.
    EXPECT_EQ(views[0].m_aPhases[0].m_nExtraSeconds, 11);
    EXPECT_EQ(views[0].m_aPhases[1].m_nExtraSeconds, 12);
    EXPECT_EQ(views[0].m_fExtraZoom, 0.5f);
    // This view starts in phase 2, which leads to itself: it is set once and the walk ends there.
    EXPECT_EQ(views[1].m_aPhases[2].m_nExtraSeconds, 23);
    EXPECT_EQ(views[1].m_aPhases[0].m_nExtraSeconds, 0) << "not on the walk";
    EXPECT_EQ(views[2].m_aPhases[3].m_nExtraSeconds, -34)
        << "a negative extra is kept: many objects may still leave time";
    EXPECT_EQ(views[2].m_fExtraZoom, 0.75f);
    // The settings do hold 0.9 for this view, so the zero shows that the value was passed over.
    EXPECT_EQ(views[3].m_fExtraZoom, 0.0f) << "a view that starts with the arrows has no phase time to zoom for";
}

} // namespace
