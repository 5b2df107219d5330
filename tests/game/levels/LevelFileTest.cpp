// The common part of a level file, read field by field, refused where a count or an index cannot
// hold, and the references it names checked once every level and tooltip exists.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/WideString.h"
#include "game/levels/SceneActionOpenTooltip.h"
#include "game/levels/SceneActionSetView.h"
#include "game/levels/SceneActionShow.h"
#include "game/world/RawHeader.h"
#include "tests/game/levels/LevelTestWorld.h"

namespace {

// Two views, one exit, actions and texts that all differ.
LevelCommonPart Fixture()
{
    LevelCommonPart part;
    // Not 0, so that the current view shows the value was taken from the file.
    part.startView = 1;
    part.exits = {{2, 1}};
    part.views.resize(2);
    LevelViewCommon& a = part.views[0];
    a.noAbuseCheck = 1;
    a.zoomMode = 2;
    a.dragInput = 1;
    a.panInverted = 1;
    a.noMenubar = 1;
    a.noToolbar = 1;
    a.extraZoom = 0.25f;
    a.toolbarSpeed = 1.5f;
    a.introSound = 3;
    a.intro = {7, 1, 99, 0};
    a.background = "pictures/view.jpg";
    a.entry = {8, 0, 0, 0};
    // The position in the array chooses the kind of action, and the entries are what it acts on.
    // Here it is element 1 of level 0.
    a.entryActions[0] = {ElementReference(false, 0, 1)}; // Show
    a.entryActions[5] = {0};                             // OpenTooltip
    a.timeOut = {9, 0, 0, 0};
    a.timeOutSound = 4;
    a.leave = {10, 1, 0, 0};
    a.leaveActions[2] = {ActionPair(0, 0)}; // SetView 0 of level 0
    a.ambient[0] = {30.0f, 90.0f, 5, 1};
    a.ambient[1] = {10.0f, 10.0f, LEVEL_NO_SOUND, 0};
    // One sound for each exit, so these lists must be as long as part.exits.
    a.exitSounds = {6};
    part.views[1].exitSounds = {LEVEL_NO_SOUND};
    return part;
}

class LevelFileTest : public ::testing::Test {
protected:
    RESULT Read(CLevel& level, const Bytes& bytes)
    {
        BufferStream stream(bytes);
        return level.LoadFromRaw(&stream);
    }

    LevelTestWorld m_world;
};

TEST_F(LevelFileTest, CommonPartReadsEveryFieldInFileOrder)
{
    const Bytes bytes = LevelBody(Elements({11, 1, OBJECT_TYPE_AO}), Fixture());
    auto* level = new TestLevel(m_world.Data(), 0);
    m_world.SetLevels({level});
    // Starts at 3 to show that the two views are added to the count, giving 5, and do not replace
    // it.
    m_world.Game().m_nParamCount = 3;
    BufferStream stream(bytes);
    ASSERT_EQ(level->LoadFromRaw(&stream), 0);
    // Nothing may be left over: a field read too short would still leave the result at 0 but show
    // up here.
    EXPECT_EQ(stream.Remaining(), 0u);
    EXPECT_EQ(m_world.Game().m_nParamCount, 5u) << "the views are counted";
    EXPECT_EQ(level->m_nViewCount, 2);
    EXPECT_EQ(level->m_nReserved, 2u);
    EXPECT_EQ(level->m_nCurrentView, 1);
    ASSERT_EQ(level->m_nExitCount, 1u);
    EXPECT_EQ(level->m_pExits[0].m_nElement, 2);
    EXPECT_EQ(level->m_pExits[0].m_nTarget, 1);

    const CLevelView* v = level->GetView(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_bNoAbuseCheck, 1);
    EXPECT_EQ(v->m_nZoomMode, 2);
    // Four flags of 1 are added up, so one that was missed brings the sum below 4.
    EXPECT_EQ(v->m_bDragInput + v->m_bPanInverted + v->m_bNoMenubar + v->m_bNoToolbar, 4);
    EXPECT_EQ(v->m_fExtraZoom, 0.25f);
    EXPECT_EQ(v->m_fToolbarSpeed, 1.5f);
    EXPECT_EQ(v->m_nIntroSound, 3);
    EXPECT_EQ(v->m_IntroText.m_nText, 7);
    EXPECT_EQ(v->m_IntroText.m_bRepeat, 1);
    EXPECT_EQ(v->m_IntroText.m_nTextReserved, 99);
    EXPECT_STREQ(v->m_szBackground, "pictures/view.jpg");
    EXPECT_EQ(v->m_EntryText.m_nText, 8);
    ASSERT_NE(v->m_aEntryActions[ENTRY_SHOW], nullptr);
    EXPECT_EQ(v->m_aEntryActions[ENTRY_SHOW]->m_nCount, 1);
    // Level 0 and element 1 pack into 0x0001, with the element in the low bits.
    EXPECT_EQ(v->m_aEntryActions[ENTRY_SHOW]->m_pEntries[0], 0x0001);
    EXPECT_NE(dynamic_cast<CSceneActionShow*>(v->m_aEntryActions[ENTRY_SHOW].get()), nullptr);
    EXPECT_NE(dynamic_cast<CSceneActionOpenTooltip*>(v->m_aEntryActions[ENTRY_OPEN_TOOLTIP].get()), nullptr);
    EXPECT_EQ(v->m_aEntryActions[ENTRY_OPEN_TOOLTIP]->m_nCount, 1);
    EXPECT_NE(dynamic_cast<CSceneActionSetView*>(v->m_aLeaveActions[LEAVE_SET_VIEW].get()), nullptr);
    EXPECT_EQ(v->m_TimeOutText.m_nText, 9);
    EXPECT_EQ(v->m_nTimeOutSound, 4);
    EXPECT_EQ(v->m_LeaveText.m_nText, 10);
    EXPECT_EQ(v->m_aAmbient[0].m_fMinDelay, 30.0f);
    EXPECT_EQ(v->m_aAmbient[0].m_fMaxDelay, 90.0f);
    EXPECT_EQ(v->m_aAmbient[0].m_nSound, 5);
    EXPECT_EQ(v->m_aAmbient[0].m_bLoop, 1);
    // The file's mark for no sound, LEVEL_NO_SOUND, has to come out as NO_SOUND, here and in the
    // exit sounds below.
    EXPECT_EQ(v->m_aAmbient[1].m_nSound, NO_SOUND);
    ASSERT_NE(v->m_pExitSounds, nullptr);
    EXPECT_EQ(v->m_pExitSounds[0], 6);
    EXPECT_EQ(level->GetView(1)->m_pExitSounds[0], NO_SOUND);
    // With two views the indexes are 0 and 1; the first one beyond gives null.
    EXPECT_EQ(level->GetView(2), nullptr);

    // The current view answers the camera and the pointer.
    level->m_nCurrentView = 0;
    EXPECT_EQ(level->GetZoomMode(), 2);
    EXPECT_TRUE(level->IsDragInput());
    // View 0 has noMenubar set, which both pauses the charge and disables the hint.
    EXPECT_TRUE(level->IsHintChargePaused() && level->IsHintDisabled()) << "the menubar is hidden";
    level->m_nCurrentView = 1;
    EXPECT_FALSE(level->IsHintDisabled());
    // View 1 shows the menubar, so it is the phase alone that disables the hint here.
    level->m_nPhase = PHASE_ARROWS;
    EXPECT_TRUE(level->IsHintDisabled());
}

TEST_F(LevelFileTest, EveryCutFailsAndBadCountsAreRefused)
{
    const LayeredDefinition definition = Elements({11, 1, OBJECT_TYPE_AO});
    const Bytes bytes = LevelBody(definition, Fixture());
    // Tries each length from 0 to one byte short of the whole, so a read whose failure goes
    // unnoticed is found wherever it sits. The level is new each time and is also destroyed half
    // read.
    for (size_t size = 0; size < bytes.size(); ++size) {
        TestLevel level(m_world.Data(), 0);
        ASSERT_EQ(Read(level, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size))), ERR_FAILED)
            << "cut at " << size << " of " << bytes.size();
    }
    // A level without exits reads no exit sounds.
    LevelCommonPart noExits = Fixture();
    // Exits and exit sounds are cleared together, because the number of exits tells how many
    // sounds each view has.
    noExits.exits.clear();
    for (LevelViewCommon& view : noExits.views)
        view.exitSounds.clear();
    {
        TestLevel level(m_world.Data(), 0);
        EXPECT_EQ(Read(level, LevelBody(definition, noExits)), 0);
        EXPECT_EQ(level.GetView(0)->m_pExitSounds, nullptr);
    }

    struct Case {
        const char* what;
        int32_t views;
        int32_t start;
    };
    // A level needs from 1 to MAX_LEVEL_VIEWS views and a start view from 0 to one less than their
    // number, so with two views a start view of 2 is already too far.
    const Case cases[] = {
        {"no view", 0, 0},
        {"a negative count", -1, 0},
        {"more views than allowed", MAX_LEVEL_VIEWS + 1, 0},
        {"a start view of V", 2, 2},
        {"a negative start view", 2, -1},
    };
    const std::u16string log = m_world.Folder().WindowsPath("game.log");
    StrCopyW(m_world.Data()->m_szLogPath, MAX_PATH_CHARS, log.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelCommonPart part = Fixture();
        // Sets the count apart from the views themselves, of which the fixture still holds two, so
        // that a count can be tried that does not fit them.
        part.viewCount = c.views;
        part.startView = c.start;
        TestLevel level(m_world.Data(), 0);
        // Emptied so that the message checked below must have been set by this case.
        m_world.Data()->m_szLastError[0] = 0;
        EXPECT_EQ(Read(level, LevelBody(definition, part)), ERR_FAILED);
        EXPECT_EQ(std::u16string(m_world.Data()->m_szLastError), RAW_ERROR_MISSING);
    }
    std::ifstream file(m_world.Folder().Path() / "game.log");
    std::stringstream text;
    text << file.rdbuf();
    // Looked at once after all the cases: the log must name the file, the level and the value that
    // was refused, for the view count as well as for the start view.
    EXPECT_NE(text.str().find("_level_0.raw\" refused: level 0, view count"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("refused: level 0, start view"), std::string::npos);
}

TEST_F(LevelFileTest, ReferencesToMissingScreensElementsAndViewsAreRefusedOnceAllExist)
{
    // Level 0: three elements, two views, exit element 2; level 1: fourteen elements; one tooltip
    // of three elements.
    struct Case {
        const char* what;
        // Changes one thing in the fixture, so that a refusal can have no other cause.
        void (*change)(LevelCommonPart&);
        const char* line; // nullptr: accepted
    };
    // The limits are tried from both sides where it matters. With two levels, exit target 2 is the
    // game's end and is accepted, while 3 is refused. Level 1 has 14 elements, so 13 is accepted
    // and 200 is refused. ActionPair takes the view first and then the level: (2, 0) is a missing
    // view, (0, 2) a missing level.
    const Case cases[] = {
        {"the fixture", [](LevelCommonPart&) {}, nullptr},
        {"an exit to the game's end", [](LevelCommonPart& p) { p.exits[0].target = 2; }, nullptr},
        {"an exit beyond it", [](LevelCommonPart& p) { p.exits[0].target = 3; }, "exit 0, target"},
        {"an exit element beyond N", [](LevelCommonPart& p) { p.exits[0].element = 3; }, "exit 0, element"},
        {"a tooltip beyond the count",
         [](LevelCommonPart& p) { p.views[1].entryActions[0] = {ElementReference(true, 3, 0)}; }, "view 1, entry Show"},
        {"a tooltip element beyond its N",
         [](LevelCommonPart& p) { p.views[0].leaveActions[6] = {ElementReference(true, 0, 3)}; },
         "view 0, leave Enable"},
        {"an element beyond another level's N",
         [](LevelCommonPart& p) { p.views[0].entryActions[2] = {ElementReference(false, 1, 200)}; },
         "view 0, entry Disable"},
        {"the last element of another level",
         [](LevelCommonPart& p) { p.views[0].entryActions[2] = {ElementReference(false, 1, 13)}; }, nullptr},
        {"a view beyond the level's V", [](LevelCommonPart& p) { p.views[0].leaveActions[2] = {ActionPair(2, 0)}; },
         "view 0, leave SetView"},
        {"a view of a missing level", [](LevelCommonPart& p) { p.views[0].leaveActions[2] = {ActionPair(0, 2)}; },
         "view 0, leave SetView"},
        {"a tooltip to open beyond the count", [](LevelCommonPart& p) { p.views[1].entryActions[5] = {1}; },
         "view 1, entry OpenTooltip"},
    };
    const std::u16string log = m_world.Folder().WindowsPath("refused.log");
    StrCopyW(m_world.Data()->m_szLogPath, MAX_PATH_CHARS, log.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a world of its own, with its own levels and tooltip, but all of them log
        // into the folder of the fixture's world, where the file is read back.
        LevelTestWorld world;
        StrCopyW(world.Data()->m_szLogPath, MAX_PATH_CHARS, log.c_str());
        // Removed so that the lines counted below belong to this case alone. It is no error if the
        // file is not there, as after an accepted case.
        std::filesystem::remove(m_world.Folder().Path() / "refused.log");
        LevelCommonPart part = Fixture();
        c.change(part);
        auto* level = new TestLevel(world.Data(), 0);
        auto* other = new TestLevel(world.Data(), 1);
        // The other level is not read from a file; its elements and view count are set by hand, as
        // they are all that the references are checked against.
        LevelTestWorld::GiveElements(*other, std::vector<int32_t>(14, 0));
        other->m_nViewCount = 1;
        auto* tooltip = new CScreenLayeredTooltip(world.Data(), 0);
        LevelTestWorld::GiveElements(*tooltip, {0, 0, 0});
        world.SetLevels({level, other});
        world.SetTooltips({tooltip});
        // Reading succeeds even with a bad reference, since a level may name others that are read
        // later. Only CheckReferences, called once the levels and tooltips are set, can refuse it.
        ASSERT_EQ(Read(*level, LevelBody(Elements({11, 1, OBJECT_TYPE_AO}), part)), 0);
        world.Data()->m_szLastError[0] = 0;
        EXPECT_EQ(level->CheckReferences(), c.line ? ERR_FAILED : 0);
        // When nothing was refused there may be no file to open; the text then stays empty, which
        // is what an accepted case expects.
        std::ifstream file(m_world.Folder().Path() / "refused.log");
        std::stringstream stream;
        stream << file.rdbuf();
        const std::string text = stream.str();
        if (c.line) {
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
            // A bad reference is reported once, with the place it was found in, and not again by a
            // later check.
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one line";
            EXPECT_EQ(std::u16string(world.Data()->m_szLastError), RAW_ERROR_MISSING);
        } else {
            EXPECT_TRUE(text.empty()) << text;
        }
    }
}

} // namespace
