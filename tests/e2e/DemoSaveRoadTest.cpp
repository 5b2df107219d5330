// The save road on the demo: a new story game through its intro and tutorial, one of the study's
// two first objects found, then the game quit. A fresh world continues it: that object is still
// found, the toolbar lists only the other, and finding it moves the study to its next phase.
// And a story played to its end, then the other mode and a quit: a fresh world finds it finished.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/ProgressRecord.h"
#include "game/levels/Toolbar.h"
#include "tests/e2e/DemoPlay.h"
#include "tests/game/world/StudyPlay.h"
#include "tests/support/FileBytes.h"

namespace {

using SaveFiles = std::map<std::string, Bytes>;

SaveFiles ReadSaveFolder(const std::filesystem::path& folder)
{
    SaveFiles files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ReadFileBytes(entry.path());
    return files;
}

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
    play.ContinueStoryFrom(profile, saved, options, 0);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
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

// The story's end is saved with its date and best time, though the next save of the slot is the
// timed game's: the program is quit while that one is played.
TEST(DemoSaveRoadTest, AFinishedStoryStaysFinishedAfterTheOtherModeAndAQuit)
{
    SaveFiles files;
    PlayTime best{};
    {
        DemoPlay play;
        play.Begin();
        play.StartNewStory();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // The study's way to the garden is played by the play-through; here the garden is asked for.
        play.m_player.World().GoToLevel(DEMO_GARDEN_LEVEL);
        // The study's texts on the way are closed.
        ASSERT_TRUE(play.RunUntil([&] {
            if (play.m_player.State() == STATE_MESSAGE && play.m_player.FrameNumber() % 30 == 0)
                play.CloseText();
            return play.m_player.Level() == DEMO_GARDEN_LEVEL;
        }));
        play.PlayGarden();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        play.LeaveOutro();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const ProgressRecord* story = play.m_player.World().GetProfileRecord(MODE_NORMAL, play.m_player.Slot());
        ASSERT_TRUE(story && story->m_bFinished);
        best = story->m_Best;

        play.BackToMainDialog();
        ASSERT_TRUE(play.m_player.ClickItem(ITEM_PLAY));
        play.m_player.Frames(5);
        ASSERT_TRUE(play.m_player.ClickItem(ITEM_NEW_TIMED));
        ASSERT_TRUE(play.RunUntil([&] { return play.m_player.Mode() == MODE_TIMED && play.m_player.Level() == 0; }));
        ASSERT_EQ(play.m_demo.Unload(), 0);
        files = ReadSaveFolder(play.m_demo.SavePath("options.sav").parent_path());
    }

    StudyPlay play;
    for (const auto& [name, bytes] : files)
        WriteFileBytes(play.m_demo.SavePath("x").parent_path() / name, bytes);
    play.Begin();
    const ProgressRecord* story = play.m_player.World().GetProfileRecord(MODE_NORMAL, play.m_player.Slot());
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->m_bFinished, 1);
    EXPECT_EQ(story->m_bDateValid, 1);
    EXPECT_EQ(story->m_nYear, 2025);
    EXPECT_EQ(story->m_nMonth, 3);
    EXPECT_EQ(story->m_nDay, 14);
    EXPECT_EQ(story->m_Best.m_nHours, best.m_nHours);
    EXPECT_EQ(story->m_Best.m_nMinutes, best.m_nMinutes);
    EXPECT_EQ(story->m_Best.m_fTicks, best.m_fTicks);
    EXPECT_FALSE(IsPlayTimeNever(story->m_Best));
}

} // namespace
