// The demo's sliding board played through the whole program: a new story game taken to the
// board, its intro and tutorial passed, the blocks dragged by the pointer until the key leaves
// and the garden follows; a game quit while the key leaves, which Continue takes on to the garden
// without a second reward; and saved boards no play makes, which Continue refuses without
// touching the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/WideString.h"
#include "game/levels/Hint.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/ScreenState.h"
#include "minigames/SlidingBlockLevel.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/game/world/StudyPlay.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScriptedPlayer.h"
#include "tools/datakit/SlidingBlockWriter.h"
#include "tools/demodata/DemoSlidingBlock.h"
#include "ui/screens/DialogItem.h"
#include "ui/screens/MenuDialog.h"

namespace {

// The demo played by a scripted player, taken to the sliding board.
class SlidingBoardPlay : public StudyPlay {
public:
    // A new story game, its study skipped: the board in play.
    CSlidingBlockLevel& EnterBoard()
    {
        EXPECT_TRUE(m_player.ClickItem(ITEM_PLAY));
        m_player.Frames(5);
        EXPECT_TRUE(m_player.ClickItem(ITEM_NEW_STORY));
        EXPECT_TRUE(RunUntil([&] { return m_player.Level() == 0 && m_player.State() == STATE_LEVEL_INTRO; }));
        PassTexts();
        m_player.World().GoToLevel(DEMO_SLIDING_BLOCK_LEVEL);
        // The study's leave text, the board's intro and its tutorial pages.
        for (int round = 0;
             round < 6 && !(m_player.Level() == DEMO_SLIDING_BLOCK_LEVEL && m_player.State() == STATE_PLAY); ++round)
            PassTexts();
        EXPECT_EQ(m_player.Level(), DEMO_SLIDING_BLOCK_LEVEL);
        EXPECT_EQ(m_player.State(), STATE_PLAY);
        m_player.WaitForFade();
        return *static_cast<CSlidingBlockLevel*>(m_player.World().m_ppLevels[DEMO_SLIDING_BLOCK_LEVEL]);
    }

    // The window point of a cell's middle, as the level draws it.
    POINT Cell(const CSlidingBlockLevel& level, float column, float row) const
    {
        const GameData& gd = const_cast<ScriptedPlayer&>(m_player).World().m_GameData;
        return {static_cast<LONG>(
                    std::lround(gd.m_mtxScene.m[12] + level.m_fBoardLeft + (column + 0.5f) * level.m_fCellWidth)),
                static_cast<LONG>(
                    std::lround(gd.m_mtxScene.m[13] + level.m_fBoardTop + (row + 0.5f) * level.m_fCellHeight))};
    }
    void Slide(const CSlidingBlockLevel& level, float column, float row, float dx, float dy)
    {
        m_player.Drag(Cell(level, column, row), Cell(level, column + dx, row + dy));
        m_player.Frames(2);
    }
    // The blocks out of the key's way: the blocker down, the single block to the left, the
    // blocker to the bottom row.
    void ClearTheKeysRow(const CSlidingBlockLevel& level)
    {
        Slide(level, 2, 0, 0, 2);
        Slide(level, 2, 2, 0, -1);
        Slide(level, 2, 3, -2, 0);
        Slide(level, 2, 0, 0, 2);
    }
};

class SlidingBlockPlayTest : public ::testing::Test, protected SlidingBoardPlay {
protected:
    void SetUp() override { Begin(); }
};

TEST_F(SlidingBlockPlayTest, ThePlayerSlidesTheKeyOutAndGoesOnToTheNextLevel)
{
    CSlidingBlockLevel& level = EnterBoard();
    ASSERT_GT(level.m_fCellWidth, 50.0f);
    const auto block = [&](int c, int r) { return level.m_pCells[c + 4 * r].m_nBlock; };
    Slide(level, 0, 1, 2, 0);
    EXPECT_EQ(block(0, 1), 0) << "the blocker holds the key";
    Slide(level, 2, 0, 0, 2);
    EXPECT_EQ(block(2, 1), 0 + 1) << "the single block holds the blocker at one cell";
    EXPECT_EQ(block(2, 2), 1);
    Slide(level, 2, 2, 0, -1);
    Slide(level, 2, 3, -2, 0);
    EXPECT_EQ(block(0, 3), 2);
    Slide(level, 2, 0, 0, 2);
    EXPECT_EQ(block(2, 3), 1);
    const uint16_t hints = m_player.World().m_pHint->m_nHintCount;
    Slide(level, 0, 1, 2, 0);
    EXPECT_EQ(level.m_bSolving + level.m_bFinished, 1) << "solved";
    EXPECT_EQ(m_player.World().m_pHint->m_nHintCount, hints + 1);
    ASSERT_TRUE(RunUntil([&] { return m_player.Level() == DEMO_SLIDING_BLOCK_LEVEL + 1; }));
}

TEST_F(SlidingBlockPlayTest, ASavedBoardNoPlayMakesFailsContinueAndTheFileStaysWhole)
{
    CSlidingBlockLevel& level = EnterBoard();
    Slide(level, 2, 3, -1, 0);
    ASSERT_EQ(m_player.World().SaveStartedProfile(), 0);
    const Bytes whole = ReadFileBytes(m_demo.SavePath("profile_normal_full_0.sav"));

    // The key's first cell as the board holds it: anchor (0, 1), piece 6, shape 1, block 0.
    Bytes key;
    SlidingBlockWriter::AppendCell(key, {0, 1, 6, 1, 0, BLOCK_CELL_KEY});
    const auto at = std::search(whole.begin(), whole.end(), key.begin(), key.end());
    ASSERT_NE(at, whole.end());
    ASSERT_EQ(std::search(at + 1, whole.end(), key.begin(), key.end()), whole.end()) << "once in the profile";
    const auto offset = static_cast<std::ptrdiff_t>(at - whole.begin());
    // The board is saved cell by cell in row order: cell (c, r) lies (c + 4 r - 4) cells from the
    // key's first, (0, 1); a cell's flags are its last two bytes, the key bit in the high one.
    constexpr std::ptrdiff_t CELL = SlidingBlockWriter::kCellBytes, KEY_BYTE = CELL - 1;
    struct Case {
        const char* what;
        std::ptrdiff_t at; // the byte changed, from the key's first cell; PTRDIFF_MAX: none
        uint8_t value;
    };
    const Case cases[] = {
        {"as saved", PTRDIFF_MAX, 0},
        {"shape 7 of 3", 6, 7},
        // Its second cell keeps anchor (0, 1): the pair's cells would leave its shape.
        {"the key's first cell anchored at column 1", 0, 1},
        // One drag of the blocker would solve the board and pay the hint.
        {"a key flag on the blocker's top cell, (2, 0)", -2 * CELL + KEY_BYTE, 0x80},
        {"a key flag on the empty cell (3, 0)", -CELL + KEY_BYTE, 0x80},
        {"the key's first cell without its flag", KEY_BYTE, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = whole;
        const bool bad = c.at != PTRDIFF_MAX;
        if (bad)
            file[static_cast<size_t>(offset + c.at)] = c.value;
        DemoWorld again;
        const auto path = again.SavePath("profile_normal_full_0.sav");
        WriteFileBytes(path, file);
        ASSERT_EQ(again.Load(), 0) << Utf16ToUtf8(again.LastError());
        const std::string before = again.LogText();
        EXPECT_EQ(again.World().ContinueGame(MODE_NORMAL), bad ? ERR_FAILED : 0);
        EXPECT_EQ(again.Game().m_nMode, bad ? MODE_NONE : MODE_NORMAL);
        // One line says why, and only a refusal has one.
        const std::string said = again.LogText().substr(before.size());
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), bad ? 1 : 0) << said;
        if (bad) {
            ASSERT_EQ(again.Unload(), 0);
            EXPECT_EQ(ReadFileBytes(path), file);
        }
    }
}

// A game quit while the key block leaves is stored finished: Continue takes the board on to the
// garden without a move, and the solve's reward is not paid again.
TEST(SlidingBlockSaveTest, AGameQuitWhileTheKeyLeavesContinuesToTheNextLevelWithoutASecondReward)
{
    const std::string profile = "profile_normal_full_0.sav";
    Bytes saved, options;
    uint16_t hints = 0;
    {
        SlidingBoardPlay play;
        play.Begin();
        CSlidingBlockLevel& level = play.EnterBoard();
        play.ClearTheKeysRow(level);
        const POINT from = play.Cell(level, 0, 1), to = play.Cell(level, 2, 1);
        play.m_player.Drag(from, to);
        ASSERT_EQ(level.m_bSolving, 1);
        ASSERT_EQ(level.m_bFinished, 0) << "the key is on its way out";
        hints = play.m_player.World().m_pHint->m_nHintCount;
        // Quitting unloads the world, which saves the game.
        ASSERT_EQ(play.m_demo.Unload(), 0);
        saved = ReadFileBytes(play.m_demo.SavePath(profile));
        options = ReadFileBytes(play.m_demo.SavePath("options.sav"));
    }
    ASSERT_FALSE(saved.empty());

    SlidingBoardPlay play;
    play.ContinueStoryFrom(profile, saved, options, DEMO_SLIDING_BLOCK_LEVEL);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    CHint& hint = *play.m_player.World().m_pHint;
    EXPECT_EQ(hint.m_nHintCount, hints);
    // Only a reward could add a hint from here.
    hint.m_fChargeTime = 0.0f;
    play.PassTexts();
    ASSERT_TRUE(play.RunUntil([&] { return play.m_player.Level() == DEMO_SLIDING_BLOCK_LEVEL + 1; }, 60));
    EXPECT_EQ(hint.m_nHintCount, hints) << "the reward once";
}

} // namespace
