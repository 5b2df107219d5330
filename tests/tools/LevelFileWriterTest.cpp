/*
 * Checks how the level file writer packs its pieces, from the text record and the action list up
 * to a whole view and the common part of a level. The expected bytes are typed by hand, so an
 * error in the writer cannot hide behind a reader that shares it. Larger parts contain the smaller
 * ones, so when several tests fail the first is the best place to start. The refusals cover values
 * that the fixed field widths cannot hold.
 */
#include "tools/datakit/LevelFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Joins the pieces without padding, so that the expected bytes can be laid out one field to a
// line.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The fields take 4, 1, 4 and 1 bytes. The second number starts at offset 5, where a plain struct
// copy would have put padding.
TEST(LevelFileWriter, TextRecordIsTenPackedBytes)
{
    Bytes out;
    LevelFileWriter::AppendText(out, {0x01020304, 1, -2, 1});
    EXPECT_EQ(out, (Bytes{0x04, 0x03, 0x02, 0x01, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x01}));
}

// The flag after the entries chooses two bytes per entry or one. In an element reference the first
// byte is the element and the second the level or tooltip, with 0x80 added for a tooltip: element
// 5 of tooltip 2 is 05 82.
TEST(LevelFileWriter, ActionsStoreACountThenTwoOrOneBytesPerEntry)
{
    std::string error;
    Bytes out;
    // Element 5 of tooltip 2, element 200 of level 3.
    ASSERT_TRUE(LevelFileWriter::AppendAction(out, {ElementReference(true, 2, 5), ElementReference(false, 3, 200)},
                                              true, error));
    EXPECT_EQ(out, (Bytes{0x02, 0x05, 0x82, 0xC8, 0x03}));
    out.clear();
    ASSERT_TRUE(LevelFileWriter::AppendAction(out, {ActionPair(1, 4)}, true, error));
    EXPECT_EQ(out, (Bytes{0x01, 0x01, 0x04})) << "{value, screen}";
    out.clear();
    ASSERT_TRUE(LevelFileWriter::AppendAction(out, {0, 7}, false, error));
    EXPECT_EQ(out, (Bytes{0x02, 0x00, 0x07}));
    out.clear();
    ASSERT_TRUE(LevelFileWriter::AppendAction(out, {}, true, error));
    EXPECT_EQ(out, Bytes{0x00}) << "an empty action is its count alone";

    // 0x100 does not fit a one-byte entry, and 256 entries do not fit the one-byte count.
    EXPECT_FALSE(LevelFileWriter::AppendAction(out, {0x100}, false, error));
    EXPECT_FALSE(LevelFileWriter::AppendAction(out, SceneActionEntries(256, 0), true, error));
}

// Sets distinct values in most fields so that a swapped pair shows, and leaves some actions, texts
// and the second ambient sound at their defaults to pin the empty forms.
TEST(LevelFileWriter, ViewCommonPartMatchesTheLayoutByteForByte)
{
    LevelViewCommon view;
    view.noAbuseCheck = 1;
    view.zoomMode = 2;
    view.dragInput = 1;
    view.panInverted = 0;
    view.noMenubar = 1;
    view.noToolbar = 0;
    view.extraZoom = 0.5f;
    view.toolbarSpeed = 1.0f;
    view.introSound = 3;
    view.intro = {7, 0, 0, 0};
    view.background = "bg.png";
    view.entry = {8, 1, 0, 0};
    // The entry and leave lists are ordered differently: index 0 is Show here but CloseTooltip
    // among the leave actions, where SetView is index 2.
    view.entryActions[0] = {ElementReference(false, 0, 13)}; // Show
    view.entryActions[5] = {0};                              // OpenTooltip 0
    view.timeOutSound = 4;
    view.leaveActions[2] = {ActionPair(1, 0)}; // SetView 1 of level 0
    // An ambient record takes 11 bytes: two floats, a two-byte sound and the loop byte. The unset
    // one has zero times and sound 0xFFFF.
    view.ambient[0] = {30.0f, 90.0f, 5, 1};
    view.exitSounds = {6};

    // The name field has a fixed 260 bytes filled up with zeros, which is why the entry text
    // starts at 29 + 260 = 289.
    Bytes background(260, 0);
    std::copy_n("bg.png", 6, background.begin());
    const Bytes golden = Concat({
        {0x01},                                                       // 0: no abuse check
        {0x02, 0x00, 0x00, 0x00},                                     // 1: zoom mode
        {0x01, 0x00, 0x01, 0x00},                                     // 5..8: drag, pan, menubar, toolbar
        {0x00, 0x00, 0x00, 0x3F},                                     // 9: extra zoom 0.5
        {0x00, 0x00, 0x80, 0x3F},                                     // 13: toolbar speed 1
        {0x03, 0x00},                                                 // 17: intro sound
        {0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // 19: intro text
        background,                                                   // 29: background
        {0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, // 289: entry text
        {0x01, 0x0D, 0x00},                                           // Show {13 of level 0}
        {0x00},
        {0x00},
        {0x00},                                                       // Hide, Disable, Enable
        {0x00},                                                       // CloseTooltip
        {0x01, 0x00},                                                 // OpenTooltip 0
        {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // time-out text
        {0x04, 0x00},                                                 // time-out sound
        {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // leave text
        {0x00},
        {0x00},             // CloseTooltip, OpenTooltip
        {0x01, 0x01, 0x00}, // SetView {1, level 0}
        {0x00},
        {0x00},
        {0x00},
        {0x00},                                                             // Show, Hide, Disable, Enable
        {0x00, 0x00, 0xF0, 0x41, 0x00, 0x00, 0xB4, 0x42, 0x05, 0x00, 0x01}, // ambient 30..90, sound 5, loop
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00}, // ambient none
        {0x06, 0x00},                                                       // exit sound
    });
    Bytes out;
    std::string error;
    ASSERT_TRUE(LevelFileWriter::AppendView(out, view, 1, error)) << error;
    EXPECT_EQ(out, golden);
    // Beyond the empty view come two bytes each for the Show entry, the SetView entry and the exit
    // sound, and one for the OpenTooltip entry.
    EXPECT_EQ(out.size(), LevelFileWriter::kEmptyViewBytes + 2 + 2 + 2 + 1);
    EXPECT_EQ(out[289], 0x08) << "the entry text starts at offset 289";

    out.clear();
    EXPECT_TRUE(LevelFileWriter::AppendView(out, LevelViewCommon{}, 0, error)) << error;
    EXPECT_EQ(out.size(), LevelFileWriter::kEmptyViewBytes);
}

// The number passed to AppendView is the level's exit count, and the view must have as many exit
// sounds. A background of 259 characters is the longest that leaves room for the terminating zero.
TEST(LevelFileWriter, RefusesWhatTheLayoutCannotHold)
{
    Bytes out;
    std::string error;
    LevelViewCommon view;
    EXPECT_FALSE(LevelFileWriter::AppendView(out, view, 1, error)) << "one exit sound per exit";
    view.background.assign(260, 'a');
    EXPECT_FALSE(LevelFileWriter::AppendView(out, view, 0, error)) << "the name keeps its terminator";
    view.background.assign(259, 'a');
    EXPECT_TRUE(LevelFileWriter::AppendView(out, view, 0, error)) << error;
}

// Three four-byte numbers come first, then 8 bytes per exit, then the views. The part has one
// exit, so each view needs one sound, which makes it two bytes longer than an empty view.
TEST(LevelFileWriter, CommonPartAndStarsFile)
{
    LevelCommonPart part;
    part.startView = 1;
    part.exits = {{11, 5}};
    part.views.resize(2);
    for (LevelViewCommon& view : part.views)
        view.exitSounds = {LEVEL_NO_SOUND};
    Bytes out;
    std::string error;
    ASSERT_TRUE(LevelFileWriter::AppendCommon(out, part, error)) << error;
    ASSERT_EQ(out.size(), 12u + 8 + 2 * (LevelFileWriter::kEmptyViewBytes + 2));
    // The view count was not set, so the 2 comes from the list of views.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 20),
              (Bytes{0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x0B, 0, 0, 0, 0x05, 0, 0, 0}));

    // An explicit count replaces the size of the list, even when it is zero.
    part.viewCount = 0;
    out.clear();
    ASSERT_TRUE(LevelFileWriter::AppendCommon(out, part, error)) << error;
    EXPECT_EQ(out[0], 0x00) << "a bad count is written as asked";
}

} // namespace
