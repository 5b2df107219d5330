/*
 * Checks the files and saved states that OverlayWriter produces against bytes typed in by hand, so
 * a mistake shared by a writer and a reader cannot hide. The Build functions make whole files:
 * each expected one is Prefix() plus the part belonging to its kind, joined by Concat. They
 * replace what the output holds, which lets one buffer serve three builds in a row. The Append
 * functions add to the end instead, so there the buffer must be cleared between parts.
 */
#include "tools/datakit/OverlayWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A header of "A" and a definition without elements: 6 + 2 + 16 bytes.
Bytes Prefix()
{
    // The first six bytes are the version, 119, and the signature length, 2, which counts the 0
    // after the A. The last sixteen are the floats 1024 and 768, a reserved field and an element
    // count of 0, all little-endian.
    return {0x77, 0x00, 0x02, 0x00, 0x00, 0x00, 'A',  0x00, //
            0x00, 0x00, 0x80, 0x44, 0x00, 0x00, 0x40, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Typed from the layouts, byte by byte.
TEST(OverlayWriter, FilesMatchTheLayoutsByteForByte)
{
    std::string error;
    Bytes out;

    ASSERT_TRUE(OverlayWriter::BuildTimer("A", {}, {900.0f, 40.0f, 1.0f, 32.0f}, out, error)) << error;
    EXPECT_EQ(out, Concat(Prefix(), {0x00, 0x00, 0x61, 0x44, 0x00, 0x00, 0x20, 0x42,    // x 900, y 40
                                     0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x42})); // reserved 1, size 32

    LabelsFile labels;
    // The margin 0x0102 has two different bytes, so a wrong byte order would show: the file holds
    // 02 01. A record takes 4 + 2 + 3 x 4 + 4 = 22 bytes, with no padding after the margin.
    labels.records = {{3, 0x0102, 1.0f, -2.0f, 0.5f, 2}};
    ASSERT_TRUE(OverlayWriter::BuildLabels("A", {}, labels, out, error)) << error;
    EXPECT_EQ(out, Concat(Prefix(), {0x01, 0x00, 0x00, 0x00,                            // n
                                     0x03, 0x00, 0x00, 0x00, 0x02, 0x01,                // element, margin
                                     0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0,    // x 1, y -2
                                     0x00, 0x00, 0x00, 0x3F, 0x02, 0x00, 0x00, 0x00})); // z 0.5, mode 2
    EXPECT_EQ(out.size(), Prefix().size() + 4 + 22);

    TooltipFile tooltip;
    tooltip.closed = 1;
    tooltip.state = 1;
    tooltip.slide = 2.0f;
    tooltip.triggers = {{1, 0, 7, 20}};
    tooltip.finalText = 30;
    // A target keeps its level in the high byte and its element in the low one. Every action list
    // is written as a count byte followed by two bytes per target, so an empty list is a single 0.
    tooltip.show = {0x000D};
    tooltip.enable = {0x8001, 0x0102};
    tooltip.doneSound = 15;
    tooltip.clickSound = 0xFFFF;
    ASSERT_TRUE(OverlayWriter::BuildTooltip("A", {}, tooltip, out, error)) << error;
    EXPECT_EQ(out, Concat(Prefix(), {
                                        0x01,                                           // closed
                                        0x01, 0x00, 0x00, 0x00,                         // state hidden
                                        0x00, 0x00, 0x00, 0x40,                         // slide 2
                                        0x01, 0x00, 0x00, 0x00,                         // n
                                        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // element 1, level 0
                                        0x07, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, // level element 7, text 20
                                        0x1E, 0x00, 0x00, 0x00,                         // final text
                                        0x00,                                           // SetView
                                        0x01, 0x0D, 0x00,                               // Show: element 13 of level 0
                                        0x00, 0x00,                                     // Hide, Disable
                                        0x02, 0x01, 0x80, 0x02, 0x01, // Enable: tooltip 0 e1, level 1 e2
                                        0x0F, 0x00, 0xFF, 0xFF,       // sounds
                                    }));
}

TEST(OverlayWriter, ProfilePartsMatchTheLayouts)
{
    LayeredDefinition definition;
    // Only the flags, 3 and 1, reach the saved state. The types 11 and 1 must not appear in it.
    definition.elements = {{0, 11, 0x03, 0, {}, 0}, {0, 1, 0x01, 0, {}, 0}};
    Bytes out;
    OverlayWriter::AppendTimerState(out, {OverlayWriter::InitialState(definition), 0.5f, 1, 90.0f});
    EXPECT_EQ(out, (Bytes{0x02, 0x00, 0x00, 0x00,                         // N
                          0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // flags, alpha 0
                          0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
                          0x00, 0x00, 0x00, 0x3F, 0x01, 0x00, 0x00, 0x00, // progress 0.5, hidden
                          0x00, 0x00, 0xB4, 0x42}));                      // 90 frames
    EXPECT_EQ(out.size(), 16u + 8 * 2);

    out.clear();
    OverlayWriter::AppendTooltipState(out, {{}, 1, 0, 1.0f, 0, -1});
    EXPECT_EQ(out, (Bytes{0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x80, 0x3F, // N 0, completed, closed, 1.0
                          0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));          // shown, no final text
}

TEST(OverlayWriter, RefusesAnActionBeyondItsCountByte)
{
    TooltipFile tooltip;
    // The count is one byte, so 255 targets are the most a list can hold. Written anyway, 256
    // would wrap to a count of 0.
    tooltip.hide.assign(256, 0);
    Bytes out;
    std::string error;
    EXPECT_FALSE(OverlayWriter::BuildTooltip("A", {}, tooltip, out, error));
    EXPECT_NE(error, "");
    tooltip.hide.resize(255);
    EXPECT_TRUE(OverlayWriter::BuildTooltip("A", {}, tooltip, out, error)) << error;
}

} // namespace
