// A scripted game recorded as the input messages it sent, frame by frame, then replayed on a
// fresh world: the same state every 60 frames and the same save files, byte for byte.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/world/ScreenState.h"
#include "tests/game/world/StudyPlay.h"
#include "tests/support/FileBytes.h"

namespace {

struct RunRecord {
    std::string recording;
    int startFrame = 0;
    int frames = 0;
    std::vector<uint64_t> digests;
    Bytes options;
    Bytes profile;
};

// The world's Unload saves the game; the files are then what the run leaves.
void Finish(StudyPlay& play, RunRecord& run)
{
    run.frames = play.m_player.FrameNumber();
    run.digests = play.m_player.Digests();
    ASSERT_EQ(play.m_demo.Unload(), 0);
    run.options = ReadFileBytes(play.m_demo.SavePath("options.sav"));
    run.profile = ReadFileBytes(play.m_demo.SavePath("profile_normal_full_0.sav"));
}

TEST(ReplayTest, ARecordedGameReplaysToTheSameStatesAndSaveFiles)
{
    RunRecord played;
    {
        StudyPlay play;
        play.Begin();
        play.m_player.KeepDigests();
        play.m_player.StartRecording();
        played.startFrame = play.m_player.FrameNumber();
        play.StartStory();
        play.Find({STUDY_KEY, STUDY_CUP});
        ASSERT_TRUE(play.RunUntil([&] { return play.m_player.Phase() == 1; }));
        play.Find({STUDY_COIN_A, STUDY_COIN_B});
        play.m_player.Wheel(500, 400, 2);
        play.m_player.Frames(90);
        played.recording = play.m_player.Recording();
        Finish(play, played);
    }
    ASSERT_FALSE(played.recording.empty());
    ASSERT_GE(played.digests.size(), 4u);
    ASSERT_FALSE(played.profile.empty());

    RunRecord replayed;
    {
        StudyPlay play;
        play.Begin();
        ASSERT_EQ(play.m_player.FrameNumber(), played.startFrame) << "the start takes the same frames";
        play.m_player.KeepDigests();
        ASSERT_TRUE(play.m_player.Replay(played.recording, played.frames));
        EXPECT_EQ(play.m_player.Phase(), 1);
        Finish(play, replayed);
    }
    EXPECT_EQ(replayed.frames, played.frames);
    EXPECT_EQ(replayed.digests, played.digests);
    EXPECT_EQ(replayed.options, played.options);
    EXPECT_EQ(replayed.profile, played.profile);
}

} // namespace
