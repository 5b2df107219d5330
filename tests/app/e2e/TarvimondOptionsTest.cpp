// The built program on the demo data, under the X display: Alt+Enter takes the full-screen start
// to a window, the options written at the quit keep that, and the next start opens windowed.
// Without APPDATA or XDG_DATA_HOME the save folder is made, for the user alone, under
// ~/.local/share. The whole Load goes through with no error box and nothing in the log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/app/e2e/Program.h"
#include "tests/app/e2e/XScreen.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Tarvimond: The Lost Keepsakes";

TEST(TarvimondOptionsTest, AWindowChosenWithAltEnterIsWhereTheNextStartOpens)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    XScreen screen;
    ASSERT_TRUE(screen.Open());
    TempFolder folder;
    ASSERT_TRUE(BuildDemo(folder.Path()));
    const std::filesystem::path home = folder.Path() / "home";
    std::filesystem::create_directories(home);
    const ProgramEnvironment environment{
        {"APPDATA", "XDG_DATA_HOME", "HOME", "LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "SDL_VIDEODRIVER"},
        {"HOME=" + home.string(), "LANG=en_US.UTF-8"}};
    const std::filesystem::path saves = home / ".local" / "share" / "Tpx Saga" / "Tarvimond";
    const std::filesystem::path options = saves / "Tarvimond.v1.options.sav";
    constexpr size_t kFullscreen = 3; // the options file's full-screen byte

    {
        Program program(folder.Path(), environment);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(screen.WaitForTitle(kTitle, 20s)) << "no window titled \"" << kTitle << "\"";
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(screen.PressAltEnter()) << "no XTEST extension";
        std::this_thread::sleep_for(2s);
        program.Terminate();
        EXPECT_EQ(program.Wait(), 0) << program.StandardError();
        EXPECT_EQ(program.StandardError().find("Error ("), std::string::npos) << program.StandardError();
    }
    // The whole Load went through: no error box, nothing in the log.
    EXPECT_TRUE(ReadFileBytes(folder.Path() / "Tarvimond.log").empty());
    struct stat info {};
    ASSERT_EQ(stat(saves.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const Bytes first = ReadFileBytes(options);
    ASSERT_EQ(first.size(), 322u);
    EXPECT_EQ(first[kFullscreen], 0) << "the full-screen start went to a window";

    // A start that did not read the options would open full screen, as the compiled-in settings
    // say, and write that at its quit.
    {
        Program program(folder.Path(), environment);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(screen.WaitForTitle(kTitle, 20s));
        std::this_thread::sleep_for(1s);
        program.Terminate();
        EXPECT_EQ(program.Wait(), 0) << program.StandardError();
    }
    EXPECT_EQ(ReadFileBytes(options), first);
}

} // namespace
