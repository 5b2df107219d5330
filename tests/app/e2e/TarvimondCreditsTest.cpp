// The built program on the demo data, under the X display: in French its window carries the
// French title, and the credits rise in white over the black screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/e2e/Program.h"
#include "tests/app/e2e/XScreen.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kFrenchTitle = "Tarvimond : Les Souvenirs perdus";

TEST(TarvimondCreditsTest, InFrenchTheTitleAndTheRisingCredits)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    XScreen screen;
    ASSERT_TRUE(screen.Open());
    TempFolder folder;
    ASSERT_TRUE(BuildDemo(folder.Path()));

    Program program(folder.Path(), {{"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "APPDATA", "SDL_VIDEODRIVER"},
                                    {"LANG=fr_FR.UTF-8", "APPDATA=" + folder.Path().string()}});
    ASSERT_TRUE(program.Started());

    EXPECT_TRUE(screen.WaitForTitle(kFrenchTitle, 20s)) << "no window titled \"" << kFrenchTitle << "\"";

    // The text enters from the bottom: below the screen's middle, then higher.
    std::this_thread::sleep_for(2500ms);
    const XScreen::Picture early = screen.Capture();
    std::this_thread::sleep_for(1500ms);
    const XScreen::Picture later = screen.Capture();
    ASSERT_EQ(early.width, 1024);
    ASSERT_EQ(early.height, 768);
    const int earlyTop = early.FirstWhiteRow();
    const int laterTop = later.FirstWhiteRow();
    EXPECT_GT(earlyTop, 384) << "the credits start at the bottom";
    EXPECT_LT(earlyTop, 768) << "and are on the screen";
    EXPECT_LT(laterTop, earlyTop - 30) << "and rise";
    EXPECT_GT(later.Count(&XScreen::Picture::IsWhite), 500) << "white text";
    EXPECT_GT(later.Count(&XScreen::Picture::IsBlack), 1024 * 768 / 2) << "on black";

    program.Terminate();
    EXPECT_EQ(program.Wait(), 0) << program.StandardError();
}

} // namespace
