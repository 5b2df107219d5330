/*
 * Checks the view part that the hidden-objects writer appends against a byte image assembled from
 * named pieces. The image follows the file's order: toolbar and link fields, pin, four phases, the
 * question with four answers, then two rows of four sounds. The sizes are checked as well, because
 * an action's length varies with its entries while the rest is fixed. The last test covers the
 * limit on an action's entries.
 */
#include "tools/datakit/HiddenObjectsViewWriter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Joins the pieces in the order given and adds nothing between them, so the image is exactly as
// packed as the file has to be.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Stands for an unset four-byte field, such as a view, a level or a message.
const Bytes kMinus1 = {0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kNoSound = {0xFF, 0xFF};
// A text record of ten bytes: string -1, then a byte, a four-byte number and a byte, all zero.
const Bytes kNoText = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// An action without entries is just its one-byte count.
const Bytes kEmpty = {0x00};

// Phase 0 of the fixture: start text 5 repeating, done text none, shuffle, 7 extra seconds, no
// ghosts, no view or level, next phase 1, CloseTooltip {0}, OpenTooltip {}.
const Bytes kPhase0 = Cat({{0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00},
                           kNoText,
                           {0x01},
                           {0x07, 0x00, 0x00, 0x00},
                           {0x00},
                           kMinus1,
                           kMinus1,
                           {0x01, 0x00, 0x00, 0x00},
                           {0x01, 0x00},
                           kEmpty});
// Phases 1 to 3 as constructed: no texts, next phase 6, no actions.
const Bytes kPhaseDefault = Cat({kNoText,
                                 kNoText,
                                 {0x00},
                                 {0x00, 0x00, 0x00, 0x00},
                                 {0x00},
                                 kMinus1,
                                 kMinus1,
                                 {0x06, 0x00, 0x00, 0x00},
                                 kEmpty,
                                 kEmpty});
// A wrong answer: only branch 1 stores its six actions.
const Bytes kAbsentAnswer = Cat({kMinus1,
                                 {0x00},
                                 kMinus1,
                                 kMinus1,
                                 kMinus1,
                                 kNoSound,
                                 kMinus1,
                                 kEmpty,
                                 kEmpty,
                                 kEmpty,
                                 kEmpty,
                                 kEmpty,
                                 kEmpty,
                                 kMinus1,
                                 kMinus1,
                                 kNoSound});

// Gives the first phase and the first answer distinct values and leaves the others as constructed,
// so the image shows both the filled and the default form.
TEST(HiddenObjectsViewWriter, ViewPartMatchesTheLayoutByteForByte)
{
    HoViewPart view;
    view.toolbarMaxVisible = 3;
    view.maxToolbarIds = 2;
    view.firstPhase = 0;
    // An entry keeps the element in its low byte and the level or tooltip in its high byte. The
    // low byte is written first: 0x010C becomes 0C 01.
    view.link = {0x0006}; // {element 6, level 0}
    view.linkPhase = 14;
    view.pin = {0x010C}; // {element 12, level 1}
    view.phases[0].start = {5, 1, 0, 0};
    view.phases[0].shuffle = 1;
    view.phases[0].extraSeconds = 7;
    view.phases[0].nextPhase = 1;
    view.phases[0].closeTooltip = {0};
    view.ghostClickSound = 3;
    view.question = 9;
    view.layout = 1;
    view.answers[0].text = 10;
    // A right answer stores the six actions of both branches. The other answers leave out those of
    // branch 0, so this one is six count bytes longer even when the actions are empty.
    view.answers[0].right = 1;
    view.answers[0].branches[0].message = 11;
    view.answers[0].branches[0].triggerTooltip = {0x0007}; // {element 7, tooltip 0}
    view.answers[0].branches[0].setView = {0x0001};        // {view 1, level 0}
    view.answers[0].branches[0].view = 1;
    view.answers[0].branches[0].sound = 16;
    // View 0 is a real view and is written as zeros; an unset one is -1.
    view.answers[0].branches[1].view = 0;
    view.answers[0].branches[1].sound = 17;
    // Sounds are two-byte values, and 0xFFFF in the last place means none.
    view.clickSounds = {0, 0, 0, 0xFFFF};
    view.allFoundSounds = {2, 2, 2, 0xFFFF};

    // clang-format off
    const Bytes right = Cat({{0x0A, 0x00, 0x00, 0x00}, {0x01},
                             // branch 0: message 11, Trigger {7, 0}, four empty actions, SetView {1, 0}
                             {0x0B, 0x00, 0x00, 0x00}, {0x01, 0x07, 0x00}, kEmpty, kEmpty, kEmpty, kEmpty,
                             {0x01, 0x01, 0x00}, {0x01, 0x00, 0x00, 0x00}, kMinus1, {0x10, 0x00},
                             // branch 1: no message, six empty actions, view 0, sound 17
                             kMinus1, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, {0x00, 0x00, 0x00, 0x00},
                             kMinus1, {0x11, 0x00}});
    // A default phase takes 40 bytes and a default answer 39. With 36 bytes ahead of the phases,
    // 10 for the question and its neighbours and 16 for the sounds, that gives 36 + 160 + 10 + 156
    // + 16 = 378.
    const Bytes golden = Cat({{0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                              {0x01, 0x06, 0x00},                               // Link
                              kMinus1, kMinus1, {0x0E, 0x00, 0x00, 0x00}, kNoText, // link view, level, phase, text
                              {0x01, 0x0C, 0x01},                               // Pin
                              kPhase0, kPhaseDefault, kPhaseDefault, kPhaseDefault,
                              {0x03, 0x00}, {0x09, 0x00, 0x00, 0x00}, {0x01, 0x00, 0x00, 0x00},
                              right, kAbsentAnswer, kAbsentAnswer, kAbsentAnswer,
                              {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF},
                              {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0xFF, 0xFF}});
    // clang-format on

    Bytes out;
    std::string error;
    ASSERT_TRUE(HiddenObjectsViewWriter::Append(out, view, error)) << error;
    EXPECT_EQ(out, golden);
    // 378 bytes with every action empty, 6 more for the right answer, and the five entries.
    EXPECT_EQ(out.size(), 378u + 6 + 2 + 2 + 1 + 2 + 2);
}

TEST(HiddenObjectsViewWriter, EmptyViewIs378BytesAndAnOverfullActionIsRefused)
{
    Bytes out;
    std::string error;
    ASSERT_TRUE(HiddenObjectsViewWriter::Append(out, HoViewPart{}, error)) << error;
    EXPECT_EQ(out.size(), 378u);

    HoViewPart full;
    // The count is one byte, so 255 entries are the most an action can hold.
    full.phases[2].openTooltip = HoByteAction(256, 0);
    out.clear();
    EXPECT_FALSE(HiddenObjectsViewWriter::Append(out, full, error));
    full.phases[2].openTooltip.resize(255);
    // Append adds to the buffer, so it is emptied before the size is measured from zero.
    out.clear();
    EXPECT_TRUE(HiddenObjectsViewWriter::Append(out, full, error)) << error;
    // Entries of this action take one byte each, and the count byte is already part of the 378.
    EXPECT_EQ(out.size(), 378u + 255);
}

} // namespace
