// The built program, started in a folder of the test's making without what it needs: the start-up
// error goes to standard error, or on the display to a box drawn by GTK, and the exit status is
// that of -1. Without a display: the display itself, or the data under a driver chosen to run
// without one; on the display, the game's data or the demo's music.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/e2e/Program.h"
#include "tests/app/e2e/XScreen.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/PakWriter.h"

namespace {

struct Outcome {
    int status = -1; // exit status, -1 when it did not exit
    std::string standardError;
};

// A main archive that holds none of the game's data: the start fails whatever the renderer does.
void WriteArchiveWithoutData(const TempFolder& folder)
{
    std::filesystem::create_directory(folder.Path() / "Data_full_Win32");
    PakWriter writer;
    writer.Add("readme.txt", std::string_view("demo"));
    std::string error;
    ASSERT_TRUE(writer.WriteFile(folder.WindowsPath("Data_full_Win32/Tarvimond_full_Win32.pak"), error)) << error;
}

// Runs the program in folder without a display, with its save folder under folder/appdata.
Outcome RunProgram(const std::filesystem::path& folder)
{
    Program program(folder, {{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "APPDATA"},
                             {"SDL_VIDEODRIVER=dummy", "APPDATA=" + (folder / "appdata").string()}});
    Outcome outcome;
    outcome.status = program.Wait();
    outcome.standardError = program.StandardError();
    return outcome;
}

TEST(TarvimondStartTest, StartWithoutWhatItNeedsPrintsTheErrorAndExitsWithMinusOne)
{
    const std::string box = "Error (v1,203): An error occurred while loading.\n\nThe application will now exit.";
    struct Case {
        const char* name;
        bool archive;
        std::string expected; // the whole box line
    };
    const Case cases[] = {
        {"no data folder", false, box + "\n\n(Missing file: Data_full_Win32\\Tarvimond_full_Win32.pak)\n"},
        {"archive without the game's data", true, box + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.archive)
            WriteArchiveWithoutData(folder);
        const Outcome outcome = RunProgram(folder.Path());
        EXPECT_EQ(outcome.status, 255);
        EXPECT_NE(outcome.standardError.find(c.expected), std::string::npos) << outcome.standardError;
        if (c.archive) {
            EXPECT_EQ(outcome.standardError.find("exit.\n\n("), std::string::npos) << outcome.standardError;
            // The options were looked for in a save folder of the user's alone.
            struct stat info {};
            ASSERT_EQ(stat((folder.Path() / "appdata" / "Tpx Saga" / "Tarvimond").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
    }
}

// Neither variable set, as on a text console or over SSH without forwarding: the demo, which would
// otherwise play unseen for ever, stops at once with one line that says why, and makes nothing.
TEST(TarvimondStartTest, WithoutADisplayItSaysSoInOneLineAndExitsWithMinusOne)
{
    TempFolder folder;
    ASSERT_TRUE(BuildDemo(folder.Path()));
    Program program(folder.Path(), {{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "APPDATA"},
                                    {"SDL_AUDIODRIVER=dummy", "APPDATA=" + (folder.Path() / "appdata").string()}});
    ASSERT_TRUE(program.Started());
    const bool ended = program.EndsWithin(std::chrono::seconds(20));
    EXPECT_TRUE(ended) << "it runs without a display";
    if (!ended)
        program.Kill();
    EXPECT_EQ(program.Wait(), ended ? 255 : -1);
    EXPECT_EQ(program.StandardError(), "tarvimond: no display to open; set DISPLAY or WAYLAND_DISPLAY\n");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "appdata")) << "nothing was made";
}

// The box stands on the display until it is answered; its text is the shell's, whose tests read
// it, and the world's last error, which the sound tests read.
TEST(TarvimondStartTest, WithoutItsMusicTheDemoShowsTheBoxAndExitsWithMinusOne)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    XScreen screen;
    ASSERT_TRUE(screen.Open());
    TempFolder folder;
    ASSERT_TRUE(BuildDemo(folder.Path()));
    ASSERT_TRUE(std::filesystem::remove(folder.Path() / "Data_full_Win32" / "sounds" / "music.wav"));
    Program program(folder.Path(), {{"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "APPDATA"},
                                    {"SDL_AUDIODRIVER=dummy", "APPDATA=" + (folder.Path() / "appdata").string()}});
    ASSERT_TRUE(program.Started());
    const std::string caption = "Error (v1,203)";
    const bool shown = screen.WaitForTitle(caption, std::chrono::seconds(20));
    EXPECT_TRUE(shown) << "no box captioned \"" << caption << "\"";
    // Answered, the box goes and the program with it; a box that stays is killed with it.
    bool answered = shown && screen.PressReturnIn(caption);
    for (int tries = 0; answered && tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::vector<std::string> titles = screen.Titles();
        if (std::find(titles.begin(), titles.end(), caption) == titles.end())
            break;
        answered = tries < 99;
    }
    EXPECT_TRUE(answered) << "the box took no answer";
    if (!answered)
        program.Kill();
    EXPECT_EQ(program.Wait(), answered ? 255 : -1) << program.StandardError();
}

// The box is GTK's, which needs none of the X core fonts that a new machine lacks. Return answers
// it; SIGTERM while it is up answers it as its one button would, at once. Either way the program
// exits with -1.
TEST(TarvimondStartTest, OnTheDisplayTheBoxIsGtksAndReturnOrSigtermEndTheProgramWithMinusOne)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    XScreen screen;
    ASSERT_TRUE(screen.Open());
    const std::string caption = "Error (v1,203)";
    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "SIGTERM" : "Return");
        TempFolder folder;
        WriteArchiveWithoutData(folder);
        Program program(folder.Path(), {{"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "APPDATA"},
                                        {"SDL_AUDIODRIVER=dummy", "APPDATA=" + (folder.Path() / "appdata").string()}});
        ASSERT_TRUE(program.Started());
        const bool shown = screen.WaitForTitle(caption, std::chrono::seconds(20));
        EXPECT_TRUE(shown) << "no box captioned \"" << caption << "\"";
        // GTK marks each of its windows with the theme variant; SDL's windows and boxes carry none.
        EXPECT_TRUE(shown && screen.HasProperty(caption, "_GTK_THEME_VARIANT")) << "the box is not GTK's";
        if (signal)
            program.Terminate();
        else
            EXPECT_TRUE(shown && screen.PressReturnIn(caption)) << "no XTEST";
        const bool ended = shown && program.EndsWithin(signal ? std::chrono::seconds(1) : std::chrono::seconds(10));
        EXPECT_TRUE(ended) << "the box is still up";
        if (!ended)
            program.Kill();
        EXPECT_EQ(program.Wait(), ended ? 255 : -1) << program.StandardError();
    }
}

} // namespace
