/*
 * Checks which targets ShellExecuteExW agrees to open: http and https addresses, and files that
 * really lie below the data root. The fixture builds a folder tree, sets its "data" folder as the
 * root and installs a recorder that collects the opened targets. Tests go through Open and compare
 * the return value as well as the record, so a refusal must both report failure and open nothing.
 */
#include "platform/win32/WinShell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class WinShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_folder.Path() / "data" / "docs");
        std::ofstream(m_folder.Path() / "data" / "docs" / "manual.txt") << "manual";
        std::ofstream(m_folder.Path() / "secret.txt") << "secret";
        fs::create_directories(m_folder.Path() / "data-old");
        std::ofstream(m_folder.Path() / "data-old" / "manual.txt") << "old manual";
        // The link sits inside the root but leads out of it, and "data-old" begins with the root's
        // own name. Neither a look at the path's text nor a bare prefix comparison would refuse
        // both.
        fs::create_symlink(m_folder.Path() / "secret.txt", m_folder.Path() / "data" / "link.txt");
        m_root = m_folder.WindowsPath("data");
        // The root is handed over as a pointer into m_root, a member, so it stays valid until
        // TearDown clears it.
        SetShellDataRoot(m_root.c_str());
        SetShellOpenRecorder([this](const std::string& target) { m_opened.push_back(target); });
    }
    void TearDown() override
    {
        // The recorder holds this, so it has to go before the fixture does.
        SetShellOpenRecorder(nullptr);
        SetShellDataRoot(nullptr);
    }

    // Gives nonzero when the target was opened and 0 when it was refused. The defaults form a
    // request that passes on everything but its target.
    int Open(const char16_t* target, const char16_t* verb = u"open", const char16_t* parameters = nullptr)
    {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_FLAG_NO_UI;
        info.lpVerb = verb;
        info.lpFile = target;
        info.lpParameters = parameters;
        info.nShow = SW_SHOW;
        return ShellExecuteExW(&info);
    }

    TempFolder m_folder;
    std::u16string m_root;
    std::vector<std::string> m_opened;
};

TEST_F(WinShellTest, OnlyWebAddressesAndDocumentsOfTheDataFolderAreOpened)
{
    // A document is recorded under its resolved path, so the expected value is resolved too; the
    // dotted spelling must give the same one.
    const std::string manual = fs::canonical(m_folder.Path() / "data" / "docs" / "manual.txt").string();
    const std::u16string inside = m_folder.WindowsPath("data\\docs\\manual.txt");
    const std::u16string dotted = m_folder.WindowsPath("data\\docs\\..\\docs\\manual.txt");
    // This file exists, as do the ones behind the link and in the sibling folder, so their refusal
    // comes from where they lie and not from a failed lookup.
    const std::u16string escaping = m_folder.WindowsPath("data\\..\\secret.txt");
    const std::u16string viaLink = m_folder.WindowsPath("data\\link.txt");
    const std::u16string sibling = m_folder.WindowsPath("data-old\\manual.txt");
    const std::u16string folder = m_folder.WindowsPath("data\\docs");
    const std::u16string missing = m_folder.WindowsPath("data\\docs\\missing.txt");

    // The scheme matches in any letter case, but an address is passed on as written, apart from
    // its conversion to UTF-8: U+00E9 becomes the bytes C3 A9. One without a host, or with a space
    // or line break in it, is refused.
    struct Case {
        std::u16string target;
        std::string opened; // empty: refused
    } cases[] = {
        {u"http://example.org/games?id=3&lang=en", "http://example.org/games?id=3&lang=en"},
        {u"https://example.org/", "https://example.org/"},
        {u"HTTP://EXAMPLE.ORG/Upper", "HTTP://EXAMPLE.ORG/Upper"},
        {u"HtTpS://example.org/caf\u00E9", "HtTpS://example.org/caf\xC3\xA9"},
        {inside, manual},
        {dotted, manual},
        {u"http://", ""},
        {u"http:///etc/passwd", ""},
        {u"http://example.org/a b", ""},
        {u"http://example.org/\n--help", ""},
        {u"httpx://example.org/", ""},
        {u"file:///etc/passwd", ""},
        {u"javascript:alert(1)", ""},
        {u"mailto:someone@example.org", ""},
        {u"/usr/bin/x", ""},
        {u"/bin/sh", ""},
        {u"\\bin\\sh", ""},
        {escaping, ""},
        {viaLink, ""},
        {sibling, ""}, // shares the root's name as a prefix
        {folder, ""},
        {missing, ""},
        {u"", ""},
    };
    for (const Case& c : cases) {
        m_opened.clear();
        const std::string shown(c.target.begin(), c.target.end());
        EXPECT_EQ(Open(c.target.c_str()) != 0, !c.opened.empty()) << shown;
        const std::vector<std::string> expected =
            c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened};
        EXPECT_EQ(m_opened, expected) << shown;
    }
}

TEST_F(WinShellTest, NoDataRootOpensNoDocument)
{
    // Web addresses do not depend on the root, so they still open while the same document as
    // before is refused.
    SetShellDataRoot(nullptr);
    EXPECT_EQ(Open(m_folder.WindowsPath("data\\docs\\manual.txt").c_str()), 0);
    EXPECT_NE(Open(u"https://example.org/"), 0);
    EXPECT_EQ(m_opened, std::vector<std::string>{"https://example.org/"});
}

TEST_F(WinShellTest, OtherVerbsParametersAndBadStructuresAreRefused)
{
    EXPECT_NE(Open(u"https://example.org/", nullptr), 0); // no verb means open
    EXPECT_NE(Open(u"https://example.org/", u"OPEN"), 0);
    EXPECT_EQ(Open(u"https://example.org/", u"print"), 0);
    EXPECT_EQ(Open(u"https://example.org/", u"open", u"--new-window"), 0);
    SHELLEXECUTEINFOW info{};
    // One byte short of the real size is enough for a refusal, though the address itself would be
    // accepted.
    info.cbSize = sizeof info - 1;
    info.lpFile = u"https://example.org/";
    EXPECT_EQ(ShellExecuteExW(&info), 0);
    EXPECT_EQ(ShellExecuteExW(nullptr), 0);
    // Just the first two calls got through; the four refusals left no trace in the record.
    EXPECT_EQ(m_opened.size(), 2u);
}

} // namespace
