// Game preparation ends with every level checking what its file names: a bad reference stops the
// world's Load with the construction's error text and one log line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/levels/Level.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/RawHeader.h"
#include "tests/game/world/DemoWorld.h"
#include "tools/datakit/ConstructionWriter.h"
#include "tools/datakit/LevelFileWriter.h"
#include "tools/datakit/RawHeaderWriter.h"

namespace {

// The level base over plain view records: what every kind reads first.
class CommonLevel : public CLevel {
public:
    using CLevel::CLevel;
    RESULT CreateViews() override { return CreateViewsOf<CLevelView>(); }
};

CLevel* MakeCommonLevel(WorldData* worldData, int32_t index) { return new CommonLevel(worldData, index); }

// Level 0 of three elements with one exit to level 1; level 1 of fourteen elements.
std::vector<uint8_t> LevelFile(int32_t elements, const std::function<void(LevelCommonPart&)>& change)
{
    LayeredDefinition definition;
    definition.elements.resize(static_cast<size_t>(elements));
    LevelCommonPart part;
    part.views.resize(1);
    if (elements == 3) {
        part.exits = {{2, 1}};
        part.views[0].exitSounds = {LEVEL_NO_SOUND};
    }
    if (change)
        change(part);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(LevelFileWriter::BuildLevel(DemoData::kAppName, definition, part, {}, out, error)) << error;
    return out;
}

TEST(LevelReferencesTest, ABadReferenceStopsTheLoadWithTheConstructionErrorAndOneLogLine)
{
    struct Case {
        const char* what;
        std::function<void(LevelCommonPart&)> change;
        const char* line; // nullptr: the load succeeds
    };
    const Case cases[] = {
        {"good references", {}, nullptr},
        {"an exit to level 9 of 2", [](LevelCommonPart& p) { p.exits[0].target = 9; }, "refused: exit 0, target"},
        {"element 200 of 14",
         [](LevelCommonPart& p) { p.views[0].entryActions[0] = {ElementReference(false, 1, 200)}; },
         "refused: view 0, entry Show"},
        {"tooltip 3 of none", [](LevelCommonPart& p) { p.views[0].leaveActions[1] = {3}; },
         "refused: view 0, leave OpenTooltip"},
        {"no view", [](LevelCommonPart& p) { p.viewCount = 0; }, "refused: level 0, view count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoWorld demo;
        PakWriter& pak = demo.DemoArchive();
        ConstructionFile construction;
        construction.levelKinds = {SCREEN_LEVEL_HIDDEN_OBJECTS, SCREEN_LEVEL_HIDDEN_OBJECTS};
        pak.Set("_raw.full.Win32/_construct.raw", ConstructionWriter::Build(construction, DemoData::kAppName));
        pak.Set("_raw.full.Win32/_level_0.raw", LevelFile(3, c.change));
        pak.Set("_raw.full.Win32/_level_1.raw", LevelFile(14, {}));
        demo.Make().SetLevelFactory(SCREEN_LEVEL_HIDDEN_OBJECTS, &MakeCommonLevel);
        const RESULT loaded = demo.Load();
        const std::string log = demo.LogText();
        if (!c.line) {
            EXPECT_EQ(loaded, 0) << Utf16ToUtf8(demo.LastError());
            EXPECT_EQ(log.find("refused"), std::string::npos) << log;
            continue;
        }
        EXPECT_EQ(loaded, ERR_FAILED);
        EXPECT_EQ(demo.LastError(), RAW_ERROR_MISSING);
        EXPECT_NE(log.find("\"_raw.full.Win32/_level_0.raw\" " + std::string(c.line)), std::string::npos) << log;
        size_t lines = 0;
        for (size_t at = log.find("refused"); at != std::string::npos; at = log.find("refused", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u);
    }
}

// The demo's study cut short by a byte: the start stops at that file with a line that names it.
TEST(LevelReferencesTest, AShortLevelFileStopsTheLoad)
{
    DemoWorld demo;
    PakWriter& pak = demo.DemoArchive();
    const std::vector<uint8_t>* study = pak.Find("_raw.full.Win32/_level_0.raw");
    ASSERT_NE(study, nullptr);
    std::vector<uint8_t> cut = *study;
    cut.pop_back();
    pak.Set("_raw.full.Win32/_level_0.raw", cut);
    EXPECT_EQ(demo.Load(), ERR_FAILED);
    const std::string log = demo.LogText();
    EXPECT_NE(log.find("\"_raw.full.Win32/_level_0.raw\" cannot be read"), std::string::npos) << log;
}

} // namespace
