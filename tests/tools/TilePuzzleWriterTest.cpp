// The tile puzzle's writer against bytes typed from the layouts: a tile, the level-wide buttons,
// a view's part and the saved part.
#include "tools/datakit/TilePuzzleWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The range must lie inside bytes, as nothing here checks it; the tests assert the size of the
// output before they slice it.
Bytes Slice(const Bytes& bytes, size_t at, size_t count)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

TEST(TilePuzzleWriterTest, ATileIsSixBytesWithItsPadZero)
{
    Bytes out;
    // The first number takes two bytes, low byte first, and the other three take one each; the
    // sixth byte is the pad.
    TilePuzzleWriter::AppendTile(out, {0x0102, 1, 3, 0x0A});
    EXPECT_EQ(out, (Bytes{0x02, 0x01, 0x01, 0x03, 0x0A, 0x00}));
}

TEST(TilePuzzleWriterTest, ButtonsAndAViewLieFieldByFieldInFileOrder)
{
    TilePuzzleButtons buttons;
    buttons.backgroundElement = 0;
    buttons.boardElement = 1;
    buttons.elements.fill(-1);
    buttons.elements[20] = 22;
    buttons.centres[0] = {1.0f, 2.0f, 0.0f};
    Bytes out;
    TilePuzzleWriter::AppendButtons(out, buttons);
    ASSERT_EQ(out.size(), TilePuzzleWriter::kButtonsBytes);
    EXPECT_EQ(Slice(out, 0, 8), (Bytes{0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Slice(out, 8, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    // The 21 element numbers start at byte 8, four bytes each, so the last is at 88 and the
    // centres follow at 92.
    EXPECT_EQ(Slice(out, 8 + 20 * 4, 4), (Bytes{22, 0, 0, 0}));
    // The centre is three 32-bit floats: 1.0 is 0x3F800000 and 2.0 is 0x40000000, low byte first.
    EXPECT_EQ(Slice(out, 92, 12), (Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0}));

    TilePuzzleViewPart view;
    view.columns = 2;
    view.rows = 1;
    view.columnFlags = {0, 1};
    view.blankTile = 1;
    view.modes = 0x37;
    view.selectionColor = 0xFF80FF80u;
    view.shuffleMoves = 20;
    view.picture = "p.png";
    view.drawBoard = 1;
    view.nextLevel = 2;
    view.unused = 7;
    view.moveSound = 8;
    view.solvedSound = 9;
    view.hintReward = 1;
    Bytes part;
    std::string error;
    ASSERT_TRUE(TilePuzzleWriter::AppendView(part, view, error)) << error;
    // The 3 bytes beyond the fixed ones are the flags, two for the columns and one for the row. No
    // row flags were set, and the row's is written as zero.
    ASSERT_EQ(part.size(), TilePuzzleWriter::kViewFixedBytes + 3);
    EXPECT_EQ(Slice(part, 0, 18),
              (Bytes{2, 1, 0, 1, 0, 1, 0, 0x37, 0x00, 0x80, 0xFF, 0x80, 0xFF, 20, 'p', '.', 'p', 'n'}));
    // The sides and flags take 5 bytes, the blank tile 2, the modes 2, the colour 4 and the
    // shuffle count 1, so the picture starts at byte 14. The 520 bytes after that are two fields
    // of 260.
    const size_t after = 5 + 2 + 2 + 4 + 1 + 520;
    EXPECT_EQ(Slice(part, after - 261, 1), (Bytes{0})); // the picture's field ends in zeros
    EXPECT_EQ(Slice(part, after, 19), (Bytes{1, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 7, 0, 0, 0, 8, 0, 9, 0, 1, 0}));

    // Two flags for a single row are refused, though an empty list was accepted above.
    view.rowFlags = {0, 0};
    EXPECT_FALSE(TilePuzzleWriter::AppendView(part, view, error));
    view.rowFlags.clear();
    // 260 characters would fill the field and leave no room for a closing zero. The row flags are
    // cleared first so that only the name can be at fault.
    view.picture.assign(260, 'x');
    EXPECT_FALSE(TilePuzzleWriter::AppendView(part, view, error));
}

TEST(TilePuzzleWriterTest, TheSavedPartHoldsTilesSolvedSelectionAndButtons)
{
    TilePuzzleSavedPart saved;
    saved.tiles = {{1, 0, 2, 0}, {0, 1, 0, 4}};
    saved.solved = 1;
    saved.selectedCell = 0xFFFF;
    saved.buttonShown[0] = 1;
    saved.buttonShown[20] = 1;
    Bytes out;
    TilePuzzleWriter::AppendSavedPart(out, saved);
    // Two tiles of 6 bytes, the solved byte, the selected cell in 2 bytes and 21 button bytes.
    ASSERT_EQ(out.size(), 12u + 1 + 2 + 21);
    EXPECT_EQ(Slice(out, 0, 15), (Bytes{1, 0, 0, 2, 0, 0, 0, 0, 1, 0, 4, 0, 1, 0xFF, 0xFF}));
    EXPECT_EQ(out[15], 1);
    EXPECT_EQ(out.back(), 1);
}

} // namespace
