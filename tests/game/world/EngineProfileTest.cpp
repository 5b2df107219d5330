// The demo's virgin profile as the game writes it: loaded from the data the builder wrote, read
// back with the data kit's own reader.
#include "tools/demodata/EngineProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tools/datakit/HudFileWriter.h"
#include "tools/datakit/PakReader.h"
#include "tools/datakit/ProfileFileReader.h"
#include "tools/datakit/RawHeaderWriter.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/DemoOverlays.h"

namespace {

namespace fs = std::filesystem;

// Returns the contents of one archive entry. A file that can't be opened, a list that can't be
// read and a missing name all give an empty vector, and the error text is dropped, so callers must
// check the size.
std::vector<uint8_t> ArchiveEntry(const fs::path& archive, const std::string& name)
{
    std::vector<uint8_t> data;
    FILE* file = std::fopen(archive.c_str(), "rb");
    if (!file)
        return data;
    // From here each path reaches the fclose below, whether or not the listing succeeds.
    std::vector<PakReaderEntry> entries;
    std::string error;
    if (PakReader::ListEntries(file, entries, error))
        for (const PakReaderEntry& entry : entries)
            if (entry.name == name)
                PakReader::ReadData(file, entry, data, error);
    std::fclose(file);
    return data;
}

TEST(EngineProfileTest, TheVirginProfileHoldsTheStartStateOfTheDemo)
{
    TempFolder folder;
    DemoData demo;
    std::string error;
    ASSERT_TRUE(demo.Build(folder.Path() / "work", error)) << error;
    const fs::path home = fs::current_path();
    const char* appData = std::getenv("APPDATA");
    // Copied into a string because a pointer from getenv may go stale when the environment
    // changes. The marker keeps an unset variable distinct from an empty one.
    const std::string appDataBefore = appData ? appData : "(unset)";
    ASSERT_TRUE(WriteDemoWithEngineProfile(demo, folder.Path(), error)) << error;
    EXPECT_EQ(fs::current_path(), home) << "the load runs in a process of its own";
    appData = std::getenv("APPDATA");
    EXPECT_EQ(appData ? appData : "(unset)", appDataBefore);
    EXPECT_FALSE(fs::exists(folder.Path() / "profile-work")) << "the world's scratch save folder goes";

    const std::vector<uint8_t> bytes =
        ArchiveEntry(folder.Path() / "Data_full_Win32" / DemoData::kArchiveName, "_raw.full.Win32/_profile.full.raw");
    std::vector<uint8_t> header;
    // The expected header is built with the writer rather than typed in, which also gives the
    // length to strip before the profile reader gets the rest.
    RawHeaderWriter::Append(header, DemoData::kAppName);
    // Guards the comparison that follows, which reads as many bytes as the header has, and makes
    // sure a body remains.
    ASSERT_GT(bytes.size(), header.size());
    ASSERT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
    ProfileFile profile;
    ASSERT_TRUE(ProfileFileReader::Read(
        std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(header.size()), bytes.end()), profile, error))
        << error;

    // The expected counts come from the demo's own construction, so they follow when its content
    // changes.
    const DemoData::Totals& totals = demo.ConstructionTotals();
    EXPECT_EQ(profile.levelTimes.size(), totals.levels);
    EXPECT_EQ(profile.tooltipCount, totals.tooltips);
    EXPECT_EQ(profile.elementTotal, totals.elements);
    EXPECT_EQ(profile.viewTotal, totals.views);
    EXPECT_EQ(profile.started, 0);
    // No level is current yet; index 0 would already be a level.
    EXPECT_EQ(profile.currentLevel, -1);
    EXPECT_EQ(profile.abuseTimer, 30.0f);
    EXPECT_EQ(profile.zoom, -1.0f);
    // The world parts open with the hint's (no charge, HINT_START_COUNT 0), the empty toolbar's and
    // the timer's start parts.
    std::vector<uint8_t> modules;
    // The parts are appended in the order in which the profile holds them, since they are compared
    // as one run of bytes.
    HudFileWriter::AppendNewGameStates(modules, 0);
    AppendDemoTimerStartState(modules);
    // The comparison reads modules.size() bytes from the world parts, so they must be at least
    // that long. Whatever follows this beginning isn't checked.
    ASSERT_GE(profile.worldParts.size(), modules.size());
    EXPECT_TRUE(std::equal(modules.begin(), modules.end(), profile.worldParts.begin()));
}

TEST(EngineProfileTest, AWorldThatCannotLoadWritesNoProfile)
{
    TempFolder folder;
    // Starts empty and must stay so: a failed build may not leave a partial profile behind.
    std::vector<uint8_t> profile;
    std::string error;
    // The folder was just made and holds no game data, so the load has nothing to work on.
    EXPECT_FALSE(BuildEngineProfile(folder.Path(), profile, error)) << "no data folder";
    EXPECT_NE(error.find("virgin profile"), std::string::npos) << error;
    EXPECT_TRUE(profile.empty());
}

} // namespace
