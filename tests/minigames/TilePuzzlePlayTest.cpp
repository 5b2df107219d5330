// The demo's tile puzzle played through the whole program as a player plays it: the study's
// arrow leads to it, its tutorial is stepped through, the board is put back with the slide, swap
// and turn tools by clicks on the buttons and the tiles, the finished picture shows, and its next
// button leads on to the garden.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "game/levels/Hint.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/ScreenState.h"
#include "game/world/SoundEntry.h"
#include "minigames/TilePuzzleLevel.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/game/world/StudyPlay.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScriptedPlayer.h"
#include "tools/demodata/DemoTilePuzzle.h"
#include "ui/screens/DialogItem.h"
#include "ui/screens/MenuDialog.h"

namespace {

constexpr uint32_t STUDY_ARROW = 11;

class TilePuzzlePlayTest : public ::testing::Test, protected StudyPlay {
protected:
    void SetUp() override
    {
        m_demo.UseAudio();
        Begin();
    }

    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 900)
    {
        return StudyPlay::RunUntil(condition, maxFrames);
    }
    void ClickAt(const CVector3& at)
    {
        m_player.Click(static_cast<int>(at.x), static_cast<int>(at.y));
        m_player.Frames(2);
    }
    // The popups' close button until play goes on with no text left to show.
    void PassTexts()
    {
        for (int text = 0; text < 12; ++text) {
            m_player.Frames(30);
            if (m_player.State() == STATE_PLAY)
                return;
            ClickAt(m_player.World().m_pMenuDialog->m_vNavClose);
        }
    }
    CTilePuzzleLevel& Puzzle() { return *static_cast<CTilePuzzleLevel*>(m_player.World().m_ppLevels[1]); }
    // A click on the middle of a cell as the board is drawn.
    void ClickCell(uint32_t cell)
    {
        CTilePuzzleLevel& level = Puzzle();
        const GameData& gd = m_player.World().m_GameData;
        const uint32_t columns = level.TileView()->m_nColumns;
        const CVector3 at(
            gd.m_mtxScene.m[12] + level.m_fBoardLeft + (float(cell % columns) + 0.5f) * level.m_fTileWidth,
            gd.m_mtxScene.m[13] + level.m_fBoardTop + (float(cell / columns) + 0.5f) * level.m_fTileHeight, 0.0f);
        ClickAt(at);
    }
    void ClickButton(int32_t state)
    {
        ASSERT_TRUE(m_player.ClickElement(static_cast<uint32_t>(Puzzle().m_anButtonElements[state])));
        m_player.Frames(2);
    }
    int32_t CellOf(uint16_t home)
    {
        for (uint32_t i = 0; i < Puzzle().TileCount(); ++i)
            if (Puzzle().m_pTiles[i].m_nHome == home)
                return static_cast<int32_t>(i);
        return -1;
    }
};

TEST_F(TilePuzzlePlayTest, TheStudysArrowLeadsToThePuzzleWhichIsSolvedByHandAndLeadsToTheGarden)
{
    ASSERT_TRUE(m_player.ClickItem(ITEM_PLAY));
    m_player.Frames(5);
    ASSERT_TRUE(m_player.ClickItem(ITEM_NEW_STORY));
    ASSERT_TRUE(RunUntil([&] { return m_player.Level() == 0 && m_player.State() == STATE_LEVEL_INTRO; }));
    PassTexts();
    ASSERT_EQ(m_player.State(), STATE_PLAY);
    // The study's arrows view, as its quiz's right answer leads there; its arrow to the puzzle.
    m_player.World().GoToView(1);
    for (int texts = 0; texts < 6 && !(m_player.View() == 1 && m_player.State() == STATE_PLAY); ++texts)
        PassTexts();
    ASSERT_EQ(m_player.View(), 1) << m_player.State();
    ASSERT_TRUE(RunUntil([&] { return m_player.Phase() == 6; }));
    m_player.WaitForFade();
    ASSERT_TRUE(m_player.ClickElement(STUDY_ARROW));
    ASSERT_TRUE(RunUntil([&] { return m_player.Level() == DEMO_TILE_PUZZLE_LEVEL; }));

    // The kind's tutorial on first play, stepped through page by page with the next button.
    // Its entry text first.
    for (int texts = 0; texts < 6 && m_player.State() != STATE_TUTORIAL; ++texts) {
        RunUntil([&] { return m_player.State() == STATE_TUTORIAL || m_player.State() == STATE_MESSAGE; }, 300);
        if (m_player.State() == STATE_MESSAGE) {
            m_player.Frames(20);
            ClickAt(m_player.World().m_pMenuDialog->m_vNavClose);
        }
    }
    ASSERT_EQ(m_player.State(), STATE_TUTORIAL);
    std::vector<int32_t> steps;
    for (int page = 0; page < 20 && m_player.State() == STATE_TUTORIAL; ++page) {
        const int32_t step = m_player.World().m_GameData.m_nTutorialStep;
        if (steps.empty() || steps.back() != step)
            steps.push_back(step);
        m_player.Frames(20);
        ClickAt(m_player.World().m_pMenuDialog->m_vNavNextEx); // next, beside the close button
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{11, 12, 13, 14, 16, 18, 19, 20}));
    PassTexts();
    ASSERT_EQ(m_player.State(), STATE_PLAY);

    CTilePuzzleLevel& level = Puzzle();
    ASSERT_EQ(level.TileCount(), 9u);
    ASSERT_FALSE(level.IsSolved()) << "the entry shuffles";
    const uint16_t hints = m_player.World().m_pHint->m_nHintCount;
    // Its entry registered its two sounds.
    const GameData& gd = m_player.World().m_GameData;
    for (const uint16_t sound : {level.TileView()->m_nMoveSound, level.TileView()->m_nSolvedSound}) {
        ASSERT_LT(sound, gd.m_nSoundCount);
        EXPECT_NE(gd.m_pSounds[sound].m_nState, SOUND_STATE_UNLOADED) << sound;
    }

    // The blank to its home corner with the slide tool, then every tile home by swaps, then
    // every turned tile turned back.
    ClickButton(1);
    ASSERT_TRUE(level.IsToolSelected(TILE_BUTTON_SLIDE));
    for (int move = 0; move < 8 && CellOf(8) != 8; ++move) {
        const int32_t blank = CellOf(8);
        ClickCell(static_cast<uint32_t>(blank % 3 < 2 ? blank + 1 : blank + 3));
    }
    ASSERT_EQ(CellOf(8), 8);
    ClickButton(4);
    for (uint16_t home = 0; home < 8; ++home)
        if (CellOf(home) != home) {
            ClickCell(home);
            ClickCell(static_cast<uint32_t>(CellOf(home)));
        }
    ClickButton(7);
    for (uint32_t cell = 0; cell < 8; ++cell)
        for (int turn = (4 - level.m_pTiles[cell].m_nRotation) % 4; turn > 0; --turn)
            ClickCell(cell);

    // The finished picture, the reward, then the garden after the next button.
    ASSERT_TRUE(RunUntil([&] { return m_player.State() == STATE_PREVIEW; }, 60));
    EXPECT_TRUE(level.IsSolved());
    EXPECT_EQ(m_player.World().m_pHint->m_nHintCount, hints + 1);
    m_player.Frames(20);
    EXPECT_EQ(m_player.Level(), DEMO_TILE_PUZZLE_LEVEL) << "the preview waits for the player";
    ClickAt(m_player.World().m_pMenuDialog->m_vNavNext);
    ASSERT_TRUE(RunUntil([&] { return m_player.Level() == DEMO_TILE_PUZZLE_LEVEL + 1; }));
}

} // namespace

namespace {

// A saved game on the puzzle whose stored board no play makes (a home beyond the board or held
// twice, a turn of 4, a side of 2, a flip on a view without the flip tool) or whose selection
// lies outside the board cannot be continued, and its file stays as it was.
TEST(TilePuzzleSaveTest, AStoredBoardNoPlayMakesFailsContinueAndTheFileStays)
{
    Bytes bytes;
    size_t offset = 0;
    {
        DemoWorld demo;
        ASSERT_EQ(demo.Load(), 0) << Utf16ToUtf8(demo.LastError());
        CHiddenObjectsWorld& world = demo.World();
        ASSERT_EQ(world.NewGame(MODE_NORMAL), 0);
        auto& level = *static_cast<CTilePuzzleLevel*>(world.m_ppLevels[DEMO_TILE_PUZZLE_LEVEL]);
        world.m_nCurrentLevel = DEMO_TILE_PUZZLE_LEVEL;
        level.ShuffleTiles(true);
        level.m_nSelectedCell = 3;
        world.GetCurrentRecord()->m_bStarted = 1; // as the level's entry leaves it
        ASSERT_EQ(world.SaveProfileFile(MODE_NORMAL, demo.Game().m_nProfile), 0);
        bytes = ReadFileBytes(demo.SavePath("profile_normal_full_0.sav"));
        // The level's part: its nine tiles, the solved flag and the selection, found in the file.
        Bytes part;
        for (uint32_t i = 0; i < 9; ++i) {
            const CPuzzleTile& t = level.m_pTiles[i];
            part.insert(part.end(),
                        {uint8_t(t.m_nHome), uint8_t(t.m_nHome >> 8), t.m_bFlipped, t.m_nRotation, t.m_nSlideDirs, 0});
        }
        part.insert(part.end(), {0, 3, 0});
        const auto at = std::search(bytes.begin(), bytes.end(), part.begin(), part.end());
        ASSERT_NE(at, bytes.end());
        offset = static_cast<size_t>(at - bytes.begin());
        ASSERT_EQ(demo.Unload(), 0);
    }
    // Tile k's record is at offset + 6 k: home (2 bytes), side, quarter turns.
    struct Case {
        const char* name;
        size_t at; // the byte changed, or 0 for none
        uint8_t value;
    };
    const Case cases[] = {
        {"as saved", 0, 0},
        {"a home of 9", offset + 4 * 6, 9},
        {"tile 0's home held twice", offset + 4 * 6, bytes[offset]},
        {"a turn of 4", offset + 4 * 6 + 3, 4},
        {"a side of 2", offset + 4 * 6 + 2, 2},
        {"a flip on a view without the flip tool", offset + 4 * 6 + 2, 1},
        {"a selection of 9", offset + 9 * 6 + 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = bytes;
        if (c.at)
            file[c.at] = c.value;
        DemoWorld demo;
        WriteFileBytes(demo.SavePath("profile_normal_full_0.sav"), file);
        ASSERT_EQ(demo.Load(), 0);
        EXPECT_EQ(demo.World().ContinueGame(MODE_NORMAL), c.at ? ERR_FAILED : 0);
        EXPECT_EQ(demo.Game().m_nMode, c.at ? MODE_NONE : MODE_NORMAL);
        if (c.at) {
            ASSERT_EQ(demo.Unload(), 0);
            EXPECT_EQ(ReadFileBytes(demo.SavePath("profile_normal_full_0.sav")), file);
        }
    }
}

} // namespace
