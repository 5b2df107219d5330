/*
 * Checks the wide-character file functions on real files: paths go in as Windows strings from
 * TempFolder, and the outcome is read back through std::filesystem and streams. Where the last
 * error matters it is compared too, and some calls are preceded by a different error code, so that
 * a success has to overwrite it to pass.
 */
#include "platform/win32/WinFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

#include "platform/win32/WinError.h"
#include "tests/support/TempFolder.h"

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WinFile, WindowsPathsReachTheNativeFile)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "sub");
    // WindowsPath gives backslashes all the way.
    const std::u16string path = folder.WindowsPath("sub/file.txt");
    ASSERT_NE(path.find(u'\\'), std::u16string::npos);
    FILE* file = _wfopen(path.c_str(), u"wb");
    ASSERT_NE(file, nullptr);
    fputs("hello", file);
    fclose(file);
    EXPECT_EQ(Contents(folder.Path() / "sub" / "file.txt"), "hello");

    // A unit U+FFE9 is the sign-extended 8-bit byte 0xE9 of an 8-bit name.
    std::ofstream(folder.Path() / "x\xE9", std::ios::binary) << "byte";
    // The unit is appended by hand because the lone byte 0xE9 is not valid UTF-8 and could not
    // pass through a UTF-8 conversion.
    std::u16string widened = folder.WindowsPath("x");
    widened += char16_t{0xFFE9};
    file = _wfopen(widened.c_str(), u"rb");
    ASSERT_NE(file, nullptr);
    char text[4];
    EXPECT_EQ(fread(text, 1, 4, file), 4u);
    fclose(file);
    // fread adds no terminator, so the length is given.
    EXPECT_EQ(std::string(text, 4), "byte");

    EXPECT_EQ(_wfopen(folder.WindowsPath("missing").c_str(), u"rb"), nullptr);
    EXPECT_EQ(_wfopen(u"", u"rb"), nullptr);
    EXPECT_EQ(_wremove(path.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "sub" / "file.txt"));
    // The file is already gone, so the second removal fails.
    EXPECT_EQ(_wremove(path.c_str()), -1);
}

TEST(WinFile, MoveReplacesOnlyWhenAsked)
{
    // The one combination that fails is an existing target without MOVEFILE_REPLACE_EXISTING.
    struct Case {
        bool targetExists;
        uint32_t flags;
        bool moved;
        uint32_t lastError;
    } cases[] = {
        {false, 0, true, ERROR_SUCCESS},
        {true, 0, false, ERROR_ALREADY_EXISTS},
        {false, MOVEFILE_REPLACE_EXISTING, true, ERROR_SUCCESS},
        {true, MOVEFILE_REPLACE_EXISTING, true, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "exists " << c.targetExists << " flags " << c.flags);
        // A new folder for each case, so that no "to" is left from the one before.
        TempFolder folder;
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // move.
        std::ofstream(folder.Path() / "from.tmp") << "new";
        if (c.targetExists)
            std::ofstream(folder.Path() / "to") << "old";
        // A success has to set ERROR_SUCCESS itself; if it left the last error alone, this value
        // would show.
        SetLastError(ERROR_GEN_FAILURE);
        const int result =
            MoveFileExW(folder.WindowsPath("from.tmp").c_str(), folder.WindowsPath("to").c_str(), c.flags);
        EXPECT_EQ(result != 0, c.moved);
        EXPECT_EQ(GetLastError(), c.lastError);
        EXPECT_EQ(Contents(folder.Path() / "to"), c.moved ? "new" : "old");
        // The source is gone after a move and still there after a refusal, so a failed move loses
        // nothing.
        EXPECT_EQ(std::filesystem::exists(folder.Path() / "from.tmp"), !c.moved);

        // MoveFileW is the move that never replaces.
        std::ofstream(folder.Path() / "again") << "again";
        // "to" exists by now in all four cases, either moved there or present from the start, so
        // this move has to fail.
        EXPECT_EQ(MoveFileW(folder.WindowsPath("again").c_str(), folder.WindowsPath("to").c_str()), 0);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(Contents(folder.Path() / "to"), c.moved ? "new" : "old");
        EXPECT_EQ(Contents(folder.Path() / "again"), "again");
    }
    EXPECT_EQ(MoveFileExW(u"", u"x", MOVEFILE_REPLACE_EXISTING), 0);

    TempFolder folder;
    EXPECT_EQ(MoveFileW(folder.WindowsPath("missing").c_str(), folder.WindowsPath("to").c_str()), 0);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    std::ofstream(folder.Path() / "old") << "old";
    EXPECT_NE(MoveFileW(folder.WindowsPath("old").c_str(), folder.WindowsPath("to").c_str()), 0);
    EXPECT_EQ(Contents(folder.Path() / "to"), "old");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "old"));
}

TEST(WinFile, CreateDirectoryMakesOneOwnerOnlyFolder)
{
    TempFolder folder;
    // With no mask the mode 0700 must come from the call itself and not from the user's settings.
    // The mask belongs to the whole process, so it is put back before the first fatal check could
    // leave the test.
    const mode_t previousMask = umask(0);
    SetLastError(ERROR_GEN_FAILURE);
    const int made = CreateDirectoryW(folder.WindowsPath("saves\\").c_str(), nullptr);
    umask(previousMask);
    ASSERT_NE(made, 0);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    struct stat info {};
    ASSERT_EQ(stat((folder.Path() / "saves").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // 07777 drops the file type but keeps the special bits, so these must be clear as well.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    struct Case {
        const char* path;
        uint32_t lastError;
    } cases[] = {
        {"saves", ERROR_ALREADY_EXISTS},
        {"saves\\", ERROR_ALREADY_EXISTS},
        {"missing\\child", ERROR_PATH_NOT_FOUND},
    };
    std::ofstream(folder.Path() / "file") << "x";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CreateDirectoryW(folder.WindowsPath(c.path).c_str(), nullptr), 0);
        EXPECT_EQ(GetLastError(), c.lastError);
    }
    // A plain file of that name gives the same error as a folder.
    EXPECT_EQ(CreateDirectoryW(folder.WindowsPath("file").c_str(), nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(CreateDirectoryW(u"", nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "missing"));
}

} // namespace
