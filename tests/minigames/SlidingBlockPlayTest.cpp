// The demo's sliding board played through the whole program: a new story game taken to the
// board, its intro and tutorial passed, the blocks dragged by the pointer until the key leaves
// and the garden follows; and a saved board that names a shape the view lacks, which Continue
// refuses without touching the file.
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

class SlidingBlockPlayTest : public ::testing::Test, protected StudyPlay {
protected:
    void SetUp() override { Begin(); }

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

TEST_F(SlidingBlockPlayTest, ASavedShapeBeyondTheViewsFailsContinueAndTheFileStaysWhole)
{
    CSlidingBlockLevel& level = EnterBoard();
    Slide(level, 2, 3, -1, 0);
    ASSERT_EQ(m_player.World().SaveStartedProfile(), 0);
    const Bytes whole = ReadFileBytes(m_demo.SavePath("profile_normal_full_0.sav"));

    // The key's first cell as the board holds it: anchor (0, 1), piece 6, shape 1, block 0.
    Bytes key;
    SlidingBlockWriter::AppendCell(key, {0, 1, 6, 1, 0, BLOCK_CELL_KEY});
    Bytes bad = whole;
    const auto at = std::search(bad.begin(), bad.end(), key.begin(), key.end());
    ASSERT_NE(at, bad.end());
    ASSERT_EQ(std::search(at + 1, bad.end(), key.begin(), key.end()), bad.end()) << "once in the profile";
    at[6] = 7; // shape 7 of 3

    for (const Bytes* file : {&whole, static_cast<const Bytes*>(&bad)}) {
        SCOPED_TRACE(file == &bad ? "shape 7" : "as saved");
        DemoWorld again;
        const auto path = again.SavePath("profile_normal_full_0.sav");
        WriteFileBytes(path, *file);
        ASSERT_EQ(again.Load(), 0) << Utf16ToUtf8(again.LastError());
        EXPECT_EQ(again.World().ContinueGame(MODE_NORMAL), file == &bad ? ERR_FAILED : 0);
        EXPECT_EQ(again.Game().m_nMode, file == &bad ? MODE_NONE : MODE_NORMAL);
        if (file == &bad) {
            ASSERT_EQ(again.Unload(), 0);
            EXPECT_EQ(ReadFileBytes(path), bad);
        }
    }
}

} // namespace
