// The writers of the game's own files against bytes typed from their layouts, so that a mistake
// shared by a writer and the game's reader still shows.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tools/datakit/ConstructionWriter.h"
#include "tools/datakit/HudFileWriter.h"
#include "tools/datakit/MenuDialogWriter.h"
#include "tools/datakit/OptionsFileWriter.h"
#include "tools/datakit/ProfileFileReader.h"
#include "tools/datakit/ProfileFileWriter.h"
#include "tools/datakit/RawHeaderWriter.h"
#include "tools/datakit/SwitchFileWriter.h"
#include "tools/datakit/TutorialTableWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Two fixed bytes, a four-byte length of 10, then the name. The length counts the terminating
// zero: nine letters and one zero, 16 bytes in all.
const Bytes kTarvimondHeader = {0x77, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x54, 0x61,
                                0x72, 0x76, 0x69, 0x6d, 0x6f, 0x6e, 0x64, 0x00};

// There is no range check: from + count must not pass the end. The ASSERT_EQ on a file's size
// stops the test before a short file is sliced.
Bytes Slice(const Bytes& bytes, size_t from, size_t count)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

TEST(GameFileWriters, RawHeaderConstructionAndTutorialTable)
{
    Bytes header;
    RawHeaderWriter::Append(header, "Tarvimond");
    EXPECT_EQ(header, kTarvimondHeader);

    // A level kind takes four bytes, so two of them add 8 to the fixed 17. The 25 bytes of body
    // are thus everything after the header.
    ConstructionFile construction;
    construction.levelKinds = {0x4001, 0x4002};
    construction.tooltipCount = 1;
    const Bytes body = {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x40, 0x00, 0x00, 0x02,
                        0x40, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    const Bytes file = ConstructionWriter::Build(construction, "Tarvimond");
    ASSERT_EQ(file.size(), 16u + 17u + 4u * 2u);
    EXPECT_EQ(Slice(file, 0, 16), kTarvimondHeader);
    EXPECT_EQ(Slice(file, 16, body.size()), body);

    // Fifty four-byte ids follow the header, the last at 16 + 49 * 4 = 212. Checking both ends
    // shows a shifted or shortened table.
    std::array<int32_t, 50> ids{};
    ids[0] = 7;
    ids[49] = -1;
    const Bytes tutorial = TutorialTableWriter::Build(ids, "Tarvimond");
    ASSERT_EQ(tutorial.size(), 16u + 200u);
    EXPECT_EQ(Slice(tutorial, 16, 4), (Bytes{0x07, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Slice(tutorial, 212, 4), (Bytes{0xff, 0xff, 0xff, 0xff}));
}

// The body is not aligned: the click sound takes two bytes and the borders follow it at once.
TEST(GameFileWriters, MenuDialogFile)
{
    // The body is a four-byte count, 107 four-byte strings, a two-byte sound and two floats: 4 +
    // 428 + 2 + 8 = 442. String 106 therefore starts at body offset 4 + 106 * 4 = 428, and the 14
    // bytes from there reach the end of the file.
    MenuDialogFile dialog;
    dialog.itemStrings.fill(-1);
    dialog.itemStrings[0] = 0x0102;
    dialog.itemStrings[106] = 9;
    dialog.clickSound = 3;
    dialog.textBorder = 12.0f;
    dialog.buttonBorder = -0.5f;
    const Bytes file = MenuDialogWriter::Build(dialog, "Tarvimond");
    ASSERT_EQ(file.size(), 16u + 442u);
    EXPECT_EQ(Slice(file, 0, 16), kTarvimondHeader);
    EXPECT_EQ(Slice(file, 16, 8), (Bytes{0x6b, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00}));
    EXPECT_EQ(Slice(file, 24, 4), (Bytes{0xff, 0xff, 0xff, 0xff}));
    EXPECT_EQ(Slice(file, 16 + 428, 14),
              (Bytes{0x09, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x40, 0x41, 0x00, 0x00, 0x00, 0xbf}));

    // The stated count replaces the 107 that the array holds, so a file can be made whose count
    // disagrees with its strings.
    dialog.statedCount = 106;
    EXPECT_EQ(Slice(MenuDialogWriter::Build(dialog, "Tarvimond"), 16, 4), (Bytes{0x6a, 0x00, 0x00, 0x00}));
}

// Six fields of one byte each. The second file differs from the defaults in the last five bytes,
// so a field that is not written shows.
TEST(GameFileWriters, SwitchFile)
{
    EXPECT_EQ(SwitchFileWriter::Build(SwitchFile{}), (Bytes{0x02, 0x00, 0x00, 0x01, 0x00, 0x00}));
    SwitchFile all{2, 1, 1, 0, 9, 1};
    EXPECT_EQ(SwitchFileWriter::Build(all), (Bytes{0x02, 0x01, 0x01, 0x00, 0x09, 0x01}));
}

// A name takes 65 bytes, one byte ahead of 32 UTF-16 units, which puts the three names at 18, 83
// and 148. The registered flag follows at 213, then login at 214 and older password at 238 with 12
// units each, and email at 262 with 30 units, ending at 322.
TEST(GameFileWriters, OptionsFileWithLoginBob)
{
    OptionsFile options;
    options.fullscreen = 1;
    options.language = 3;
    options.profileSlot = 2;
    options.musicVolume = 0.5f;
    options.soundVolume = 1.0f;
    // An empty, a short and a full name: the short and empty ones are padded with zeros, the full
    // one uses every unit.
    options.names = {u"Ann", u"", std::u16string(32, u'\u00E9')};
    options.accountRegistered = 1;
    options.login = u"bob";
    options.email = std::u16string(30, u'e');
    Bytes file;
    std::string error;
    ASSERT_TRUE(OptionsFileWriter::Build(options, file, error)) << error;
    ASSERT_EQ(file.size(), 322u);

    // The volumes are unaligned floats at 9 and 13: 0.5 is 00 00 00 3F and 1.0 is 00 00 80 3F.
    EXPECT_EQ(Slice(file, 0, 18), (Bytes{0x0c, 0x00, 0x02, 0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x3f,
                                         0x00, 0x00, 0x80, 0x3f, 0x7f}));
    EXPECT_EQ(Slice(file, 18, 7), (Bytes{0x02, 0x41, 0x00, 0x6e, 0x00, 0x6e, 0x00}));
    EXPECT_EQ(file[83], 0x02);
    EXPECT_EQ(Slice(file, 84, 64), Bytes(64, 0x00));
    EXPECT_EQ(Slice(file, 149, 2), (Bytes{0xe9, 0x00})); // names are stored as they are
    EXPECT_EQ(Slice(file, 211, 2), (Bytes{0xe9, 0x00})); // and a full one has no terminator
    EXPECT_EQ(file[213], 0x01);
    // Login, older password and email are stored with their bits inverted: 'b' is 0x0062, so its
    // unit is 0xFF9D, written 9D FF. Unused units stay plain zero and are not inverted, which is
    // how the end of a short text can be found.
    Bytes login = {0x9d, 0xff, 0x90, 0xff, 0x9d, 0xff};
    login.resize(24, 0x00);
    EXPECT_EQ(Slice(file, 214, 24), login);
    EXPECT_EQ(Slice(file, 238, 24), Bytes(24, 0x00));
    EXPECT_EQ(Slice(file, 262, 2), (Bytes{0x9a, 0xff})); // ~'e'
    EXPECT_EQ(Slice(file, 320, 2), (Bytes{0x9a, 0xff}));

    options.olderPassword = u"pw";
    ASSERT_TRUE(OptionsFileWriter::Build(options, file, error)) << error;
    EXPECT_EQ(Slice(file, 238, 6), (Bytes{0x8f, 0xff, 0x88, 0xff, 0x00, 0x00}));

    // Thirteen characters do not fit the 12 units, and the message has to name the field.
    options.login = std::u16string(13, u'x');
    EXPECT_FALSE(OptionsFileWriter::Build(options, file, error));
    EXPECT_NE(error.find("login"), std::string::npos);
}

// The fixed fields take 82 bytes and a level time 6, a float and two single bytes. With two levels
// the times run from 45 to 56, so the current level is at 57 and the world parts at 94; another
// level would move both by 6.
TEST(GameFileWriters, ProfileFileLayoutAndItsReader)
{
    ProfileFile profile;
    profile.tooltipCount = 1;
    profile.elementTotal = 300;
    profile.viewTotal = 4;
    profile.started = 1;
    profile.total = {12.5f, 3, 1};
    // A time that was never set is the largest float, FF FF 7F 7F, followed by FF FF.
    profile.best = ProfileFileTime::Never();
    profile.hour = 23;
    profile.year = 2024;
    profile.month = 12;
    profile.day = 31;
    profile.dateValid = 1;
    profile.tutorialSeen = {1, 0, 0, 1};
    profile.levelTimes = {ProfileFileTime::Never(), {1.0f, 2, 0}};
    profile.currentLevel = 1;
    profile.abuseTimer = 30.0f;
    profile.worldParts = {0xAA, 0xBB};
    const Bytes file = ProfileFileWriter::Build(profile);
    ASSERT_EQ(file.size(), 82u + 6u * 2u + 2u);

    EXPECT_EQ(Slice(file, 0, 18), (Bytes{0x3f, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x2c, 0x01, 0x00,
                                         0x00, 0x04, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Slice(file, 18, 3), (Bytes{0x01, 0x00, 0x00}));
    EXPECT_EQ(Slice(file, 21, 6), (Bytes{0x00, 0x00, 0x48, 0x41, 0x03, 0x01}));
    EXPECT_EQ(Slice(file, 27, 6), (Bytes{0xff, 0xff, 0x7f, 0x7f, 0xff, 0xff}));
    EXPECT_EQ(Slice(file, 33, 8), (Bytes{0x17, 0x00, 0x00, 0xe8, 0x07, 0x0c, 0x1f, 0x01}));
    EXPECT_EQ(Slice(file, 41, 4), (Bytes{0x01, 0x00, 0x00, 0x01}));
    EXPECT_EQ(Slice(file, 45, 6), (Bytes{0xff, 0xff, 0x7f, 0x7f, 0xff, 0xff}));
    EXPECT_EQ(Slice(file, 57, 4), (Bytes{0x01, 0x00, 0x00, 0x00})); // current level
    EXPECT_EQ(Slice(file, 61, 8), (Bytes{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
    EXPECT_EQ(Slice(file, 69, 5), (Bytes{0x00, 0x00, 0xf0, 0x41, 0x01})); // abuse timer 30, clicks 1
    EXPECT_EQ(Slice(file, 74, 4), (Bytes{0x00, 0x00, 0x80, 0xbf}));       // zoom -1
    EXPECT_EQ(Slice(file, 94, 2), (Bytes{0xAA, 0xBB}));

    ProfileFile read;
    std::string error;
    ASSERT_TRUE(ProfileFileReader::Read(file, read, error)) << error;
    // Writing what was read must give the same bytes, so a field that the reader drops or
    // misplaces shows even where no slice above looks at it.
    EXPECT_EQ(ProfileFileWriter::Build(read), file);

    // A virgin file is the same body behind the common 16-byte header.
    const Bytes virgin = ProfileFileWriter::BuildVirgin(profile, "Tarvimond");
    EXPECT_EQ(Slice(virgin, 0, 16), kTarvimondHeader);
    EXPECT_EQ(Slice(virgin, 16, file.size()), file);

    // The cuts leave an empty file, one that ends a byte before the level times, and one that ends
    // a byte before the world parts.
    for (const size_t cut : {size_t{0}, size_t{44}, size_t{93}}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(ProfileFileReader::Read(Slice(file, 0, cut), read, error));
    }
}

} // namespace

namespace {

// The state parts carry no header and are appended one behind the other in a single buffer, hint
// state first.
TEST(GameFileWriters, HudFilesAndProfileParts)
{
    Bytes hint = kTarvimondHeader;
    hint.insert(hint.end(), {0x02, 0x00, 0x00, 0x00});
    EXPECT_EQ(HudFileWriter::BuildHintFile(2, "Tarvimond"), hint);
    Bytes stars = kTarvimondHeader;
    // The no-sound value fills two bytes and is not sign-extended: the two after it are zero.
    stars.insert(stars.end(), {0xff, 0xff, 0x00, 0x00});
    EXPECT_EQ(HudFileWriter::BuildStarsFile(HudFileWriter::kNoSound, "Tarvimond"), stars);

    Bytes parts;
    // The hint state takes 6 bytes. The toolbar takes 13 and 24 more per item, so its one-byte
    // centre flag leaves what follows unaligned.
    HudFileWriter::AppendHintState(parts, 1.5f, 3);
    ToolbarState toolbar;
    toolbar.maxVisible = 4;
    toolbar.centre = 1;
    toolbar.speedFactor = 2.0f;
    toolbar.items = {{7, 2, 4, 0.5f, -1.0f, 16.0f}};
    HudFileWriter::AppendToolbarState(parts, toolbar);
    const Bytes expected = {
        0x00, 0x00, 0xc0, 0x3f, 0x03, 0x00,                   // charge 1.5, 3 hints
        0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, // 1 item, 4 shown, centred
        0x00, 0x00, 0x00, 0x40,                               // speed factor 2
        0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,       // string 7, count 2
        0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f,       // highlighted, value 0.5
        0x00, 0x00, 0x80, 0xbf, 0x00, 0x00, 0x80, 0x41,       // offset -1, slide 16
    };
    EXPECT_EQ(parts, expected);

    Bytes fresh;
    HudFileWriter::AppendNewGameStates(fresh, 0);
    // No charge, no hint; no item, none shown, not centred, speed factor 1.
    Bytes start(15, 0);
    // With no items the two states take 6 + 13 = 19 bytes, and the speed factor is the last four.
    start.insert(start.end(), {0x00, 0x00, 0x80, 0x3f});
    EXPECT_EQ(fresh, start);
}

} // namespace
