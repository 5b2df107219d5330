/*
 * Runs the real paktool program in a temporary folder and judges it from outside, by exit code,
 * printed text and the files it leaves. Each test lays out its input with Put or PutBytes, calls
 * Run, then looks at the folder through In and Contents. Archives that PakWriter::Build would
 * refuse are put together with AppendRawEntry, which writes an entry without checking its name. An
 * exit code of 1 stands for work that failed and 2 for a wrong command line. After a failure the
 * folder must look as it did before.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tools/datakit/PakWriter.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    // Stays -1 when the program could not be started or did not exit by itself, for example when a
    // signal ended it. No expected code matches that.
    int exitCode = -1;
    std::string out, err;
};

// Reads the file byte for byte. A file that cannot be opened gives an empty string, the same as an
// empty file, so a test for absence has to use fs::exists.
std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the folders on the way and replaces a file that is already there. Binary mode keeps line
// ends and 0 bytes as given.
void Put(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Unlike Put, this makes no folders, so the parent must exist. The stream is a temporary, so the
// file is closed and complete when the statement ends.
void PutBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class PaktoolTest : public ::testing::Test {
protected:
    // Runs paktool in the temporary folder, arguments passed as they are (no shell).
    RunResult Run(std::vector<std::string> args, const std::string& folder = ".") const
    {
        // By convention the first argument is the program itself, so the caller's arguments start
        // at index 1.
        args.insert(args.begin(), PAKTOOL_PATH);
        // These pointers lead into the strings of args, which must not change or go away before
        // the program is started. The list has to end with a null pointer, hence the extra place
        // reserved.
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Output goes to files rather than pipes, so the program cannot stall on a full pipe while
        // waitpid waits for it to end.
        const std::string outPath = (m_folder.Path() / ".out").string();
        const std::string errPath = (m_folder.Path() / ".err").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string where = (m_folder.Path() / folder).string();
        // File actions run in the order they were added. The two output files are therefore opened
        // before the folder changes, and only the program's own relative paths are resolved in the
        // new folder.
        posix_spawn_file_actions_addchdir_np(&actions, where.c_str());
        RunResult result;
        pid_t pid;
        if (posix_spawn(&pid, PAKTOOL_PATH, &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = Contents(outPath);
        result.err = Contents(errPath);
        // Removed after each run so that the temporary folder holds just what the test and paktool
        // put there.
        fs::remove(outPath);
        fs::remove(errPath);
        return result;
    }
    fs::path In(const std::string& name) const { return m_folder.Path() / name; }

    TempFolder m_folder;
};

TEST_F(PaktoolTest, PackListExtractAndVerify)
{
    // The length is given because the text contains a 0 byte, where a plain C string would end.
    // These are 6 bytes, the size the listing shows below.
    Put(In("src/textures/blank.png"), std::string("\x89PNG\0\x01", 6));
    Put(In("src/settings.ini"), "[PATH]\nA=1\n");
    Put(In("src/empty.bin"), "");
    const fs::path archive = In("data.pak");
    // Entry names are the paths as given, relative to paktool's folder.
    RunResult r = Run({"pack", archive.string(), "src/textures/blank.png", "src/settings.ini", "src/empty.bin"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A finished pack leaves no temporary file beside the archive.
    EXPECT_FALSE(fs::exists(In("data.pak.tmp")));

    r = Run({"list", archive.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Entries are listed in the order they were packed, each with a tab and its size in bytes.
    EXPECT_EQ(r.out, "src/textures/blank.png\t6\nsrc/settings.ini\t11\nsrc/empty.bin\t0\n");

    r = Run({"verify", archive.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;

    r = Run({"extract", archive.string(), "out"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"src/textures/blank.png", "src/settings.ini", "src/empty.bin"})
        EXPECT_EQ(Contents(In(std::string("out/") + name)), Contents(In(name))) << name;

    // Without a folder: into the current one.
    fs::create_directory(In("here"));
    // The program now runs inside "here", where the bare name data.pak would not be found, so the
    // archive is given by its full path.
    r = Run({"extract", archive.string()}, "here");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Contents(In("here/src/settings.ini")), "[PATH]\nA=1\n");
}

TEST_F(PaktoolTest, RefusesBadArchivesAndUsage)
{
    PakWriter writer;
    writer.Add("a.png", std::string_view("new"));
    writer.Add("b.png", std::string_view("b"));
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(writer.Build(good, error)) << error;

    std::vector<uint8_t> colliding;
    // Put in front of a.png, this entry collides with it: without regard to case, a.png is the
    // beginning of A.PNG.bak.
    PakWriter::AppendRawEntry(colliding, "A.PNG.bak", reinterpret_cast<const uint8_t*>("old"), 3);
    colliding.insert(colliding.end(), good.begin(), good.end());
    // The last byte is the whole data of b.png, so the archive now ends one byte before that entry
    // does.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> escaping;
    // A harmless entry comes first. If names were checked only as each file is written, ok.txt
    // would already be on disk when "../x" is refused.
    PakWriter::AppendRawEntry(escaping, "ok.txt", reinterpret_cast<const uint8_t*>("fine"), 4);
    PakWriter::AppendRawEntry(escaping, "../x", reinterpret_cast<const uint8_t*>("gotcha"), 6);
    PutBytes(In("colliding.pak"), colliding);
    PutBytes(In("truncated.pak"), truncated);
    PutBytes(In("escaping.pak"), escaping);

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"verify", "colliding.pak"}, 1, "prefix"},
        {{"verify", "truncated.pak"}, 1, "ends inside the data"},
        {{"verify", "escaping.pak"}, 1, "\"..\""},
        {{"verify", "missing.pak"}, 1, "cannot open"},
        {{"list", "truncated.pak"}, 1, "ends inside the data"},
        {{"extract", "escaping.pak", "out"}, 1, "refused"},
        {{"extract", "truncated.pak", "out"}, 1, "ends inside"},
        {{"pack", "new.pak", "missing.bin"}, 1, "cannot open"},
        {{"pack"}, 2, "usage"},
        {{"unpack", "x.pak"}, 2, "usage"},
        {{}, 2, "usage"},
    };
    for (const auto& c : cases) {
        // The case without arguments needs its own label, since args[0] and back() require at
        // least one element.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0] + " " + c.args.back());
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // A refused extraction writes nothing at all, in or out of the folder.
    EXPECT_FALSE(fs::exists(In("out/ok.txt")));
    // This is where "../x" would land when extracting into "out": one level up, in the temporary
    // folder itself.
    EXPECT_FALSE(fs::exists(In("x")));
    EXPECT_FALSE(fs::exists(In("new.pak")));
}

TEST_F(PaktoolTest, PackRefusesUnsafeNamesAndFolders)
{
    // This makes "sub" a folder, so "sub/../other" leads to a file that exists. The refusal must
    // then come from the name and not from a failed open.
    Put(In("sub/file"), "data");
    Put(In("other"), "data");
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"sub/../other", "\"..\""},
        {"sub", "sub is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // "other" is a valid first file, so the failure comes when there is already something to
        // pack, and still no archive may remain.
        const RunResult r = Run({"pack", "new.pak", "other", c.file});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(In("new.pak")));
    }
}

// Someone else's archive may hold any bytes in its names: a listing never lets them reach the
// terminal raw, and the checks refuse them.
TEST_F(PaktoolTest, NamesWithControlBytesAreShownEscapedAndRefused)
{
    std::vector<uint8_t> archive;
    // The size comes from the view, so the data may be empty, as it is for the third entry.
    const auto add = [&](std::string_view name, std::string_view data) {
        PakWriter::AppendRawEntry(archive, name, reinterpret_cast<const uint8_t*>(data.data()),
                                  static_cast<uint32_t>(data.size()));
    };
    add("a\nb.png", "abc");
    add("\x1b[2J\x1b[31mred\x7f", "r");
    add("tab\there\r", "");
    // The listing doubles a backslash. Otherwise a name with a real newline and one that spells
    // out \x0A would look alike.
    add("back\\slash", "bs");
    add("plain.txt", "pl");
    PutBytes(In("names.pak"), archive);

    // Listing succeeds even with names that verify and extract refuse, so such an archive can
    // still be inspected.
    RunResult r = Run({"list", "names.pak"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "a\\x0Ab.png\t3\n"
              "\\x1B[2J\\x1B[31mred\\x7F\t1\n"
              "tab\\x09here\\x0D\t0\n"
              "back\\\\slash\t2\n"
              "plain.txt\t2\n");

    // Counts control bytes except in the last place, where the message has its newline. The empty
    // case is handled apart because end() - 1 would lie before the start. The cast matters where
    // char is signed: bytes from 0x80 up would be negative there and count as below 0x20.
    const auto rawControls = [](const std::string& text) {
        return std::count_if(text.begin(), text.end() - (text.empty() ? 0 : 1),
                             [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    };
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"verify", "names.pak"}, std::vector<std::string>{"extract", "names.pak", "out"}}) {
        SCOPED_TRACE(args[0]);
        r = Run(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("control byte 0x0A"), std::string::npos) << r.err;
        EXPECT_EQ(rawControls(r.err), 0) << r.err;
    }
    // Not even the target folder is created when a name is refused.
    EXPECT_FALSE(fs::exists(In("out")));

    // The writer refuses them too.
    Put(In("a\nb"), "x");
    r = Run({"pack", "new.pak", "a\nb"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("control byte 0x0A"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(In("new.pak")));
}

// Names that cannot all stand side by side as files are found before anything is written.
TEST_F(PaktoolTest, ExtractRefusesNamesThatWouldCollideBeforeWritingAnything)
{
    // The first entry of every case is harmless and would be on disk if the check ran during
    // writing. The rest cover equal names, names equal but for case, and a name needed both as a
    // file and as a folder, in either order and with different case.
    struct Case {
        std::vector<std::string> names;
        const char* why;
    } cases[] = {
        {{"first.txt", "a.txt", "a.txt"}, "twice"}, {{"first.txt", "Dir/A.txt", "dir/a.TXT"}, "but for case"},
        {{"first.txt", "x", "x/y"}, "folder"},      {{"first.txt", "x/y/z", "x/y"}, "folder"},
        {{"first.txt", "X", "x/y"}, "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.back());
        std::vector<uint8_t> archive;
        for (const std::string& name : c.names)
            PakWriter::AppendRawEntry(archive, name, reinterpret_cast<const uint8_t*>("data"), 4);
        PutBytes(In("collide.pak"), archive);
        const RunResult r = Run({"extract", "collide.pak", "out"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(In("out")));
    }
}

// A failure half-way (here a file where a folder must go) takes back what was written, and files
// that were there before keep their contents.
TEST_F(PaktoolTest, AFailedExtractLeavesNoPartialOutput)
{
    PakWriter writer;
    writer.Add("a.txt", std::string_view("new a"));
    writer.Add("sub/deeper/b.txt", std::string_view("new b"));
    // The blocked entry is last in the archive, after two that can be extracted.
    writer.Add("blocked/c.txt", std::string_view("new c"));
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(writer.Build(archive, error)) << error;
    PutBytes(In("data.pak"), archive);
    Put(In("out/a.txt"), "old a");
    Put(In("out/blocked"), "a file");

    RunResult r = Run({"extract", "data.pak", "out"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("blocked"), std::string::npos) << r.err;
    EXPECT_EQ(Contents(In("out/a.txt")), "old a");
    EXPECT_EQ(Contents(In("out/blocked")), "a file");
    EXPECT_FALSE(fs::exists(In("out/sub")));
    // The two files expected are a.txt and blocked, both there before the run.
    size_t left = 0;
    for (const auto& entry : fs::recursive_directory_iterator(In("out")))
        left += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(left, 2u); // no temporary file either

    // A folder where a file must go.
    fs::remove(In("out/blocked"));
    // With "blocked" gone as well, a.txt is the only obstacle left in the second run.
    fs::remove(In("out/a.txt"));
    fs::create_directories(In("out/a.txt/inside"));
    // This file is not in the archive. It has to survive both the failed run and the successful
    // one after it.
    Put(In("out/keep.txt"), "kept");
    r = Run({"extract", "data.pak", "out"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("a.txt"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(In("out/sub")));
    EXPECT_FALSE(fs::exists(In("out/blocked")));

    // Once the way is clear, everything lands.
    fs::remove_all(In("out/a.txt"));
    r = Run({"extract", "data.pak", "out"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Contents(In("out/a.txt")), "new a");
    EXPECT_EQ(Contents(In("out/sub/deeper/b.txt")), "new b");
    EXPECT_EQ(Contents(In("out/blocked/c.txt")), "new c");
    EXPECT_EQ(Contents(In("out/keep.txt")), "kept");
}

} // namespace
