// Saved games the demo cannot take, found in the save folder at the start: the program reaches
// its menu with that slot empty, and the file is still as it was after the player quits. (A file
// cut in its world parts still shows its times: the menu reads no further than them.)
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/ProgressRecord.h"
#include "tests/game/world/StudyPlay.h"
#include "tests/support/FileBytes.h"
#include "tools/datakit/ProfileFileWriter.h"

namespace {

TEST(DemoProfilesTest, AProfileOfAnotherGameLeavesItsSlotEmptyAndItsFileUntouched)
{
    struct Case {
        const char* name;
        std::function<void(ProfileFile&)> damage;
        size_t keep = 0; // the bytes kept when the file is cut short, 0 for all
    };
    const Case cases[] = {
        {"the demo's own", nullptr},
        {"another construction", [](ProfileFile& f) { f.elementTotal += 1; }},
        {"cut in its record", [](ProfileFile&) {}, 40},
        {"another version", [](ProfileFile& f) { f.version = 64; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StudyPlay play;
        // A started game of slot 1, made for the demo's construction, then damaged.
        const DemoData::Totals& totals = play.m_demo.Demo().ConstructionTotals();
        ProfileFile file;
        file.tooltipCount = totals.tooltips;
        file.elementTotal = totals.elements;
        file.viewTotal = totals.views;
        file.levelTimes.assign(totals.levels, ProfileFileTime{});
        file.started = 1;
        file.total = {120.0f, 5, 0};
        file.abuseTimer = 30.0f;
        if (c.damage)
            c.damage(file);
        Bytes bytes = ProfileFileWriter::Build(file);
        if (c.keep)
            bytes.resize(c.keep);
        const std::string name = "profile_normal_full_1.sav";
        WriteFileBytes(play.m_demo.SavePath(name), bytes);

        play.Begin();
        // The menu shows it as it shows slot 2, where nothing was ever played; the demo's own game
        // with its five minutes.
        const ProgressRecord* slot = play.m_player.World().GetProfileRecord(MODE_NORMAL, 1);
        const ProgressRecord* empty = play.m_player.World().GetProfileRecord(MODE_NORMAL, 2);
        ASSERT_TRUE(slot && empty);
        if (!c.damage) {
            EXPECT_EQ(slot->m_bStarted, 1);
            EXPECT_EQ(slot->m_Total.m_nMinutes, 5);
            continue;
        }
        EXPECT_EQ(slot->m_bStarted, 0);
        EXPECT_EQ(slot->m_Total.m_nMinutes, empty->m_Total.m_nMinutes);
        EXPECT_EQ(slot->m_Total.m_fTicks, empty->m_Total.m_fTicks);
        ASSERT_EQ(play.m_demo.Unload(), 0);
        EXPECT_EQ(ReadFileBytes(play.m_demo.SavePath(name)), bytes);
    }
}

} // namespace
