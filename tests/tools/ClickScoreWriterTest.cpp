/*
 * Compares the click-score writer's output with bytes typed by hand, from single records up to a
 * level part and a saved part. The small records are checked byte for byte; the level part is
 * checked by its size and by the inputs it refuses. The Append calls add to the end of the buffer,
 * so a test clears it before comparing a second record.
 */
#include "tools/datakit/ClickScoreWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The fields take 4 + 4 + 2 + 4 + 4 bytes, then 10 for the tutorial text and 1 for its cell. The
// two-byte sound leaves the floats after it unaligned.
TEST(ClickScoreWriter, KindRecordIs29PackedBytes)
{
    ClickScoreKind kind;
    kind.missPoints = -5;
    kind.hitPoints = 10;
    kind.clickSound = 12;
    kind.fadeInSeconds = 0.5f;  // 0x3F000000
    kind.fadeOutSeconds = 1.0f; // 0x3F800000
    kind.tutorial = {40, 1, 7, 0};
    kind.tutorialCell = 3;
    Bytes out;
    ClickScoreWriter::AppendKind(out, kind);
    const Bytes golden = {0xFB, 0xFF, 0xFF, 0xFF, 0x0A, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x00,
                          0x00, 0x80, 0x3F, 0x28, 0x00, 0x00, 0x00, 0x01, 0x07, 0x00, 0x00, 0x00, 0x00, 0x03};
    EXPECT_EQ(out.size(), ClickScoreWriter::kKindBytes);
    EXPECT_EQ(out, golden);
}

// A default slot has FF in its first byte and zeros in the other fifteen.
TEST(ClickScoreWriter, SlotPaddingIsZero)
{
    Bytes out;
    ClickScoreWriter::AppendSlot(out, {4, 0.25f, 3, 1}); // 0.25: 0x3E800000
    const Bytes golden = {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3E,
                          0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(out, golden);
    out.clear();
    ClickScoreWriter::AppendSlot(out, {});
    const Bytes free = {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(out, free);
}

// With K = 6 cells and n = 2 kinds the part takes 132 + 385 = 517 bytes.
TEST(ClickScoreWriter, PartSizesAndRefusals)
{
    ClickScoreLevelPart part;
    part.cells.resize(6);
    part.views.resize(1);
    part.views[0].kinds.resize(2);
    part.views[0].cellKinds.assign(6, 0);
    Bytes out;
    std::string error;
    ASSERT_TRUE(ClickScoreWriter::AppendPart(out, part, error)) << error;
    // Level-wide 4 + 20 K + 8, then 321 + 29 n + K per view.
    EXPECT_EQ(out.size(), 4u + 20u * 6 + 8 + 321 + 29 * 2 + 6);

    struct Case {
        const char* name;
        void (*spoil)(ClickScoreLevelPart&);
    };
    const Case cases[] = {
        {"texture name", [](ClickScoreLevelPart& p) { p.views[0].texture.assign(260, 'a'); }},
        {"kinds", [](ClickScoreLevelPart& p) { p.views[0].kinds.resize(256); }},
        {"cell kinds", [](ClickScoreLevelPart& p) { p.views[0].cellKinds.pop_back(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy of the good part per case, so that one spoiled field alone causes the
        // refusal.
        ClickScoreLevelPart bad = part;
        c.spoil(bad);
        error.clear();
        EXPECT_FALSE(ClickScoreWriter::AppendPart(out, bad, error));
        EXPECT_FALSE(error.empty());
    }
}

// The slots fill bytes 0 to 31, and the score, the won flag and the ten-byte text follow. No slot
// count is stored, so a reader has to know it beforehand.
TEST(ClickScoreWriter, SavedPart)
{
    ClickScoreSaved saved;
    saved.slots = {{}, {1, 0.5f, 2, 3}};
    saved.score = -7;
    saved.won = 1;
    saved.roundLost = {9, 0, 0, 0};
    Bytes out;
    ClickScoreWriter::AppendSaved(out, saved);
    ASSERT_EQ(out.size(), 2 * 16u + 4 + 1 + 10);
    const Bytes tail = {0xF9, 0xFF, 0xFF, 0xFF, 0x01, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(out.begin() + 32, out.end()), tail);
}

} // namespace
