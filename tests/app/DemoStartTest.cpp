// Whole starts of the shell on the demo, with the program's own game world on the recording
// renderer: the intact demo starts and plays until it is told to quit; a damaged one ends the
// start with one error box, its text, and -1.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game/world/RawHeader.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/RecordingModule.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/EngineProfile.h"

namespace {

constexpr ModuleRegistrationFunc kRecordingModules[] = {&RegisterRecordingModule};
constexpr const char* kStudy = "_raw.full.Win32/_level_0.raw";
constexpr const char* kGarden = "_raw.full.Win32/_level_1.raw";

// The demo as the builder ships it, made once in the process.
const DemoData& BuiltDemo()
{
    static const DemoData built = [] {
        DemoData demo;
        TempFolder work;
        std::string error;
        EXPECT_TRUE(demo.Build(work.Path() / "demodata-work", error)) << error;
        EXPECT_TRUE(WriteDemoWithEngineProfile(demo, work.Path(), error)) << error;
        return demo;
    }();
    return built;
}

class DemoStartTest : public ShellTest {};

TEST_F(DemoStartTest, ADamagedDemoEndsTheStartWithItsBoxAndMinusOne)
{
    const std::u16string box = u"An error occurred while loading.\n\nThe application will now exit.";
    struct Case {
        const char* name;
        std::function<void(DemoData&)> damage; // null: no data folder at all
        std::u16string detail;                 // empty: the start succeeds
    };
    const Case cases[] = {
        {"the intact demo", [](DemoData&) {}, u""},
        {"no data folder", nullptr, u"Missing file: Data_full_Win32\\Tarvimond_full_Win32.pak"},
        {"no garden", [](DemoData& d) { d.Archive().Remove(kGarden); }, RAW_ERROR_MISSING},
        {"the study of another raw version",
         [](DemoData& d) {
             std::vector<uint8_t> study = *d.Archive().Find(kStudy);
             study[0] ^= 1; // the version is the header's first field
             d.Archive().Set(kStudy, study);
         },
         RAW_ERROR_VERSION},
        {"the study's exit to level 9",
         [](DemoData& d) {
             // The common part begins with two views, the start view 0 and one exit: arrow element
             // 11 to level 1.
             std::vector<uint8_t> study = *d.Archive().Find(kStudy);
             const uint8_t common[] = {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 11, 0, 0, 0, 1, 0, 0, 0};
             const auto at = std::search(study.begin(), study.end(), std::begin(common), std::end(common));
             ASSERT_NE(at, study.end());
             at[16] = 9;
             d.Archive().Set(kStudy, study);
         },
         RAW_ERROR_MISSING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        std::filesystem::remove_all("Data_full_Win32");
        if (c.damage) {
            DemoData demo = BuiltDemo();
            c.damage(demo);
            std::string error;
            ASSERT_TRUE(demo.Write(std::filesystem::current_path(), error)) << error;
        }
        SetModuleRegistrations(kRecordingModules);
        UseFastClock(); // asks to quit after a minute of its time
        if (c.detail.empty()) {
            EXPECT_EQ(Run(), 0);
            EXPECT_TRUE(m_boxes.empty());
            continue;
        }
        EXPECT_EQ(Run(), -1);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].caption, u"Error (v1,203)");
        EXPECT_EQ(m_boxes[0].text, box + u"\n\n(" + c.detail + u")");
    }
}

} // namespace
