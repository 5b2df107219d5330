// The save road on the demo: a new story game through its intro and tutorial, one of the study's
// two first objects found, then the game quit. A fresh world continues it: that object is still
// found, the toolbar lists only the other, and finding it moves the study to its next phase.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/levels/Toolbar.h"
#include "tests/game/world/StudyPlay.h"
#include "tests/support/FileBytes.h"

namespace {

TEST(DemoSaveRoadTest, AQuitGameContinuesWithItsObjectFoundAndTheOtherListed)
{
    const std::string profile = "profile_normal_full_0.sav";
    Bytes saved, options;
    {
        StudyPlay play;
        play.Begin();
        play.StartStory();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_EQ(play.m_player.Phase(), 0);
        play.Find({STUDY_KEY});
        // The key's name leaves the toolbar with a fade.
        const CToolbar& toolbar = *play.m_player.World().m_pToolbar;
        EXPECT_TRUE(play.RunUntil([&] { return toolbar.m_nItemCount == 1; }, 120)) << "the cup is left";
        // Quitting unloads the world, which saves the game.
        ASSERT_EQ(play.m_demo.Unload(), 0);
        saved = ReadFileBytes(play.m_demo.SavePath(profile));
        options = ReadFileBytes(play.m_demo.SavePath("options.sav"));
    }
    ASSERT_FALSE(saved.empty());

    StudyPlay play;
    WriteFileBytes(play.m_demo.SavePath(profile), saved);
    WriteFileBytes(play.m_demo.SavePath("options.sav"), options);
    play.Begin();
    ASSERT_TRUE(play.m_player.ClickItem(ITEM_PLAY));
    play.m_player.Frames(5);
    ASSERT_TRUE(play.m_player.ClickItem(ITEM_CONTINUE_STORY)) << "no Continue";
    ASSERT_TRUE(play.RunUntil([&] { return play.m_player.Level() == 0; }));
    play.PassTexts();
    ASSERT_EQ(play.m_player.State(), STATE_PLAY);
    EXPECT_EQ(play.m_player.Phase(), 0);
    EXPECT_NE(play.m_player.ElementFlags(STUDY_KEY) & ELEMENT_FOUND, 0u) << "the key is still found";
    EXPECT_EQ(play.m_player.ElementFlags(STUDY_CUP) & ELEMENT_FOUND, 0u);
    const CToolbar& toolbar = *play.m_player.World().m_pToolbar;
    EXPECT_TRUE(play.RunUntil([&] { return toolbar.m_nItemCount == 1; }, 120)) << "the toolbar lists the cup alone";
    play.Find({STUDY_CUP});
    EXPECT_TRUE(play.RunUntil([&] { return play.m_player.Phase() == 1; })) << "the cup moves the phase on";
}

} // namespace
