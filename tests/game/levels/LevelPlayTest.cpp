// A level in play: the entry and leave sequences with their texts and scene actions, the exits,
// the stars, the ambient timers and the text queue, on a bare game world.
#include <gtest/gtest.h>

#include <cmath>

#include "core/LittleEndian.h"
#include "core/ProgressRecord.h"
#include "game/levels/Toolbar.h"
#include "game/world/SoundEntry.h"
#include "tests/game/levels/LevelTestWorld.h"
#include "tests/support/RecordingAudioEngine.h"
#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/PakWriter.h"
#include "tools/datakit/QuadMesh.h"

namespace {

// Short names for the element flags, so that a table row can read as the set it holds; stars use
// the same flags, for instance A | S for a placed star.
constexpr uint32_t S = ELEMENT_SHOWN, A = ELEMENT_ACTIVE, F = ELEMENT_FOUND, FI = ELEMENT_FADE_IN,
                   FO = ELEMENT_FADE_OUT;

// GoogleTest builds a new fixture for each test, so no state passes between them. SetUp leaves
// level 0 without a body: a test calls ReadLevel before it touches elements or views, then Load
// where it needs the meshes or the default star list.
class LevelPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The levels and the tooltip are handed to the world below, which deletes them; the
        // fixture's own pointers just observe and must not be deleted here. Two levels are set, so
        // the level count is 2 and index 2 is the first one past the end.
        m_level = new TestLevel(m_world.Data(), 0);
        m_tooltip = new CScreenLayeredTooltip(m_world.Data(), 0);
        LevelTestWorld::GiveElements(*m_tooltip, {0, 0});
        m_world.SetLevels({m_level, new TestLevel(m_world.Data(), 1)});
        m_world.SetTooltips({m_tooltip});
        // Room for the hints the stars give, as the external settings make it.
        (m_world.World().m_pHint = new CHint(m_world.Data()))->m_nHintMax = 9;
        auto* stars = m_world.World().m_pStars = new CStars(m_world.Data(), &m_world.World());
        // These stars are never loaded, so their size is given by hand: a 32 x 32 square whose
        // pick radius is its half diagonal, sqrt(512), about 22.63.
        stars->m_fHalfWidth = 16.0f;
        stars->m_fPickRadius = std::sqrt(2.0f * 16.0f * 16.0f);
    }

    // The level read from a body of two views; the change edits the fixture first.
    void ReadLevel(const std::function<void(LevelCommonPart&)>& change = {})
    {
        LevelCommonPart part;
        // Exit 0 is element 3 and leads to level 1; exit 1 is element 4 and leads to level 2.
        // Element 5 is an arrow too but has no exit, which the click test relies on.
        part.exits = {{3, 1}, {4, 2}};
        part.views.resize(2);
        for (LevelViewCommon& view : part.views)
            view.exitSounds = {LEVEL_NO_SOUND, LEVEL_NO_SOUND};
        // The change runs after the defaults are in place, so a test can override one of them and
        // leave the rest as they are.
        if (change)
            change(part);
        BufferStream stream(LevelBody(Elements({11, 1, 1, OBJECT_TYPE_AO, OBJECT_TYPE_AO, OBJECT_TYPE_AO}), part));
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on,
        // so a failure here can be followed by others that merely result from it.
        ASSERT_EQ(m_level->LoadFromRaw(&stream), 0);
    }

    // Collision quads at z 0.5, one per element, element i over x in [100 i, 100 i + 50), y in
    // [100, 150).
    void GiveCollisionQuads()
    {
        ASSERT_EQ(m_level->Load(), 0);
        C3DObject* mesh = m_level->m_pCollisionObject;
        const uint32_t n = m_level->m_nElements;
        // Four vertices and six indices for each element, since the two triangles of a quad share
        // two corners.
        ASSERT_EQ(mesh->Create(n, 4 * n, 6 * n), 0);
        mesh->Lock();
        for (uint32_t i = 0; i < n; ++i) {
            const float x = 100.0f * static_cast<float>(i);
            mesh->SetVertex(4 * i, x, 100, 0.5f, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
            mesh->SetVertex(4 * i + 1, x + 50, 100, 0.5f, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
            mesh->SetVertex(4 * i + 2, x, 150, 0.5f, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
            mesh->SetVertex(4 * i + 3, x + 50, 150, 0.5f, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
            // Corners run top left, top right, bottom left, bottom right, and the triangles meet
            // on the diagonal from 1 to 2. For element 3 the vertices are 12 to 15 and the indices
            // 12, 13, 14, 13, 15, 14, stored from slot 18.
            const uint32_t quad[6] = {0, 1, 2, 1, 3, 2};
            for (uint32_t k = 0; k < 6; ++k)
                mesh->SetIndex(6 * i + k, 4 * i + quad[k]);
            // The group number is the element's index, which is how a click on a quad leads back
            // to its element: (325, 125) lies in x 300 to 350 and so hits element 3. The vertex
            // range given is the whole mesh; the index range is the quad's own six.
            mesh->SetGroup(static_cast<int32_t>(i), 0, static_cast<int32_t>(4 * n), static_cast<int32_t>(6 * i), 6, 2,
                           PRIMITIVE_TRIANGLE_LIST, 0, -1);
        }
        mesh->Finalize(false);
    }

    LevelTestWorld m_world;
    TestLevel* m_level = nullptr;
    CScreenLayeredTooltip* m_tooltip = nullptr;
};

TEST_F(LevelPlayTest, EntryAndLeaveRunTheirActionsInOrderAndTextsOnceUnlessTheyRepeat)
{
    ReadLevel([](LevelCommonPart& part) {
        LevelViewCommon& view = part.views[0];
        view.entry = {21, 0, 0, 0};
        view.leave = {22, 1, 0, 0};
        // Entry order CloseTooltip, OpenTooltip, Show, Hide, Disable, Enable: the tooltip ends open,
        // element 1 hidden and active.
        const uint16_t one = ElementReference(false, 0, 1), two = ElementReference(false, 0, 2);
        // The slots are not in the order in which the actions run: Show is slot 0, yet the tooltip
        // actions in slots 4 and 5 run before it. Naming the same element in four opposing actions
        // makes the final flags depend on the order.
        view.entryActions[0] = {one}; // Show
        view.entryActions[1] = {one}; // Hide
        view.entryActions[2] = {one}; // Disable
        view.entryActions[3] = {one}; // Enable
        view.entryActions[4] = {0};   // CloseTooltip
        view.entryActions[5] = {0};   // OpenTooltip
        // Leave order CloseTooltip, OpenTooltip, Show, Hide, Disable, Enable, SetView.
        view.leaveActions[0] = {0};
        view.leaveActions[1] = {0};
        // SetView sits in slot 2 although it runs last. The three slots after it act on element 2,
        // which starts shown and active and must lose both flags.
        view.leaveActions[2] = {ActionPair(1, 0)};
        view.leaveActions[3] = {two};
        view.leaveActions[4] = {two};
        view.leaveActions[5] = {two};
    });
    m_level->m_nCurrentView = 0;
    // FOUND alone is the start, so the expected result of exactly ACTIVE also shows that the
    // actions drop FOUND, besides settling SHOWN and ACTIVE.
    m_level->m_pElements[1].m_dwFlags = F;
    m_tooltip->m_bClosed = 1;

    ASSERT_EQ(m_level->StartPhase(PHASE_ENTER), 0);
    EXPECT_EQ(m_tooltip->m_bClosed, 0) << "opened after it was closed";
    EXPECT_EQ(m_level->m_pElements[1].m_dwFlags, A) << "shown then hidden, disabled then enabled";
    EXPECT_EQ(m_level->FrontMessage(), 21);
    m_level->PopMessage();
    EXPECT_EQ(m_level->FrontMessage(), -1);
    m_level->PopMessage(); // an empty queue pops nothing
    EXPECT_EQ(m_level->m_nMessageCount, 0u);

    m_level->OnLeaveLevel();
    EXPECT_EQ(m_level->m_pElements[2].m_dwFlags, 0u) << "shown, hidden, then disabled";
    EXPECT_EQ(m_tooltip->m_bClosed, 0);
    EXPECT_EQ(m_level->m_nCurrentView, 1) << "SetView runs last";

    // A text without repeat is queued once over three entries, a repeating one at each.
    for (const uint8_t repeat : {0, 1}) {
        // The first entry above has already used this text, so the shown mark is cleared to give
        // both rounds the same start. Without that the round without repeat would count 0 instead
        // of 1.
        CViewText& entry = m_level->GetView(0)->m_EntryText;
        entry.m_bRepeat = repeat;
        entry.m_bShown = 0;
        int queued = 0;
        for (int time = 0; time < 3; ++time) {
            // The view is set back because the leave actions moved the level to view 1, and the
            // text under test belongs to view 0.
            m_level->m_nCurrentView = 0;
            m_level->StartPhase(PHASE_ENTER);
            // The queue is drained after each entry and just text 21 is counted, so another text
            // still waiting, such as the leave text 22, cannot change the result.
            for (; m_level->FrontMessage() != -1; m_level->PopMessage())
                queued += m_level->FrontMessage() == 21;
        }
        EXPECT_EQ(queued, repeat ? 3 : 1);
    }

    // A stopped level skips its leave actions.
    m_level->m_nCurrentView = 0;
    m_level->m_bStopped = 1;
    // ACTIVE is what the leave actions would take away, and view 0 is what SetView would change,
    // so both staying as set shows that neither ran.
    m_level->m_pElements[2].m_dwFlags = A;
    m_level->OnLeaveLevel();
    EXPECT_EQ(m_level->m_pElements[2].m_dwFlags, A);
    EXPECT_EQ(m_level->m_nCurrentView, 0);
}

TEST_F(LevelPlayTest, LeavingSettlesFadesAndPutsFoundHiddenObjectsBack)
{
    ReadLevel();
    // An element before the leave, by type, flags and alpha, and the exact flags expected after
    // it.
    struct Row {
        int32_t type;
        uint32_t flags;
        float alpha;
        uint32_t after;
    };
    // The two found rows of type 1 cover both directions of the inversion: without SHOWN the
    // element ends A | S, with SHOWN it ends as A. The last row shows that SCREEN is left alone on
    // an element that was not found.
    const Row rows[] = {
        {0, A | FI, 0.5f, A | S},                            // fading in: ends shown
        {0, A | S | FO, 0.5f, A},                            // fading out: ends hidden
        {1, F | FO, 0.0f, A | S},                            // found hidden object: findable, SHOWN inverted
        {1, F | S | ELEMENT_LINK | ELEMENT_SCREEN, 1.0f, A}, // LINK and SCREEN cleared
        {2, F, 0.0f, F},                                     // a found object of another type stays
        {0, S | ELEMENT_SCREEN, 1.0f, S},
    };
    // Row i overwrites element i, so the table may have no more rows than the six elements
    // ReadLevel creates.
    for (size_t i = 0; i < std::size(rows); ++i) {
        m_level->m_pElements[i].m_nType = rows[i].type;
        m_level->m_pElements[i].m_dwFlags = rows[i].flags;
        m_level->m_pElements[i].m_fAlpha = rows[i].alpha;
    }
    m_level->m_nCurrentStar = 0;
    m_level->OnLeaveLevel();
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(m_level->m_pElements[i].m_dwFlags, rows[i].after) << "element " << i;
    EXPECT_EQ(m_level->m_nCurrentStar, NO_STAR);
}

TEST_F(LevelPlayTest, AnArrowClickTakesItsExitOnceAndTheLevelCountEndsTheGame)
{
    ReadLevel();
    GiveCollisionQuads();
    CHiddenObjectsWorld& world = m_world.World();
    std::vector<int32_t> states;
    // Collects the state changes the world reports, so the end of the game can be checked as a
    // sequence: a second request would show up as a second entry.
    world.m_fnStateObserver = [&](int32_t state, StateChange) { states.push_back(state); };

    EXPECT_EQ(m_level->OnClick(325, 125), ERR_FAILED) << "outside the arrows phase";
    m_level->m_nPhase = PHASE_ARROWS;
    EXPECT_EQ(m_level->OnClick(20, 125), ERR_FAILED) << "not an arrow";
    EXPECT_EQ(m_level->OnClick(525, 125), 0) << "an arrow that is no exit is consumed";
    EXPECT_EQ(world.m_nRequestedLevel, -1);
    // SHOWN without ACTIVE: being visible is not enough for an arrow to take a click. The flags
    // are restored afterwards for the exit itself.
    m_level->m_pElements[3].m_dwFlags = S;
    EXPECT_EQ(m_level->OnClick(325, 125), ERR_FAILED) << "an inactive arrow";
    m_level->m_pElements[3].m_dwFlags = A | S;

    EXPECT_EQ(m_level->OnClick(325, 125), 0);
    EXPECT_EQ(world.m_nRequestedLevel, 1);
    // The request is cleared because a pending change would swallow the next click, and because
    // the last check needs to see that ending the game requests no level.
    world.m_nRequestedLevel = -1;

    // Exit 1 leads to level 2, the level count: the game ends, once.
    EXPECT_EQ(m_level->OnClick(425, 125), 0);
    // The second click is still consumed with 0, but the recorded states must hold a single entry.
    EXPECT_EQ(m_level->OnClick(425, 125), 0);
    EXPECT_EQ(states, std::vector<int32_t>{STATE_OUTRO_FADE});
    EXPECT_EQ(world.m_nRequestedLevel, -1);
}

TEST_F(LevelPlayTest, StarsArePlacedApartPickedAnewAndRewardByMode)
{
    ReadLevel();
    ASSERT_EQ(m_level->Load(), 0);
    ASSERT_EQ(m_level->m_nStarCount, 5) << "the compiled-in STARS_COUNT_PER_LEVEL";
    // Two stars are kept at least two pick radii apart, about 45.25 here, so their pick circles
    // can touch but not overlap and one click cannot fit two stars.
    const float r = m_world.World().m_pStars->m_fPickRadius;
    m_level->m_nPhase = 0;
    m_level->PlaceStars();
    for (uint32_t i = 0; i < 5; ++i) {
        const CLevelStar& s = m_level->m_pStarList[i];
        // The margins are the star's half width on a 1024 x 768 scene: x from 16 up to 1008 and y
        // from 16 up to 752, so no star is cut off at the edge.
        EXPECT_TRUE(s.m_fX >= 16.0f && s.m_fX < 1024.0f - 16.0f && s.m_fY >= 16.0f && s.m_fY < 768.0f - 16.0f);
        EXPECT_EQ(s.m_dwFlags, A | S);
        for (uint32_t k = 0; k < i; ++k)
            EXPECT_GE(std::hypot(s.m_fX - m_level->m_pStarList[k].m_fX, s.m_fY - m_level->m_pStarList[k].m_fY), 2 * r);
    }
    // A single draw could differ from the current star by luck; twenty picks among five stars make
    // a repeat very likely if the current one were not excluded.
    for (int pick = 0; pick < 20; ++pick) {
        const uint16_t before = m_level->m_nCurrentStar;
        m_level->PickNextStar();
        ASSERT_LT(m_level->m_nCurrentStar, 5);
        EXPECT_NE(m_level->m_nCurrentStar, before);
        EXPECT_EQ(m_level->m_pStarList[m_level->m_nCurrentStar].m_dwFlags, A | FI);
    }

    // The pick radius at width 32 is 22.63: the star is taken at 22.6 and missed at 22.7.
    CLevelStar& star = m_level->m_pStarList[m_level->m_nCurrentStar];
    // The miss is tried first, while the star is still available, and must leave the hint count
    // alone. The hit then follows on the same star.
    EXPECT_EQ(m_level->OnClick(star.m_fX + 22.7f, star.m_fY), ERR_FAILED);
    EXPECT_EQ(m_world.World().m_pHint->m_nHintCount, 0);
    EXPECT_EQ(m_level->OnClick(star.m_fX + 22.6f, star.m_fY), 0);
    EXPECT_EQ(star.m_dwFlags & (F | FO), F | FO);
    // The star was still fading in when it was taken; its fade-out nevertheless begins at full
    // alpha.
    EXPECT_EQ(star.m_fAlpha, 1.0f);
    EXPECT_EQ(m_world.World().m_pHint->m_nHintCount, 1) << "story mode: a hint";
    const uint16_t found = m_level->m_nCurrentStar;
    EXPECT_EQ(m_level->OnClick(star.m_fX, star.m_fY), ERR_FAILED) << "a found star is not taken again";

    // A hint used with none left arms the next star in story mode.
    m_level->UseHint();
    EXPECT_EQ(m_level->m_nCurrentStar, found) << "a hint is left";
    m_world.World().m_pHint->m_nHintCount = 0;
    m_level->UseHint();
    EXPECT_NE(m_level->m_nCurrentStar, found);

    // Timed mode: the next star at once, no hint.
    m_world.Game().m_nMode = MODE_TIMED;
    // The reference and the index are taken before the click, because the click itself moves
    // m_nCurrentStar on.
    CLevelStar& next = m_level->m_pStarList[m_level->m_nCurrentStar];
    const uint16_t current = m_level->m_nCurrentStar;
    EXPECT_EQ(m_level->OnClick(next.m_fX, next.m_fY), 0);
    EXPECT_NE(m_level->m_nCurrentStar, current);
    EXPECT_EQ(m_world.World().m_pHint->m_nHintCount, 0);

    // Stars are out of play in the arrows phase.
    m_level->m_nPhase = PHASE_ARROWS;
    CLevelStar& armed = m_level->m_pStarList[m_level->m_nCurrentStar];
    EXPECT_EQ(m_level->OnClick(armed.m_fX, armed.m_fY), ERR_FAILED);
}

TEST_F(LevelPlayTest, NoStarOrOneStarAndTheEntryRule)
{
    ReadLevel();
    // One entry into a level: the star count, mode and hints before it, and whether a star is
    // armed and how many hints there are after it.
    struct Case {
        uint16_t stars;
        int32_t mode;
        uint16_t hints;
        bool miniGame;
        bool armed; // a star is current after the entry
        uint16_t hintsAfter;
    };
    // In normal mode a star is armed if there is one and no hint is left. In timed mode the hints
    // do not matter, but a mini-game arms none. Timed mode also lifts the hints to at least 1
    // outside a mini-game: 0 becomes 1, 2 stays 2, even in a level with no stars.
    const Case cases[] = {
        {0, MODE_NORMAL, 0, false, false, 0}, {1, MODE_NORMAL, 0, false, true, 0}, {5, MODE_NORMAL, 0, false, true, 0},
        {5, MODE_NORMAL, 2, false, false, 2}, {5, MODE_TIMED, 0, false, true, 1},  {5, MODE_TIMED, 2, false, true, 2},
        {5, MODE_TIMED, 0, true, false, 0},   {0, MODE_TIMED, 0, false, false, 1}, {1, MODE_TIMED, 0, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stars << " stars, mode " << c.mode << ", hints " << c.hints
                                        << (c.miniGame ? ", mini-game" : ""));
        m_world.Game().m_nMode = c.mode;
        m_world.World().m_pHint->m_nHintCount = c.hints;
        m_level->miniGame = c.miniGame;
        // Star list, current star and phase are set anew for each case, as the entry before it may
        // have armed a star and changed the phase.
        m_level->m_pStarList = std::make_unique<CLevelStar[]>(c.stars);
        m_level->m_nStarCount = c.stars;
        m_level->m_nCurrentStar = NO_STAR;
        m_level->m_nPhase = 0;
        m_level->StartPhase(PHASE_ENTER);
        EXPECT_EQ(m_level->m_nCurrentStar != NO_STAR, c.armed);
        EXPECT_EQ(m_world.World().m_pHint->m_nHintCount, c.hintsAfter);
        if (c.stars == 1) {
            // With one star there is no different one to draw, so picking has to accept the
            // current star again rather than search for another.
            m_level->PickNextStar();
            EXPECT_EQ(m_level->m_nCurrentStar, 0) << "the one star comes again";
        }
    }
}

TEST_F(LevelPlayTest, PickingEndsWhenTheGeneratorRepeatsItself)
{
    ReadLevel();
    m_level->m_pStarList = std::make_unique<CLevelStar[]>(3);
    m_level->m_nStarCount = 3;
    // Star 0 is current and 0 is also what the generator will draw, so every draw repeats the
    // current star. Picking that simply drew until the star differed would never return.
    m_level->m_nCurrentStar = 0;
    // A state of zeros draws 0 for ever: the star after the current one is taken.
    WorldData* wd = m_world.Data();
    std::fill(std::begin(wd->m_anRandomState), std::end(wd->m_anRandomState), 0u);
    wd->m_nRandomIndex = 0;
    m_level->PickNextStar();
    EXPECT_EQ(m_level->m_nCurrentStar, 1);
}

TEST_F(LevelPlayTest, AFixedZoomKeepsTheStarsInWhatTheFitZoomShows)
{
    ReadLevel([](LevelCommonPart& part) { part.views[0].zoomMode = 1; });
    m_level->m_nCurrentView = 0;
    m_level->m_nPhase = 0;
    m_level->m_fRefHeight = 600.0f;
    m_level->m_pStarList = std::make_unique<CLevelStar[]>(40);
    m_level->m_nStarCount = 40;
    // A tiny radius asks for a spacing of just 2, so the forty stars spread over the whole
    // permitted area and the rightmost one comes close to its bound.
    m_world.World().m_pStars->m_fPickRadius = 1.0f;
    CHiddenObjectsWorld& world = m_world.World();
    // The bars leave 1024 - 60 = 964 by 768 - 45 = 723. The ratios 0.9414 and 1.205 are both
    // divided by the larger one, which gives 0.78125 and 1, and the missing 0.21875 of the width
    // is what the stars must keep out of.
    world.m_pWorldData->m_wRealWidth = 1024;
    world.m_pWorldData->m_wRealHeight = 768;
    world.m_pToolbar = new CToolbar(world.m_pWorldData);
    world.m_pToolbar->m_fMenubarWidth = 60.0f;
    world.m_pToolbar->m_fBarHeight = 45.0f;
    // fx = 964 / 1024 and fy = 723 / 600 become 0.78125 and 1; the fit zoom without the bars is
    // 768 / 600, so the right bound moves in by 1024 x 0.21875 / 1.28 = 175.
    m_level->PlaceStars();
    // The right bound is 1024 less the half width 16 and the 175, so 833. The lower limit of 700
    // guards against an area cut too far; the world seeds its generator with a fixed number, so
    // the places are the same on every run.
    float right = 0.0f;
    for (uint32_t i = 0; i < 40; ++i)
        right = std::max(right, m_level->m_pStarList[i].m_fX);
    EXPECT_LT(right, 1008.0f - 175.0f);
    EXPECT_GT(right, 700.0f);
}

TEST_F(LevelPlayTest, PlacementInATooSmallAreaEnds)
{
    ReadLevel();
    m_level->m_pStarList = std::make_unique<CLevelStar[]>(200);
    m_level->m_nStarCount = 200;
    // A radius of 300 asks for 600 between stars, which 200 of them cannot have on this scene.
    // Placement must give up the spacing after some tries, and still leave every star active and
    // shown.
    m_world.World().m_pStars->m_fPickRadius = 300.0f;
    m_level->PlaceStars();
    for (uint32_t i = 0; i < 200; ++i)
        EXPECT_EQ(m_level->m_pStarList[i].m_dwFlags, A | S);
}

TEST_F(LevelPlayTest, StarsFadeByTheTickAndSettle)
{
    ReadLevel();
    m_world.Game().m_fStarsFadeInSpeed = 0.3f;
    m_world.Game().m_fObjectsFadeOutSpeed = 0.6f;
    m_level->m_pStarList = std::make_unique<CLevelStar[]>(2);
    m_level->m_nStarCount = 2;
    m_level->m_nPhase = 0;
    m_level->m_nCurrentStar = 0;
    // The fields are x, y, z, flags and alpha. Star 0 fades in from 0 while star 1 fades out from
    // 1, so one call has to handle both directions.
    m_level->m_pStarList[0] = {0, 0, 0, A | FI, 0.0f};
    m_level->m_pStarList[1] = {0, 0, 0, A | S | FO, 1.0f};
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(m_level->UpdateStarFade());
    // Star 0 has gone 0.3, 0.6, 0.9 and is still fading. Star 1 went to 0.4 and would then pass
    // below 0, so it was held at 0 and lost both SHOWN and FADE_OUT.
    EXPECT_FLOAT_EQ(m_level->m_pStarList[0].m_fAlpha, 0.9f);
    EXPECT_EQ(m_level->m_pStarList[0].m_dwFlags, A | FI);
    EXPECT_EQ(m_level->m_pStarList[1].m_fAlpha, 0.0f);
    EXPECT_EQ(m_level->m_pStarList[1].m_dwFlags, A);
    // The fourth step would reach 1.2; alpha is held at exactly 1 and FADE_IN gives way to SHOWN.
    m_level->UpdateStarFade();
    EXPECT_EQ(m_level->m_pStarList[0].m_fAlpha, 1.0f);
    EXPECT_EQ(m_level->m_pStarList[0].m_dwFlags, A | S);
}

TEST_F(LevelPlayTest, ProfileRecordsAreByteExactAndRoundTrip)
{
    ReadLevel([](LevelCommonPart& part) { part.views[1].intro = {5, 1, 7, 1}; });
    m_level->m_nPhase = PHASE_QUIZ;
    m_level->m_nCurrentView = 1;
    m_level->m_nIntroText = 9;
    m_level->PushMessage(0x11);
    m_level->PushMessage(0x22);
    m_level->m_bStopped = 1;
    // Cleared elements make the layered part predictable: eight zero bytes for each, flags and
    // then alpha.
    for (uint32_t i = 0; i < m_level->m_nElements; ++i)
        m_level->m_pElements[i] = CScreenElement{};
    BufferStream state;
    ASSERT_EQ(m_level->SaveState(&state), 0);
    Bytes expected = {6, 0, 0, 0};
    expected.resize(4 + 8 * 6, 0); // six elements of flags 0 and alpha 0
    // Numbers are little-endian. The queue is stored as its count, 2, followed by its ids. A text
    // takes ten bytes: a 4-byte id, one byte, the 4-byte reserved value and one more byte, with an
    // id of -1 where there is none.
    const Bytes tail = {
        7,    0,    0,    0,    1, 0, 0, 0, 9, 0, 0,    0,    2,    0,    0, 0, 0x11, 0, 0, 0,
        0x22, 0,    0,    0,                      // phase, view, intro, queue
        1,    0,    2,    0,    0, 0,             // stopped, time-out, V
        0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, // view 0 intro
        0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, // entry
        0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, // leave
        5,    0,    0,    0,    1, 7, 0, 0, 0, 1, // view 1 intro
        0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,    0, 0, 0,
    };
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(state.m_bytes, expected);
    // The 22 are four 4-byte fields, two single-byte flags and the 4-byte view count; then 4 for
    // each of two queued ids and 30 for the three texts of each view. The record comes to 142
    // bytes.
    EXPECT_EQ(state.m_bytes.size(), 4u + 8 * 6 + 22 + 4 * 2 + 30 * 2);

    TestLevel copy(m_world.Data(), 0);
    {
        // This body has no intro text, so the reserved value 7 found after loading can have come
        // from the saved state alone.
        BufferStream body(LevelBody(Elements({11, 1, 1, OBJECT_TYPE_AO, OBJECT_TYPE_AO, OBJECT_TYPE_AO}), [] {
            LevelCommonPart part;
            part.exits = {{3, 1}, {4, 2}};
            part.views.resize(2);
            for (LevelViewCommon& view : part.views)
                view.exitSounds = {LEVEL_NO_SOUND, LEVEL_NO_SOUND};
            return part;
        }()));
        ASSERT_EQ(copy.LoadFromRaw(&body), 0);
    }
    // A current star is set beforehand so that its reset by LoadState can be seen.
    copy.m_nCurrentStar = 3;
    BufferStream back(state.m_bytes);
    ASSERT_EQ(copy.LoadState(&back, 1), 0);
    EXPECT_EQ(copy.m_nPhase, PHASE_QUIZ);
    EXPECT_EQ(copy.m_nCurrentView, 1);
    EXPECT_EQ(copy.FrontMessage(), 0x11);
    EXPECT_EQ(copy.m_nMessageCount, 2u);
    EXPECT_EQ(copy.GetView(1)->m_IntroText.m_nTextReserved, 7);
    EXPECT_EQ(copy.m_nCurrentStar, NO_STAR);

    // Refused: a phase the level cannot be in, a view beyond V, 2^31 ids, another view count.
    struct Bad {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // The offset of the phase, past the element count and six elements. The view is 4 further on
    // and the queue count 12; the view count follows the four fields, two ids and two flags, at
    // 26.
    const size_t at = 4 + 8 * 6;
    const Bad bads[] = {
        {"phase 5", at, 5},
        {"view 2 of 2", at + 4, 2},
        {"2^31 ids", at + 12, 0x80000000u},
        {"three views", at + 24 + 2, 3},
    };
    for (const Bad& bad : bads) {
        SCOPED_TRACE(bad.what);
        // Each case starts from the good record and damages one field, so a refusal can be put
        // down to that field. A count of 2^31 ids would need 2^33 bytes, which wraps to 0 in 32
        // bits, so a size check in that width would let it through.
        Bytes bytes = state.m_bytes;
        WriteLE32(&bytes[bad.offset], bad.value);
        BufferStream stream(bytes);
        EXPECT_EQ(copy.LoadState(&stream, 1), ERR_FAILED);
    }

    // Record 2: the layered current part (no snapshot), the ambient timers, the stars.
    m_level->m_aAmbientTimers[0] = {1.0f, 2.0f};
    // The finished marks belong to the view, and view 1 is the current one, so that is where the
    // record takes them from.
    m_level->GetView(1)->m_aAmbient[1].m_bFinished = 1;
    m_level->m_pStarList = std::make_unique<CLevelStar[]>(1);
    m_level->m_nStarCount = 1;
    m_level->m_pStarList[0] = {1.0f, 2.0f, 0.0f, A | S, 0.5f};
    m_level->m_nCurrentStar = 0;
    BufferStream current;
    ASSERT_EQ(m_level->SaveCurrent(&current), 0);
    // The snapshot field takes 4 bytes and each ambient 9, two floats and the finished mark. That
    // puts the star count at offset 22, the current star at 24 and the 20-byte star at 26.
    const Bytes record2 = {
        0, 0, 0,    0,                                           // no snapshot
        0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0,                      // ambient 0
        0, 0, 0,    0,    0, 0, 0, 0,    1,                      // ambient 1 finished
        1, 0, 0,    0,                                           // S 1, current 0
        0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0, 3, 0, 0, 0, // x, y, z, flags
        0, 0, 0,    0x3F,                                        // alpha
    };
    EXPECT_EQ(current.m_bytes, record2);

    // Loaded into a level of five stars: the stored count is kept; a current star beyond it is none.
    ASSERT_EQ(copy.Load(), 0);
    ASSERT_EQ(copy.m_nStarCount, 5);
    BufferStream read(record2);
    ASSERT_EQ(copy.LoadCurrent(&read, 1), 0);
    EXPECT_EQ(copy.m_nStarCount, 1);
    EXPECT_EQ(copy.m_nCurrentStar, 0);
    EXPECT_EQ(copy.m_pStarList[0].m_fAlpha, 0.5f);
    EXPECT_EQ(copy.GetView(1)->m_aAmbient[1].m_bFinished, 1);
    Bytes beyond = record2;
    // Index 1 equals the star count and is the smallest index out of range, so the check has to be
    // strict.
    beyond[24] = 1; // current star 1 of 1
    BufferStream readBeyond(beyond);
    ASSERT_EQ(copy.LoadCurrent(&readBeyond, 1), 0);
    EXPECT_EQ(copy.m_nCurrentStar, NO_STAR);
    copy.Unload();
}

TEST_F(LevelPlayTest, AmbientTimersRestartAtEveryPhaseAndLeaveAndResumeFinishedLoops)
{
    ReadLevel([](LevelCommonPart& part) {
        part.views[0].ambient[0] = {30.0f, 90.0f, 5, 1};
        part.views[0].ambient[1] = {10.0f, 10.0f, LEVEL_NO_SOUND, 0};
    });
    m_level->m_nCurrentView = 0;
    // Two draws at every phase start, even for a missing sound.
    SeedRandom(m_world.Data(), 1);
    m_level->StartPhase(0);
    // The generator's index serves as a draw counter: after the same seed, two plain draws must
    // leave it where the phase start did. The second ambient has neither a sound nor a range, yet
    // it still costs its draw.
    const uint32_t drawsAfterPhase = m_world.Data()->m_nRandomIndex;
    SeedRandom(m_world.Data(), 1);
    NextRandom(m_world.Data());
    NextRandom(m_world.Data());
    EXPECT_EQ(m_world.Data()->m_nRandomIndex, drawsAfterPhase);
    const float delay = m_level->m_aAmbientTimers[0].m_fDelay;
    EXPECT_TRUE(delay >= 30.0f && delay < 90.0f) << delay;
    EXPECT_EQ(m_level->m_aAmbientTimers[1].m_fDelay, 10.0f);

    CLevelView* view = m_level->GetView(0);
    view->m_aAmbient[0].m_bFinished = 1;
    view->m_aAmbient[1].m_bFinished = 1;
    // A delay still to run is set, so that 0 after the reset shows the loop is due at once. The
    // one-shot is finished as well, but just the ambient marked as a loop may start again.
    m_level->m_aAmbientTimers[0] = {5.0f, 50.0f};
    m_level->ResetAmbientSounds();
    EXPECT_EQ(view->m_aAmbient[0].m_bFinished, 0) << "a finished loop starts again";
    EXPECT_EQ(m_level->m_aAmbientTimers[0].m_fDelay, 0.0f);
    EXPECT_EQ(view->m_aAmbient[1].m_bFinished, 1) << "a one-shot stays finished";
}

TEST_F(LevelPlayTest, SoundsPlayOnlyFromTheTableAndTheExitSoundIsKeptOverTheChange)
{
    // Exit 0 sounds entry 1, exit 1 an index beyond the table; the ambient loop is entry 0.
    ReadLevel([](LevelCommonPart& part) {
        part.views[0].exitSounds = {1, 7};
        part.views[0].ambient[0] = {0.0f, 0.0f, 0, 1};
        part.views[0].timeOutSound = 9;
    });
    GiveCollisionQuads();
    m_level->m_nCurrentView = 0;
    CRecordingAudioEngine audio(m_world.Data());
    CHiddenObjectsWorld& world = m_world.World();
    world.m_pAudioEngine = &audio;
    GameData& gd = m_world.Game();
    SoundEntry table[2] = {};
    for (SoundEntry& entry : table)
        entry = {audio.CreateSound(0, 0), SOUND_STATE_REGISTERED};
    // The level reads the sounds from the game state here, while the stars use the world's own
    // copy of the game data; that copy is filled further down, before the stars play.
    gd.m_pSounds = table;
    gd.m_nSoundCount = 2;
    gd.m_fSoundVolume = 1.0f;
    const auto plays = [&](int entry) { return static_cast<CRecordingSound*>(table[entry].m_pSound)->m_calls.plays; };

    // The ambient loop plays once its delay has passed, then waits for a re-arm.
    m_level->StartPhase(0);
    // The delay range is 0 to 0, so the first update plays the loop at once. The second must not
    // call play again, or the sound would restart on every frame.
    m_level->UpdateAmbientSounds();
    EXPECT_EQ(plays(0), 1);
    m_level->UpdateAmbientSounds();
    EXPECT_EQ(plays(0), 1);

    m_level->m_nPhase = PHASE_ARROWS;
    EXPECT_EQ(m_level->OnClick(325, 125), 0);
    EXPECT_EQ(m_level->OnClick(325, 125), 0) << "the change is on its way: nothing again";
    EXPECT_EQ(plays(1), 1);
    EXPECT_EQ(table[1].m_nState, SOUND_STATE_MARKED);
    // The pending request is cleared, otherwise the click on exit 1 would be ignored like the
    // repeated one above.
    world.m_nRequestedLevel = -1;
    // Exit 1 ends the game: its sound is beyond the table (none); the ambient loop stops and its
    // entry is kept over the change.
    EXPECT_EQ(m_level->OnClick(425, 125), 0);
    EXPECT_EQ(plays(0) + plays(1), 2);
    EXPECT_EQ(table[0].m_nState, SOUND_STATE_MARKED);
    EXPECT_EQ(static_cast<CRecordingSound*>(table[0].m_pSound)->m_calls.stops, 1);

    // The stars' sound: none is silent, a table entry plays. The stars reach the table through
    // the world, as the hint does.
    world.m_GameData.m_pSounds = table;
    world.m_GameData.m_nSoundCount = 2;
    CStars* stars = world.m_pStars;
    // Two ways of having no sound: the value for none, and 2, which is the table's count and thus
    // the first index past its end.
    stars->m_nSound = 0xFFFF;
    stars->PlaySound();
    stars->m_nSound = 2;
    stars->PlaySound();
    EXPECT_EQ(plays(0) + plays(1), 2);
    stars->m_nSound = 0;
    stars->PlaySound();
    EXPECT_EQ(plays(0), 2);

    // Table and engine are locals and end before the fixture's world does. The pointers to the
    // table are cleared first, then the sounds go back to the engine that made them, and last the
    // world lets go of the engine.
    gd.m_pSounds = world.m_GameData.m_pSounds = nullptr;
    gd.m_nSoundCount = world.m_GameData.m_nSoundCount = 0;
    for (SoundEntry& entry : table)
        audio.DestroySound(entry.m_pSound);
    world.m_pAudioEngine = nullptr;
}

TEST_F(LevelPlayTest, ArrowsAndTheStarAreDrawnShownOrAtTheirFade)
{
    ReadLevel();
    ASSERT_EQ(m_level->Load(), 0);
    C3DObject* mesh = m_level->m_pDisplayObject;
    ASSERT_EQ(mesh->Create(6, 24, 24), 0);
    // Elements 3 to 5 are arrows: shown, fading out at half, hidden; element 1 is no arrow.
    m_level->m_pElements[4].m_dwFlags = A | S | FO;
    m_level->m_pElements[4].m_fAlpha = 0.5f;
    m_level->m_pElements[5].m_dwFlags = A;
    CRecordingEngine& engine = m_world.Engine();
    // Earlier draws are dropped so that the list holds just those of RenderArrows, in element
    // order.
    engine.m_draws.clear();
    m_level->RenderArrows();
    ASSERT_EQ(engine.m_draws.size(), 2u);
    EXPECT_EQ(engine.m_draws[0].group, 3);
    EXPECT_EQ(engine.m_draws[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(engine.m_draws[1].group, 4);
    // The alpha byte is cut, not rounded: 0.5 x 255 = 127.5 gives 0x7F, and the star's 0.25 x 255
    // = 63.75 below gives 0x3F. The colour stays white.
    EXPECT_EQ(engine.m_draws[1].color, 0x7FFFFFFFu);

    // The star: at the scene's translation plus its place times the zoom, turned by its angle.
    PakWriter pak;
    pak.Add("textures/buttons.modes.png", std::string_view("p"));
    // The star's mesh is loaded in a second world with its own renderer, so its draws are recorded
    // there and not in the engine checked above.
    ScreenTestWorld screens;
    screens.Engine().m_fakePictures[u"textures/buttons.modes.png"] = {64, 64, 32};
    screens.UseArchive(pak);
    CStars* stars = m_world.World().m_pStars;
    CStars loaded(screens.Data());
    ASSERT_EQ(loaded.Load(), 0);
    // The object is lent to the world's stars and still belongs to the loaded ones. The pointer
    // must be cleared before Unload, or the world would keep a mesh that is gone.
    stars->m_pStarObject = loaded.m_pStarObject;
    m_level->m_pStarList = std::make_unique<CLevelStar[]>(1);
    m_level->m_nStarCount = 1;
    m_level->m_nCurrentStar = 0;
    m_level->m_pStarList[0] = {100.0f, 50.0f, 0.0f, A | FI, 0.25f};
    m_level->m_nPhase = 0;
    m_level->m_fStarAngle = 0.0f;
    m_world.World().m_fZoom = 2.0f;
    m_world.Game().m_mtxScene.m[12] = 10.0f;
    m_level->RenderStar();
    ASSERT_EQ(screens.Engine().m_draws.size(), 1u);
    const RecordedDraw& draw = screens.Engine().m_draws[0];
    EXPECT_EQ(draw.color, 0x3FFFFFFFu);
    // x is 10 + 100 x 2 = 210 and y is 0 + 50 x 2 = 100: the zoom scales the star's place but not
    // the scene's translation.
    EXPECT_EQ(draw.matrix.m[12], 210.0f);
    EXPECT_EQ(draw.matrix.m[13], 100.0f);
    m_level->m_nPhase = PHASE_ARROWS;
    m_level->RenderStar();
    EXPECT_EQ(screens.Engine().m_draws.size(), 1u) << "out of play in the arrows phase";
    stars->m_pStarObject = nullptr;
    loaded.Unload();
}

TEST_F(LevelPlayTest, OpenLoadsBothMeshesAndPlacesTheStarsWhenNoneIsCurrent)
{
    ReadLevel();
    ASSERT_EQ(m_level->Load(), 0);
    std::vector<uint8_t> mesh;
    std::string error;
    ASSERT_TRUE(
        Mesh3dxWriter::Build(BuildQuadMesh({{"q.png", 50, 50, 10, 10}, {"q.png", 80, 50, 10, 10}}), 16, mesh, error))
        << error;
    PakWriter pak;
    pak.Add("q.png", std::string_view("p"));
    pak.Add("_raw.full.Win32/_level_0.obj.3dx", mesh);
    m_world.Engine().m_fakePictures[u"q.png"] = {8, 8, 32};
    m_world.UseArchive(pak);
    // The display mesh alone is in the archive. A half-successful Open has to fail and leave the
    // level marked as not loaded.
    EXPECT_EQ(m_level->Open(), ERR_FAILED) << "no collision mesh";
    EXPECT_EQ(m_level->m_bObjectsLoaded, 0);
    pak.Add("_raw.full.Win32/_level_0.col.3dx", mesh);
    m_world.UseArchive(pak);
    m_level->m_nPhase = 0;
    ASSERT_EQ(m_level->Open(), 0);
    EXPECT_EQ(m_level->m_bObjectsLoaded, 1);
    EXPECT_EQ(m_level->m_pDisplayObject->m_nGroups, 2u);
    EXPECT_EQ(m_level->m_pCollisionObject->m_nGroups, 2u);
    for (uint32_t i = 0; i < m_level->m_nStarCount; ++i)
        EXPECT_EQ(m_level->m_pStarList[i].m_dwFlags, A | S) << "placed";

    // Opened again with a star in play: the stars stay where they are.
    ASSERT_EQ(m_level->Close(), 0);
    EXPECT_EQ(m_level->m_bObjectsLoaded, 0);
    // A current star tells Open that the stars are in play. Star 0 gets flags of 0 as a marker,
    // since placing it again would set A | S and so give itself away.
    m_level->m_nCurrentStar = 1;
    const float x = m_level->m_pStarList[0].m_fX;
    m_level->m_pStarList[0].m_dwFlags = 0;
    ASSERT_EQ(m_level->Open(), 0);
    EXPECT_EQ(m_level->m_pStarList[0].m_fX, x);
    EXPECT_EQ(m_level->m_pStarList[0].m_dwFlags, 0u);
    m_level->Close();
}

TEST_F(LevelPlayTest, TimerRulesAndTheIntroText)
{
    ReadLevel([](LevelCommonPart& part) { part.views[0].intro = {40, 0, 0, 0}; });
    // A time-out left from an earlier run must be cleared when a timer starts; when time runs out,
    // the level is both marked so and stopped.
    m_level->m_bTimeOut = 1;
    m_level->StartTimer(5);
    EXPECT_EQ(m_level->m_bTimeOut, 0);
    EXPECT_TRUE(m_level->OnTimeOut());
    EXPECT_EQ(m_level->m_bStopped, 1);
    EXPECT_EQ(m_level->m_bTimeOut, 1);

    EXPECT_EQ(m_level->GetIntroText(0), 40);
    // With the level's own intro text cleared, the second call depends on the view, whose text
    // does not repeat and has been used.
    m_level->m_nIntroText = -1;
    EXPECT_EQ(m_level->GetIntroText(0), -1) << "used once";
    EXPECT_EQ(m_level->GetIntroText(1), -1) << "a view without one";
}

} // namespace
