// The built program on the demo data under the X display, left to run for ten seconds and then
// sent SIGTERM, which reaches it as WM_CLOSE: it shuts down normally, exit status 0, within a
// second.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/app/e2e/Program.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

TEST(TarvimondSmokeTest, TenSecondsOnTheDemoThenSigtermEndsItWithZeroWithinASecond)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    TempFolder folder;
    ASSERT_TRUE(BuildDemo(folder.Path()));
    Program program(folder.Path(), {{"APPDATA", "SDL_VIDEODRIVER"}, {"APPDATA=" + folder.Path().string()}});
    ASSERT_TRUE(program.Started());

    std::this_thread::sleep_for(10s);
    ASSERT_FALSE(program.EndsWithin(0ms)) << "it ended by itself: " << program.Wait() << "\n"
                                          << program.StandardError();
    program.Terminate();
    const bool ended = program.EndsWithin(1s);
    if (!ended)
        program.Kill();
    EXPECT_TRUE(ended) << "still running a second after SIGTERM";
    EXPECT_EQ(program.Wait(), 0) << program.StandardError();
}

} // namespace
