/*
 * Checks Log against a file in a temporary folder and against captured standard error. An enabled
 * call formats the line, writes it to standard error as UTF-8 and appends it to the file; a
 * disabled call does neither. A null path, a folder that does not exist or a symbolic link costs
 * only the file copy, not the line on standard error.
 */
#include "core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are; a file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class LogTest : public ::testing::Test {
protected:
    // Declared first because the two paths below are initialised from it, in order of declaration.
    TempFolder m_folder;
    fs::path m_file = m_folder.Path() / "game.log";
    std::u16string m_path = m_folder.WindowsPath("game.log");
};

TEST_F(LogTest, DisabledWritesNothing)
{
    ::testing::internal::CaptureStderr();
    Log(m_path.c_str(), false, u"# CWorld::Load failed! %s\n", u"Missing file");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(m_file));
}

TEST_F(LogTest, EnabledAppendsTheLineToTheFileAndStandardError)
{
    // The temporary stream closes at the end of the statement, so its text is in the file before
    // Log appends.
    std::ofstream(m_file, std::ios::binary) << "earlier\n";
    ::testing::internal::CaptureStderr();
    Log(m_path.c_str(), true, u"# CWorld::Load failed! %s %d\n", u"caf\u00E9", 7);
    Log(nullptr, true, u"only on stderr\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "# CWorld::Load failed! caf\xC3\xA9 7\nonly on stderr\n");
    EXPECT_EQ(ReadFile(m_file), "earlier\n# CWorld::Load failed! caf\xC3\xA9 7\n");
}

TEST_F(LogTest, NewFileIsPrivateToTheUser)
{
    ::testing::internal::CaptureStderr();
    Log(m_path.c_str(), true, u"x\n");
    ::testing::internal::GetCapturedStderr();
    struct stat info {};
    ASSERT_EQ(stat(m_file.c_str(), &info), 0);
    // 077 covers the read, write and execute bits of the group and of others.
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(LogTest, LongLineIsCutToTheBuffer)
{
    const std::u16string text(5000, u'a');
    ::testing::internal::CaptureStderr();
    Log(m_path.c_str(), true, u"%s", text.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(LOG_LINE_CHARS - 1, 'a'));
    EXPECT_EQ(ReadFile(m_file), std::string(LOG_LINE_CHARS - 1, 'a'));
}

TEST_F(LogTest, SymbolicLinkAtTheLogPathIsNotFollowed)
{
    const fs::path existing = m_folder.Path() / "existing.txt";
    std::ofstream(existing, std::ios::binary) << "keep";
    fs::create_symlink(existing, m_file);
    // The target of this second link does not exist, so following it would create created.txt.
    const fs::path dangling = m_folder.Path() / "dangling.txt";
    fs::create_symlink(m_folder.Path() / "created.txt", dangling);

    ::testing::internal::CaptureStderr();
    Log(m_path.c_str(), true, u"redirected\n");
    Log(m_folder.WindowsPath("dangling.txt").c_str(), true, u"redirected\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "redirected\nredirected\n");
    EXPECT_EQ(ReadFile(existing), "keep");
    EXPECT_FALSE(fs::exists(m_folder.Path() / "created.txt"));
}

TEST_F(LogTest, UnopenableFileIsSkipped)
{
    ::testing::internal::CaptureStderr();
    Log(m_folder.WindowsPath("missing\\game.log").c_str(), true, u"still shown\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "still shown\n");
    EXPECT_FALSE(fs::exists(m_folder.Path() / "missing"));
}

} // namespace
