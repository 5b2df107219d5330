// The built program, started without a display in a folder of the test's making: the start-up
// error goes to standard error and the exit status is that of -1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/e2e/Program.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/PakWriter.h"

namespace {

struct Outcome {
    int status = -1; // exit status, -1 when it did not exit
    std::string standardError;
};

// Runs the program in folder without a display.
Outcome RunProgram(const std::filesystem::path& folder)
{
    Program program(folder, {{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {"SDL_VIDEODRIVER=dummy"}});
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
        // The archive holds none of the game's data: the start fails whatever the renderer does.
        {"archive without the game's data", true, box + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.archive) {
            std::filesystem::create_directory(folder.Path() / "Data_full_Win32");
            PakWriter writer;
            writer.Add("readme.txt", std::string_view("demo"));
            std::string error;
            ASSERT_TRUE(writer.WriteFile(folder.WindowsPath("Data_full_Win32/Tarvimond_full_Win32.pak"), error))
                << error;
        }
        const Outcome outcome = RunProgram(folder.Path());
        EXPECT_EQ(outcome.status, 255);
        EXPECT_NE(outcome.standardError.find(c.expected), std::string::npos) << outcome.standardError;
        if (c.archive) {
            EXPECT_EQ(outcome.standardError.find("exit.\n\n("), std::string::npos) << outcome.standardError;
        }
    }
}

} // namespace
