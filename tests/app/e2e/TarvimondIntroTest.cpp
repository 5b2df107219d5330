// The built program on the demo data, under the X display: in French its window carries the
// French title, and once the logos have passed the intro menu shows the French title sign, the one
// with the ribbon in the French colours.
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

TEST(TarvimondIntroTest, InFrenchTheTitleAndTheFrenchSign)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    XScreen capture;
    ASSERT_TRUE(capture.Open());
    TempFolder folder;
    ASSERT_TRUE(BuildDemo(folder.Path()));

    Program program(folder.Path(), {{"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "APPDATA", "SDL_VIDEODRIVER"},
                                    {"LANG=fr_FR.UTF-8", "APPDATA=" + folder.Path().string()}});
    ASSERT_TRUE(program.Started());

    EXPECT_TRUE(capture.WaitForTitle(kFrenchTitle, 20s)) << "no window titled \"" << kFrenchTitle << "\"";

    // Three logos of three seconds, the fade and the menu's zoom: well within a minute.
    constexpr uint32_t kRibbonBlue = 0x0055A4, kRibbonRed = 0xEF4135;
    int blue = 0, red = 0;
    for (auto until = std::chrono::steady_clock::now() + 60s;
         (blue < 400 || red < 400) && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(500ms);
        const XScreen::Picture screen = capture.Capture();
        ASSERT_GE(screen.width, 1024);
        ASSERT_GE(screen.height, 768);
        blue = screen.CountNear(kRibbonBlue, 24);
        red = screen.CountNear(kRibbonRed, 24);
    }
    EXPECT_GE(blue, 400) << "the French sign's ribbon";
    EXPECT_GE(red, 400) << "the French sign's ribbon";

    program.Terminate();
    EXPECT_EQ(program.Wait(), 0) << program.StandardError();
}

} // namespace
