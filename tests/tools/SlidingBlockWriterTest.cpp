/*
 * Compares the bytes that SlidingBlockWriter appends for a sliding block puzzle with bytes typed
 * by hand. It goes from a single cell to a whole view, then to the saved part and the size of a
 * level part. Numbers are little-endian and lists have to match the sides given with them, which
 * the last test checks by leaving one out at a time.
 */
#include "tools/datakit/SlidingBlockWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(SlidingBlockWriter, ABlockCellIsTwelveBytesInFieldOrder)
{
    Bytes out;
    // Six 16-bit values: -1 becomes FF FF, 0x0105 becomes 05 01, and the two flags together make
    // 0xC000.
    SlidingBlockWriter::AppendCell(out, {2, -1, 0x0105, 3, -2, BLOCK_CELL_KEY | BLOCK_CELL_TARGET});
    const Bytes golden = {0x02, 0x00, 0xFF, 0xFF, 0x05, 0x01, 0x03, 0x00, 0xFE, 0xFF, 0x00, 0xC0};
    EXPECT_EQ(out, golden);
}

TEST(SlidingBlockWriter, AViewPartAndTheSavedPartAreLaidOutFieldByField)
{
    SlidingViewPart view;
    view.pictureColumns = 2;
    view.pictureRows = 1;
    // One entry for each piece of the 2 by 1 picture. The board is 2 by 1 as well, so both layouts
    // below need two cells.
    view.pieceMask = {1, 0};
    view.shapes = {{{{1, 0}}, 1}};
    view.boardColumns = 2;
    view.boardRows = 1;
    view.startCells = {{0, 0, 0, 0, 7, BLOCK_CELL_KEY}, {0, 0, 1, 0, 7, BLOCK_CELL_KEY | BLOCK_CELL_TARGET}};
    // Two cells left at their defaults, which are written as -1 in the five number fields and no
    // flags.
    view.alternativeCells = {{}, {}};
    view.startExit = 4;
    view.alternativeExit = 1;
    view.picture = "a.png";
    view.nextLevel = 3;
    view.moveSound = 10;
    view.solvedSound = 11;
    view.hintReward = 1;
    Bytes out;
    std::string error;
    ASSERT_TRUE(SlidingBlockWriter::AppendView(out, view, error)) << error;
    Bytes golden = {0x02, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, // sides, mask
                    0x01, 0x00, 0x01, 0x00,                         // one shape of one offset
                    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, // (1, 0), H
                    0x02, 0x00, 0x01, 0x00};
    const Bytes start = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x80,
                         0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0xC0};
    const Bytes empty = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
    golden.insert(golden.end(), start.begin(), start.end());
    golden.insert(golden.end(), {0x04, 0x00, 0x00, 0x00});
    golden.insert(golden.end(), empty.begin(), empty.end());
    golden.insert(golden.end(), empty.begin(), empty.end());
    golden.insert(golden.end(), {0x01, 0x00, 0x00, 0x00});
    golden.insert(golden.end(), {'a', '.', 'p', 'n', 'g'});
    // The name's 5 bytes and these 255 zeros fill a field of 260 bytes.
    golden.insert(golden.end(), 255, 0);
    golden.insert(golden.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00,
                                 0x0B, 0x00, 0x01, 0x00});
    EXPECT_EQ(out, golden);

    Bytes saved;
    // The cells of one view come first, then the 1 and the 0 as single bytes, then the nine flags,
    // a byte each.
    SlidingBlockWriter::AppendSavedPart(saved, {{view.startCells}, 1, 0, {1, 0, 0, 0, 1, 0, 0, 1, 0}});
    Bytes savedGolden = start;
    savedGolden.insert(savedGolden.end(), {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00});
    EXPECT_EQ(saved, savedGolden);

    Bytes level;
    SlidingBlockWriter::AppendLevelPart(level, {});
    EXPECT_EQ(level.size(), SlidingBlockWriter::kLevelPartBytes);
}

TEST(SlidingBlockWriter, PartsOfTheWrongSizeAreRefused)
{
    SlidingViewPart view;
    // One mask entry and one cell are enough for the default sides, as the accepted call at the
    // end shows.
    view.pieceMask = {1};
    view.startCells = {{}};
    std::string error;
    Bytes out;
    EXPECT_FALSE(SlidingBlockWriter::AppendView(out, view, error)) << "no alternative layout";
    view.alternativeCells = {{}};
    view.pieceMask = {};
    EXPECT_FALSE(SlidingBlockWriter::AppendView(out, view, error)) << "no mask";
    // With both lists back the same view is accepted, so each refusal came from the one list that
    // was missing.
    view.pieceMask = {1};
    EXPECT_TRUE(SlidingBlockWriter::AppendView(out, view, error)) << error;
}

} // namespace
