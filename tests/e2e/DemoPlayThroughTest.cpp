// The whole demo played in process on the recording renderer: from the logos to the outro and back
// to the menu, the finished story then shown as such, and the world's Unload leaving every
// resource list empty. On each screen of the plays, so also full screen where the platform
// letterboxes the picture and every click goes in at the desktop pixel that shows its point.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ProgressRecord.h"
#include "tests/e2e/DemoPlay.h"

namespace {

class DemoPlayThroughTest : public ::testing::TestWithParam<PlayScreen> {};

TEST_P(DemoPlayThroughTest, PlayThroughFromTheLogosToTheOutroAndBackToTheMenu)
{
    DemoPlay play(GetParam().screen);
    std::vector<std::string> screens;
    play.m_fnAt = [&](const std::string& screen) { screens.push_back(screen); };
    play.BeginAtLogo();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    play.PlayThrough();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(play.m_player.State(), STATE_MENU);
    const std::vector<std::string> levels = {"quiz",          "tile_puzzle", "tile_puzzle_preview",
                                             "sliding_block", "click_score", "outro"};
    std::vector<std::string> seen;
    for (const std::string& screen : screens)
        if (std::find(levels.begin(), levels.end(), screen) != levels.end())
            seen.push_back(screen);
    EXPECT_EQ(seen, levels)
        << "the study's quiz, each mini-game (the puzzle with its preview) and the outro, in that order";
    const ProgressRecord* story = play.m_player.World().GetProfileRecord(MODE_NORMAL, play.m_player.Slot());
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->m_bFinished, 1);
    ASSERT_EQ(play.m_demo.Unload(), 0);
    ExpectNoResourcesLeft(play.m_player);
}

INSTANTIATE_TEST_SUITE_P(Screens, DemoPlayThroughTest, ::testing::ValuesIn(PLAY_SCREENS), PlayScreenName);

} // namespace
