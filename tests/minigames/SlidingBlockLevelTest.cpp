// The sliding-block level on a fixture board: what fits where, the travel of a block, drags with
// their release rounding and axis lock, the solve with the key block's exit and one leave, the
// three buttons and the hints that unlock them, the tutorial's steps, the saved part byte for
// byte, and the level file's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/WideString.h"
#include "game/levels/Hint.h"
#include "game/world/ScreenState.h"
#include "game/world/SoundEntry.h"
#include "tests/minigames/SlidingBlockFixture.h"
#include "tests/minigames/ViewChange.h"
#include "tests/support/RecordingAudioEngine.h"
#include "ui/screens/PopupText.h"

namespace {

using namespace sliding;

// Sound table entries 0 to 3 on a recording audio module; the fixture's move sound is 1, its
// solved sound 2.
class Sounds {
public:
    explicit Sounds(LevelTestWorld& world) : m_world(world), m_engine(world.Data())
    {
        for (uint32_t i = 0; i < kCount; ++i) {
            m_sounds[i] = std::make_unique<CRecordingSound>(world.Data(), 0, 0, &m_engine);
            m_entries[i] = {m_sounds[i].get(), SOUND_STATE_IN_USE};
        }
        for (GameData* gd : {&world.Game(), &world.World().m_GameData}) {
            gd->m_pSounds = m_entries;
            gd->m_nSoundCount = kCount;
            gd->m_fSoundVolume = 1.0f;
        }
        world.World().m_pAudioEngine = &m_engine;
    }
    ~Sounds()
    {
        for (GameData* gd : {&m_world.Game(), &m_world.World().m_GameData}) {
            gd->m_pSounds = nullptr;
            gd->m_nSoundCount = 0;
        }
        m_world.World().m_pAudioEngine = nullptr;
    }
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    int Plays(uint32_t i) const { return m_sounds[i]->m_calls.plays; }
    uint32_t State(uint32_t i) const { return m_entries[i].m_nState; }

    static constexpr uint32_t kCount = 4;

private:
    LevelTestWorld& m_world;
    CRecordingAudioEngine m_engine;
    std::unique_ptr<CRecordingSound> m_sounds[kCount];
    SoundEntry m_entries[kCount] = {};
};

// An empty board of that size in both layouts.
void Resize(SlidingViewPart& v, uint16_t columns, uint16_t rows)
{
    v.boardColumns = columns;
    v.boardRows = rows;
    v.startCells.assign(size_t{columns} * rows, {});
    v.alternativeCells = v.startCells;
}

class SlidingBlockLevelTest : public ::testing::Test {
protected:
    SlidingBlockLevelTest()
    {
        m_world.Data()->m_dTimeFactor = 1.0;
        // The fit zoom is the world's: its screen as the levels' (zoom 1 without a toolbar).
        WorldData* own = m_world.World().m_pWorldData;
        own->m_wRealWidth = m_world.Data()->m_wRealWidth;
        own->m_wRealHeight = m_world.Data()->m_wRealHeight;
        (m_world.World().m_pHint = new CHint(m_world.Data()))->m_nHintMax = 9;
    }

    // Level 0 of three read from its bytes, its meshes made, no stars, entered at its phase of
    // entry; the world in it.
    CSlidingBlockLevel& Make(const Bytes& bytes = LevelBytes())
    {
        CHiddenObjectsWorld& world = m_world.World();
        for (uint32_t i = 0; world.m_ppLevels && i < world.m_nLevelCount; ++i) {
            world.m_ppLevels[i]->Unload();
            delete world.m_ppLevels[i];
        }
        delete[] world.m_ppLevels;
        world.m_ppLevels = nullptr;
        m_level = new CSlidingBlockLevel(m_world.Data(), 0);
        m_world.SetLevels({m_level, new TestLevel(m_world.Data(), 1), new TestLevel(m_world.Data(), 2)});
        m_world.World().m_nCurrentLevel = 0;
        EXPECT_EQ(m_level->Load(), 0);
        m_level->m_nStarCount = 0;
        m_level->m_pStarList.reset();
        BufferStream stream(bytes);
        EXPECT_EQ(m_level->LoadFromRaw(&stream), 0);
        EXPECT_EQ(stream.Remaining(), 0u);
        GiveQuads(*m_level);
        EXPECT_EQ(m_level->StartPhase(PHASE_ENTER), 0);
        return *m_level;
    }

    // The screen point of a cell's centre.
    CVector3 At(float column, float row) const
    {
        const GameData& gd = const_cast<LevelTestWorld&>(m_world).Game();
        return {m_level->m_fBoardLeft + (column + 0.5f) * m_level->m_fCellWidth + gd.m_mtxScene.m[12],
                m_level->m_fBoardTop + (row + 0.5f) * m_level->m_fCellHeight + gd.m_mtxScene.m[13], 0.0f};
    }
    // Press on a cell, held moves in steps by (dx, dy) cells, release.
    void Drag(int column, int row, float dx, float dy, int steps = 4)
    {
        const CVector3 from = At(static_cast<float>(column), static_cast<float>(row));
        m_level->OnMouseDown(from.x, from.y);
        CVector3 last = from;
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const CVector3 to(from.x + t * dx * m_level->m_fCellWidth, from.y + t * dy * m_level->m_fCellHeight, 0);
            m_level->OnMouseMove(to.x, to.y, CVector3(to.x - last.x, to.y - last.y, 0));
            last = to;
        }
        m_level->OnMouseUp(last.x, last.y);
    }
    const CBlockCell& CellAt(int column, int row) const { return m_level->m_pCells[column + row * SIDE]; }
    RESULT Click(int element)
    {
        const CVector3 c = ButtonCentre(element);
        return m_level->OnClick(c.x, c.y);
    }
    CHint& Hint() { return *m_world.World().m_pHint; }
    // The level's log from here on, empty.
    void StartLog()
    {
        const std::u16string log = m_world.Folder().WindowsPath("level.log");
        StrCopyW(m_world.Data()->m_szLogPath, MAX_PATH_CHARS, log.c_str());
        std::filesystem::remove(m_world.Folder().Path() / "level.log");
    }
    std::string LogText() const
    {
        std::ifstream file(m_world.Folder().Path() / "level.log");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    LevelTestWorld m_world;
    CSlidingBlockLevel* m_level = nullptr;
};

TEST_F(SlidingBlockLevelTest, WhatFitsAndHowFarABlockTravels)
{
    CSlidingBlockLevel& level = Make();
    EXPECT_FLOAT_EQ(level.m_fCellWidth, 100.0f) << "a 400-unit board of four columns at zoom 1";
    EXPECT_FLOAT_EQ(level.m_fCellHeight, 100.0f);
    struct Move {
        const char* what;
        int column, row, dx, dy;
        RESULT fits;
    };
    const Move moves[] = {
        {"the key into the blocker", 0, 1, 1, 0, ERR_FAILED},
        {"the key past the left edge", 0, 1, -1, 0, ERR_FAILED},
        {"the key asked from its other cell", 1, 1, 1, 0, ERR_FAILED},
        {"the blocker down one", 2, 0, 0, 1, 0},
        {"the blocker down two, onto the single block", 2, 0, 0, 2, ERR_FAILED},
        {"the blocker past the top", 2, 1, 0, -1, ERR_FAILED},
        {"the single block left two", 2, 3, -2, 0, 0},
        {"the single block past the left edge", 2, 3, -3, 0, ERR_FAILED},
        {"the single block past the bottom", 2, 3, 0, 1, ERR_FAILED},
        // A shape without offsets is its anchor alone; it does not pass over the blocker.
        {"the single block up onto the blocker", 2, 3, 0, -2, ERR_FAILED},
        {"the single block up one", 2, 3, 0, -1, 0},
        {"an empty cell", 3, 3, 0, 0, ERR_FAILED},
    };
    for (const Move& m : moves)
        EXPECT_EQ(level.CanMove(m.column + m.row * SIDE, m.dx, m.dy), m.fits) << m.what;

    struct Range {
        const char* what;
        int column, row;
        float minX, minY, maxX, maxY; // cells
    };
    const Range ranges[] = {
        {"the key: blocked and at the edge, rows not its axis", 0, 1, 0, 0, 0, 0},
        {"the blocker: one down, columns not its axis", 2, 0, 0, 0, 0, 1},
        {"the single block: both axes", 2, 3, -2, -1, 1, 0},
        {"an empty cell", 3, 3, 0, 0, 0, 0},
    };
    for (const Range& r : ranges) {
        float min[2], max[2];
        level.ComputeDragRange(r.column, r.row, min, max);
        EXPECT_FLOAT_EQ(min[0], 100.0f * r.minX) << r.what;
        EXPECT_FLOAT_EQ(min[1], 100.0f * r.minY) << r.what;
        EXPECT_FLOAT_EQ(max[0], 100.0f * r.maxX) << r.what;
        EXPECT_FLOAT_EQ(max[1], 100.0f * r.maxY) << r.what;
    }
}

TEST_F(SlidingBlockLevelTest, AReleaseMovesByTheCellsBeyondHalfACell)
{
    // A single block at the top left of an empty board: three cells of travel each way down and
    // right.
    std::vector<BlockCellRecord> board(SIDE * SIDE);
    board[0] = Cell(0, 0, 0, 0, 5);
    struct Case {
        float cells;
        int column; // where the block ends, -1: it stays
    };
    const Case cases[] = {{2.6f, 3}, {1.4f, 1}, {0.4f, -1}, {0.6f, 1}, {5.0f, 3} /* held at the range's end */};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        Sounds sounds(m_world);
        Make(LevelBytes({View(board, board)}));
        Drag(0, 0, c.cells, 0.0f);
        const int column = c.column < 0 ? 0 : c.column;
        EXPECT_EQ(CellAt(column, 0).m_nBlock, 5);
        EXPECT_EQ(CellAt(column, 0).m_nAnchorX, column);
        EXPECT_EQ(sounds.Plays(1), 1) << "a drag plays the move sound, even one that moves nothing";
        if (c.column > 0) {
            EXPECT_EQ(CellAt(0, 0).m_nPiece, NO_PIECE);
            EXPECT_EQ(CellAt(0, 0).m_nBlock, -1);
        }
        EXPECT_EQ(m_level->m_nDragCellH, -1);
        EXPECT_EQ(m_level->m_vDrag.x, 0.0f);
    }
}

TEST_F(SlidingBlockLevelTest, TheFirstStepOfADragLocksItsAxis)
{
    std::vector<BlockCellRecord> board(SIDE * SIDE);
    board[0] = Cell(0, 0, 0, 0, 5);
    Make(LevelBytes({View(board, board)}));
    const CVector3 from = At(0, 0);
    m_level->OnMouseDown(from.x, from.y);
    EXPECT_EQ(m_level->m_nDragCellH, 0);
    EXPECT_EQ(m_level->m_nDragCellV, 0);
    m_level->OnMouseMove(from.x + 80, from.y + 10, {});
    EXPECT_EQ(m_level->m_nDragCellV, -1) << "a horizontal step gives up the column";
    m_level->OnMouseMove(from.x + 80, from.y + 250, {});
    EXPECT_FLOAT_EQ(m_level->m_vDrag.x, 80.0f);
    EXPECT_FLOAT_EQ(m_level->m_vDrag.y, 0.0f);
    m_level->OnMouseUp(from.x + 80, from.y + 250);
    EXPECT_EQ(CellAt(1, 0).m_nBlock, 5) << "0.8 cells along the row";
    EXPECT_EQ(CellAt(1, 2).m_nPiece, NO_PIECE);

    // A shape of the row alone ignores a drag down its column.
    Make();
    Drag(0, 1, 0.0f, 2.0f);
    EXPECT_EQ(CellAt(0, 1).m_nBlock, 0);
    EXPECT_EQ(CellAt(0, 3).m_nPiece, NO_PIECE);
}

TEST_F(SlidingBlockLevelTest, TheKeyLeavesInTwentyTicksThenOneLeaveIsAsked)
{
    Sounds sounds(m_world);
    LevelCommonPart common;
    common.views.resize(1);
    common.views[0].leave = {70, 1, 0, 0}; // queued at every leave, so each request shows
    CSlidingBlockLevel& level = Make(LevelBytes({View()}, LevelPart(), common));
    Hint().m_nHintCount = 0;
    Drag(2, 3, -1.0f, 0.0f);
    Drag(2, 0, 0.0f, 2.0f);
    EXPECT_EQ(level.m_bSolving, 0);
    Drag(0, 1, 2.0f, 0.0f);
    EXPECT_EQ(level.m_bSolving, 1);
    EXPECT_TRUE(level.IsSolved());
    EXPECT_EQ(sounds.Plays(2), 1);
    EXPECT_EQ(Hint().m_nHintCount, 1) << "the start layout's reward";
    EXPECT_EQ(CellAt(0, 1).m_wCellFlags, 0) << "the cells the key left are cleared";
    EXPECT_TRUE(level.IsHintDisabled());

    // Input waits while the key block leaves.
    Drag(1, 3, 1.0f, 0.0f);
    EXPECT_EQ(CellAt(1, 3).m_nBlock, 2);
    int ticks = 0;
    while (!level.m_bFinished && ticks < 100) {
        level.Move();
        ++ticks;
    }
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(level.FrontMessage(), -1);
    for (int frame = 0; frame < 5; ++frame)
        level.Move();
    EXPECT_EQ(m_world.World().m_nRequestedLevel, 1);
    EXPECT_EQ(level.FrontMessage(), 70);
    level.PopMessage();
    EXPECT_EQ(level.FrontMessage(), -1) << "one leave, however many frames pass";
    EXPECT_EQ(sounds.Plays(2), 1);
}

// A profile saved while the key block leaves (back to the menu, or a quit) stores the player's
// solve as finished: resumed, the view leaves at once, the key cannot be solved again and its
// reward is not paid twice; saved again before it leaves, it is still finished.
TEST_F(SlidingBlockLevelTest, ASolveSavedWhileTheKeyLeavesResumesFinishedAndPaysOnce)
{
    CSlidingBlockLevel& level = Make();
    Hint().m_nHintCount = 0;
    Drag(2, 3, -1.0f, 0.0f);
    Drag(2, 0, 0.0f, 2.0f);
    Drag(0, 1, 2.0f, 0.0f);
    ASSERT_EQ(level.m_bSolving, 1);
    for (int frame = 0; frame < 5; ++frame)
        level.Move();
    ASSERT_EQ(level.m_bFinished, 0) << "the key is on its way out";
    ASSERT_EQ(Hint().m_nHintCount, 1);
    BufferStream out;
    ASSERT_EQ(level.SaveCurrent(&out), 0);
    const Bytes bytes = out.m_bytes;
    EXPECT_EQ(bytes[bytes.size() - 10], 1) << "finished";

    CSlidingBlockLevel& resumed = Make();
    BufferStream in(bytes);
    ASSERT_EQ(resumed.LoadCurrent(&in, 1), 0);
    EXPECT_EQ(resumed.m_bFinished, 1);
    BufferStream again;
    ASSERT_EQ(resumed.SaveCurrent(&again), 0);
    EXPECT_EQ(again.m_bytes, bytes);
    // The key moved away and back would be a second solve: the board takes no drag.
    Drag(2, 1, -2.0f, 0.0f);
    Drag(0, 1, 2.0f, 0.0f);
    EXPECT_EQ(CellAt(2, 1).m_nBlock, 0);
    resumed.Move();
    EXPECT_EQ(m_world.World().m_nRequestedLevel, 1);
    EXPECT_EQ(Hint().m_nHintCount, 1) << "the reward once";
}

TEST_F(SlidingBlockLevelTest, TheLeaveWaitsForThePreviewAndTheLevelsAnimation)
{
    CSlidingBlockLevel& level = Make();
    level.Solve();
    m_world.World().m_nNextState = STATE_PREVIEW;
    level.Move();
    m_world.World().m_nNextState = STATE_NONE;
    m_world.World().m_nLevelBusy = 3;
    level.Move();
    EXPECT_EQ(m_world.World().m_nRequestedLevel, -1);
    m_world.World().m_nLevelBusy = 0;
    level.Move();
    EXPECT_EQ(m_world.World().m_nRequestedLevel, 1);
}

TEST_F(SlidingBlockLevelTest, TheAlternativeLayoutIsSolvedWithoutReward)
{
    Sounds sounds(m_world);
    CSlidingBlockLevel& level = Make();
    Hint().m_nHintCount = 2;
    level.m_abButtonShown[3] = 1;
    level.m_abButtonShown[4] = 0;
    EXPECT_EQ(Click(3), 0);
    EXPECT_EQ(level.m_bAlternative, 1);
    EXPECT_EQ(level.m_abButtonShown[5], 1);
    EXPECT_EQ(level.m_abButtonShown[3], 0);
    EXPECT_EQ(CellAt(2, 0).m_nPiece, NO_PIECE) << "no blocker";
    Drag(0, 1, 2.0f, 0.0f);
    EXPECT_EQ(level.m_bSolving, 1);
    EXPECT_EQ(sounds.Plays(2), 1);
    EXPECT_EQ(Hint().m_nHintCount, 2);

    // Restart puts the layout in use back.
    CSlidingBlockLevel& again = Make();
    again.m_bAlternative = 1;
    again.ResetBoard(false);
    Drag(2, 3, -2.0f, 0.0f);
    EXPECT_EQ(Click(0), 0);
    EXPECT_EQ(CellAt(2, 3).m_nBlock, 2);
    EXPECT_EQ(CellAt(2, 0).m_nPiece, NO_PIECE);
    EXPECT_EQ(Click(6), ERR_FAILED) << "the solve button is locked";
    EXPECT_EQ(again.OnClick(200, 200), ERR_FAILED) << "a click on the board does nothing";
}

TEST_F(SlidingBlockLevelTest, HintsUnlockTheAlternativeThenTheSolveButton)
{
    CSlidingBlockLevel& level = Make();
    const uint8_t locked[9] = {1, 0, 0, 0, 1, 0, 0, 1, 0};
    EXPECT_TRUE(std::equal(std::begin(locked), std::end(locked), level.m_abButtonShown));
    EXPECT_FALSE(level.IsHintChargePaused());
    Hint().m_nHintCount = 3;
    level.UseHint();
    EXPECT_EQ(level.m_abButtonShown[3], 1);
    EXPECT_EQ(level.m_abButtonShown[4], 0);
    EXPECT_EQ(level.m_abButtonShown[7], 1);
    EXPECT_EQ(Hint().m_vEffectPos.y, ButtonCentre(3).y);
    level.UseHint();
    EXPECT_EQ(level.m_abButtonShown[6], 1);
    EXPECT_EQ(level.m_abButtonShown[7], 0);
    EXPECT_EQ(Hint().m_vEffectPos.y, ButtonCentre(6).y);
    EXPECT_TRUE(level.IsHintChargePaused()) << "nothing is left to unlock";
    level.UseHint();
    const uint8_t open[9] = {1, 0, 0, 1, 0, 0, 1, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(open), std::end(open), level.m_abButtonShown));

    // The solve button finishes the view: no exit animation, no solved sound, and a save then
    // stores the view as not finished.
    Sounds sounds(m_world);
    EXPECT_EQ(Click(6), 0);
    EXPECT_EQ(level.m_bFinished, 1);
    EXPECT_EQ(level.m_bSolving, 0);
    EXPECT_EQ(sounds.Plays(2), 0);
    EXPECT_EQ(sounds.Plays(1), 1);
    BufferStream out;
    ASSERT_EQ(level.SaveCurrent(&out), 0);
    EXPECT_EQ(level.m_bFinished, 1) << "the member is left as it was";
    const Bytes bytes = out.m_bytes;
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(bytes[bytes.size() - 10], 0) << "finished";
    level.Move();
    EXPECT_EQ(m_world.World().m_nRequestedLevel, 1);
}

TEST_F(SlidingBlockLevelTest, TheSavedPartIsWrittenByteForByteAndReadBack)
{
    CSlidingBlockLevel& level = Make();
    Drag(2, 3, -1.0f, 0.0f);
    level.m_abButtonShown[3] = 1;
    level.m_abButtonShown[4] = 0;
    BufferStream out;
    ASSERT_EQ(level.SaveCurrent(&out), 0);
    BufferStream base;
    ASSERT_EQ(level.CLevel::SaveCurrent(&base), 0);

    SlidingSavedPart part;
    part.cells = KeyBoard(true);
    part.cells[1 + 3 * SIDE] = Cell(1, 3, 14, 0, 2);
    part.cells[2 + 3 * SIDE] = {};
    part.buttonShown = {1, 0, 0, 1, 0, 0, 0, 1, 0};
    Bytes expected = base.m_bytes;
    SlidingBlockWriter::AppendSavedPart(expected, part);
    EXPECT_EQ(out.m_bytes, expected);

    // Read into a level entered afresh: the board, the layout in use and the buttons come back.
    CSlidingBlockLevel& read = Make();
    BufferStream in(expected);
    ASSERT_EQ(read.LoadCurrent(&in, 1), 0);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(read.m_pCells[1 + 3 * SIDE].m_nBlock, 2);
    EXPECT_EQ(read.m_pCells[2 + 3 * SIDE].m_nPiece, NO_PIECE);
    EXPECT_EQ(read.m_abButtonShown[3], 1);
    EXPECT_EQ(read.m_bSolving, 0);
    BufferStream again;
    ASSERT_EQ(read.SaveCurrent(&again), 0);
    EXPECT_EQ(again.m_bytes, expected);
}

TEST_F(SlidingBlockLevelTest, ASavedPartNamingWhatTheViewLacksIsRefusedWhole)
{
    struct Case {
        const char* what;
        void (*change)(SlidingSavedPart&);
    };
    const Case cases[] = {
        {"a shape 7 of 3", [](SlidingSavedPart& p) { p.cells[4].shape = 7; }},
        {"a piece 16 of 16", [](SlidingSavedPart& p) { p.cells[4].piece = 16; }},
        {"a piece without a shape", [](SlidingSavedPart& p) { p.cells[4].shape = BLOCK_NO_PIECE; }},
        {"a board cut short", [](SlidingSavedPart& p) { p.cells.pop_back(); }},
        // A move carries every cell of a block id: cells beyond its anchor plus its shape would
        // be carried over other blocks.
        {"the single block grown to a second cell",
         [](SlidingSavedPart& p) { p.cells[3 + 3 * SIDE] = Cell(2, 3, 14, 0, 2); }},
        {"the key's second cell gone", [](SlidingSavedPart& p) { p.cells[1 + 1 * SIDE] = {}; }},
        {"a key cell naming another anchor", [](SlidingSavedPart& p) { p.cells[1 + 1 * SIDE].anchorX = 1; }},
        // The key flags mark the key block's cells and no others: one drag of another block
        // would solve the board.
        {"a key flag on an empty cell", [](SlidingSavedPart& p) { p.cells[0].flags = KEY; }},
        {"a key flag on the blocker's top cell", [](SlidingSavedPart& p) { p.cells[2].flags = KEY; }},
        {"the key flag on the whole blocker as well",
         [](SlidingSavedPart& p) {
             p.cells[2].flags = KEY;
             p.cells[2 + SIDE].flags |= KEY;
         }},
        {"the key's second cell without its flag", [](SlidingSavedPart& p) { p.cells[1 + SIDE].flags = 0; }},
        {"no key flag left", [](SlidingSavedPart& p) { p.cells[0 + SIDE].flags = p.cells[1 + SIDE].flags = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartLog();
        CSlidingBlockLevel& level = Make();
        BufferStream base;
        ASSERT_EQ(level.CLevel::SaveCurrent(&base), 0);
        SlidingSavedPart part;
        part.cells = KeyBoard(true);
        c.change(part);
        Bytes bytes = base.m_bytes;
        SlidingBlockWriter::AppendSavedPart(bytes, part);
        Drag(2, 3, -1.0f, 0.0f);
        BufferStream in(bytes);
        EXPECT_EQ(level.LoadCurrent(&in, 1), ERR_FAILED);
        EXPECT_EQ(CellAt(1, 3).m_nBlock, 2) << "the board in play is kept";
        // A board cut short is a short read; every other one is said in one line.
        const std::string logged = LogText();
        const bool cut = std::string(c.what) == "a board cut short";
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), cut ? 0 : 1) << logged;
        EXPECT_EQ(logged.find("saved board refused") != std::string::npos, !cut) << logged;
    }
}

// A saved board's key flags are the key block's of the layout in use: an honest save made with
// the key moved part of the way loads and goes back byte for byte, and the same board saved as
// the easier layout's, whose key is another block, is refused with one line.
TEST_F(SlidingBlockLevelTest, ASavedBoardsKeyFlagsAreThoseOfTheLayoutInUse)
{
    // The easier layout's key is the single block; its pair is a plain block.
    std::vector<BlockCellRecord> easier = KeyBoard(false);
    easier[0 + SIDE].flags = easier[1 + SIDE].flags = 0;
    easier[2 + 3 * SIDE].flags = KEY;
    const Bytes file = LevelBytes({View(KeyBoard(true), easier)});
    CSlidingBlockLevel& level = Make(file);
    Drag(2, 3, -1.0f, 0.0f);
    Drag(2, 0, 0.0f, 2.0f);
    Drag(0, 1, 1.0f, 0.0f);
    ASSERT_EQ(CellAt(2, 1).m_nBlock, 0) << "the key moved one cell";
    ASSERT_EQ(level.m_bSolving, 0);
    BufferStream out;
    ASSERT_EQ(level.SaveCurrent(&out), 0);
    const Bytes saved = out.m_bytes;

    StartLog();
    CSlidingBlockLevel& resumed = Make(file);
    BufferStream in(saved);
    ASSERT_EQ(resumed.LoadCurrent(&in, 1), 0);
    EXPECT_EQ(CellAt(2, 1).m_wCellFlags & CELL_KEY, CELL_KEY);
    EXPECT_EQ(CellAt(0, 1).m_wCellFlags, 0) << "the cell the key left";
    BufferStream again;
    ASSERT_EQ(resumed.SaveCurrent(&again), 0);
    EXPECT_EQ(again.m_bytes, saved);
    EXPECT_TRUE(LogText().empty()) << LogText();

    // The layout in use byte follows the board: the same board as the easier layout's.
    Bytes easierSaved = saved;
    easierSaved[saved.size() - 2 - SLIDING_BUTTON_ELEMENTS] = 1;
    CSlidingBlockLevel& other = Make(file);
    Drag(2, 3, -1.0f, 0.0f);
    BufferStream otherIn(easierSaved);
    EXPECT_EQ(other.LoadCurrent(&otherIn, 1), ERR_FAILED);
    EXPECT_EQ(other.m_bAlternative, 0);
    EXPECT_EQ(CellAt(1, 3).m_nBlock, 2) << "the board in play is kept";
    const std::string logged = LogText();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
}

// A view that names no picture, entered after one with a picture, draws none: the picture goes
// with the board it was laid out for.
TEST_F(SlidingBlockLevelTest, AViewWithoutAPictureDrawsNoneOfTheViewBefore)
{
    m_world.UsePictures({{"textures/board.png", 30}});
    SlidingViewPart first = View(), next = View();
    first.picture = "textures/board.png";
    first.nextView = 1;
    first.nextLevel = -1;
    CSlidingBlockLevel& level = Make(LevelBytes({first, next}));
    ASSERT_EQ(level.m_pPicture->m_wWidth, 30);
    ASSERT_EQ(GoOnToNextView(level, m_world.World()), 1);
    const BoardDraws pieces = DrawFrame(level, m_world.Engine(), level.m_pPieceObject);
    EXPECT_EQ(level.m_pPicture->m_wWidth, 0);
    EXPECT_EQ(pieces.draws, 5);
    EXPECT_EQ(pieces.pictured, 0);
}

// The next view, entered by a view change that keeps the level open, lays its board out at the
// fit zoom alone: at zoom 2, after a frame has given the display mesh the scene's matrix, its cells
// are as wide as the first view's.
TEST_F(SlidingBlockLevelTest, TheNextViewLaysItsBoardOutAtAnyZoom)
{
    SlidingViewPart first = View(), next = View();
    first.nextView = 1;
    first.nextLevel = -1;
    for (const float zoom : {1.0f, 2.0f}) {
        SCOPED_TRACE(zoom);
        for (WorldData* wd : {m_world.Data(), m_world.World().m_pWorldData}) {
            wd->m_wRealWidth = static_cast<uint16_t>(1024 * zoom);
            wd->m_wRealHeight = static_cast<uint16_t>(768 * zoom);
        }
        m_world.Game().m_mtxScene = CMatrix4{{zoom, 0, 0, 0, 0, zoom, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        CSlidingBlockLevel& level = Make(LevelBytes({first, next}));
        level.Render();
        EXPECT_FLOAT_EQ(level.m_fCellWidth, 100.0f * zoom);
        ASSERT_EQ(GoOnToNextView(level, m_world.World()), 1);
        EXPECT_FLOAT_EQ(level.m_fCellWidth, 100.0f * zoom);
        EXPECT_FLOAT_EQ(level.m_fCellHeight, 100.0f * zoom);
        int32_t column = -1, row = -1;
        ASSERT_TRUE(level.CellAt(350.0f * zoom, 150.0f * zoom, &column, &row));
        EXPECT_EQ(column, 3);
        EXPECT_EQ(row, 1);
    }
}

TEST_F(SlidingBlockLevelTest, ABoardWithoutAnAxisPlaysOn)
{
    SlidingViewPart view = View();
    for (BlockShapeRecord& shape : view.shapes)
        shape.axes = 0;
    Sounds sounds(m_world);
    CSlidingBlockLevel& level = Make(LevelBytes({view}));
    Drag(2, 3, -1.0f, 0.0f);
    Drag(0, 1, 0.0f, 1.0f);
    EXPECT_EQ(CellAt(2, 3).m_nBlock, 2);
    EXPECT_EQ(sounds.Plays(1), 0) << "no block can be taken";
    Hint().m_nHintCount = 2;
    level.UseHint();
    level.UseHint();
    EXPECT_EQ(Click(6), 0);
    level.Move();
    EXPECT_EQ(m_world.World().m_nRequestedLevel, 1);
}

TEST_F(SlidingBlockLevelTest, EnteringRegistersTheMoveAndSolvedSounds)
{
    Sounds sounds(m_world);
    CSlidingBlockLevel& level = Make();
    level.OnEnter();
    EXPECT_EQ(sounds.State(1), SOUND_STATE_REGISTERED);
    EXPECT_EQ(sounds.State(2), SOUND_STATE_REGISTERED);
    EXPECT_EQ(sounds.State(0), SOUND_STATE_IN_USE);
    EXPECT_EQ(sounds.State(3), SOUND_STATE_IN_USE);
}

TEST_F(SlidingBlockLevelTest, TheTutorialStepsOverAbsentButtons)
{
    GameData& gd = m_world.Game();
    for (int i = 0; i < 50; ++i)
        gd.m_anTutorialTexts[i] = i;
    CSlidingBlockLevel& level = Make();
    level.StartTutorial();
    EXPECT_EQ(gd.m_nTutorialStep, 28);
    std::vector<int32_t> steps;
    while (true) {
        ++gd.m_nTutorialStep;
        if (level.NextTutorialStep() < 0)
            break;
        steps.push_back(gd.m_nTutorialStep);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{29, 30, 31, 32}));

    SlidingLevelPart part = LevelPart();
    part.buttonElements[3] = -1;
    part.buttonElements[6] = -1;
    CSlidingBlockLevel& lacking = Make(LevelBytes({View()}, part));
    gd.m_nTutorialStep = 30;
    ++gd.m_nTutorialStep;
    EXPECT_EQ(lacking.NextTutorialStep(), ERR_FAILED);
    EXPECT_EQ(gd.m_nTutorialStep, 33);
}

TEST_F(SlidingBlockLevelTest, TheLevelFileIsReadInOrderAndEveryCutFails)
{
    SlidingViewPart view = View();
    view.picture = "textures/p.png";
    view.nextView = -1;
    view.nextLevel = 2;
    view.alternativeExit = BLOCK_EXIT_UP;
    const Bytes bytes = LevelBytes({view});
    CSlidingBlockLevel& level = Make(bytes);
    const CSlidingBlockView* v = level.SlidingView();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_nShapeCount, 3);
    EXPECT_EQ(v->m_pShapes[1].m_nOffsetCount, 1);
    EXPECT_EQ(v->m_pShapes[1].m_pOffsets[0].dx, 1);
    EXPECT_EQ(v->m_pShapes[2].m_byAxes, SHAPE_AXIS_VERTICAL);
    EXPECT_EQ(v->m_pStartCells[4].m_wCellFlags, CELL_KEY);
    EXPECT_EQ(v->m_nAlternativeExit, BLOCK_EXIT_UP);
    EXPECT_STREQ(v->m_szPicture, "textures/p.png");
    EXPECT_EQ(v->m_nNextLevel, 2);
    EXPECT_EQ(v->m_nHintReward, 1);
    EXPECT_EQ(level.m_anButtonElements[8], 10);
    EXPECT_FLOAT_EQ(level.m_avButtonCenters[5].x, ButtonCentre(5).x);

    for (size_t size = 0; size < bytes.size(); ++size) {
        CSlidingBlockLevel cut(m_world.Data(), 0);
        BufferStream stream(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
        ASSERT_EQ(cut.LoadFromRaw(&stream), ERR_FAILED) << "cut at " << size << " of " << bytes.size();
    }
}

TEST_F(SlidingBlockLevelTest, BadSidesPiecesShapesAndReferencesAreRefusedWithTheirLine)
{
    struct Case {
        const char* what;
        void (*change)(SlidingViewPart&, SlidingLevelPart&);
        const char* line; // nullptr: accepted
        bool atLoad;      // refused reading the file, else by the check once everything exists
    };
    const Case cases[] = {
        {"the fixture", [](SlidingViewPart&, SlidingLevelPart&) {}, nullptr, false},
        {"a board of 0 columns", [](SlidingViewPart& v, SlidingLevelPart&) { Resize(v, 0, 4); },
         "view 0, board columns or rows", true},
        {"a board of 65 rows", [](SlidingViewPart& v, SlidingLevelPart&) { Resize(v, 1, 65); },
         "view 0, board columns or rows", true},
        {"a board of 64 x 64", [](SlidingViewPart& v, SlidingLevelPart&) { Resize(v, 64, 64); }, nullptr, false},
        {"a picture of 0 rows",
         [](SlidingViewPart& v, SlidingLevelPart&) {
             v.pictureRows = 0;
             v.pieceMask.clear();
         },
         "view 0, picture columns or rows", true},
        {"a start piece 16 of 4 x 4", [](SlidingViewPart& v, SlidingLevelPart&) { v.startCells[4].piece = 16; },
         "view 0, layout cell piece or shape", true},
        {"an alternative shape 3 of 3", [](SlidingViewPart& v, SlidingLevelPart&) { v.alternativeCells[4].shape = 3; },
         "view 0, layout cell piece or shape", true},
        // A block is its anchor plus its shape, in both layouts.
        {"the single block grown to a second cell",
         [](SlidingViewPart& v, SlidingLevelPart&) { v.startCells[3 + 3 * SIDE] = Cell(2, 3, 14, 0, 2); },
         "view 0, layout block cells", true},
        {"the key's second cell gone from the easier layout",
         [](SlidingViewPart& v, SlidingLevelPart&) { v.alternativeCells[1 + SIDE] = {}; }, "view 0, layout block cells",
         true},
        {"a blocker cell naming another anchor",
         [](SlidingViewPart& v, SlidingLevelPart&) { v.startCells[2 + SIDE].anchorY = 1; },
         "view 0, layout block cells", true},
        {"a pair whose second cell would lie off the board",
         [](SlidingViewPart& v, SlidingLevelPart&) {
             v.startCells[2 + 3 * SIDE] = {};
             v.startCells[3 + 3 * SIDE] = Cell(3, 3, 14, 1, 2);
         },
         "view 0, layout block cells", true},
        {"two blocks of one id", [](SlidingViewPart& v, SlidingLevelPart&) { v.startCells[2 + 3 * SIDE].block = 1; },
         "view 0, layout block cells", true},
        // The key flags mark whole blocks: a save of the layout is held to them.
        {"a key flag on an empty start cell",
         [](SlidingViewPart& v, SlidingLevelPart&) { v.startCells[0].flags = KEY; }, "view 0, layout key cells", true},
        {"the key's second cell without its flag in the easier layout",
         [](SlidingViewPart& v, SlidingLevelPart&) { v.alternativeCells[1 + SIDE].flags = 0; },
         "view 0, layout key cells", true},
        {"the single block as a second key",
         [](SlidingViewPart& v, SlidingLevelPart&) { v.startCells[2 + 3 * SIDE].flags = KEY; }, nullptr, false},
        {"a next level beyond the game's end", [](SlidingViewPart& v, SlidingLevelPart&) { v.nextLevel = 4; },
         "view 0, next level", false},
        {"a next view 1 of 1", [](SlidingViewPart& v, SlidingLevelPart&) { v.nextView = 1; }, "view 0, next view",
         false},
        {"a board element of 11", [](SlidingViewPart&, SlidingLevelPart& p) { p.boardElement = 11; },
         "level 0, board element", false},
        {"a button element of 11", [](SlidingViewPart&, SlidingLevelPart& p) { p.buttonElements[4] = 11; },
         "level 0, button element", false},
    };
    const std::u16string log = m_world.Folder().WindowsPath("refused.log");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelTestWorld world;
        StrCopyW(world.Data()->m_szLogPath, MAX_PATH_CHARS, log.c_str());
        std::filesystem::remove(m_world.Folder().Path() / "refused.log");
        SlidingViewPart view = View();
        SlidingLevelPart part = LevelPart();
        c.change(view, part);
        auto* level = new CSlidingBlockLevel(world.Data(), 0);
        world.SetLevels({level, new TestLevel(world.Data(), 1), new TestLevel(world.Data(), 2)});
        BufferStream stream(LevelBytes({view}, part));
        const RESULT read = level->LoadFromRaw(&stream);
        EXPECT_EQ(read, c.line && c.atLoad ? ERR_FAILED : 0);
        if (read == 0) {
            EXPECT_EQ(level->CheckReferences(), c.line ? ERR_FAILED : 0);
        }
        std::ifstream file(m_world.Folder().Path() / "refused.log");
        std::stringstream text;
        text << file.rdbuf();
        if (c.line) {
            EXPECT_NE(text.str().find(c.line), std::string::npos) << text.str();
            const std::string logged = text.str();
            EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
            EXPECT_FALSE(std::u16string(world.Data()->m_szLastError).empty());
        } else {
            EXPECT_TRUE(text.str().empty()) << text.str();
        }
    }
}

} // namespace
