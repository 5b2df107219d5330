// The built program, started without a display in a folder of the test's making: the start-up
// error goes to standard error and the exit status is that of -1.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tools/datakit/PakWriter.h"

extern char** environ;

namespace {

struct Outcome {
    int status = -1; // exit status, -1 when it did not exit
    std::string standardError;
};

// Runs the program in folder with an argument (so that no running instance is looked for),
// without a display, and with its save folder under folder/appdata.
Outcome RunProgram(const std::filesystem::path& folder)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("DISPLAY=", 0) == 0 || variable.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            variable.rfind("SDL_VIDEODRIVER=", 0) == 0 || variable.rfind("APPDATA=", 0) == 0)
            continue;
        environment.push_back(variable);
    }
    environment.push_back("SDL_VIDEODRIVER=dummy");
    environment.push_back("APPDATA=" + (folder / "appdata").string());
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string program = TARVIMOND_PATH;
    std::string argument = "-e2e";
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    Outcome outcome;
    if (spawned != 0) {
        close(pipeFds[0]);
        return outcome;
    }
    char buffer[4096];
    ssize_t size;
    while ((size = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        outcome.standardError.append(buffer, static_cast<size_t>(size));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        outcome.status = WEXITSTATUS(status);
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
            // The options were looked for in a save folder of the user's alone.
            struct stat info{};
            ASSERT_EQ(stat((folder.Path() / "appdata" / "Tpx Saga" / "Tarvimond").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
    }
}

} // namespace
