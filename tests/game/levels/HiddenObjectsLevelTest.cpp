// The hidden-object level: its part of the level file read and checked, and a view played through
// its phases with clicks on the objects' collision quads, the toolbar's names, ghosts, a link,
// the fall-through of empty phases, the shuffle, the quiz's answer and the profile record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/WideString.h"
#include "engine/render/3DObject.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/OverlayFade.h"
#include "game/levels/ScreenLayeredTimer.h"
#include "game/levels/Toolbar.h"
#include "game/world/SoundEntry.h"
#include "tests/game/levels/LevelTestWorld.h"
#include "tests/support/RecordingAudioEngine.h"
#include "tests/support/TestFont.h"
#include "tools/datakit/HiddenObjectsViewWriter.h"
#include "ui/screens/MenuDialog.h"
#include "ui/text/SymbolTable.h"
#include "ui/text/VorelFont.h"

namespace {

using Items = std::vector<std::pair<int32_t, int32_t>>;

// The tests below show type 0 collected in phase 0 and type 1 in phase 1, so these two values
// match the phase numbers. Type 11 stands at element 0 of most scenes as a background that refuses
// clicks.
constexpr int32_t XO = 0, HO = 1, GO = OBJECT_TYPE_GO, BG = 11;

// Element i of the scene: label 10 + i, and a collision quad of 50 x 50 at (100 i, 0).
LayeredDefinition Scene(const std::vector<int32_t>& types, const std::vector<int32_t>& labels = {})
{
    // A non-empty labels list is indexed by the element's number without a check, so it needs at
    // least as many entries as types.
    LayeredDefinition d;
    // The quads are 50 wide on a pitch of 100, so a click on one element's centre cannot fall on
    // its neighbour. Element 3 without labels gets label 13 and centre (325, 25), and covers x
    // from 300 to 350.
    for (size_t i = 0; i < types.size(); ++i)
        d.elements.push_back({0,
                              types[i],
                              ELEMENT_SHOWN | ELEMENT_ACTIVE,
                              labels.empty() ? static_cast<int32_t>(10 + i) : labels[i],
                              {100.0f * static_cast<float>(i) + 25.0f, 25.0f, 0.0f},
                              25.0f});
    return d;
}

// Two views: view 0 plays phase 0 (key, cup), phase 1 (two coins, a ring, the linked door, a
// ghost), phase 2 (nothing to collect) and the quiz; view 1 shows the arrows.
std::vector<HoViewPart> Views()
{
    // The vector gets its final size before v is bound to its first view; adding a view later
    // would leave v pointing into freed storage.
    std::vector<HoViewPart> views(2);
    HoViewPart& v = views[0];
    v.toolbarMaxVisible = 4;
    v.maxToolbarIds = 2;
    v.firstPhase = 0;
    // The 6 is an element index, the door of the eight-element scene. A scene used with these
    // views therefore needs at least seven elements, or CheckReferences refuses the link action.
    v.link = {ActionPair(6, 0)};
    v.linkPhase = PHASE_ENTER;
    // The string ids 90, 80, 81, 70 and 71 differ from one another, so an expectation on the
    // message queue tells exactly which event put a text there.
    v.linkText = {90, 0, 0, 0};
    v.phases[0].start = {80, 0, 0, 0};
    v.phases[0].done = {81, 0, 0, 0};
    v.phases[0].nextPhase = 1;
    v.phases[1].ghosts = 1;
    v.phases[1].nextPhase = 2;
    v.phases[1].extraSeconds = 5;
    // Phase 2 has no element of its type in the usual scene, so a run that leaves phase 1 passes
    // through here and arrives in the quiz without a click.
    v.phases[2].nextPhase = PHASE_QUIZ;
    v.ghostClickSound = 3;
    v.question = 50;
    v.layout = 1;
    // Answers 0, 1 and 3 get a text. Answer 2 keeps its default and counts as absent, which the
    // tests use to check that the arrangement handles a gap.
    v.answers[0].text = 60;
    v.answers[1].text = 61;
    v.answers[1].right = 1;
    v.answers[1].branches[0].message = 70;
    v.answers[1].branches[0].level = 1;
    v.answers[1].branches[0].sound = 16;
    // A right answer takes branch 0, so this branch 1 must stay without effect: choosing answer 1
    // has to request level 1 and queue text 70.
    v.answers[1].branches[1].view = 0;
    v.answers[3].text = 63;
    // Answer 3 is wrong and so takes branch 1, which leads to view 1. Answer 0 has no target in
    // either branch, and confirming it leads to the arrows.
    v.answers[3].branches[1].message = 71;
    v.answers[3].branches[1].view = 1;
    v.clickSounds = {0, 0, 0, 0};
    v.allFoundSounds = {2, 2, 2, 2};
    views[1].firstPhase = PHASE_ARROWS;
    return views;
}

LevelCommonPart Common(size_t views)
{
    // The number of views given here has to equal the number of view parts that LevelBytes
    // appends, since Make expects the level to use up its stream to the last byte.
    LevelCommonPart part;
    part.views.resize(views);
    return part;
}

// The level's part of its file after the header.
Bytes LevelBytes(const LayeredDefinition& scene, const LevelCommonPart& common, const std::vector<HoViewPart>& views)
{
    // The three parts must follow in this order, which is the order LoadFromRaw reads them in. The
    // checks are EXPECT and not ASSERT because an ASSERT cannot be used in a function that returns
    // a value.
    Bytes out;
    std::string error;
    EXPECT_TRUE(SceneDescriptionWriter::AppendLayered(out, scene, error)) << error;
    EXPECT_TRUE(LevelFileWriter::AppendCommon(out, common, error)) << error;
    for (const HoViewPart& view : views)
        EXPECT_TRUE(HiddenObjectsViewWriter::Append(out, view, error)) << error;
    return out;
}

// One quad group per element in both meshes, under the element's centre.
void GiveQuads(CHiddenObjectsLevel& level)
{
    // Element count, centres and radii come from the loaded level, so this must run after
    // LoadFromRaw. A failing ASSERT leaves this helper and not the test that called it.
    const uint32_t n = level.m_nElements;
    for (C3DObject* mesh : {level.m_pDisplayObject, level.m_pCollisionObject}) {
        ASSERT_NE(mesh, nullptr);
        // Space for one group, four corners and six indices per element: eight elements take 8
        // groups, 32 vertices and 48 indices.
        ASSERT_EQ(mesh->Create(n, 4 * n, 6 * n), 0);
        mesh->Lock();
        for (uint32_t e = 0; e < n; ++e) {
            const CVector3 c = level.m_pElements[e].m_vCenter;
            const float r = level.m_pElements[e].m_fRadius;
            const float x[4] = {c.x - r, c.x + r, c.x + r, c.x - r};
            const float y[4] = {c.y - r, c.y - r, c.y + r, c.y + r};
            for (uint32_t k = 0; k < 4; ++k)
                mesh->SetVertex(4 * e + k, x[k], y[k], 0.0f, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
            // Two triangles sharing the diagonal from corner 0 to corner 2.
            const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
            // The indices count from the start of the whole vertex buffer, not from the element's
            // own corners. Element 2 owns vertices 8 to 11, so its six indices, at places 12 to
            // 17, are 8, 9, 10, 8, 10, 11.
            for (uint32_t k = 0; k < 6; ++k)
                mesh->SetIndex(6 * e + k, 4 * e + quad[k]);
            // The group number is the element number. The drawing tests rely on this when they
            // read a recorded draw's group as an element.
            mesh->SetGroup(static_cast<int32_t>(e), 0, static_cast<int32_t>(4 * n), static_cast<int32_t>(6 * e), 6, 2,
                           PRIMITIVE_TRIANGLE_LIST, 0, -1);
        }
        mesh->Finalize(false);
    }
}

// Records the phases it is asked to start.
class CountingStarts : public CHiddenObjectsLevel {
public:
    using CHiddenObjectsLevel::CHiddenObjectsLevel;
    RESULT StartPhase(int32_t phase) override
    {
        // Recorded before the base class runs, so a start that fails is listed as well; the test
        // of empty phases counts just those.
        starts.push_back(phase);
        return CHiddenObjectsLevel::StartPhase(phase);
    }
    std::vector<int32_t> starts;
};

// A test builds a level with Make or MakeFixture, enters its view with AdvancePhase, then drives
// it with Click and Settle and reads the outcome through ToolbarItems, Queue and Flags. Click and
// Settle use m_level and the element meshes, so they need a Make first. The world, its toolbar and
// the game data last for the whole test, while the level is replaced at each Make.
class HiddenObjectsLevelTest : public ::testing::Test {
protected:
    HiddenObjectsLevelTest()
    {
        GameData& gd = m_world.Game();
        // With the time factor of 1 below, a found object loses a quarter of its opacity per
        // frame: 0.75 after one Move, which the drawing test sees as alpha 0xBF.
        gd.m_fObjectsFadeOutSpeed = 0.25f;
        gd.m_nMode = MODE_NORMAL;
        m_world.Data()->m_dTimeFactor = 1.0;
        // The same toolbar is reached through the world by the level and through m_toolbar by the
        // tests, so both see one list of names.
        m_world.World().m_pToolbar = m_toolbar = new CToolbar(m_world.Data());
        m_toolbar->m_fTextWidthMaxX = 1024.0f;
        m_toolbar->m_fFadeInSpeed = m_toolbar->m_fHighlightSpeed = m_toolbar->m_fFadeOutSpeed = 0.5f;
    }

    // Level 0 of two read from its bytes, its meshes made, no stars in play; the world in it.
    CHiddenObjectsLevel& Make(const Bytes& bytes, CHiddenObjectsLevel* made = nullptr)
    {
        CHiddenObjectsWorld& world = m_world.World();
        // Levels of an earlier Make are unloaded and deleted here, so a reference or pointer to
        // one of them must not be used after the next call. On the first call the null array ends
        // the loop at once.
        for (uint32_t i = 0; world.m_ppLevels && i < world.m_nLevelCount; ++i) {
            world.m_ppLevels[i]->Unload();
            delete world.m_ppLevels[i];
        }
        delete[] world.m_ppLevels;
        // Cleared so that SetLevels does not find a pointer to the array just deleted.
        world.m_ppLevels = nullptr;
        // A level passed in must come from new and have index 0: the world holds it from here on,
        // and the next Make deletes it.
        m_level = made ? made : new CHiddenObjectsLevel(m_world.Data(), 0);
        // Level 1 is never loaded here. It exists so that links, branches and exits have a second
        // level to ask for.
        m_world.SetLevels({m_level, new CHiddenObjectsLevel(m_world.Data(), 1)});
        m_world.World().m_nCurrentLevel = 0;
        EXPECT_EQ(m_level->Load(), 0);
        m_level->m_nStarCount = 0;
        m_level->m_pStarList.reset();
        BufferStream stream(bytes);
        EXPECT_EQ(m_level->LoadFromRaw(&stream), 0);
        // Nothing may be left over: a field that the writer puts out and the level does not read
        // would show up here as remaining bytes.
        EXPECT_EQ(stream.Remaining(), 0u);
        // Without these meshes there would be nothing for a click to hit or for Render to draw.
        GiveQuads(*m_level);
        return *m_level;
    }
    CHiddenObjectsLevel& MakeFixture()
    {
        // Elements by index: 0 background, 1 key, 2 cup, 3 and 4 the two coins sharing label 12, 5
        // ring, 6 the door that view 0 links, 7 ghost. The tests pass these indices to Click and
        // Flags.
        return Make(
            LevelBytes(Scene({BG, XO, XO, HO, HO, HO, HO, GO}, {-1, 10, 11, 12, 12, 13, 14, -1}), Common(2), Views()));
    }
    RESULT Click(uint32_t element)
    {
        m_toolbar->Update(); // a frame of play lays the names out before the click
        // The centre in the scene is passed as the point on the screen, which holds as long as a
        // test leaves the scene's matrix alone. The test of the pinned arrow sets its own matrices
        // and transforms its points itself.
        const CVector3 c = m_level->m_pElements[element].m_vCenter;
        return m_level->OnClick(c.x, c.y);
    }
    // Frames until the level is idle and its phase has led on (or 200 frames went by).
    void Settle()
    {
        // Reaching the limit is not reported as a failure, so a caller that depends on the phase
        // has to check m_nPhase afterwards.
        for (int frame = 0; frame < 200; ++frame) {
            m_toolbar->Update(); // its leaving names go, as each frame of play
            // Read before Move, so that a phase which changes during this frame gets at least one
            // more frame before the level counts as idle.
            const int32_t phase = m_level->m_nPhase;
            // An idle Move is not enough. In a phase with objects to collect, an empty toolbar
            // means the next phase is still to come, so the loop goes on until names are listed or
            // a phase past the collecting ones is reached.
            if (m_level->Move() == 0 && m_level->m_nPhase == phase && m_level->m_nLinkElement == -1 &&
                !m_level->m_bRestoring && (!ToolbarItems().empty() || phase >= PHASE_RECORDS))
                return;
        }
    }
    Items ToolbarItems() const
    {
        // Pairs of string id and remaining count, in the order of the toolbar's list, so a
        // comparison also checks the order of the names.
        Items items;
        for (const auto& item : m_toolbar->m_listItems)
            if (item->m_nCount > 0) // a name that left may still fade out
                items.emplace_back(item->m_nStringId, item->m_nCount);
        return items;
    }
    std::vector<int32_t> Queue()
    {
        // Reading empties the queue, so a test sees just the texts queued since its previous call.
        // An id of -1 at the front means that the queue is empty.
        std::vector<int32_t> ids;
        while (m_level->FrontMessage() != -1) {
            ids.push_back(m_level->FrontMessage());
            m_level->PopMessage();
        }
        return ids;
    }
    uint32_t Flags(uint32_t element) const { return m_level->m_pElements[element].m_dwFlags; }

    LevelTestWorld m_world;
    // Borrowed: the fixture does not delete the toolbar, which the world also points to.
    CToolbar* m_toolbar = nullptr;
    // The level of the latest Make, null before the first one.
    CHiddenObjectsLevel* m_level = nullptr;
};

TEST_F(HiddenObjectsLevelTest, ViewPartsAreReadInFileOrderAndEveryCutFails)
{
    std::vector<HoViewPart> views = Views();
    // The usual views leave these action and tooltip lists empty. Filling three of them checks
    // that lists with entries are read at their places as well.
    views[0].pin = {ActionPair(7, 0)};
    views[0].phases[3].openTooltip = {0};
    views[0].answers[1].branches[0].triggerTooltip = {ActionPair(3, 0)};
    const LayeredDefinition scene = Scene({BG, XO, XO, HO, HO, HO, HO, GO});
    const Bytes bytes = LevelBytes(scene, Common(2), views);
    CHiddenObjectsLevel& level = Make(bytes);
    auto* v = static_cast<CHiddenObjectsView*>(level.GetView(0));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_nToolbarMaxVisible, 4);
    EXPECT_EQ(v->m_nMaxToolbarIds, 2);
    EXPECT_EQ(v->m_nFirstPhase, 0);
    ASSERT_NE(v->m_pLinkAction, nullptr);
    EXPECT_EQ(v->m_pLinkAction->m_nCount, 1);
    EXPECT_EQ(v->m_pLinkAction->m_pEntries[0], ActionPair(6, 0));
    EXPECT_EQ(v->m_nLinkPhase, PHASE_ENTER);
    EXPECT_EQ(v->m_LinkText.m_nText, 90);
    EXPECT_EQ(v->m_pPinAction->m_pEntries[0], ActionPair(7, 0));
    EXPECT_EQ(v->m_aPhases[0].m_StartText.m_nText, 80);
    EXPECT_EQ(v->m_aPhases[0].m_DoneText.m_nText, 81);
    EXPECT_EQ(v->m_aPhases[1].m_bGhosts, 1);
    EXPECT_EQ(v->m_aPhases[1].m_nExtraSeconds, 5);
    EXPECT_EQ(v->m_aPhases[2].m_nNextPhase, PHASE_QUIZ);
    EXPECT_EQ(v->m_aPhases[3].m_pOpenTooltip->m_nCount, 1);
    EXPECT_EQ(v->m_nGhostClickSound, 3);
    EXPECT_EQ(v->m_nQuizQuestion, 50);
    EXPECT_EQ(v->m_nQuizLayout, 1);
    EXPECT_EQ(v->m_aAnswers[1].m_nAnswerText, 61);
    EXPECT_EQ(v->m_aAnswers[1].m_bCorrect, 1);
    EXPECT_EQ(v->m_aAnswers[1].m_aBranch[0].m_nMessage, 70);
    EXPECT_EQ(v->m_aAnswers[1].m_aBranch[0].m_aActions[BRANCH_TRIGGER_TOOLTIP]->m_nCount, 1);
    EXPECT_EQ(v->m_aAnswers[1].m_aBranch[0].m_nLevel, 1);
    EXPECT_EQ(v->m_aAnswers[1].m_aBranch[0].m_nSound, 16);
    // Answer 0 is wrong, so its branch 0 cannot be taken and keeps null pointers. Code that walks
    // the branches has to allow for that. Branch 1 has a list object even though the views give it
    // no entry.
    EXPECT_EQ(v->m_aAnswers[0].m_aBranch[0].m_aActions[BRANCH_SHOW], nullptr) << "a wrong answer's branch 0";
    EXPECT_NE(v->m_aAnswers[0].m_aBranch[1].m_aActions[BRANCH_SHOW], nullptr);
    EXPECT_EQ(v->m_aAnswers[3].m_aBranch[1].m_nView, 1);
    EXPECT_EQ(v->m_anAllFoundSounds[2], 2);
    auto* second = static_cast<CHiddenObjectsView*>(level.GetView(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_nFirstPhase, PHASE_ARROWS);

    // Sizes run from 0 to one byte short of the whole, so each proper prefix is tried and the last
    // byte must matter too.
    for (size_t size = 0; size < bytes.size(); ++size) {
        // A fresh level for each cut, since a failed read may leave one partly filled. Its
        // destructor then also has to cope with whatever was read before the cut.
        CHiddenObjectsLevel cut(m_world.Data(), 0);
        BufferStream stream(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
        ASSERT_EQ(cut.LoadFromRaw(&stream), ERR_FAILED) << "cut at " << size << " of " << bytes.size();
    }
}

TEST_F(HiddenObjectsLevelTest, PhasesLinksAndQuizTargetsMustNameWhatExists)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything; a change
        // must be written out with constants.
        void (*change)(std::vector<HoViewPart>&);
        const char* line; // nullptr: accepted
    };
    // The unchanged fixture comes first as a control. The limits follow from two levels and two
    // views: a view of 2 is refused, while a level of 2 is accepted as the end of the game and 3
    // is the first one refused.
    const Case cases[] = {
        {"the fixture", [](std::vector<HoViewPart>&) {}, nullptr},
        {"a first phase 5", [](std::vector<HoViewPart>& v) { v[0].firstPhase = 5; }, "view 0, first phase"},
        {"a first phase 14", [](std::vector<HoViewPart>& v) { v[1].firstPhase = PHASE_ENTER; }, "view 1, first phase"},
        {"a next phase 4", [](std::vector<HoViewPart>& v) { v[0].phases[3].nextPhase = 4; }, "view 0, next phase"},
        {"a negative next phase", [](std::vector<HoViewPart>& v) { v[0].phases[0].nextPhase = -1; },
         "view 0, next phase"},
        {"a link phase 5", [](std::vector<HoViewPart>& v) { v[0].linkPhase = 5; }, "view 0, link phase"},
        {"a link phase 3", [](std::vector<HoViewPart>& v) { v[0].linkPhase = 3; }, nullptr},
        {"a link view of V", [](std::vector<HoViewPart>& v) { v[0].linkView = 2; }, "view 0, link view"},
        {"a link to the game's end", [](std::vector<HoViewPart>& v) { v[0].linkLevel = 2; }, nullptr},
        {"a link level beyond it", [](std::vector<HoViewPart>& v) { v[0].linkLevel = 3; }, "view 0, link level"},
        {"a phase view beyond V", [](std::vector<HoViewPart>& v) { v[1].phases[2].view = 5; }, "view 1, phase view"},
        {"a phase level 9 of 2", [](std::vector<HoViewPart>& v) { v[0].phases[1].level = 9; }, "view 0, phase level"},
        {"a quiz branch level beyond the count",
         [](std::vector<HoViewPart>& v) { v[0].answers[3].branches[1].level = 3; }, "view 0, quiz branch level"},
        {"a quiz branch view of V", [](std::vector<HoViewPart>& v) { v[0].answers[1].branches[1].view = 2; },
         "view 0, quiz branch view"},
        {"a link on element 200 of 8", [](std::vector<HoViewPart>& v) { v[0].link = {ActionPair(200, 0)}; },
         "view 0, link action"},
        {"a tooltip 3 of 1 opened by a phase", [](std::vector<HoViewPart>& v) { v[0].phases[0].openTooltip = {3}; },
         "view 0, phase OpenTooltip"},
    };
    const std::u16string log = m_world.Folder().WindowsPath("refused.log");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a world of its own, so levels and tooltips of one case cannot affect the
        // next. The log stays in the fixture's folder, whose path is shared by the cases.
        LevelTestWorld world;
        StrCopyW(world.Data()->m_szLogPath, MAX_PATH_CHARS, log.c_str());
        // The previous case's lines must go, or an accepted case would find the log not empty and
        // a refused one might match an old line.
        std::filesystem::remove(m_world.Folder().Path() / "refused.log");
        std::vector<HoViewPart> views = Views();
        c.change(views);
        auto* level = new CHiddenObjectsLevel(world.Data(), 0);
        auto* other = new CHiddenObjectsLevel(world.Data(), 1);
        // This level is not read from bytes, so its view count is set by hand.
        other->m_nViewCount = 1;
        auto* tooltip = new CScreenLayeredTooltip(world.Data(), 0);
        world.SetLevels({level, other});
        // With a single tooltip, index 0 is the one that exists and the table's index 3 is out of
        // range.
        world.SetTooltips({tooltip});
        BufferStream stream(LevelBytes(Scene({BG, XO, XO, HO, HO, HO, HO, GO}), Common(2), views));
        // A reference to something that does not exist is no reading error: the bytes are accepted
        // here and the reference is refused by CheckReferences, once the other levels and tooltips
        // are in place.
        ASSERT_EQ(level->LoadFromRaw(&stream), 0);
        EXPECT_EQ(level->CheckReferences(), c.line ? ERR_FAILED : 0);
        std::ifstream file(m_world.Folder().Path() / "refused.log");
        std::stringstream text;
        text << file.rdbuf();
        // A refusal has to name the view and the field, so that the author of a level can find it.
        // An accepted level has to leave the log empty.
        if (c.line)
            EXPECT_NE(text.str().find(c.line), std::string::npos) << text.str();
        else
            EXPECT_TRUE(text.str().empty()) << text.str();
    }
}

// Plays view 0 from its entry to the quiz. The steps build on one another: each expectation on the
// toolbar or the queue assumes the clicks before it, so a step inserted in the middle changes what
// follows.
TEST_F(HiddenObjectsLevelTest, AViewPlaysItsPhasesThroughTheToolbarToTheQuiz)
{
    CHiddenObjectsLevel& level = MakeFixture();
    ASSERT_EQ(level.AdvancePhase(true, nullptr), 0);
    level.SnapshotFlags();
    EXPECT_EQ(level.m_nPhase, 0);
    EXPECT_EQ(ToolbarItems(), (Items{{10, 1}, {11, 1}}));
    EXPECT_EQ(m_toolbar->m_nMaxVisible, 4);
    EXPECT_EQ(Queue(), std::vector<int32_t>{80}) << "the start text";
    EXPECT_TRUE(Flags(6) & ELEMENT_LINK) << "the view's link action ran";

    EXPECT_EQ(Click(5), ERR_FAILED) << "a hidden object in the extras' phase";
    EXPECT_EQ(Click(0), ERR_FAILED) << "the background";
    EXPECT_EQ(Click(1), 0);
    EXPECT_TRUE(Flags(1) & ELEMENT_FOUND);
    EXPECT_TRUE(Flags(1) & ELEMENT_FADE_OUT);
    EXPECT_EQ(Click(1), ERR_FAILED) << "found already";
    EXPECT_EQ(ToolbarItems(), (Items{{11, 1}}));
    EXPECT_EQ(level.Move(), 3) << "the key fades";
    EXPECT_EQ(Click(2), 0);
    EXPECT_TRUE(ToolbarItems().empty());
    Settle();
    // Shown and fading are both cleared once the fade ends. A leftover fade flag would keep the
    // level busy, and a leftover shown flag would keep the key on the picture.
    EXPECT_FALSE(Flags(1) & (ELEMENT_SHOWN | ELEMENT_FADE_OUT)) << "faded out";

    // Phase 1: the coins once with their count, the ring; the linked door is not listed.
    ASSERT_EQ(level.m_nPhase, 1);
    // Elements 3 and 4 share label 12 and become one name with count 2. The door has the same type
    // and label 14, but as the link element it is left out of the list.
    EXPECT_EQ(ToolbarItems(), (Items{{12, 2}, {13, 1}}));
    EXPECT_EQ(Queue(), std::vector<int32_t>{81}) << "the done text of phase 0";
    // A ghost fades and is found without touching the toolbar.
    EXPECT_EQ(Click(7), 0);
    EXPECT_TRUE(Flags(7) & ELEMENT_FOUND);
    EXPECT_EQ(ToolbarItems(), (Items{{12, 2}, {13, 1}}));
    Settle();

    // The door: out and back, clicks consumed meanwhile, then the phase restarts.
    EXPECT_EQ(Click(6), 0);
    EXPECT_EQ(level.m_nLinkElement, 6);
    // The click returns 0 as if it had been used, which keeps it from reaching anything else, yet
    // the ring stays unfound while the door fades.
    EXPECT_EQ(Click(5), 0);
    EXPECT_FALSE(Flags(5) & ELEMENT_FOUND) << "consumed without effect";
    Settle();
    EXPECT_EQ(level.m_nLinkElement, -1);
    EXPECT_TRUE(Flags(6) & ELEMENT_SHOWN);
    // The door comes back shown, active and not found, so it can be clicked again, unlike a
    // collected object.
    EXPECT_TRUE(Flags(6) & ELEMENT_ACTIVE);
    EXPECT_FALSE(Flags(6) & ELEMENT_FOUND);
    EXPECT_EQ(level.m_nPhase, 1);
    EXPECT_EQ(Queue(), std::vector<int32_t>{90}) << "the link text";
    EXPECT_EQ(ToolbarItems(), (Items{{12, 2}, {13, 1}}));

    EXPECT_EQ(Click(3), 0);
    // One coin of two lowers the count and the name stays; it leaves when the second coin is
    // found.
    EXPECT_EQ(ToolbarItems(), (Items{{12, 1}, {13, 1}}));
    EXPECT_EQ(Click(4), 0);
    EXPECT_EQ(Click(5), 0);
    Settle();
    // Phase 2 has nothing to collect: the quiz follows.
    EXPECT_EQ(level.m_nPhase, PHASE_QUIZ);
    EXPECT_TRUE(level.IsQuiz());
    EXPECT_EQ(level.OnClick(25, 25), ERR_FAILED) << "the quiz takes its own clicks";
    // m_abQuizOrder gives the answer standing at each slot. Answer 2 is absent, so the three
    // present answers are expected at slots 1 to 3 in whatever order was drawn, and the absent one
    // at slot 0.
    std::set<int> slots;
    for (int s = 0; s < QUIZ_ANSWERS; ++s)
        if (level.m_abQuizOrder[s] != 2)
            slots.insert(s);
    EXPECT_EQ(slots, (std::set<int>{1, 2, 3})) << "three answers";

    EXPECT_EQ(level.OnQuizAnswer(), ERR_FAILED) << "none chosen";
    level.m_nQuizChoice = 3; // wrong: its branch 1 leads to view 1
    EXPECT_EQ(level.OnQuizAnswer(), 0);
    EXPECT_EQ(m_world.World().m_nRequestedView, 1);
    EXPECT_EQ(Queue(), std::vector<int32_t>{71});
    // Both requests are cleared so that the next answer's expectation cannot be met by what the
    // wrong answer left behind.
    m_world.World().m_nRequestedView = -1;
    m_world.World().m_nRequestedLevel = -1;
    level.m_nQuizChoice = 1; // right: branch 0 leads to level 1
    EXPECT_EQ(level.OnQuizAnswer(), 0);
    EXPECT_EQ(m_world.World().m_nRequestedLevel, 1);
    EXPECT_EQ(Queue(), std::vector<int32_t>{70});
}

TEST_F(HiddenObjectsLevelTest, EmptyPhasesAreSteppedOverAndAChainOfThemEndsInTheArrows)
{
    std::vector<HoViewPart> views(1);
    views[0].firstPhase = 2; // no collection objects
    views[0].phases[2].nextPhase = 1;
    views[0].phases[1].nextPhase = PHASE_ARROWS;
    CHiddenObjectsLevel& level = Make(LevelBytes(Scene({BG, HO}), Common(1), views));
    // Phase 2 finds no object and hands on to phase 1, where the one hidden object with label 11
    // is listed.
    level.AdvancePhase(true, nullptr);
    EXPECT_EQ(level.m_nPhase, 1);
    EXPECT_EQ(ToolbarItems(), (Items{{11, 1}}));

    // Phases 0 and 3 lead to each other, both empty: eight failed starts, then the arrows.
    {
        std::vector<HoViewPart> loop(1);
        loop[0].firstPhase = 0;
        loop[0].phases[0].nextPhase = 3;
        loop[0].phases[3].nextPhase = 0;
        // Make gives this level to the world, so it is not deleted here, and it stays usable until
        // the next Make.
        auto* counting = new CountingStarts(m_world.Data(), 0);
        Make(LevelBytes(Scene({BG, HO}), Common(1), loop), counting).AdvancePhase(true, nullptr);
        // PHASE_ENTER tries the first phase, 0, and fails; the seven starts after it alternate
        // between 3 and 0 and fail too. The ninth start is the arrows. Without such a bound, two
        // empty phases leading to each other would never end.
        EXPECT_EQ(counting->starts, (std::vector<int32_t>{PHASE_ENTER, 3, 0, 3, 0, 3, 0, 3, PHASE_ARROWS}));
        EXPECT_EQ(counting->m_nPhase, PHASE_ARROWS);
    }
    // So does a quiz without a present answer, and one without a question.
    for (const int32_t quizQuestion : {-1, 5}) {
        std::vector<HoViewPart> loop(1);
        loop[0].firstPhase = 0;
        loop[0].phases[0].nextPhase = 3;
        loop[0].phases[3].nextPhase = quizQuestion == -1 ? 0 : PHASE_QUIZ;
        loop[0].question = quizQuestion;
        CHiddenObjectsLevel& endless = Make(LevelBytes(Scene({BG, HO}), Common(1), loop));
        endless.AdvancePhase(true, nullptr);
        EXPECT_EQ(endless.m_nPhase, PHASE_ARROWS) << "question " << quizQuestion;
    }
}

TEST_F(HiddenObjectsLevelTest, AShuffledPhaseListsAtMostItsLimitOfNamesEachWithItsFullCount)
{
    // Five names, the third carried by three objects.
    std::vector<HoViewPart> views(1);
    // The scene has seven objects of the type collected in phase 1 but five different labels, so
    // the limit is checked against names and not against objects.
    views[0].firstPhase = 1;
    views[0].maxToolbarIds = 2;
    views[0].toolbarMaxVisible = 9;
    views[0].phases[1].shuffle = 1;
    const LayeredDefinition scene = Scene({HO, HO, HO, HO, HO, HO, HO}, {1, 2, 3, 3, 3, 4, 5});
    const Items full = {{1, 1}, {2, 1}, {3, 3}, {4, 1}, {5, 1}};
    for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        // Seeded before Make, so draws made while loading or entering start from the same state in
        // each run.
        SeedRandom(m_world.Data(), seed);
        CHiddenObjectsLevel& level = Make(LevelBytes(scene, Common(1), views));
        level.AdvancePhase(true, nullptr);
        const Items items = ToolbarItems();
        ASSERT_EQ(items.size(), 2u) << "seed " << seed;
        EXPECT_NE(items[0].first, items[1].first);
        // Whichever names are drawn, label 3 must come with count 3: leaving names out may not
        // change the count of those that stay.
        for (const auto& item : items)
            EXPECT_NE(std::find(full.begin(), full.end(), item), full.end()) << "a name with its full count";
    }
    // The order drawn from the reference seed, kept for regression.
    SeedRandom(m_world.Data(), 5489);
    Make(LevelBytes(scene, Common(1), views)).AdvancePhase(true, nullptr);
    // This compares names and order, so it fails if the shuffle takes a different number of draws
    // or takes them in another order, even when the limit still holds.
    EXPECT_EQ(ToolbarItems(), (Items{{4, 1}, {3, 3}}));

    m_world.Game().m_bDeveloper = 1;
    Make(LevelBytes(scene, Common(1), views)).AdvancePhase(true, nullptr);
    // The developer's list still comes in shuffled order, so it is sorted before it is compared
    // with the full one.
    Items sorted = ToolbarItems();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, full) << "the developer sees every name";
    m_world.Game().m_bDeveloper = 0;

    // A limit of 0 or below still lists one name.
    views[0].maxToolbarIds = -3;
    Make(LevelBytes(scene, Common(1), views)).AdvancePhase(true, nullptr);
    EXPECT_EQ(ToolbarItems().size(), 1u);

    // A state of zeros draws 0 for ever: the names after the first struck are struck in turn,
    // and the two left share the slots from the first.
    views[0].maxToolbarIds = 2;
    CHiddenObjectsLevel& level = Make(LevelBytes(scene, Common(1), views));
    WorldData* wd = m_world.Data();
    // Zeroed after Make and right before the entry, so the shuffle is the first to draw from the
    // state. A shuffle that drew again until it met a free name would not come back from this.
    std::fill(std::begin(wd->m_anRandomState), std::end(wd->m_anRandomState), 0u);
    wd->m_nRandomIndex = 0;
    level.AdvancePhase(true, nullptr);
    // Five names with a limit of 2 means that three are struck: the draw of 0 strikes label 1, and
    // the repeats move on to 2 and 3. Labels 4 and 5 remain. Both draw slot 0, so 4 takes it and 5
    // moves on to slot 1.
    EXPECT_EQ(ToolbarItems(), (Items{{4, 1}, {5, 1}}));
}

TEST_F(HiddenObjectsLevelTest, TheProfileRecordAddsTheLinkStateAndNineTextsPerView)
{
    CHiddenObjectsLevel& level = MakeFixture();
    BufferStream base;
    // The qualified call skips the override and gives the part written by the base class, whose
    // length marks where this level's own bytes begin.
    ASSERT_EQ(level.CLevel::SaveState(&base), 0);
    BufferStream out;
    ASSERT_EQ(level.SaveState(&out), 0);
    // Ten bytes of state for the level, then nine texts of ten bytes for each of the two views,
    // 190 bytes in all.
    ASSERT_EQ(out.m_bytes.size(), base.m_bytes.size() + 10 + 90 * 2);
    const Bytes tail(out.m_bytes.begin() + static_cast<std::ptrdiff_t>(base.m_bytes.size()), out.m_bytes.end());
    // The first four bytes are the link element, -1 while no link is fading. The last four are the
    // view count, 2, with its low byte first.
    Bytes head = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00};
    // View 0: link text 90, start 80 and done 81 of phase 0, then the rest none.
    const Bytes none = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    Bytes expected = head;
    // Nine texts per view are the link text and a start and a done text for each of four phases.
    for (const int32_t id : {90, 80, 81, -1, -1, -1, -1, -1, -1}) {
        Bytes text = none;
        // An id of -1 keeps its four 0xFF bytes. For the others the low byte is the id and the
        // three above it are cleared, so 90 becomes 5A 00 00 00.
        text[0] = static_cast<uint8_t>(id);
        if (id != -1)
            text[1] = text[2] = text[3] = 0;
        expected.insert(expected.end(), text.begin(), text.end());
    }
    for (int i = 0; i < 9; ++i)
        expected.insert(expected.end(), none.begin(), none.end());
    EXPECT_EQ(tail, expected);

    // Read back into a level of the same file; a stored link element beyond N or another view
    // count is refused.
    CHiddenObjectsLevel& again = MakeFixture();
    // Set to a real answer first, so that the check after loading proves that LoadState resets the
    // choice.
    again.m_nQuizChoice = 2;
    BufferStream in(out.m_bytes);
    EXPECT_EQ(again.LoadState(&in, 63), 0);
    EXPECT_EQ(again.m_nQuizChoice, QUIZ_NO_CHOICE);
    EXPECT_EQ(static_cast<CHiddenObjectsView*>(again.GetView(0))->m_LinkText.m_nText, 90);
    // Offsets into the level's own part: 0 is the low byte of the link element, where 8 is one
    // past the last of eight elements, and 6 is the low byte of the view count, where 3 does not
    // match the file's two views.
    for (const auto& [offset, value] : std::vector<std::pair<size_t, uint8_t>>{{0, 8}, {6, 3}}) {
        Bytes bad = out.m_bytes;
        bad[base.m_bytes.size() + offset] = value;
        // The stored link element is -1, four bytes of 0xFF. Without clearing the upper three, the
        // value would be a negative number and not element 8.
        if (offset == 0)
            bad[base.m_bytes.size() + 1] = bad[base.m_bytes.size() + 2] = bad[base.m_bytes.size() + 3] = 0;
        CHiddenObjectsLevel& refused = MakeFixture();
        BufferStream stream(bad);
        EXPECT_EQ(refused.LoadState(&stream, 63), ERR_FAILED) << "offset " << offset;
    }
    // A record cut anywhere in its texts, right after the view count included, is refused before
    // any text is taken: what is left of it must hold every view's texts, so no text is even read
    // short.
    struct CutStream : BufferStream {
        using BufferStream::BufferStream;
        bool Read(void* buffer, size_t size, size_t count) override
        {
            const bool read = BufferStream::Read(buffer, size, count);
            // Once set, the flag stays set, so one short read among many is still seen at the end.
            readShort = readShort || !read;
            return read;
        }
        bool readShort = false;
    };
    // A cut at 10 ends right after the view count. At 105 it falls five bytes into the first text
    // of view 1, and at 110 it falls right after that text, so the cuts cover both a torn text and
    // a clean border between two texts.
    for (const size_t cut : {size_t{10}, size_t{10 + 95}, size_t{10 + 100}}) {
        CHiddenObjectsLevel& refused = MakeFixture();
        auto* view = static_cast<CHiddenObjectsView*>(refused.GetView(0));
        // A mark that no record holds: if it is still 7 after the refusal, nothing of the cut
        // record reached the view, although the text of view 0 is complete in the two longer cuts.
        view->m_LinkText.m_nText = 7;
        CutStream stream(
            Bytes(out.m_bytes.begin(), out.m_bytes.begin() + static_cast<std::ptrdiff_t>(base.m_bytes.size() + cut)));
        EXPECT_EQ(refused.LoadState(&stream, 63), ERR_FAILED) << "cut at " << cut;
        EXPECT_EQ(view->m_LinkText.m_nText, 7) << "cut at " << cut;
        EXPECT_FALSE(stream.readShort) << "cut at " << cut;
    }
}

TEST_F(HiddenObjectsLevelTest, ObjectsDrawWhiteWhenShownAtTheirFadeAndTheCollisionDisplayByState)
{
    CHiddenObjectsLevel& level = MakeFixture();
    level.AdvancePhase(true, nullptr);
    // The cup stays listed in the toolbar while its picture is hidden. That separates the two
    // displays: it is missing from the first map below and green in the second.
    level.m_pElements[2].m_dwFlags &= ~ELEMENT_SHOWN; // the cup hidden
    EXPECT_EQ(Click(1), 0);
    level.Move(); // the key at 0.75
    auto& draws = m_world.Engine().m_draws;
    draws.clear();
    level.Render();
    std::map<int32_t, uint32_t> drawn;
    for (const RecordedDraw& d : draws)
        if (d.object == level.m_pDisplayObject)
            drawn[d.group] = d.color;
    // There is no entry for group 2, as the hidden cup is not drawn. The key's alpha is 0.75 of
    // 255, cut down to 191 or 0xBF, with its colour left white.
    const std::map<int32_t, uint32_t> expected = {{0, 0xFFFFFFFFu}, {1, 0xBFFFFFFFu}, {3, 0xFFFFFFFFu},
                                                  {4, 0xFFFFFFFFu}, {5, 0xFFFFFFFFu}, {6, 0xFFFFFFFFu},
                                                  {7, 0xFFFFFFFFu}};
    EXPECT_EQ(drawn, expected);

    m_world.Game().m_bShowCollisions = 1;
    draws.clear();
    level.Render();
    std::map<int32_t, uint32_t> collisions;
    for (const RecordedDraw& d : draws)
        if (d.object == level.m_pCollisionObject)
            collisions[d.group] = d.color;
    // Other types grey, the found key orange, the listed cup green.
    const std::map<int32_t, uint32_t> colours = {{0, 0xFF808080u}, {1, 0xFFFF9600u}, {2, 0xFF00FF00u},
                                                 {3, 0xFF808080u}, {4, 0xFF808080u}, {5, 0xFF808080u},
                                                 {6, 0xFF808080u}, {7, 0xFF808080u}};
    EXPECT_EQ(collisions, colours);
    m_world.Game().m_bShowCollisions = 0;
}

TEST_F(HiddenObjectsLevelTest, AHintDrawsOnceAmongTheListedObjectsAndNotAtAllWithoutOne)
{
    // The draw that follows, after the entry and then the hint (or the draw the hint would take).
    const auto next = [&](bool listed, bool hint, bool skipOne) {
        // The same seed and the same entry bring the generator to the same place in each run, so
        // the number returned shows how many draws were taken after the entry.
        SeedRandom(m_world.Data(), 77);
        CHiddenObjectsLevel& level = MakeFixture();
        level.AdvancePhase(true, nullptr);
        // With no room for visible names, no object counts as listed, although the names
        // themselves are still in the toolbar.
        if (!listed)
            m_toolbar->m_nMaxVisible = 0;
        m_toolbar->Update();
        if (hint)
            level.UseHint();
        if (skipOne)
            NextRandom(m_world.Data());
        return NextRandom(m_world.Data());
    };
    // On the left the hint takes the first draw after the entry, on the right NextRandom takes it
    // by hand. Both then return the second draw, which differs if the hint takes none or more than
    // one.
    EXPECT_EQ(next(true, true, false), next(true, false, true)) << "one draw for the target";
    EXPECT_EQ(next(false, true, false), next(false, false, false)) << "no draw without a listed object";
}

// A dialog whose next button the test presses.
class NextDialog : public CMenuDialog {
public:
    using CMenuDialog::CMenuDialog;
    // Reports the button on every call while next is set, so a test has to clear it again after
    // the frame in which it is meant to act.
    int32_t GetNavInput() override { return next ? NAV_NEXT : 0; }
    void PlayClickSound() override { ++clicks; }
    bool next = false;
    int clicks = 0;
};

TEST_F(HiddenObjectsLevelTest, AReleaseOverAnAnswerChoosesItAndTheNextButtonConfirmsIt)
{
    WorldData* wd = m_world.Data();
    GameData& gd = m_world.Game();
    CVorelFont font(wd);
    ASSERT_EQ(MakeTestFont(font), 0);
    gd.m_pFont = &font;
    gd.m_vGameFontSize = CVector2(16.0f, 16.0f);
    NextDialog dialog(wd, &m_world.World());
    m_world.World().m_pMenuDialog = &dialog;
    // Each call builds a new level and deletes the previous one, so the pointer below has to be
    // set again from the result.
    const auto startQuiz = [&]() -> CHiddenObjectsLevel& {
        CHiddenObjectsLevel& level = MakeFixture();
        level.AdvancePhase(true, nullptr);
        EXPECT_EQ(level.StartPhase(PHASE_QUIZ), 0);
        return level;
    };
    CHiddenObjectsLevel* level = &startQuiz();

    // One column: slots at these shares of the height, centred on the width.
    const float slotY[QUIZ_ANSWERS] = {0.25f, 0.40625f, 0.5625f, 0.71875f};
    const auto releaseOver = [&](int slot) {
        // The 8 is half the font's height of 16, which moves the point from the slot's upper edge
        // into its line of text.
        wd->m_vMouse = CVector2(wd->m_wRealWidth / 2.0f, wd->m_wRealHeight * slotY[slot] + 8.0f);
        // The release lasts for a single RenderQuiz. Left set, it would choose an answer again in
        // the frames that follow.
        wd->m_abMouseReleased[0] = 1;
        const RESULT result = level->RenderQuiz();
        wd->m_abMouseReleased[0] = 0;
        return result;
    };
    EXPECT_EQ(level->RenderQuiz(), ERR_FAILED) << "no release";
    EXPECT_EQ(releaseOver(0), ERR_FAILED) << "slot 0 holds the absent answer";
    EXPECT_EQ(level->m_nQuizChoice, QUIZ_NO_CHOICE);
    EXPECT_EQ(releaseOver(1), 0);
    // The choice is stored as the number of the answer and not of the slot, so it stays valid
    // whatever order was drawn.
    EXPECT_EQ(level->m_nQuizChoice, level->m_abQuizOrder[1]);
    EXPECT_EQ(releaseOver(3), 0) << "a second release replaces the choice";
    EXPECT_EQ(level->m_nQuizChoice, level->m_abQuizOrder[3]);
    EXPECT_EQ(dialog.clicks, 2);

    // Each branch the next button can confirm: answer 1 is right and leads to level 1, answer 3
    // is wrong and leads to view 1 of this level, answer 0 is wrong and leads nowhere, so the
    // arrows follow.
    struct Case {
        uint8_t answer;
        int32_t level, view, phase;
    };
    // For answer 3 the expected level is 0, the current one, since a view is requested together
    // with its level. Answer 0 requests nothing, both values stay -1, and the phase itself changes
    // to the arrows.
    const Case cases[] = {{1, 1, -1, PHASE_QUIZ}, {3, 0, 1, PHASE_QUIZ}, {0, -1, -1, PHASE_ARROWS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << int{c.answer});
        level = &startQuiz();
        CHiddenObjectsWorld& world = m_world.World();
        world.m_nRequestedLevel = world.m_nRequestedView = -1;
        // The order is drawn anew for each level, so the slot of the wanted answer has to be
        // looked up before the mouse can be placed over it.
        const uint8_t* slot = std::find(level->m_abQuizOrder, level->m_abQuizOrder + QUIZ_ANSWERS, c.answer);
        ASSERT_NE(slot, level->m_abQuizOrder + QUIZ_ANSWERS);
        ASSERT_EQ(releaseOver(static_cast<int>(slot - level->m_abQuizOrder)), 0);
        ASSERT_EQ(level->m_nQuizChoice, c.answer);
        dialog.clicks = 0;
        dialog.next = true;
        // No mouse release here: the answer chosen in the frame before is confirmed by the button
        // alone.
        EXPECT_EQ(level->RenderQuiz(), 0);
        dialog.next = false;
        EXPECT_EQ(dialog.clicks, 1);
        EXPECT_EQ(world.m_nRequestedLevel, c.level);
        EXPECT_EQ(world.m_nRequestedView, c.view);
        EXPECT_EQ(level->m_nPhase, c.phase);
    }

    // The dialog and the font are locals of this test, while the world and the game data last
    // longer and must not keep pointers to them.
    m_world.World().m_pMenuDialog = nullptr;
    gd.m_pFont = nullptr;
    font.Release();
}

// The quiz's texts break where the symbol table's line break stands and wrap at its word break:
// with the charset font both are font codes, and '|' and ' ' are glyphs like any other.
TEST_F(HiddenObjectsLevelTest, TheQuizKeepsItsAuthoredBreaksInTheFontsCodes)
{
    WorldData* wd = m_world.Data();
    GameData& gd = m_world.Game();
    FillBuiltInSymbols(gd.m_aSymbols);
    gd.m_aSymbols[SYMBOL_LINE_BREAK] = 0xA6;
    gd.m_aSymbols[SYMBOL_BREAK] = 0xB7;
    gd.m_nFontType = FONT_TYPE_CHARSET;
    // The views use the string ids 50, 60, 61 and 63 in the quiz, so 64 entries are enough for its
    // question and answers.
    std::vector<std::u16string> strings(64, u"unused");
    strings[50] = u"one\u00A6two|three";
    strings[60] = u"aaaa bbbb\u00B7cccc dddd";
    std::u16string text;
    std::vector<uint32_t> offsets;
    for (const std::u16string& string : strings) {
        // An offset counts characters from the start of the joined text and is taken before the
        // string is added. Each string ends with a zero, so with "unused" first, string 1 starts
        // at 7.
        offsets.push_back(static_cast<uint32_t>(text.size()));
        text += string;
        text += u'\0';
    }
    // The game data borrows both buffers, so text and offsets must not grow after this point, and
    // the pointers are cleared before the two go out of scope.
    gd.m_pStringsText = text.data();
    gd.m_pStringsOffsets = offsets.data();
    gd.m_nStringsCount = static_cast<int32_t>(strings.size());
    gd.m_nQuizzQuestionBorder = gd.m_nQuizzAnswersBorder = 0;
    // The authored answer has 19 glyphs, too long for a line of 14. "aaaa bbbb", the break and
    // "cccc" are exactly 14, so breaking at spaces would split before "dddd". The expected split
    // after "bbbb" shows that the symbol table's break is the one used.
    wd->m_wRealWidth = 14 * 16; // fourteen glyphs a line
    CVorelFont font(wd);
    ASSERT_EQ(MakeTestFont(font), 0);
    gd.m_vGameFontSize = CVector2(16.0f, 16.0f);

    struct Case {
        CVorelFont* font;
        const char16_t* answer;
    };
    // Without a font the texts are only broken, not wrapped.
    for (const Case& c : {Case{&font, u"aaaa bbbb\ncccc dddd"}, Case{nullptr, u"aaaa bbbb\u00B7cccc dddd"}}) {
        SCOPED_TRACE(c.font ? "wrapped" : "no font");
        gd.m_pFont = c.font;
        CHiddenObjectsLevel& level = MakeFixture();
        level.AdvancePhase(true, nullptr);
        ASSERT_EQ(level.StartPhase(PHASE_QUIZ), 0);
        // Of the two possible marks only the table's line break turns into a new line, and the '|'
        // stays as it is. The result has no line over fourteen glyphs, so it is the same with and
        // without a font.
        EXPECT_EQ(std::u16string(gd.m_wszQuizQuestion), u"one\ntwo|three");
        EXPECT_EQ(std::u16string(gd.m_awszQuizAnswers[0]), c.answer);
    }
    gd.m_pFont = nullptr;
    gd.m_pStringsText = nullptr;
    gd.m_pStringsOffsets = nullptr;
    gd.m_nStringsCount = 0;
    font.Release();
}

// A sound table of eight recording sounds on a recording audio module.
class Sounds {
public:
    Sounds(LevelTestWorld& world) : m_world(world), m_engine(world.Data())
    {
        for (uint32_t i = 0; i < kCount; ++i) {
            // Each sound has a play counter of its own, so a test can tell which index was played
            // and how often.
            m_sounds[i] = std::make_unique<CRecordingSound>(world.Data(), 0, 0, &m_engine);
            m_entries[i] = {m_sounds[i].get(), SOUND_STATE_REGISTERED};
        }
        GameData& gd = world.Game();
        // The game data points into this object's own array. The object must therefore outlive the
        // use of the sounds, and it cannot be copied.
        gd.m_pSounds = m_entries;
        gd.m_nSoundCount = kCount;
        gd.m_fSoundVolume = 1.0f;
        world.World().m_pAudioEngine = &m_engine;
    }
    ~Sounds()
    {
        // The world lasts longer than this object, so its pointers to the table and the audio
        // module are taken back before both are destroyed.
        m_world.Game().m_pSounds = nullptr;
        m_world.Game().m_nSoundCount = 0;
        m_world.World().m_pAudioEngine = nullptr;
    }
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    int Plays(uint32_t i) const { return m_sounds[i]->m_calls.plays; }
    uint32_t State(uint32_t i) const { return m_entries[i].m_nState; }

    static constexpr uint32_t kCount = 8;

private:
    LevelTestWorld& m_world;
    // Declared before the sounds, which hold a pointer to it: members are destroyed in reverse
    // order, so the sounds go first.
    CRecordingAudioEngine m_engine;
    std::unique_ptr<CRecordingSound> m_sounds[kCount];
    SoundEntry m_entries[kCount] = {};
};

TEST_F(HiddenObjectsLevelTest, ClicksPlayTheirTypesSoundsAndTheLastOneTheAllFoundSound)
{
    std::vector<HoViewPart> views = Views();
    // Different indices for each purpose, so a count of plays points to one cause: 0 and 1 for
    // clicks, 2 and 3 for the last find, 4 for the ghost, 5 for the branch and 6 for the exit. The
    // table has eight sounds, so 0xFFFF names none of them.
    views[0].clickSounds = {0, 1, 0xFFFF, 0xFFFF};
    views[0].allFoundSounds = {2, 3, 0xFFFF, 0xFFFF};
    views[0].ghostClickSound = 4;
    views[0].answers[1].branches[0].sound = 5;
    LevelCommonPart common = Common(2);
    // The exit leads from element 0 to level 1, the level that the right answer's branch asks for.
    // That match is how leaving the quiz finds exit sound 6.
    common.exits = {{0, 1}};
    common.views[0].exitSounds = {6};
    common.views[1].exitSounds = {0xFFFF};
    // Without the toolbar's animation a name leaves at once.
    common.views[0].noToolbar = 1;
    CHiddenObjectsLevel& level =
        Make(LevelBytes(Scene({BG, XO, XO, HO, HO, HO, HO, GO}, {-1, 10, 11, 12, 12, 13, 14, -1}), common, views));
    Sounds sounds(m_world);
    level.AdvancePhase(true, nullptr);
    EXPECT_EQ(Click(1), 0);
    EXPECT_EQ(sounds.Plays(0), 1);
    EXPECT_EQ(sounds.Plays(2), 0);
    EXPECT_EQ(Click(2), 0);
    EXPECT_EQ(sounds.Plays(0), 2);
    EXPECT_EQ(sounds.Plays(2), 1) << "the toolbar emptied";
    Settle();
    ASSERT_EQ(level.m_nPhase, 1);
    EXPECT_EQ(Click(7), 0);
    EXPECT_EQ(sounds.Plays(4), 1) << "the ghost's own sound";
    EXPECT_EQ(sounds.Plays(1), 0);
    EXPECT_EQ(sounds.Plays(3), 0);

    // Leaving the quiz with an answer chosen plays the exit sound of the branch's level, and the
    // click sounds are kept over the screen change; without an answer no exit sound plays.
    level.m_nPhase = PHASE_QUIZ;
    level.m_nQuizChoice = QUIZ_NO_CHOICE;
    level.OnLeaveLevel();
    EXPECT_EQ(sounds.Plays(6), 0);
    EXPECT_EQ(sounds.State(0), SOUND_STATE_MARKED);
    EXPECT_EQ(sounds.State(3), SOUND_STATE_MARKED);
    // Sound 7 is used by none of this level's views, so it must not be marked to be kept.
    EXPECT_EQ(sounds.State(7), SOUND_STATE_REGISTERED);
    level.m_nPhase = PHASE_QUIZ;
    level.m_nQuizChoice = 1;
    level.OnLeaveLevel();
    EXPECT_EQ(sounds.Plays(6), 1);
    EXPECT_EQ(sounds.State(6), SOUND_STATE_MARKED);
}

TEST_F(HiddenObjectsLevelTest, APhaseLeadingToALevelAsksOnceWhileTheChangeWaits)
{
    std::vector<HoViewPart> views = Views();
    // The phase still has phase 1 as its next one. The level takes precedence, and the phase stays
    // 0 while the change is pending.
    views[0].phases[0].level = 1;
    LevelCommonPart common = Common(2);
    common.exits = {{0, 1}};
    common.views[0].exitSounds = {6};
    common.views[1].exitSounds = {0xFFFF};
    CHiddenObjectsLevel& level =
        Make(LevelBytes(Scene({BG, XO, XO, HO, HO, HO, HO, GO}, {-1, 10, 11, 12, 12, 13, 14, -1}), common, views));
    Sounds sounds(m_world);
    level.AdvancePhase(true, nullptr);
    // Drops the start text, so that the later check sees just what finishing the phase has queued.
    Queue();
    EXPECT_EQ(Click(1), 0);
    EXPECT_EQ(Click(2), 0);
    // Nothing here carries out the requested change, so the finished phase is met again in frame
    // after frame. Without a guard, each of them would queue the done text and play the exit sound
    // again.
    for (int frame = 0; frame < 60; ++frame) {
        m_toolbar->Update();
        level.Move();
    }
    EXPECT_EQ(m_world.World().m_nRequestedLevel, 1);
    EXPECT_EQ(sounds.Plays(6), 1) << "one exit sound over the frames the change waits";
    EXPECT_EQ(Queue(), std::vector<int32_t>{81}) << "one done text";
    EXPECT_EQ(level.m_nPhase, 0);
}

TEST_F(HiddenObjectsLevelTest, AProfileLoadedInTheQuizDrawsItsOrderAgainWithNoAnswerChosen)
{
    CHiddenObjectsLevel& level = MakeFixture();
    level.AdvancePhase(true, nullptr);
    ASSERT_EQ(level.StartPhase(PHASE_QUIZ), 0);
    // Choice and animation are given values that loading has to reset; with the defaults the
    // checks below would pass even if nothing were done.
    level.m_nQuizChoice = 1;
    level.m_fAnimation = 1.0f;
    BufferStream current;
    ASSERT_EQ(level.SaveCurrent(&current), 0);
    // Seeded between saving and loading, so that the draws made by LoadCurrent are the first ones
    // after the seed.
    SeedRandom(m_world.Data(), 99);
    ASSERT_EQ(level.LoadCurrent(&current, 63), 0);
    EXPECT_EQ(level.m_nQuizChoice, QUIZ_NO_CHOICE);
    EXPECT_EQ(level.m_fAnimation, 0.0f);
    // Its four draws came from the generator as it stood.
    SeedRandom(m_world.Data(), 99);
    const bool present[QUIZ_ANSWERS] = {true, true, false, true};
    uint8_t order[QUIZ_ANSWERS];
    // Runs the same arrangement from the same seed and compares the outcome. Any further draw that
    // loading made before arranging the quiz would shift the order and fail the test.
    ArrangeQuizOrder(order, present, [&] { return NextRandom(m_world.Data()); });
    EXPECT_EQ(std::vector<uint8_t>(level.m_abQuizOrder, level.m_abQuizOrder + 4),
              std::vector<uint8_t>(order, order + 4));
}

TEST_F(HiddenObjectsLevelTest, ATimeOutStopsTheLevelQueuesItsTextEachTimeAndHoldsThePhase)
{
    LevelCommonPart common = Common(2);
    common.views[0].timeOut = {40, 0, 0, 0};
    common.views[0].timeOutSound = 7;
    CHiddenObjectsLevel& level =
        Make(LevelBytes(Scene({BG, XO, XO, HO, HO, HO, HO, GO}, {-1, 10, 11, 12, 12, 13, 14, -1}), common, Views()));
    Sounds sounds(m_world);
    level.AdvancePhase(true, nullptr);
    Queue();
    // The second time-out comes with the stopped and time-out flags still set; it must queue its
    // text and play its sound all the same.
    for (int time = 1; time <= 2; ++time) {
        EXPECT_TRUE(level.OnTimeOut());
        EXPECT_EQ(level.m_bStopped, 1);
        EXPECT_EQ(level.m_bTimeOut, 1);
        EXPECT_EQ(Queue(), std::vector<int32_t>{40}) << "time-out " << time;
        EXPECT_EQ(sounds.Plays(7), time);
        EXPECT_EQ(sounds.State(7), SOUND_STATE_MARKED);
    }
    // With the toolbar emptied the phase waits for the world's restart.
    m_toolbar->Clear();
    for (int frame = 0; frame < 3; ++frame)
        level.Move();
    EXPECT_EQ(level.m_nPhase, 0);
}

// A timed game's clock runs out while a clicked link fades out and back: a link to a level or a
// view still leads there and the clock runs on until that entry starts it anew; a link that starts
// the phase again leaves the time-out as it is, the clock stopped and the view played again.
TEST_F(HiddenObjectsLevelTest, ATimeOutDuringALinksFadeKeepsALinkToALevelOrAView)
{
    struct Case {
        const char* name;
        int32_t linkLevel, linkView;
        int32_t requestedLevel, requestedView;
        int32_t timerAfter;
    };
    // A link to a view requests the current level, 0, along with the view. The last case has no
    // target of its own: the time-out then asks for level 0 and view 0 again, and its clock fades
    // out.
    const Case cases[] = {
        {"a link to level 1", 1, -1, 1, -1, FADE_SHOWN},
        {"a link to view 1", -1, 1, 0, 1, FADE_SHOWN},
        {"a link that starts the phase again", -1, -1, 0, 0, FADE_OUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HoViewPart> views = Views();
        views[0].linkLevel = c.linkLevel;
        views[0].linkView = c.linkView;
        CHiddenObjectsLevel& level = Make(
            LevelBytes(Scene({BG, XO, XO, HO, HO, HO, HO, GO}, {-1, 10, 11, 12, 12, 13, 14, -1}), Common(2), views));
        CHiddenObjectsWorld& world = m_world.World();
        world.m_nRequestedLevel = world.m_nRequestedView = -1;
        delete world.m_pTimer;
        world.m_pTimer = new CScreenLayeredTimer(m_world.Data(), 0);
        // Put to fully shown by hand, here and after the phase change, so that the states compared
        // later come from the level and the time-out and not from a fade still under way.
        world.m_pTimer->m_nFadeState = FADE_SHOWN;
        GameData& gd = m_world.Game();
        gd.m_nMode = MODE_TIMED;
        std::fill(std::begin(gd.m_anSecondsPerObject), std::end(gd.m_anSecondsPerObject), 20);
        level.AdvancePhase(true, nullptr);
        ASSERT_EQ(Click(1), 0);
        ASSERT_EQ(Click(2), 0);
        Settle();
        ASSERT_EQ(level.m_nPhase, 1);
        ASSERT_EQ(world.m_pTimer->m_nFadeState, FADE_IN) << "the phase's clock comes";
        world.m_pTimer->m_nFadeState = FADE_SHOWN;

        ASSERT_EQ(Click(6), 0);
        ASSERT_EQ(level.m_nLinkElement, 6);
        m_toolbar->Update();
        // One frame of the door's fade passes first, so the time-out falls in the middle of it and
        // not on the click itself.
        level.Move();
        world.OnTimeOut();
        EXPECT_EQ(world.m_pTimer->m_nFadeState, c.timerAfter);
        for (int frame = 0; frame < 200 && level.m_nLinkElement != -1; ++frame) {
            m_toolbar->Update();
            level.Move();
        }
        EXPECT_EQ(level.m_nLinkElement, -1) << "the link's fade is over";
        EXPECT_EQ(world.m_nRequestedLevel, c.requestedLevel);
        EXPECT_EQ(world.m_nRequestedView, c.requestedView);
    }
}

TEST_F(HiddenObjectsLevelTest, TheLastClickOfAPhasePlaysTheAllFoundSoundWhetherItsNameLeavesAtOnceOrFades)
{
    for (const uint8_t noToolbar : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(noToolbar ? "names leave at once" : "names fade out");
        std::vector<HoViewPart> views = Views();
        views[0].clickSounds = {0, 1, 0xFFFF, 0xFFFF};
        views[0].allFoundSounds = {2, 3, 0xFFFF, 0xFFFF};
        LevelCommonPart common = Common(2);
        common.views[0].noToolbar = noToolbar;
        Make(LevelBytes(Scene({BG, XO, XO, HO, HO, HO, HO, GO}, {-1, 10, 11, 12, 12, 13, 14, -1}), common, views));
        // Made after the level and destroyed at the end of each round, so the play counts start at
        // 0 for both ways of leaving.
        Sounds sounds(m_world);
        m_level->AdvancePhase(true, nullptr);
        EXPECT_EQ(Click(1), 0);
        EXPECT_EQ(sounds.Plays(2), 0) << "the cup is left";
        EXPECT_EQ(Click(2), 0);
        EXPECT_EQ(sounds.Plays(0), 2);
        EXPECT_EQ(sounds.Plays(2), 1) << "every name found";
        // With fading on, both names are still in the list with a count of 0. The sound has
        // therefore to follow from the remaining counts and not from the list being empty.
        EXPECT_EQ(m_toolbar->m_listItems.size(), noToolbar ? 0u : 2u) << "the names still leaving";
        Settle();
        // When the faded names finally leave, the list becomes empty for real, and that must not
        // play the sound a second time.
        EXPECT_EQ(sounds.Plays(2), 1) << "once";
        EXPECT_EQ(m_level->m_nPhase, 1);
    }
}

// A pinned arrow stands on the screen: it is drawn once, through the fit's matrix, and a click
// where it is drawn takes its exit; an arrow left in the scene goes with the scene's matrix.
TEST_F(HiddenObjectsLevelTest, APinnedArrowIsDrawnWhereAClickFindsIt)
{
    constexpr int32_t AO = OBJECT_TYPE_AO;
    std::vector<HoViewPart> views(1);
    views[0].firstPhase = PHASE_ARROWS;
    views[0].pin = {ActionPair(2, 0)};
    LevelCommonPart common = Common(1);
    common.exits = {{1, 1}, {2, 1}};
    common.views[0].exitSounds = {0xFFFF, 0xFFFF};
    CHiddenObjectsLevel& level = Make(LevelBytes(Scene({BG, AO, AO}), common, views));
    GameData& gd = m_world.Game();
    // The scene zoomed in and scrolled, the screen fitted at 0.75 beside the menubar.
    const auto matrix = [](float scale, float x, float y) {
        // The shift stands in elements 12 and 13, so a point is scaled first and then moved.
        CMatrix4 m{};
        m.m[0] = m.m[5] = scale;
        m.m[10] = m.m[15] = 1.0f;
        m.m[12] = x;
        m.m[13] = y;
        return m;
    };
    // The two matrices put the pinned arrow, centred on (225, 25), at clearly different places:
    // (297.5, 97.5) through the scene and (268.75, 218.75) through the fit. A mix-up of the two
    // cannot pass by chance.
    gd.m_mtxScene = matrix(1.5f, -40.0f, 60.0f);
    gd.m_mtxFitOffset = matrix(0.75f, 100.0f, 200.0f);
    level.AdvancePhase(true, nullptr);
    ASSERT_EQ(level.m_nPhase, PHASE_ARROWS);
    ASSERT_TRUE(level.m_pElements[2].m_dwFlags & ELEMENT_SCREEN);
    ASSERT_FALSE(level.m_pElements[1].m_dwFlags & ELEMENT_SCREEN);

    auto& draws = m_world.Engine().m_draws;
    draws.clear();
    level.Render();
    // A list per element and not a single value, so an arrow drawn twice, once with each matrix,
    // is noticed.
    std::map<int32_t, std::vector<CMatrix4>> drawn;
    for (const RecordedDraw& d : draws)
        if (d.object == level.m_pDisplayObject)
            drawn[d.group].push_back(d.matrix);
    for (const auto& [element, expected] :
         std::vector<std::pair<int32_t, const CMatrix4*>>{{1, &gd.m_mtxScene}, {2, &gd.m_mtxFitOffset}}) {
        SCOPED_TRACE(testing::Message() << "arrow " << element);
        ASSERT_EQ(drawn[element].size(), 1u) << "drawn once";
        const CMatrix4& m = drawn[element][0];
        // Compared exactly: the matrix must be handed to the draw unchanged, so no rounding is
        // allowed for.
        EXPECT_TRUE(std::equal(m.m, m.m + 16, expected->m));
        // Where that draw puts the arrow's middle, a click takes its exit.
        CVector3 at;
        const CVector3 centre = level.m_pElements[element].m_vCenter;
        m_world.Data()->m_pMathHelper->Vec3TransformCoord(&at, &centre, &m);
        CHiddenObjectsWorld& world = m_world.World();
        // Cleared for each arrow, as both exits lead to level 1 and the first request would
        // otherwise satisfy the second check.
        world.m_nRequestedLevel = -1;
        EXPECT_EQ(level.OnClick(at.x, at.y), 0);
        EXPECT_EQ(world.m_nRequestedLevel, 1);
    }
    // Beside it, in the scene's place of the pinned one, nothing is hit.
    CVector3 scenePlace;
    const CVector3 centre = level.m_pElements[2].m_vCenter;
    m_world.Data()->m_pMathHelper->Vec3TransformCoord(&scenePlace, &centre, &gd.m_mtxScene);
    // The fit puts the pinned arrow's quad at x 250 to 287.5 and y 200 to 237.5, and arrow 1 ends
    // at x 185. The point (297.5, 97.5) lies outside both.
    EXPECT_EQ(level.OnClick(scenePlace.x, scenePlace.y), ERR_FAILED);
}

// The timed mode's phase timer: extra seconds and the phase type's seconds for each object left
// to find. A total that leaves no time is refused with a line in the log, the timer stopped, as
// the arrows and the quiz leave it.
TEST_F(HiddenObjectsLevelTest, TheTimerStartsWithTheExtraAndTheSecondsOfEachObjectLeft)
{
    GameData& gd = m_world.Game();
    gd.m_nMode = MODE_TIMED;
    // The seconds are picked by phase, so phase 0 gives 10 for each object and phase 1 gives 12.
    const int32_t seconds[PHASE_RECORDS] = {10, 12, 15, 8};
    std::copy(std::begin(seconds), std::end(seconds), gd.m_anSecondsPerObject);
    const std::u16string log = m_world.Folder().WindowsPath("timer.log");
    StrCopyW(m_world.Data()->m_szLogPath, MAX_PATH_CHARS, log.c_str());
    struct Case {
        const char* name;
        int32_t phase;
        int32_t extra;
        bool shown;      // the timer runs already
        int32_t started; // seconds, -1: stopped
        bool logged;
    };
    // The scene has two objects for phase 0 and three for phase 1: 2 x 10 is 20, 3 x 12 + 5 is 41,
    // and 36 - 30 is 6. A phase without objects stops the timer even with 30 extra seconds, and
    // since that is no error it leaves no line in the log.
    const Case cases[] = {
        {"two extra objects", 0, 0, false, 20, false},
        {"three hidden ones and five seconds more", 1, 5, false, 41, false},
        {"a negative extra with time left", 1, -30, false, 6, false},
        {"a running timer takes the new time", 1, 0, true, 36, false},
        {"a total of nothing", 0, -20, false, -1, true},
        {"less than nothing", 0, -30, true, -1, true},
        {"no collection object", 2, 30, true, -1, false},
        {"the arrows", PHASE_ARROWS, 30, true, -1, false},
        {"the quiz", PHASE_QUIZ, 30, true, -1, false},
    };
    std::vector<HoViewPart> views(1);
    CHiddenObjectsLevel& level = Make(LevelBytes(Scene({XO, XO, HO, HO, HO}), Common(1), views));
    CHiddenObjectsWorld& world = m_world.World();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_world.Folder().Path() / "timer.log");
        // A new timer for each case, so fade state and time left come from this case alone.
        delete world.m_pTimer;
        CScreenLayeredTimer* timer = world.m_pTimer = new CScreenLayeredTimer(m_world.Data(), 0);
        if (c.shown) {
            timer->Start(99);
            timer->m_nFadeState = FADE_SHOWN;
        }
        level.m_nPhase = c.phase;
        // Set beforehand to check that StartTimer clears it on every path, including those that
        // leave the timer stopped.
        level.m_bTimeOut = 1;
        level.StartTimer(c.extra);
        EXPECT_EQ(level.m_bTimeOut, 0);
        if (c.started >= 0) {
            // The timer keeps its time in units of a thirtieth of a second, so 20 seconds are 600.
            EXPECT_EQ(timer->m_fTimeLeft, 30.0f * static_cast<float>(c.started));
            EXPECT_EQ(timer->m_nFadeState, FADE_IN) << "stopped, then started";
        } else {
            // Stopping fades out a timer that is visible and leaves a hidden one hidden.
            EXPECT_EQ(timer->m_nFadeState, c.shown ? FADE_OUT : FADE_HIDDEN) << "stopped";
            // Stopping does not touch the time left: the running timer keeps its 99 x 30 = 2970,
            // and the new one its 0.
            EXPECT_EQ(timer->m_fTimeLeft, c.shown ? 99.0f * 30.0f : 0.0f);
        }
        std::ifstream file(m_world.Folder().Path() / "timer.log");
        std::string line;
        int lines = 0;
        // Lines are counted and not just searched for, so a refusal that logs twice fails as well.
        while (std::getline(file, line))
            lines += line.find("leave no time") != std::string::npos ? 1 : 0;
        EXPECT_EQ(lines, c.logged ? 1 : 0);
    }
}

} // namespace
