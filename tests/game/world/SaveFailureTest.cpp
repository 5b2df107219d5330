// Saves the file system refuses: each leaves one line, of the file and the system's reason, in the
// log and on standard error, and the file before it as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "game/world/OptionsFile.h"
#include "tests/game/world/SaveFolderFixture.h"
#include "tests/support/StderrCapture.h"

namespace {

namespace fs = std::filesystem;

// Runs a table of cases, each pairing a save call with an obstacle laid in the save folder
// beforehand. Every case starts from a cleared folder and log and a new world, makes its one save
// with standard error captured, then compares the log, the captured text and the files on disk.
// The obstacle sits at the target's name plus ".tmp", or in place of the whole appdata folder, so
// the previous save itself is never what blocks the write.
class SaveFailureTest : public SaveFolderTest {};

TEST_F(SaveFailureTest, AFailedSaveSaysWhichFileAndWhyInTheLogAndOnStandardError)
{
    struct Case {
        const char* what;
        const char* file;
        std::function<RESULT(CHiddenObjectsWorld&)> save;
        // An errno value; its strerror text has to appear in the logged line.
        int reason;
        bool noFolder = false; // the save folder cannot be made: its place is taken by a file
        bool full = false;     // else a full disk, or a folder where the save is written
    };
    const auto profile = [](CHiddenObjectsWorld& world) {
        world.m_GameData.m_nMode = MODE_NORMAL;
        world.GetCurrentRecord()->m_bStarted = 1;
        return world.SaveProfileFile(MODE_NORMAL, 0);
    };
    const auto options = [](CHiddenObjectsWorld& world) { return world.SaveOptions(); };
    // The reset has no result of its own.
    const auto reset = [](CHiddenObjectsWorld& world) {
        // Mode and slot must agree with the file in the case table: MODE_TIMED and 1 go with
        // profile_timed_full_1.sav. The fixed ERR_FAILED below only satisfies the check shared
        // with the other saves, so for this case the log line and the untouched file are the real
        // evidence.
        world.ResetProfile(MODE_TIMED, 1, false);
        return ERR_FAILED;
    };
    const Case cases[] = {
        {"a profile on a full disk", "profile_normal_full_0.sav", profile, ENOSPC, false, true},
        {"a profile where a folder is", "profile_normal_full_0.sav", profile, EISDIR},
        {"a profile without a save folder", "profile_normal_full_0.sav", profile, ENOTDIR, true},
        {"the options on a full disk", "options.sav", options, ENOSPC, false, true},
        {"the options where a folder is", "options.sav", options, EISDIR},
        {"the options without a save folder", "options.sav", options, ENOTDIR, true},
        {"a profile emptied where a folder is", "profile_timed_full_1.sav", reset, EISDIR},
    };
    const Bytes before = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the last case left, which may be a plain file, a link or a folder at the
        // temporary path.
        fs::remove_all(m_folder.Path() / "appdata");
        const fs::path target = SavePath(c.file);
        const fs::path temporary = target.string() + ".tmp";
        if (c.noFolder) {
            WriteBytes(m_folder.Path() / "appdata", before);
        } else {
            // Comes before the obstacle, because neither create_symlink nor create_directory makes
            // missing parent folders.
            WriteBytes(target, before);
            if (c.full)
                fs::create_symlink("/dev/full", temporary);
            else
                fs::create_directory(temporary);
        }
        // With the old log gone, the count of one newline below covers this case alone.
        fs::remove(m_folder.Path() / "log");
        auto world = NewWorld();
        const std::u16string log = m_folder.WindowsPath("log");
        ASSERT_EQ(world->SetParameters(&m_engineText, &m_gameText, nullptr, nullptr, 0, nullptr, log.c_str()), 0);

        // Starts after the world is set up, so only output from the save itself is compared with
        // the log.
        StderrCapture capture(m_folder.Path() / "stderr");
        EXPECT_EQ(c.save(*world), ERR_FAILED);
        const Bytes errors = capture.Stop();
        const Bytes logged = ReadFileBytes(m_folder.Path() / "log");
        const std::string line(logged.begin(), logged.end());
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_NE(line.find(c.file), std::string::npos) << line;
        EXPECT_NE(line.find(std::strerror(c.reason)), std::string::npos) << line;
        EXPECT_EQ(std::string(errors.begin(), errors.end()), line) << "the same line on standard error";
        if (!c.noFolder) {
            EXPECT_EQ(ReadFileBytes(target), before);
            // Matters for the full disk, where the link to /dev/full must be removed; is_symlink
            // looks at the link, not at its target.
            EXPECT_FALSE(fs::is_symlink(temporary)) << "the temporary file is gone";
        }
        world.reset();
    }
}

} // namespace
