// The demo's study played through the whole program as a player plays it: a new story game,
// its texts passed, and the objects the toolbar names clicked phase by phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "core/LittleEndian.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/OverlayFade.h"
#include "game/levels/ScreenLayeredTimer.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/ScreenState.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/game/world/StudyPlay.h"
#include "tests/support/BufferStream.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScriptedPlayer.h"
#include "ui/screens/DialogItem.h"
#include "ui/screens/MenuDialog.h"

namespace {

class HiddenObjectsPlayTest : public ::testing::Test, protected StudyPlay {
protected:
    void SetUp() override { Begin(); }
};

TEST_F(HiddenObjectsPlayTest, AStoryGameFindsTheStudysObjectsPhaseByPhase)
{
    StartStory();
    ASSERT_EQ(m_player.Phase(), 0) << "the extra objects first";
    EXPECT_EQ(m_player.World().m_pToolbar->m_nItemCount, 2) << "the key and the cup";

    // A click beside every object finds nothing.
    m_player.Click(600, 80);
    m_player.Frames(5);
    EXPECT_EQ(m_player.ElementFlags(STUDY_KEY) & ELEMENT_FOUND, 0u);

    Find({STUDY_KEY, STUDY_CUP});
    ASSERT_TRUE(RunUntil([&] { return m_player.Phase() == 1; })) << "the hidden objects next";
    EXPECT_EQ(m_player.World().m_pToolbar->m_nItemCount, 2) << "\"2 x coin\" and the ring";
    Find({STUDY_COIN_A, STUDY_COIN_B, STUDY_RING});
    ASSERT_TRUE(RunUntil([&] { return m_player.Phase() == 2; })) << "the gems of the tooltip next";

    // Each gem lights its entry of the tooltip, with its text, and slides the tooltip in; while it
    // is out, a click anywhere only slides it back. Both gems complete it, which shows the study's
    // hidden picture.
    const CScreenLayeredTooltip& tooltip = *m_player.World().m_ppTooltips[0];
    for (const uint32_t gem : {STUDY_GEM_A, STUDY_GEM_B}) {
        Find({gem});
        PassTexts();
        ASSERT_TRUE(RunUntil([&] { return tooltip.m_nFadeState == FADE_SHOWN; }, 120)) << "gem " << gem;
        m_player.Click(600, 80);
        ASSERT_TRUE(RunUntil([&] { return tooltip.m_nFadeState == FADE_HIDDEN; }, 120)) << "gem " << gem;
    }
    ASSERT_TRUE(RunUntil([&] { return m_player.Phase() == 3; })) << "the lamp and the ghost next";
    PassTexts();
    EXPECT_EQ(tooltip.m_bCompleted, 1);
    EXPECT_NE(m_player.ElementFlags(STUDY_DECORATION) & ELEMENT_SHOWN, 0u);
    EXPECT_EQ(m_player.View(), 0);
}

// A timed game: the study's first phase gets its extra seconds and the seconds of each object to
// find. The timer moves only in play: the tutorial's cards, shown on the first visit, hold it.
TEST_F(HiddenObjectsPlayTest, ATimedGameStartsThePhaseTimerAndTheTutorialHoldsIt)
{
    ASSERT_TRUE(m_player.ClickItem(ITEM_PLAY));
    m_player.Frames(5);
    ASSERT_TRUE(m_player.ClickItem(ITEM_NEW_TIMED));
    ASSERT_TRUE(RunUntil([&] { return m_player.Level() == 0 && m_player.State() == STATE_LEVEL_INTRO; }));
    CHiddenObjectsWorld& world = m_player.World();
    const GameData& gd = world.m_GameData;
    auto& level = *static_cast<CHiddenObjectsLevel*>(world.m_ppLevels[0]);
    const int32_t phase = level.m_nPhase;
    ASSERT_GE(phase, 0);
    ASSERT_LT(phase, PHASE_RECORDS);
    int32_t objects = 0;
    for (uint32_t i = 0; i < level.m_nElements; ++i) {
        const uint32_t flags = level.m_pElements[i].m_dwFlags;
        objects += level.m_pElements[i].m_nType == phase && (flags & ELEMENT_ACTIVE) &&
                           !(flags & (ELEMENT_FOUND | ELEMENT_LINK))
                       ? 1
                       : 0;
    }
    const auto* view = static_cast<const CHiddenObjectsView*>(level.GetView(level.m_nCurrentView));
    const int32_t seconds = view->m_aPhases[phase].m_nExtraSeconds + objects * gd.m_anSecondsPerObject[phase];
    const CScreenLayeredTimer& timer = *world.m_pTimer;
    EXPECT_EQ(timer.m_fTimeLeft, 30.0f * static_cast<float>(seconds));
    EXPECT_EQ(timer.m_nFadeState, FADE_IN);

    // The texts before play, then the tutorial: its cards read to their end, the timer standing
    // still all the while.
    const CMenuDialog& dialog = *world.m_pMenuDialog;
    ASSERT_TRUE(RunUntil(
        [&] {
            const int32_t state = m_player.State();
            if ((state == STATE_LEVEL_INTRO || state == STATE_MESSAGE) && m_player.FrameNumber() % 20 == 0)
                m_player.Click(static_cast<int>(dialog.m_vNavNext.x), static_cast<int>(dialog.m_vNavNext.y));
            return state == STATE_TUTORIAL;
        },
        1200));
    const float held = timer.m_fTimeLeft;
    EXPECT_GT(held, 0.0f);
    int cards = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            EXPECT_EQ(timer.m_fTimeLeft, held) << "card " << cards;
            if (m_player.State() != STATE_TUTORIAL)
                return true;
            if (m_player.FrameNumber() % 20 == 0) {
                ++cards;
                m_player.Click(static_cast<int>(dialog.m_vNavNextEx.x), static_cast<int>(dialog.m_vNavNextEx.y));
            }
            return false;
        },
        3000));
    EXPECT_GT(gd.m_nTutorialStep, 10) << "every step shown";
    EXPECT_TRUE(RunUntil([&] { return timer.m_fTimeLeft < held; }, 60)) << "play moves it again";
}

// A game saved in the study, its level records or its requested view then damaged in the file:
// a record the level cannot hold, or a view the study does not have (though the game has that
// many), fails Continue and leaves the file as it was; a current star beyond the stars kept
// loads as none.
TEST_F(HiddenObjectsPlayTest, ADamagedLevelRecordFailsContinueAndTheFileStaysWhole)
{
    StartStory();
    Find({STUDY_KEY});
    CHiddenObjectsWorld& world = m_player.World();
    const uint8_t slot = m_player.Slot();
    const std::string name = "profile_normal_full_" + std::to_string(slot) + ".sav";
    ASSERT_EQ(world.SaveProfileFile(MODE_NORMAL, slot), 0);
    const Bytes saved = ReadFileBytes(m_demo.SavePath(name));

    // The study's records as the save wrote them: its state among the levels', then its current
    // part after them all.
    CLevel& study = *world.m_ppLevels[0];
    BufferStream state, current;
    ASSERT_EQ(study.SaveState(&state), 0);
    ASSERT_EQ(study.SaveCurrent(&current), 0);
    const auto stateAt = std::search(saved.begin(), saved.end(), state.m_bytes.begin(), state.m_bytes.end());
    ASSERT_NE(stateAt, saved.end());
    const auto currentAt = std::search(stateAt + 1, saved.end(), current.m_bytes.begin(), current.m_bytes.end());
    ASSERT_NE(currentAt, saved.end());
    // The layered part (the element count, then flags and alpha of each); phase, view and intro
    // text; the message queue; stopped and timed out; the view count.
    const size_t messagesAt = static_cast<size_t>(stateAt - saved.begin()) + 4 + 8 * study.m_nElements + 12;
    const size_t viewsAt = messagesAt + 4 + 4 * study.m_nMessageCount + 2;
    // The current part ends with the star count and the current star, then 20 bytes a star.
    const size_t starAt =
        static_cast<size_t>(currentAt - saved.begin()) + current.m_bytes.size() - 20 * size_t{study.m_nStarCount} - 2;
    ASSERT_GT(study.m_nStarCount, 0);

    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        int bytes;
        bool continues;
    };
    // The requested view follows the record and the level times.
    const size_t requestedViewAt = 53 + 6 * size_t{world.m_nLevelCount};
    ASSERT_LT(static_cast<uint32_t>(study.m_nViewCount), world.m_GameData.m_nParamCount);
    const Case cases[] = {
        {"a requested view past the study's", requestedViewAt, static_cast<uint32_t>(study.m_nViewCount), 4, false},
        {"2^31 messages", messagesAt, 0x80000000u, 4, false},
        {"one view more", viewsAt, static_cast<uint32_t>(study.m_nViewCount) + 1, 4, false},
        {"the current star past the count", starAt, study.m_nStarCount, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = saved;
        for (int b = 0; b < c.bytes; ++b)
            damaged[c.offset + b] = static_cast<uint8_t>(c.value >> (8 * b));
        DemoWorld next;
        WriteFileBytes(next.SavePath(name), damaged);
        ASSERT_EQ(next.Load(), 0) << Utf16ToUtf8(next.LastError());
        ASSERT_EQ(next.World().SetProfileSlot(slot), 0);
        if (c.continues) {
            ASSERT_EQ(next.World().ContinueGame(MODE_NORMAL), 0);
            EXPECT_EQ(next.World().m_ppLevels[0]->m_nCurrentStar, NO_STAR);
            continue;
        }
        EXPECT_EQ(next.World().ContinueGame(MODE_NORMAL), ERR_FAILED);
        ASSERT_EQ(next.Unload(), 0);
        EXPECT_EQ(ReadFileBytes(next.SavePath(name)), damaged);
    }
}

// The study's flag snapshot, taken when the game entered it, lives on through a quit from the menu
// (the study closed) and a Continue (the study read before it opens): the continued game saves the
// same snapshot, and the door's link puts back the coin found since the entry.
TEST_F(HiddenObjectsPlayTest, AContinuedGameKeepsTheSnapshotOfItsLevelsEntry)
{
    StartStory();
    Find({STUDY_KEY, STUDY_CUP});
    ASSERT_TRUE(RunUntil([&] { return m_player.Phase() == 1; }));
    Find({STUDY_COIN_A});
    CHiddenObjectsWorld& world = m_player.World();
    CLevel& study = *world.m_ppLevels[0];
    BufferStream current;
    ASSERT_EQ(study.SaveCurrent(&current), 0);
    ASSERT_GE(current.m_bytes.size(), 4u);
    const uint32_t groups = ReadLE32(current.m_bytes.data());
    ASSERT_GT(groups, 0u);
    ASSERT_EQ(groups, study.m_pDisplayObject->m_nGroups);
    const Bytes snapshot(current.m_bytes.begin(), current.m_bytes.begin() + 4 + 4 * groups);
    EXPECT_EQ(snapshot[4 + 4 * STUDY_COIN_A] & ELEMENT_FOUND, 0) << "taken at the entry";
    const auto holdsSnapshot = [&](const Bytes& file) {
        return std::search(file.begin(), file.end(), snapshot.begin(), snapshot.end()) != file.end();
    };

    world.BackToMenu();
    ASSERT_TRUE(m_player.RunTo(STATE_MENU));
    ASSERT_FALSE(study.m_bObjectsLoaded) << "the menu closes the study";
    ASSERT_EQ(m_demo.Unload(), 0);
    const std::string name = "profile_normal_full_" + std::to_string(m_player.Slot()) + ".sav";
    const Bytes saved = ReadFileBytes(m_demo.SavePath(name));
    EXPECT_TRUE(holdsSnapshot(saved)) << "saved from the menu";

    StudyPlay next;
    next.ContinueStoryFrom(name, saved, ReadFileBytes(m_demo.SavePath("options.sav")), 0);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    next.PassTexts();
    ASSERT_EQ(next.m_player.State(), STATE_PLAY);
    ASSERT_EQ(next.m_player.Phase(), 1);
    CHiddenObjectsWorld& continued = next.m_player.World();
    ASSERT_EQ(continued.SaveProfileFile(MODE_NORMAL, next.m_player.Slot()), 0);
    EXPECT_TRUE(holdsSnapshot(ReadFileBytes(next.m_demo.SavePath(name)))) << "saved after the Continue";

    ASSERT_NE(next.m_player.ElementFlags(STUDY_COIN_A) & ELEMENT_FOUND, 0u);
    ASSERT_TRUE(next.m_player.ClickElement(STUDY_DOOR));
    EXPECT_TRUE(next.RunUntil([&] { return (next.m_player.ElementFlags(STUDY_COIN_A) & ELEMENT_FOUND) == 0; }, 300))
        << "the link puts the coin back";
    EXPECT_NE(next.m_player.ElementFlags(STUDY_COIN_A) & ELEMENT_ACTIVE, 0u);
}

} // namespace
