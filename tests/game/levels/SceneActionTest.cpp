// Each scene action kind from its stored bytes: what it changes when run, what it skips, and the
// same bytes saved back.
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <utility>

#include "game/levels/SceneActionCloseTooltip.h"
#include "game/levels/SceneActionDisable.h"
#include "game/levels/SceneActionEnable.h"
#include "game/levels/SceneActionHide.h"
#include "game/levels/SceneActionLink.h"
#include "game/levels/SceneActionOpenTooltip.h"
#include "game/levels/SceneActionPin.h"
#include "game/levels/SceneActionSetView.h"
#include "game/levels/SceneActionShow.h"
#include "game/levels/SceneActionTriggerTooltip.h"
#include "tests/game/levels/LevelTestWorld.h"

namespace {

// Whole flag words are compared, so a flag left out of an expected sum must be clear: `S | A` also
// demands that F is gone.
constexpr uint32_t S = ELEMENT_SHOWN, A = ELEMENT_ACTIVE, F = ELEMENT_FOUND, FI = ELEMENT_FADE_IN,
                   FO = ELEMENT_FADE_OUT;

class RecordingTooltip : public CScreenLayeredTooltip {
public:
    using CScreenLayeredTooltip::CScreenLayeredTooltip;
    // Replaces the base method, so a trigger is noted here and the tooltip's own state stays as it
    // was. The first number is the parameter given to Execute, the second the first byte of the
    // stored pair.
    bool Trigger(int32_t key, int32_t key2) override
    {
        triggers.emplace_back(key, key2);
        return true;
    }
    std::vector<std::pair<int32_t, int32_t>> triggers;
};

// Level 0 a hidden-object level of four elements and two views, level 1 a tile puzzle of four
// elements and three views, tooltip 0 of two elements.
struct Fixture {
    Fixture()
    {
        ho = new TestLevel(world.Data(), 0);
        other = new TestLevel(world.Data(), 1, SCREEN_LEVEL_TILE_PUZZLE);
        tooltip = new RecordingTooltip(world.Data(), 0);
        LevelTestWorld::GiveElements(*ho, {1, 1, 1, 1});
        LevelTestWorld::GiveElements(*other, {4, 4, 4, 4});
        LevelTestWorld::GiveElements(*tooltip, {0, 0});
        // The two counts differ so that view 2 exists on level 1 but lies beyond level 0, whose
        // views are 0 and 1.
        ho->m_nViewCount = 2;
        other->m_nViewCount = 3;
        // The position in each list is the number that stored references use: ho is level 0, other
        // is level 1, and the tooltip is tooltip 0.
        world.SetLevels({ho, other});
        world.SetTooltips({tooltip});
    }

    LevelTestWorld world;
    TestLevel* ho;
    TestLevel* other;
    RecordingTooltip* tooltip;
};

using Make = std::unique_ptr<CSceneAction> (*)(WorldData*);
// Gives each kind a function of one signature, so a table row can name its kind by a plain pointer
// of type Make.
template <class Kind> std::unique_ptr<CSceneAction> MakeKind(WorldData* wd) { return std::make_unique<Kind>(wd); }

TEST(SceneActionTest, EachKindFromItsBytes)
{
    struct Case {
        const char* what;
        Make make;
        Bytes bytes;
        // Handed to Execute. It matters to the TriggerTooltip rows, where -1 means that no level
        // is given; the other rows pass -1.
        int32_t param;
        RESULT result;
        std::function<void(Fixture&)> before; // may be empty
        std::function<void(Fixture&)> check;
    };
    // The explicit reference return lets a row assign through the call; a deduced return type
    // would give a copy. Taking the shared base class makes it serve levels and tooltips alike.
    const auto flags = [](CScreenLayered* screen, uint32_t element) -> uint32_t& {
        return screen->m_pElements[element].m_dwFlags;
    };
    // The first byte counts the entries. Element and view kinds store two bytes per entry, the
    // element or view and then the screen, where 0x80 added to the screen byte selects a tooltip:
    // {0x01, 0x01, 0x80} is one entry, element 1 of tooltip 0. OpenTooltip and CloseTooltip store
    // one byte per entry, the tooltip's number.
    const Case cases[] = {
        {"an empty action",
         &MakeKind<CSceneActionEnable>,
         {0x00},
         -1,
         0,
         [&](Fixture& f) { flags(f.ho, 0) = 0; },
         [&](Fixture& f) { EXPECT_EQ(flags(f.ho, 0), 0u); }},
        {"Enable marks a tooltip entry found",
         &MakeKind<CSceneActionEnable>,
         {0x01, 0x01, 0x80},
         -1,
         0,
         {},
         [&](Fixture& f) { EXPECT_EQ(flags(f.tooltip, 1), S | A | F); }},
        {"Enable makes a level element findable",
         &MakeKind<CSceneActionEnable>,
         {0x01, 0x02, 0x00},
         -1,
         0,
         [&](Fixture& f) { flags(f.ho, 2) = S | F; },
         [&](Fixture& f) { EXPECT_EQ(flags(f.ho, 2), S | A); }},
        {"Enable skips another kind of level",
         &MakeKind<CSceneActionEnable>,
         {0x01, 0x02, 0x01},
         -1,
         0,
         [&](Fixture& f) { flags(f.other, 2) = F; },
         [&](Fixture& f) { EXPECT_EQ(flags(f.other, 2), F); }},
        {"Disable clears a tooltip entry's find",
         &MakeKind<CSceneActionDisable>,
         {0x01, 0x00, 0x80},
         -1,
         0,
         [&](Fixture& f) { flags(f.tooltip, 0) = S | F; },
         [&](Fixture& f) { EXPECT_EQ(flags(f.tooltip, 0), S); }},
        {"Disable takes a level element out",
         &MakeKind<CSceneActionDisable>,
         {0x01, 0x03, 0x00},
         -1,
         0,
         [&](Fixture& f) { flags(f.ho, 3) = S | A | F; },
         [&](Fixture& f) { EXPECT_EQ(flags(f.ho, 3), S); }},
        {"Hide during a fade",
         &MakeKind<CSceneActionHide>,
         {0x01, 0x01, 0x00},
         -1,
         0,
         [&](Fixture& f) { flags(f.ho, 1) = A | FI; },
         [&](Fixture& f) { EXPECT_EQ(flags(f.ho, 1), A); }},
        {"Show during a fade",
         &MakeKind<CSceneActionShow>,
         {0x02, 0x01, 0x00, 0x00, 0x80},
         -1,
         0,
         [&](Fixture& f) {
             // The element starts hidden and fading out, so Show has to stop the fade as well as
             // set the shown flag; otherwise the fade would go on against it.
             flags(f.ho, 1) = A | FO;
             flags(f.tooltip, 0) = 0;
         },
         [&](Fixture& f) {
             EXPECT_EQ(flags(f.ho, 1), A | S);
             // The second entry, 0x00 0x80, is element 0 of tooltip 0: a single action can reach a
             // level and a tooltip.
             EXPECT_EQ(flags(f.tooltip, 0), S);
         }},
        {"references beyond the screens and elements are skipped",
         &MakeKind<CSceneActionHide>,
         {0x04, 0xC8, 0x00, 0x00, 0x05, 0x02, 0x80, 0x00, 0x83},
         -1,
         0,
         {},
         [&](Fixture& f) {
             // The four entries name element 200 of level 0, element 0 of level 5, element 2 of
             // the two-element tooltip 0, and element 0 of tooltip 3. None exists, yet Execute
             // still returns 0.
             for (uint32_t i = 0; i < 4; ++i)
                 EXPECT_EQ(flags(f.ho, i), S | A);
             EXPECT_EQ(flags(f.tooltip, 0) & S, S);
         }},
        {"SetView on any kind, a view beyond V skipped",
         &MakeKind<CSceneActionSetView>,
         {0x03, 0x02, 0x01, 0x05, 0x00, 0x00, 0x07},
         -1,
         0,
         {},
         [&](Fixture& f) {
             EXPECT_EQ(f.other->m_nCurrentView, 2);
             // Level 0 keeps its view because view 5 is beyond its two. The third entry names
             // level 7, which does not exist, and is passed over too.
             EXPECT_EQ(f.ho->m_nCurrentView, 0);
         }},
        {"TriggerTooltip without a level",
         &MakeKind<CSceneActionTriggerTooltip>,
         {0x01, 0x05, 0x00},
         -1,
         ERR_FAILED,
         {},
         [&](Fixture& f) { EXPECT_TRUE(f.tooltip->triggers.empty()); }},
        {"TriggerTooltip keyed by the level",
         &MakeKind<CSceneActionTriggerTooltip>,
         {0x02, 0x05, 0x00, 0x06, 0x01},
         3,
         0,
         {},
         [&](Fixture& f) {
             // The pair 0x05 0x00 triggers tooltip 0 with the level 3 and the key 5. The pair 0x06
             // 0x01 names tooltip 1, which does not exist, so a single trigger is recorded.
             EXPECT_EQ(f.tooltip->triggers, (std::vector<std::pair<int32_t, int32_t>>{{3, 5}}));
         }},
        {"OpenTooltip",
         &MakeKind<CSceneActionOpenTooltip>,
         {0x02, 0x00, 0x09},
         -1,
         0,
         [&](Fixture& f) { f.tooltip->m_bClosed = 1; },
         [&](Fixture& f) {
             // Opening clears the closed flag and starts the fade-in. The second stored number, 9,
             // is beyond the one tooltip and changes nothing.
             EXPECT_EQ(f.tooltip->m_bClosed, 0);
             EXPECT_EQ(f.tooltip->m_nFadeState, FADE_IN);
         }},
        {"CloseTooltip",
         &MakeKind<CSceneActionCloseTooltip>,
         {0x01, 0x00},
         -1,
         0,
         {},
         [&](Fixture& f) { EXPECT_EQ(f.tooltip->m_bClosed, 1); }},
        {"Pin",
         &MakeKind<CSceneActionPin>,
         {0x02, 0x01, 0x00, 0x09, 0x00},
         -1,
         0,
         {},
         [&](Fixture& f) { EXPECT_EQ(flags(f.ho, 1), S | A | ELEMENT_SCREEN); }},
        {"Link on any kind",
         &MakeKind<CSceneActionLink>,
         {0x01, 0x03, 0x01},
         -1,
         0,
         {},
         [&](Fixture& f) { EXPECT_EQ(flags(f.other, 3), S | A | ELEMENT_LINK); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each row keeps one action's changes out of the next. It is declared
        // before the action, so the action is destroyed while its world still stands.
        Fixture f;
        std::unique_ptr<CSceneAction> action = c.make(f.world.Data());
        BufferStream in(c.bytes);
        ASSERT_EQ(action->Load(&in), 0);
        EXPECT_EQ(in.Remaining(), 0u);
        // Runs after Load and before Execute, so the flags it sets are the ones the action meets.
        if (c.before)
            c.before(f);
        EXPECT_EQ(action->Execute(c.param), c.result);
        c.check(f);
        BufferStream out;
        ASSERT_EQ(action->Save(&out), 0);
        // Saving after Execute also shows that running an action leaves its entries alone,
        // including those that were skipped.
        EXPECT_EQ(out.m_bytes, c.bytes);
        // Every cut of the stored form fails.
        for (size_t size = 0; size < c.bytes.size(); ++size) {
            // The same action is loaded again for each cut, from no bytes up to one byte short, so
            // Load must cope with an object that already holds entries.
            BufferStream cut(Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(size)));
            EXPECT_EQ(action->Load(&cut), ERR_FAILED) << "cut at " << size;
        }
    }
}

// The kinds whose entries are element references are checked as such; a pair means something else
// in each kind, so a pair kind that does not check its own pairs cannot be made.
struct UncheckedPairs : CSceneActionPairs {
    using CSceneActionPairs::CSceneActionPairs;
    // Execute is overridden here so that it cannot be the reason why the class stays abstract.
    RESULT Execute(int32_t) override { return 0; }
};
static_assert(std::is_abstract_v<UncheckedPairs>);
static_assert(std::is_base_of_v<CSceneActionElements, CSceneActionShow> &&
              std::is_base_of_v<CSceneActionElements, CSceneActionHide> &&
              std::is_base_of_v<CSceneActionElements, CSceneActionDisable> &&
              std::is_base_of_v<CSceneActionElements, CSceneActionEnable>);
// For these kinds the first byte may be a view or a key, or the entry needs a rule of its own, so
// the shared element check must not be inherited.
static_assert(!std::is_base_of_v<CSceneActionElements, CSceneActionSetView> &&
              !std::is_base_of_v<CSceneActionElements, CSceneActionTriggerTooltip> &&
              !std::is_base_of_v<CSceneActionElements, CSceneActionPin> &&
              !std::is_base_of_v<CSceneActionElements, CSceneActionLink>);

TEST(SceneActionTest, BadReferencesAreFoundOnceTheScreensExist)
{
    Fixture f;
    const CHiddenObjectsWorld& world = f.world.World();
    struct Case {
        const char* what;
        Make make;
        Bytes bytes;
        int32_t bad; // the first bad entry, -1 none
    };
    // Worked from the fixture's counts: in the first row element 3 of level 1 exists and element 4
    // does not, so entry 1 is bad. For a tooltip to trigger, the first byte is a key and not an
    // element, so 0xC8 passes and the missing tooltip 1 is reported.
    const Case cases[] = {
        {"level elements", &MakeKind<CSceneActionShow>, {0x02, 0x03, 0x01, 0x04, 0x01}, 1},
        {"a tooltip beyond the count", &MakeKind<CSceneActionEnable>, {0x01, 0x00, 0x81}, 0},
        {"a level beyond the count", &MakeKind<CSceneActionHide>, {0x01, 0x00, 0x02}, 0},
        {"views", &MakeKind<CSceneActionSetView>, {0x02, 0x01, 0x00, 0x02, 0x00}, 1},
        {"a tooltip to trigger", &MakeKind<CSceneActionTriggerTooltip>, {0x02, 0xC8, 0x00, 0x00, 0x01}, 1},
        {"tooltips to open", &MakeKind<CSceneActionOpenTooltip>, {0x02, 0x00, 0x01}, 1},
        {"pins", &MakeKind<CSceneActionPin>, {0x01, 0x04, 0x00}, 0},
        {"links", &MakeKind<CSceneActionLink>, {0x01, 0x03, 0x01}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CSceneAction> action = c.make(f.world.Data());
        BufferStream in(c.bytes);
        // Load accepts a reference to something that does not exist; telling good from bad is left
        // to FindBadReference, which needs the world's counts.
        ASSERT_EQ(action->Load(&in), 0);
        EXPECT_EQ(action->FindBadReference(world), c.bad);
    }
}

} // namespace
