// The construction file, the tutorial table and the sound names, read from their bodies.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Stream.h"
#include "game/world/HiddenObjectsWorld.h"
#include "tools/datakit/ConstructionWriter.h"
#include "tools/datakit/StringsFileWriter.h"
#include "tools/datakit/TutorialTableWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A body of its own, read through a memory stream.
struct BodyStream {
    explicit BodyStream(Bytes body)
        : bytes(std::move(body)), stream(STREAM_READ, bytes.data(), bytes.size()), size(bytes.size())
    {
        stream.Open();
    }
    // Must stay declared ahead of stream and size: members are initialised in declaration order,
    // and both of those are built from this vector once the argument has been moved into it.
    Bytes bytes;
    CMemoryStream stream;
    uint64_t size;
};

// The world after the construction the table tests start from.
std::unique_ptr<CHiddenObjectsWorld> PreparedWorld()
{
    auto world = std::make_unique<CHiddenObjectsWorld>();
    // These starting values differ from what the bodies in the construction test hold, so a
    // refused read that had already stored a field would show up.
    world->m_GameData.m_nConstructNumber = 77;
    world->m_nLevelCount = 5;
    world->m_nTooltipCount = 6;
    world->m_GameData.m_fTooltipOffset = 0.5f;
    return world;
}

// Checks a good body field by field, then the limits. Both counts may reach 1,000 and not 1,001, a
// stated level count must be backed by kinds actually present, and a refused body must leave the
// world and the caller's list as they were.
TEST(SceneTables, TheConstructionIsTakenOnlyWhenWholeAndWithinBounds)
{
    // Spelled out in bytes instead of built by ConstructionWriter, so a layout mistake shared by
    // writer and reader would still fail here.
    const Bytes golden = {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x40, 0x00, 0x00, 0x02,
                          0x40, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    {
        auto world = PreparedWorld();
        // Cleared first, so the 1 expected afterwards can only come from the body.
        world->m_GameData.m_bTooltipTutorial = 0;
        BodyStream body(golden);
        std::vector<uint32_t> kinds;
        ASSERT_EQ(world->ReadConstruction(body.stream, body.size, kinds), 0);
        EXPECT_EQ(kinds, (std::vector<uint32_t>{0x4001, 0x4002}));
        EXPECT_EQ(world->m_GameData.m_nConstructNumber, 1u);
        EXPECT_EQ(world->m_nLevelCount, 2u);
        EXPECT_EQ(world->m_nTooltipCount, 1u);
        EXPECT_EQ(world->m_GameData.m_bTooltipTutorial, 1);
        EXPECT_EQ(world->m_GameData.m_fTooltipOffset, 0.0f);
    }

    // Lets the stated level count disagree with the kinds written: build(2, 3, 0) claims three
    // levels but holds two.
    auto build = [](uint32_t kindsWritten, std::optional<uint32_t> stated, uint32_t tooltips) {
        ConstructionFile file;
        file.levelKinds.assign(kindsWritten, 0x4004);
        file.statedLevelCount = stated;
        file.tooltipCount = tooltips;
        return ConstructionWriter::BuildBody(file);
    };
    // Three levels take 3 * 4 = 12 bytes of kinds after the first 8 bytes, so the case cut at 8 +
    // 12 ends exactly where the kinds do.
    const Bytes whole = build(3, std::nullopt, 2);
    // The huge counts guard the size arithmetic: in 32 bits 0x80000000 * 4 wraps to 0, which would
    // seem to fit in any body. They have to be refused before memory is reserved for the kinds.
    struct Case {
        const char* name;
        Bytes bytes;
        bool taken;
    } cases[] = {
        {"no level", build(0, std::nullopt, 0), true},
        {"1,000 levels and tooltips", build(1000, std::nullopt, 1000), true},
        {"a kind of no level is the levels' to refuse", build(1, std::nullopt, 0), true},
        {"2^31 levels", build(0, 0x80000000u, 0), false},
        {"2^32 - 1 levels", build(3, 0xFFFFFFFFu, 0), false},
        {"1,001 levels", build(1001, std::nullopt, 0), false},
        {"more levels than the entry holds", build(2, 3, 0), false},
        {"1,001 tooltips", build(1, std::nullopt, 1001), false},
        {"cut after the kinds", Bytes(whole.begin(), whole.begin() + 8 + 12), false},
        {"cut in the offset", Bytes(whole.begin(), whole.end() - 1), false},
        {"empty", Bytes{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = PreparedWorld();
        BodyStream body(c.bytes);
        // A marker entry: a refused read must leave it, and an accepted one must replace it
        // instead of adding to it.
        std::vector<uint32_t> kinds = {9};
        const RESULT result = world->ReadConstruction(body.stream, body.size, kinds);
        EXPECT_EQ(result, c.taken ? 0 : ERR_FAILED);
        if (!c.taken) {
            EXPECT_EQ(kinds, std::vector<uint32_t>{9});
            EXPECT_EQ(world->m_GameData.m_nConstructNumber, 77u);
            EXPECT_EQ(world->m_nLevelCount, 5u);
            EXPECT_EQ(world->m_nTooltipCount, 6u);
            EXPECT_EQ(world->m_GameData.m_fTooltipOffset, 0.5f);
        } else {
            // For the body with no level both sides are 0, which also proves that the marker 9 was
            // dropped.
            EXPECT_EQ(kinds.size(), world->m_nLevelCount);
        }
    }
}

TEST(SceneTables, TheTutorialTableIsTakenOnlyWhole)
{
    std::array<int32_t, 50> ids{};
    // Each id tells its own index, 100 for the first up to 149 for the last, so checking both ends
    // catches a shifted or shortened table.
    for (int i = 0; i < 50; ++i)
        ids[i] = 100 + i;
    const Bytes file = TutorialTableWriter::Build(ids, "Tarvimond");
    // ReadTutorialTable is given a stream that begins at the body, so the 16 bytes in front of it
    // are skipped.
    const Bytes body(file.begin() + 16, file.end());
    auto world = PreparedWorld();
    {
        // Only the last byte is missing, yet the first text id must still be 0: nothing may be
        // stored until the whole table has been read. The same world then takes the complete
        // table, so a failed read must not get in the way of a later one.
        BodyStream cut(Bytes(body.begin(), body.end() - 1));
        EXPECT_EQ(world->ReadTutorialTable(cut.stream), ERR_FAILED);
        EXPECT_EQ(world->m_GameData.m_anTutorialTexts[0], 0);
    }
    BodyStream whole(body);
    ASSERT_EQ(world->ReadTutorialTable(whole.stream), 0);
    EXPECT_EQ(world->m_GameData.m_anTutorialTexts[0], 100);
    EXPECT_EQ(world->m_GameData.m_anTutorialTexts[49], 149);
}

// Uses EXPECT_TRUE because the fatal ASSERT macros return without a value and cannot be used in a
// function that returns Bytes.
Bytes Strings(const std::vector<std::string>& names)
{
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(StringsFileWriter::Build(names, bytes, error)) << error;
    return bytes;
}

// Names must be relative and have no ".." part, with slash and backslash both counting as
// separators. Dots inside a longer part are fine, so "sounds/..click.wav" and "a..b/c.wav" pass
// while "sounds/.." does not.
TEST(SceneTables, SoundNamesAreBoundedAndStayInTheDataFolder)
{
    // Serves as the accepted table, as the one already loaded before each case, and, less its last
    // byte, as a case of its own.
    const Bytes two = Strings({"sounds/click.wav", "sounds/found.wav"});
    ASSERT_EQ(two.size(), 82u);
    {
        auto world = PreparedWorld();
        BodyStream body(two);
        ASSERT_EQ(world->ReadSoundNames(body.stream, body.size), 0);
        const GameData& gd = world->m_GameData;
        ASSERT_EQ(gd.m_nSoundCount, 2);
        // "sounds/click.wav" is 16 characters plus its NUL, so the second name starts at 17.
        // Offsets count UTF-16 units, not bytes.
        EXPECT_EQ(gd.m_pSoundNameOffsets[1], 17);
        EXPECT_EQ(std::u16string(gd.m_pSoundNames + gd.m_pSoundNameOffsets[1]), u"sounds/found.wav");
        world->FreeSoundNames();
    }

    // Three characters and no terminator: reading the name as a NUL-terminated string would run
    // past the end of the text.
    Bytes noFinalNul = StringsFileWriter::Raw(2, 3, 2, 1, {u'a', u'b', u'c'}, {0});
    // The count cases sit around 16 bits: 65,535 fits, while 70,000 cut to 16 bits would pass for
    // 4,464. Those names all share offset 0 and a single NUL, so empty names are accepted. In the
    // offset case the text has two units, which makes 2 the first offset outside it.
    struct Case {
        const char* name;
        Bytes bytes;
        bool taken;
    } cases[] = {
        {"a name with dots", Strings({"sounds/..click.wav", "a..b/c.wav"}), true},
        {"65,535 names", StringsFileWriter::Raw(2, 1, 2, 65535, {0}, std::vector<uint16_t>(65535, 0)), true},
        {"70,000 names", StringsFileWriter::Raw(2, 1, 2, 70000, {0}, std::vector<uint16_t>(70000, 0)), false},
        {"an offset past the text", StringsFileWriter::Raw(2, 2, 2, 2, {u'a', 0}, {0, 2}), false},
        {"no final NUL", noFinalNul, false},
        {"more text than the entry", Bytes(two.begin(), two.end() - 1), false},
        {"an absolute name", Strings({"sounds/a.wav", "/etc/passwd"}), false},
        {"a backslash root", Strings({"\\sounds\\a.wav"}), false},
        {"a drive", Strings({"C:\\a.wav"}), false},
        {"a parent part", Strings({"sounds/../../a.wav"}), false},
        {"a parent part first", Strings({"..\\a.wav"}), false},
        {"a parent part last", Strings({"sounds/.."}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = PreparedWorld();
        // Loads a good table first, so the case under test is a second read, and a refusal has
        // something to preserve.
        BodyStream old(two);
        ASSERT_EQ(world->ReadSoundNames(old.stream, old.size), 0);
        BodyStream body(c.bytes);
        EXPECT_EQ(world->ReadSoundNames(body.stream, body.size), c.taken ? 0 : ERR_FAILED);
        if (!c.taken) {
            // The new body has to be checked in full before the old names are given up; otherwise
            // the world would be left with no table or a mixed one.
            EXPECT_EQ(world->m_GameData.m_nSoundCount, 2);
            EXPECT_EQ(std::u16string(world->m_GameData.m_pSoundNames), u"sounds/click.wav");
        }
        // Whichever table the world now holds, the old or the new, is released here before the
        // world goes.
        world->FreeSoundNames();
    }
}

} // namespace
