// The game world's pointer in play, over scripted stand-ins of the level, the hint, the toolbar and
// the tooltips: positions in layout units, clicks against drags, the road of a click, the count of
// quick misses, the pan and its edge, the wheel, a release during a load, and the developer's
// solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/3DEngine.h"
#include "engine/render/3DView.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/Hint.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Toolbar.h"
#include "game/world/CameraClamp.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/ClickScoreLevel.h"
#include "minigames/SlidingBlockLevel.h"
#include "minigames/TilePuzzleLevel.h"
#include "platform/win32/WinInput.h"
#include "tests/game/world/LoadedWorld.h"
#include "tests/support/ScriptedPlayer.h"
#include "ui/screens/PopupText.h"

namespace {

// A hidden-object level whose answers the test sets and which records what reaches it.
class ScriptedLevel : public CHiddenObjectsLevel {
public:
    using CHiddenObjectsLevel::CHiddenObjectsLevel;

    // The seven answers below are plain fields, so a test row changes what the level says between
    // two pointer events without building another level.
    int32_t GetZoomMode() override { return zoomMode; }
    bool IsDragInput() override { return dragInput; }
    bool IsPanInverted() override { return panInverted; }
    bool IsMenubarHidden() override { return menubarHidden; }
    bool IsToolbarHidden() override { return toolbarHidden; }
    bool IsHintDisabled() override { return hintDisabled; }
    bool IsAbuseCheckDisabled() override { return abuseCheckDisabled; }
    RESULT OnMouseDown(float x, float y) override { return Record("down", x, y); }
    RESULT OnMouseMove(float x, float y, const CVector3&) override { return Record("move", x, y); }
    RESULT OnMouseUp(float x, float y) override { return Record("up", x, y); }
    // Every click is recorded, hit or miss, so a test sees that the click arrived as well as what
    // the level answered. A miss returns ERR_FAILED, and that is what the count of quick misses is
    // fed with.
    RESULT OnClick(float x, float y) override
    {
        Record("click", x, y);
        return hit ? 0 : ERR_FAILED;
    }
    void UseHint() override { calls.push_back("hint"); }
    void OnGameEnd() override { calls.push_back("game end"); }
    // Records the step and the phase it was given but leaves m_nPhase as it is. The solve test
    // relies on this: after the first solve the level is still in phase 2 and can be solved again.
    RESULT AdvancePhase(bool enter, const CLevelPhase* phase) override
    {
        calls.push_back(enter ? "enter" : "advance");
        advancedFrom = phase;
        return 0;
    }
    // Only index 0 has a view. The solve test later compares the phase it was given with an entry
    // of this very object, so the same address has to come back on each call.
    CLevelView* GetView(int32_t index) override { return index == 0 ? &view : nullptr; }

    // Everything the test scripts back to the plain level's answers, and nothing recorded.
    void Reset()
    {
        // Puts back the answers, the log, the type and the phase. The pointer advancedFrom is not
        // touched and keeps its last value.
        zoomMode = 0;
        dragInput = panInverted = menubarHidden = toolbarHidden = hintDisabled = abuseCheckDisabled = hit = false;
        calls.clear();
        m_nType = SCREEN_LEVEL_HIDDEN_OBJECTS;
        m_nPhase = 1;
    }
    // Writes one event as text such as "click 102,100". The casts cut the fraction off, so 102.9
    // is logged as 102 and 103.1 as 103. It returns ERR_FAILED so that presses, moves and releases
    // can hand its result straight back.
    RESULT Record(const char* what, float x, float y)
    {
        calls.push_back(std::string(what) + " " + std::to_string(static_cast<int>(x)) + "," +
                        std::to_string(static_cast<int>(y)));
        return ERR_FAILED;
    }

    int32_t zoomMode = 0;
    bool dragInput = false, panInverted = false, menubarHidden = false, toolbarHidden = false;
    bool hintDisabled = false, abuseCheckDisabled = false;
    bool hit = false;
    // One log for all the calls, in the order they came, so comparing it with a list checks order
    // and absence as well as presence.
    std::vector<std::string> calls;
    CHiddenObjectsView view;
    const CLevelPhase* advancedFrom = nullptr;
};

// Counts how often the hint is asked and takes the click only when told to. The count shows how
// far a click travelled even when the hint let it pass.
class ScriptedHint : public CHint {
public:
    using CHint::CHint;
    RESULT OnClick(float, float) override
    {
        ++asked;
        return takes ? 0 : ERR_FAILED;
    }
    bool takes = false;
    int asked = 0;
};

// Keeps the real fade state and flags of the tooltip, which the tests set directly, and replaces
// only its answers to a click, a trigger and the check for completion.
class ScriptedTooltip : public CScreenLayeredTooltip {
public:
    using CScreenLayeredTooltip::CScreenLayeredTooltip;
    RESULT OnClick(float, float) override
    {
        ++asked;
        return hit ? 0 : ERR_FAILED;
    }
    // Keeps each pair of keys in order, so the solve test can tell which elements set the tooltip
    // off.
    bool Trigger(int32_t key, int32_t key2) override
    {
        triggers.emplace_back(key, key2);
        return true;
    }
    // Answers false each time, so the tooltip does not become completed through this call. A test
    // that needs a completed one sets m_bCompleted itself.
    bool CheckDone() override
    {
        ++checks;
        return false;
    }
    bool hit = false;
    int asked = 0;
    std::vector<std::pair<int32_t, int32_t>> triggers;
    int checks = 0;
};

// A world in play on a 2048 x 1536 scene, after the framework's load, with a toolbar whose bars
// the test sizes, a hint and one tooltip, played by the scripted player; 3 misses within a second
// start the penalty.
class InputTest : public ::testing::Test {
protected:
    InputTest() : m_world(LoadedWorld<>::Options{.audio = false})
    {
        CHiddenObjectsWorld& world = *m_world;
        WorldData* wd = world.m_pWorldData;
        m_level = new ScriptedLevel(wd, 0);
        // The scene is twice the 1024 x 768 layout each way. At zoom 1 this leaves 2048 - 1024 =
        // 1024 units to pan across and 1536 - 768 = 768 down, the limits used in the drag test.
        m_level->m_fRefWidth = 2048.0f;
        m_level->m_fRefHeight = 1536.0f;
        // The array comes from new[] because a later test replaces it with a larger one and frees
        // this one with delete[]. The fixture itself deletes neither the array nor the level.
        world.m_ppLevels = new CLevel*[1];
        world.m_ppLevels[0] = m_level;
        world.m_nLevelCount = 1;
        world.m_nCurrentLevel = 0;
        world.m_pHint = m_hint = new ScriptedHint(wd);
        world.m_pToolbar = m_toolbar = new CToolbar(wd);
        m_tooltip = new ScriptedTooltip(wd, 0);
        world.m_ppTooltips = new CScreenLayeredTooltip*[1];
        world.m_ppTooltips[0] = m_tooltip;
        world.m_nTooltipCount = 1;
        world.m_nState = STATE_PLAY;
        GameData& gd = m_world.Game();
        gd.m_fMaxZoomRatio = 2.0f;
        // Three misses, a window of one second and a penalty of two. The world counts time in
        // thirtieths of a second, so these become a window of 30 and a penalty of 60.
        gd.m_nAbuseOverClick = 3;
        gd.m_fAbuseUnderSeconds = 1.0f;
        gd.m_fAbuseSecondsShowed = 2.0f;
        world.m_fAbuseTimer = 30.0f; // as Load leaves it
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(m_player.Start(world), 0);
    }
    // Drops the key source that HoldKeys installed, so keys held in one test do not stay held in
    // the next.
    ~InputTest() override { SetKeyStateSource({}); }

    CHiddenObjectsWorld& World() { return *m_world; }
    WorldData* Data() { return m_world->m_pWorldData; }

    // Time passing as frames see it: the abuse timer grows up to its window.
    void Wait(float seconds)
    {
        // A reference, so the world's own timer is moved on. With a window of one second, 0.4
        // seconds add 12, and a timer at 18 that waits another 0.6 seconds stops at 30 instead of
        // reaching 36.
        float& timer = World().m_fAbuseTimer;
        timer = std::min(timer + seconds * 30.0f, m_world.Game().m_fAbuseUnderSeconds * 30.0f);
    }
    // Replaces the whole set of held keys; an empty list releases them all. The list is moved into
    // the lambda because the source is asked long after this call has returned. A held key answers
    // -32768, the sign bit with which Windows marks a key that is down.
    static void HoldKeys(std::vector<int> keys)
    {
        SetKeyStateSource([keys = std::move(keys)](int key) {
            return std::find(keys.begin(), keys.end(), key) != keys.end() ? SHORT{-32768} : SHORT{0};
        });
    }

    // Declared before m_world, so it is built first and destroyed last, and outlives the world it
    // was started on.
    ScriptedPlayer m_player;
    LoadedWorld<> m_world;
    // Plain pointers to the objects placed in the world, kept with their scripted types so that
    // tests can reach the scripted fields. They are not deleted here.
    ScriptedLevel* m_level = nullptr;
    ScriptedHint* m_hint = nullptr;
    CToolbar* m_toolbar = nullptr;
    ScriptedTooltip* m_tooltip = nullptr;
};

TEST_F(InputTest, PositionsComeInLayoutUnitsTurnedWithTheViewAndHeldInsideTheLayout)
{
    struct Case {
        const char* name;
        // Window pixels per layout unit. At 2, the point 201,101 gives 100.5 and 50.5, and the row
        // expects both rounded down.
        float scale;
        int32_t orientation;
        int x, y;
        // The place expected after turning and clamping. Upside down, 100,50 becomes 1024 - 100 =
        // 924 and 768 - 50 = 718. The corner 0,0 would become 1024,768, one unit outside, and is
        // held at 1023,767. In the first quarter turn 1024 - 100 = 924 is held at 767.
        float layoutX, layoutY;
    };
    const Case cases[] = {
        {"upright", 1.0f, ORIENTATION_0, 100, 50, 100, 50},
        {"a window of twice the size", 2.0f, ORIENTATION_0, 201, 101, 100, 50},
        {"upside down", 1.0f, ORIENTATION_180, 100, 50, 924, 718},
        // Turned a quarter, the layout's height is passed (only upright and upside down are used).
        {"a quarter turn", 1.0f, ORIENTATION_270, 100, 50, 50, 767},
        {"the other quarter turn", 1.0f, ORIENTATION_90, 100, 50, 718, 100},
        // A drag captured past the left and top edges comes as 65535, past the others as more
        // than the window: each stays at its edge.
        {"left of and above the window", 1.0f, ORIENTATION_0, 0xFFFF, 0xFFF0, 0, 0},
        {"right of and below the window", 1.0f, ORIENTATION_0, 5000, 3000, 1023, 767},
        {"a corner turned out of the layout", 1.0f, ORIENTATION_180, 0, 0, 1023, 767},
        {"a window without a size", 0.0f, ORIENTATION_0, 100, 50, 1023, 767},
    };
    C3DView* view = World().m_p3DEngine->m_pView;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scale and orientation have to be in place before the press, because the position is
        // converted when the event arrives.
        Data()->m_vScale = CVector3(c.scale, c.scale, 1.0f);
        view->m_nOrientation = c.orientation;
        m_player.Press(c.x, c.y);
        EXPECT_EQ(World().m_vPointerDown.x, c.layoutX);
        EXPECT_EQ(World().m_vPointerDown.y, c.layoutY);
        // The framework keeps the same place.
        EXPECT_EQ(Data()->m_vMouse.x, c.layoutX);
        EXPECT_EQ(Data()->m_vMouse.y, c.layoutY);
        // Lets go at the same place, so the next row starts with the button up.
        m_player.Release(c.x, c.y);
    }
    view->m_nOrientation = ORIENTATION_0;
}

// Both limits are strict: at exactly 3 units the release is neither a click nor the end of a drag,
// and the level hears nothing.
TEST_F(InputTest, AReleaseBelowThreeUnitsIsAClickAndAboveThreeEndsADrag)
{
    struct Case {
        const char* name;
        float distance;
        int32_t state;
        int32_t queued;
        std::vector<std::string> calls; // after the press
    };
    const Case cases[] = {
        {"2.9", 2.9f, STATE_PLAY, STATE_NONE, {"click 102,100"}},
        {"3.0", 3.0f, STATE_PLAY, STATE_NONE, {}},
        {"3.1", 3.1f, STATE_PLAY, STATE_NONE, {"up 103,100"}},
        {"2.9 while a change waits", 2.9f, STATE_PLAY, STATE_MESSAGE, {}},
        {"2.9 outside play", 2.9f, STATE_PAUSE, STATE_NONE, {}},
    };
    // Lets the level take presses and the end of a drag. Without it the row at 3.1 units would
    // have no "up" to show.
    m_level->dragInput = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World().m_nState = c.state;
        World().m_nNextState = c.queued;
        m_level->calls.clear();
        // The world's handlers are called directly here, because the distances under test are
        // fractions of a unit.
        World().OnMouseDown(100.0f, 100.0f, 0.0f);
        // A press reaches the level even while a change waits; only the release is dropped then.
        // Outside play the log is not cleared after the press, so the empty list expected below
        // covers the press as well as the release.
        if (c.state == STATE_PLAY) {
            ASSERT_EQ(m_level->calls, std::vector<std::string>{"down 100,100"}) << "a drag-input level takes presses";
            m_level->calls.clear();
        }
        World().OnMouseUp(100.0f + c.distance, 100.0f, 0.0f);
        EXPECT_EQ(m_level->calls, c.calls);
    }
}

TEST_F(InputTest, QuickMissesOnAHiddenObjectLevelQueueThePenalty)
{
    // 'x' a miss, 'o' a hit, at the given seconds.
    struct Case {
        const char* name;
        int32_t phase;
        bool checkDisabled;
        int32_t kind;
        const char* clicks;
        // Seconds since the start of the row, one for each letter in clicks.
        std::vector<float> at;
        bool penalty;
    };
    // Five misses in 0.8 seconds, more than the three needed, so a row that uses them and expects
    // no penalty owes it to its phase, its flag or its kind of level.
    const std::vector<float> quick = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f};
    // clang-format off
    const Case cases[] = {
        {"three misses within a second of the first", 1, false, SCREEN_LEVEL_HIDDEN_OBJECTS, "xxx", {0, 0.4f, 0.8f},
         true},
        {"a hit between restarts the count", 1, false, SCREEN_LEVEL_HIDDEN_OBJECTS, "xoxx", {0, 0.2f, 0.4f, 0.6f},
         false},
        // Counted from the first miss, not from the one before.
        {"the window runs from the first miss", 1, false, SCREEN_LEVEL_HIDDEN_OBJECTS, "xxx", {0, 0.6f, 1.2f}, false},
        {"the miss after the window starts a new count", 1, false, SCREEN_LEVEL_HIDDEN_OBJECTS, "xxxxx",
         {0, 0.6f, 1.2f, 1.5f, 1.8f}, true},
        {"misses among the exits never count", PHASE_ARROWS, false, SCREEN_LEVEL_HIDDEN_OBJECTS, "xxxxx", quick, false},
        {"every click of the quiz is a hit", PHASE_QUIZ, false, SCREEN_LEVEL_HIDDEN_OBJECTS, "xxxxx", quick, false},
        {"a view without the check", 1, true, SCREEN_LEVEL_HIDDEN_OBJECTS, "xxxxx", quick, false},
        {"a mini-game is not counted", 1, false, SCREEN_LEVEL_TILE_PUZZLE, "xxxxx", quick, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHiddenObjectsWorld& world = World();
        // A change left waiting by the row before would make the world drop the clicks of this
        // one, and the result would say nothing about the count.
        world.m_nNextState = STATE_NONE;
        world.m_fAbusePenalty = 0.0f;
        world.m_nAbuseClicks = 1;
        // A full timer means no window is running, so the first miss of the row opens a new one.
        // In the first row the third miss then comes at 24 of 30, inside the window; with misses
        // 0.6 seconds apart it comes after the window has run out.
        world.m_fAbuseTimer = 30.0f;
        m_level->m_nPhase = c.phase;
        m_level->abuseCheckDisabled = c.checkDisabled;
        // The object stays a ScriptedLevel and only its type field changes, so the row for the
        // mini-game checks that the count goes by this field.
        m_level->m_nType = c.kind;
        float now = 0.0f;
        for (size_t i = 0; c.clicks[i]; ++i) {
            // Wait takes a duration while the table holds points in time, so only the difference
            // from the last click is passed on.
            Wait(c.at[i] - now);
            now = c.at[i];
            m_level->hit = c.clicks[i] == 'o';
            m_player.Click(500, 400);
        }
        EXPECT_EQ(world.m_nNextState, c.penalty ? STATE_ABUSE : STATE_NONE);
        // Two seconds at 30 to the second make 60.
        EXPECT_EQ(world.m_fAbusePenalty, c.penalty ? 60.0f : 0.0f);
        EXPECT_EQ(world.m_nState, STATE_PLAY) << "the penalty waits for the end of the frame";
    }
}

// The order the rows establish is: an open tooltip, the entries of the tooltips, the hint, the
// toolbar's bars, then the level. The counts show where each click stopped, since whatever lies
// behind the taker must not have been asked.
TEST_F(InputTest, AClickGoesToTheFirstThatTakesIt)
{
    struct Case {
        const char* name;
        // Run after the common reset of each row, so it names only what differs from a hidden
        // tooltip, a hint that declines, bars without size and a level that misses.
        std::function<void()> setup;
        // 500,700 lies in a bar 100 high, which begins at 768 - 100 = 668, and 40,400 lies in a
        // menubar band 80 wide. 500,400 is outside both.
        int x, y;
        bool tooltipClosed; // the open tooltip closed
        int tooltipAsked;
        int hintAsked;
        std::vector<std::string> level;
    };
    // clang-format off
    const Case cases[] = {
        {"an open tooltip, whatever is under the pointer",
         [this] {
             // The hint and the level would both take this click, so the zero count and the empty
             // log prove that closing the tooltip used it up.
             m_tooltip->m_nFadeState = FADE_SHOWN;
             m_hint->takes = true;
             m_level->hit = true;
         },
         500, 400, true, 0, 0, {}},
        {"a completed tooltip that is open closes all the same",
         [this] {
             m_tooltip->m_nFadeState = FADE_SHOWN;
             m_tooltip->m_bCompleted = 1;
         },
         500, 400, true, 0, 0, {}},
        {"a tooltip closed by its level is not there to close and lets the click on",
         [this] {
             m_tooltip->m_nFadeState = FADE_SHOWN;
             m_tooltip->m_bClosed = 1;
         },
         500, 400, false, 1, 1, {"click 500,400"}},
        {"an entry of a hidden tooltip", [this] { m_tooltip->hit = true; }, 500, 400, false, 1, 0, {}},
        {"no tooltip clicks without the menubar",
         [this] {
             // The tooltip is open and would otherwise be closed by the click. With the menubar
             // hidden it is neither closed nor asked, and the click goes on to the hint.
             m_tooltip->m_nFadeState = FADE_SHOWN;
             m_level->menubarHidden = true;
         },
         500, 400, false, 0, 1, {"click 500,400"}},
        {"a hint hit uses the hint", [this] { m_hint->takes = true; }, 500, 400, false, 1, 1, {"hint"}},
        {"a view without the hint",
         [this] {
             m_hint->takes = true;
             m_level->hintDisabled = true;
         },
         500, 400, false, 1, 0, {"click 500,400"}},
        {"the bar at the bottom swallows it", [this] { m_toolbar->m_fBarHeight = 100.0f; }, 500, 700,
         false, 1, 1, {}},
        {"the menubar band swallows it", [this] { m_toolbar->m_fMenubarWidth = 80.0f; }, 40, 400,
         false, 1, 1, {}},
        {"a view without the toolbar lets the bar's place through",
         [this] {
             m_toolbar->m_fBarHeight = 100.0f;
             m_level->toolbarHidden = true;
         },
         500, 700, false, 1, 1, {"click 500,700"}},
        {"otherwise the level", [] {}, 500, 400, false, 1, 1, {"click 500,400"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A click in an earlier row may have started the tooltip sliding out, so its state is put
        // back along with the counts.
        m_tooltip->m_nFadeState = FADE_HIDDEN;
        m_tooltip->m_bCompleted = 0;
        m_tooltip->m_bClosed = 0;
        m_tooltip->hit = false;
        m_tooltip->asked = 0;
        m_hint->takes = false;
        m_hint->asked = 0;
        m_toolbar->m_fBarHeight = m_toolbar->m_fMenubarWidth = 0.0f;
        m_level->Reset();
        // The misses of the rows before do not add up to a penalty.
        World().m_nNextState = STATE_NONE;
        World().m_fAbuseTimer = 30.0f;
        c.setup();
        // Read after the setup and before the click, so rows that expect no closing compare with
        // the state they set, be it shown or hidden.
        const int32_t fade = m_tooltip->m_nFadeState;
        m_player.Click(c.x, c.y);
        EXPECT_EQ(m_tooltip->m_nFadeState, c.tooltipClosed ? FADE_OUT : fade);
        EXPECT_EQ(m_tooltip->asked, c.tooltipAsked);
        EXPECT_EQ(m_hint->asked, c.hintAsked);
        EXPECT_EQ(m_level->calls, c.level);
    }
}

TEST_F(InputTest, ADragPansTheSceneAndTheNextClampStopsItAtTheEdge)
{
    // At zoom 1 the scene's corner may lie between (-1024, -768) and (0, 0).
    struct Case {
        const char* name;
        bool inverted;
        int32_t tooltipFade;
        uint8_t tooltipClosed, tooltipCompleted;
        CVector2 start;
        int toX, toY;
        // The start plus the pointer's movement: from 500,400 to 520,410 gives -500 + 20 and -300
        // + 10. A pointer at 30000,30000 is first held at 1023,767, so it adds 523 and 367 and
        // gives 23,67. At 0xFFFF it is held at 0 and takes off 500 and 400.
        CVector2 panned; // before the clamp
        CVector2 clamped;
    };
    const Case cases[] = {
        {"with the pointer", false, FADE_HIDDEN, 0, 0, {-500, -300}, 520, 410, {-480, -290}, {-480, -290}},
        {"against it", true, FADE_HIDDEN, 0, 0, {-500, -300}, 520, 410, {-520, -310}, {-520, -310}},
        {"not under an open tooltip", false, FADE_IN, 0, 0, {-500, -300}, 520, 410, {-500, -300}, {-500, -300}},
        {"nor under a completed one", false, FADE_SHOWN, 0, 1, {-500, -300}, 520, 410, {-500, -300}, {-500, -300}},
        {"under one its level closes, sliding out",
         false,
         FADE_OUT,
         1,
         0,
         {-500, -300},
         520,
         410,
         {-480, -290},
         {-480, -290}},
        {"far right of and below the window", false, FADE_HIDDEN, 0, 0, {-500, -300}, 30000, 30000, {23, 67}, {0, 0}},
        {"far left of and above it",
         false,
         FADE_HIDDEN,
         0,
         0,
         {-800, -600},
         0xFFFF,
         0xFFFF,
         {-1300, -1000},
         {-1024, -768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHiddenObjectsWorld& world = World();
        m_level->Reset();
        m_level->panInverted = c.inverted;
        m_tooltip->m_nFadeState = c.tooltipFade;
        m_tooltip->m_bClosed = c.tooltipClosed;
        m_tooltip->m_bCompleted = c.tooltipCompleted;
        // The limits depend on the zoom, so it is fixed here and checked again after the clamp.
        world.m_fZoom = 1.0f;
        world.m_vCameraPos = CVector3(c.start.x, c.start.y, 0.0f);
        m_player.Press(500, 400);
        m_player.MoveTo(c.toX, c.toY);
        EXPECT_FLOAT_EQ(world.m_vCameraPos.x, c.panned.x);
        EXPECT_FLOAT_EQ(world.m_vCameraPos.y, c.panned.y);
        // The drag alone may leave the scene past its edge, as the last two rows show. This call
        // brings it back inside the limits.
        world.MoveCamera(false);
        EXPECT_FLOAT_EQ(world.m_vCameraPos.x, c.clamped.x);
        EXPECT_FLOAT_EQ(world.m_vCameraPos.y, c.clamped.y);
        EXPECT_FLOAT_EQ(world.m_fZoom, 1.0f);
        m_player.Release(c.toX, c.toY);
        // Without the button the pointer pans nothing.
        m_player.MoveTo(100, 100);
        EXPECT_FLOAT_EQ(world.m_vCameraPos.x, c.clamped.x);
    }
}

TEST_F(InputTest, APressInPlayStopsTheEasingAndADragInputLevelTakesTheWholeDrag)
{
    CHiddenObjectsWorld& world = World();
    m_level->dragInput = true;
    world.m_bCameraEasing = 1;
    m_player.Press(100, 100);
    EXPECT_EQ(world.m_bCameraEasing, 0);
    m_player.MoveTo(150, 120);
    m_player.Release(150, 120);
    // The release is far more than 3 units from the press, so it ends a drag and no click is
    // logged.
    EXPECT_EQ(m_level->calls, (std::vector<std::string>{"down 100,100", "move 150,120", "up 150,120"}));
}

TEST_F(InputTest, TheWheelStepsTheZoomOnlyInAScreenThatZooms)
{
    struct Case {
        const char* name;
        int32_t state;
        int32_t queued;
        int32_t zoomMode;
        // The step expected for one notch up; one notch down expects the same with the sign
        // turned.
        float step;
    };
    const Case cases[] = {
        {"play", STATE_PLAY, STATE_NONE, ZOOM_MODE_FREE, 0.05f},
        {"past the menus", STATE_LANGUAGE, STATE_NONE, ZOOM_MODE_FREE, 0.05f},
        {"the main menu", STATE_MENU, STATE_NONE, ZOOM_MODE_FREE, 0.0f},
        {"a logo", STATE_LOGO_2, STATE_NONE, ZOOM_MODE_FREE, 0.0f},
        {"the penalty", STATE_ABUSE, STATE_NONE, ZOOM_MODE_FREE, 0.0f},
        {"a change waiting", STATE_PLAY, STATE_MESSAGE, ZOOM_MODE_FREE, 0.0f},
        {"a view at the fit zoom", STATE_PLAY, STATE_NONE, ZOOM_MODE_FIT, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 120 is one notch in Windows. Only the sign is used here, to choose the player's
        // direction.
        for (const SHORT delta : {SHORT{120}, SHORT{-120}}) {
            CHiddenObjectsWorld& world = World();
            world.m_nState = c.state;
            world.m_nNextState = c.queued;
            m_level->zoomMode = c.zoomMode;
            // Cleared before each notch, so the two directions are measured apart and do not
            // cancel each other.
            world.m_fZoomStep = 0.0f;
            world.m_bCameraEasing = 1;
            m_player.Wheel(500, 400, delta > 0 ? 1 : -1);
            // Where the step is 0 the second direction expects -0, which compares equal to 0.
            EXPECT_FLOAT_EQ(world.m_fZoomStep, delta > 0 ? c.step : -c.step);
            // The easing depends on the state alone: it stops in play even where the zoom is held,
            // and goes on in the language screen although the zoom steps there.
            EXPECT_EQ(world.m_bCameraEasing, c.state == STATE_PLAY ? 0 : 1) << "any wheel in play stops the easing";
        }
    }
    // Without a level the zoom is locked.
    World().m_nState = STATE_PLAY;
    World().m_nNextState = STATE_NONE;
    World().m_nCurrentLevel = -1;
    m_player.Wheel(500, 400, 1);
    EXPECT_FLOAT_EQ(World().m_fZoomStep, 0.0f);
}

TEST_F(InputTest, WhileALoadLocksInputAReleaseLetsGoOfTheButtonButClicksNothing)
{
    CHiddenObjectsWorld& world = World();
    WorldData* wd = Data();
    m_player.Press(500, 400);
    ASSERT_EQ(wd->m_abMouseDown[0], 1);
    // Locked between press and release, as when a load begins while the player holds the button.
    world.m_bInputLocked = 1;
    m_level->calls.clear();

    m_player.MoveTo(600, 400);
    EXPECT_EQ(wd->m_vMouse.x, 500.0f) << "moves wait for the next Move";
    // Only 2 units from the press, so without the lock this would be a click. The empty log below
    // is therefore the work of the lock and not of the distance.
    m_player.Release(502, 400);
    // The button has to come up even under the lock, or it would still count as held once input is
    // back. No release is reported for it, as the next check shows.
    EXPECT_EQ(wd->m_abMouseDown[0], 0);
    EXPECT_EQ(wd->m_abMouseReleased[0], 0);
    EXPECT_TRUE(m_level->calls.empty());
    m_player.Press(500, 400);
    m_player.Press(500, 400, ScriptedPlayer::Button::RIGHT);
    m_player.Wheel(500, 400, 1);
    EXPECT_EQ(wd->m_abMouseDown[0], 0);
    // Index 2 is the right button, index 0 the left.
    EXPECT_EQ(wd->m_abMouseDown[2], 0);
    EXPECT_EQ(world.m_fZoomStep, 0.0f);

    // The next Move unlocks it.
    world.m_bInputLocked = 0;
    // A whole click works again at once, so nothing of the release under the lock is left to
    // disturb it.
    m_player.Click(500, 400);
    EXPECT_EQ(m_level->calls, std::vector<std::string>{"click 500,400"});
}

TEST_F(InputTest, TheSolveFindsTheWholePhaseAndWithControlTakesTheOnlyExit)
{
    CHiddenObjectsWorld& world = World();
    // Elements of the collection phase (2): two to find, one found, one not active; then one of
    // another phase, and an arrow.
    struct Element {
        // The number of the phase in which the element is to be found, or OBJECT_TYPE_AO for an
        // arrow.
        int32_t type;
        uint32_t flags;
        // The flags expected after the solve. The first element swaps SHOWN for FOUND; the second
        // loses both fade flags and gains SHOWN and FOUND. The other four keep theirs: one was
        // already found, one is inactive, one belongs to phase 1 and one is the arrow.
        uint32_t solved;
    };
    constexpr uint32_t A = ELEMENT_ACTIVE, S = ELEMENT_SHOWN, F = ELEMENT_FOUND;
    // clang-format off
    const Element elements[] = {
        {2, A | S, A | F},
        {2, A | ELEMENT_FADE_IN | ELEMENT_FADE_OUT, A | S | F},
        {2, A | F, A | F},
        {2, S, S},
        {1, A | S, A | S},
        {OBJECT_TYPE_AO, A | S, A | S},
    };
    // clang-format on
    m_level->m_nElements = std::size(elements);
    m_level->m_pElements = std::make_unique<CScreenElement[]>(std::size(elements));
    for (size_t i = 0; i < std::size(elements); ++i) {
        m_level->m_pElements[i] = CScreenElement{};
        m_level->m_pElements[i].m_nType = elements[i].type;
        m_level->m_pElements[i].m_dwFlags = elements[i].flags;
    }
    m_level->m_pExits = std::make_unique<CLevelExit[]>(1);
    m_level->m_pExits[0] = CLevelExit{5, 1}; // to the level count: the end of the game
    m_level->m_nExitCount = 1;
    m_level->m_nPhase = 2;
    m_level->m_nIndex = 0;
    // Control has to be held before the solve, which then goes on through the exit after finding
    // the objects.
    HoldKeys({VK_CONTROL});

    world.SolveCurrentPhase();
    for (size_t i = 0; i < std::size(elements); ++i)
        EXPECT_EQ(m_level->m_pElements[i].m_dwFlags, elements[i].solved) << "element " << i;
    // Only the two newly found elements set off the tooltip, and the second number of each pair is
    // the element's place in the array.
    EXPECT_EQ(m_tooltip->triggers, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}}));
    // One check for the whole solve, though two elements were found.
    EXPECT_EQ(m_tooltip->checks, 1);
    EXPECT_EQ(m_level->advancedFrom, &m_level->view.m_aPhases[2]);
    // The phase is advanced before the exit is taken, and the exit leads to the end of the game.
    EXPECT_EQ(m_level->calls, (std::vector<std::string>{"advance", "game end"}));

    // A completed tooltip is not checked again; a second arrow leaves the way out to the player.
    m_tooltip->m_bCompleted = 1;
    // The inactive element becomes a second active arrow beside the last one. Control is still
    // held, so the missing "game end" is due to the number of arrows alone.
    m_level->m_pElements[3].m_nType = OBJECT_TYPE_AO;
    m_level->m_pElements[3].m_dwFlags = A;
    m_level->calls.clear();
    world.SolveCurrentPhase();
    EXPECT_EQ(m_tooltip->checks, 1);
    EXPECT_EQ(m_level->calls, std::vector<std::string>{"advance"});
    // Outside the object phases there is nothing to find.
    m_level->m_nPhase = PHASE_ARROWS;
    m_level->calls.clear();
    world.SolveCurrentPhase();
    EXPECT_TRUE(m_level->calls.empty());
}

TEST_F(InputTest, TheSolveClosesAPopupUnlessShiftIsHeldAndFinishesAMiniGame)
{
    CHiddenObjectsWorld& world = World();
    WorldData* wd = Data();
    struct Case {
        int32_t state;
        // A pointer to member, so each row names the world's field that holds the popup of its
        // state.
        CPopupText* CHiddenObjectsWorld::*popup;
    };
    const Case cases[] = {
        {STATE_MESSAGE, &CHiddenObjectsWorld::m_pPopupTextIngame},
        {STATE_LEVEL_INTRO, &CHiddenObjectsWorld::m_pPopupTextWaiting},
        {STATE_TUTORIAL, &CHiddenObjectsWorld::m_pPopupTextTuto},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // The member access binds before the assignment, so the new popup is stored in the field
        // chosen by the row and kept in the local pointer too.
        CPopupText* popup = world.*c.popup = new CPopupText(wd, &world);
        // Shift comes first: the popup must survive that solve with its state unchanged, and the
        // second solve then closes it.
        for (const bool shift : {true, false}) {
            HoldKeys(shift ? std::vector<int>{VK_SHIFT} : std::vector<int>{});
            popup->SetText(0, 0);
            world.m_nState = c.state;
            world.SolveCurrentPhase();
            // SetText(0, 0) leaves string 0 in the popup; -1 means that it shows none.
            EXPECT_EQ(popup->m_nString, shift ? 0 : -1);
            EXPECT_EQ(world.m_nState, shift ? c.state : STATE_PLAY);
        }
    }

    auto* sliding = new CSlidingBlockLevel(wd, 1);
    auto* score = new CClickScoreLevel(wd, 2);
    auto* tiles = new CTilePuzzleLevel(wd, 3);
    // A larger array is needed for the three mini-games. The fixture's level moves to slot 0, so
    // only the old array is freed below and not the level it pointed to. Each mini-game is built
    // with the number of its slot.
    CLevel** levels = new CLevel*[4];
    levels[0] = world.m_ppLevels[0];
    levels[1] = sliding;
    levels[2] = score;
    levels[3] = tiles;
    delete[] world.m_ppLevels;
    world.m_ppLevels = levels;
    // Has to grow together with the array, or the new slots would lie beyond the count.
    world.m_nLevelCount = 4;
    world.m_nState = STATE_PLAY;
    // No keys are held any more, as the last pass above released them, so each mini-game gets a
    // plain solve. Each kind marks its end in a field of its own, checked below.
    for (const int32_t level : {1, 2, 3}) {
        world.m_nCurrentLevel = level;
        world.SolveCurrentPhase();
    }
    EXPECT_EQ(sliding->m_bFinished, 1);
    EXPECT_EQ(score->m_bWon, 1);
    EXPECT_EQ(tiles->m_bSolved, 1);
}

} // namespace
