// The score password kept sealed beside the options file: what reaches the disk, and what comes
// back under another key, a broken blob or a key file that others could read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "game/world/OptionsFile.h"
#include "platform/protect/WinCrypt.h"
#include "platform/win32/WideChar.h"
#include "tests/game/world/SaveFolderFixture.h"
#include "tools/datakit/OptionsFileWriter.h"
#include "ui/text/LanguageDescriptor.h"

namespace {

namespace fs = std::filesystem;

// Holds a space, a letter beyond ASCII and one beyond Latin-1, so that each encoding differs.
const std::u16string kPassword = u"p w\u00E9\u4E2D9";

bool Holds(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The password as UTF-16, as UTF-8 and in the options file's older inverted form.
std::vector<Bytes> ClearForms(const std::u16string& password)
{
    Bytes utf16;
    Bytes inverted;
    for (const char16_t unit : password) {
        utf16.push_back(static_cast<uint8_t>(unit & 0xFF));
        utf16.push_back(static_cast<uint8_t>(unit >> 8));
        inverted.push_back(static_cast<uint8_t>(~unit & 0xFF));
        inverted.push_back(static_cast<uint8_t>((~unit >> 8) & 0xFF));
    }
    const std::string utf8 = Utf16ToUtf8(password);
    return {utf16, Bytes(utf8.begin(), utf8.end()), inverted};
}

// Every file under folder that holds the password in the clear.
std::vector<std::string> FilesHolding(const fs::path& folder, const std::u16string& password)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const Bytes bytes = ReadFileBytes(entry.path());
        for (const Bytes& form : ClearForms(password))
            if (Holds(bytes, form))
                found.push_back(entry.path().string());
    }
    return found;
}

// What the process writes to standard error while it lives.
class StderrCapture {
public:
    explicit StderrCapture(const fs::path& file) : m_file(file)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrCapture() { Stop(); }
    Bytes Stop()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
        return ReadFileBytes(m_file);
    }

private:
    fs::path m_file;
    int m_saved = -1;
};

class SealedPasswordTest : public SaveFolderTest {
protected:
    fs::path KeyPath() const { return m_folder.Path() / "config" / "Tpx Saga" / "protect.key"; }

    // A world with the password and a log of its own, as the shell sets it up.
    std::unique_ptr<CHiddenObjectsWorld> WorldWithPassword(const std::u16string& password)
    {
        auto world = NewWorld();
        const std::u16string log = m_folder.WindowsPath("Tarvimond.log");
        EXPECT_EQ(world->SetParameters(&m_engineText, &m_gameText, nullptr, nullptr, 0, nullptr, log.c_str()), 0);
        StrCopyW(world->m_GameData.m_wszLogin, LOGIN_CHARS, u"bob");
        StrCopyW(world->m_GameData.m_wszPassword, LOGIN_CHARS, password.c_str());
        return world;
    }

    std::u16string ReadPassword(RESULT expected = 0)
    {
        auto reader = NewWorld();
        StrCopyW(reader->m_GameData.m_wszPassword, LOGIN_CHARS, u"stale");
        EXPECT_EQ(reader->LoadOptions(LANGUAGE_NONE), expected);
        return reader->m_GameData.m_wszPassword;
    }
};

TEST_F(SealedPasswordTest, ThePasswordComesBackFromItsSealedFileAndIsNowhereInTheClear)
{
    StderrCapture capture(m_folder.Path() / "stderr");
    auto world = WorldWithPassword(kPassword);
    ASSERT_EQ(world->SaveOptions(), 0);
    const Bytes blob = ReadBytes(SavePath("password.sealed"));
    EXPECT_EQ(blob.size(), 1 + 24 + 16 + 2 * kPassword.size());
    EXPECT_FALSE(fs::exists(SavePath("password.sealed.tmp")));
    EXPECT_EQ(ReadPassword(), kPassword);
    world.reset();
    const Bytes errors = capture.Stop();

    EXPECT_EQ(FilesHolding(m_folder.Path(), kPassword), std::vector<std::string>{});
    for (const Bytes& form : ClearForms(kPassword))
        EXPECT_FALSE(Holds(errors, form)) << "the password reached standard error";

    // Saving again seals afresh; a full password of 12 units fits whole.
    auto full = WorldWithPassword(u"abcdefghijkl");
    ASSERT_EQ(full->SaveOptions(), 0);
    EXPECT_NE(ReadBytes(SavePath("password.sealed")), blob);
    EXPECT_EQ(ReadPassword(), u"abcdefghijkl");
}

TEST_F(SealedPasswordTest, AnEmptyPasswordRemovesItsFileWithoutTouchingTheKey)
{
    ASSERT_EQ(WorldWithPassword(kPassword)->SaveOptions(), 0);
    ASSERT_TRUE(fs::exists(SavePath("password.sealed")));
    fs::remove(KeyPath());

    ASSERT_EQ(WorldWithPassword(u"")->SaveOptions(), 0);
    EXPECT_FALSE(fs::exists(SavePath("password.sealed")));
    EXPECT_EQ(ReadPassword(), u"");
    ASSERT_EQ(WorldWithPassword(u"")->SaveOptions(), 0) << "nothing to remove is no failure";
    EXPECT_FALSE(fs::exists(KeyPath())) << "no key is made for no password";
}

TEST_F(SealedPasswordTest, ACopyOfTheSaveFolderUnderAnotherKeyGivesNoPassword)
{
    ASSERT_EQ(WorldWithPassword(kPassword)->SaveOptions(), 0);
    const fs::path elsewhere = m_folder.Path() / "elsewhere";
    fs::create_directories(elsewhere / "appdata");
    fs::copy(m_folder.Path() / "appdata", elsewhere / "appdata", fs::copy_options::recursive);
    const ScopedEnv appData("APPDATA", (elsewhere / "appdata").c_str());

    for (const bool withKey : {false, true}) {
        SCOPED_TRACE(withKey ? "another key" : "no key");
        const ScopedEnv config("XDG_CONFIG_HOME", (elsewhere / (withKey ? "keyed" : "bare")).c_str());
        if (withKey) {
            Bytes plain = {1, 0};
            DATA_BLOB in{2, plain.data()};
            DATA_BLOB out{};
            ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
            LocalFree(out.pbData);
        }
        EXPECT_EQ(ReadPassword(), u"");
        EXPECT_EQ(ReadBytes(elsewhere / "appdata" / "Tpx Saga" / "Tarvimond" / "Tarvimond.v1.password.sealed"),
                  ReadBytes(SavePath("password.sealed")));
    }
}

TEST_F(SealedPasswordTest, ABrokenBlobGivesNoPassword)
{
    ASSERT_EQ(WorldWithPassword(kPassword)->SaveOptions(), 0);
    const Bytes blob = ReadBytes(SavePath("password.sealed"));
    // A sealed text that no password field can hold.
    auto sealed = [](const Bytes& plain) {
        DATA_BLOB in{static_cast<DWORD>(plain.size()), const_cast<BYTE*>(plain.data())};
        DATA_BLOB out{};
        EXPECT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
        Bytes bytes(out.pbData, out.pbData + out.cbData);
        LocalFree(out.pbData);
        return bytes;
    };
    Bytes flipped = blob;
    flipped[30] ^= 0x80;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"one bit flipped", flipped},
        {"cut", Bytes(blob.begin(), blob.end() - 3)},
        {"empty", {}},
        {"larger than any password's", Bytes(PASSWORD_FILE_LIMIT + 1, 1)},
        {"an odd byte count", sealed({'a', 0, 'b'})},
        {"13 units", sealed(Bytes(26, 'a'))},
        {"a zero unit", sealed({'a', 0, 0, 0, 'b', 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(SavePath("password.sealed"), c.bytes);
        EXPECT_EQ(ReadPassword(), u"");
    }
    // An older password in the options file is read whatever the sealed file holds.
    OptionsFile older;
    older.olderPassword = u"hunter2";
    WriteBytes(SavePath("options.sav"), [&] {
        Bytes bytes;
        std::string error;
        EXPECT_TRUE(OptionsFileWriter::Build(older, bytes, error)) << error;
        return bytes;
    }());
    EXPECT_EQ(ReadPassword(), u"hunter2");
}

TEST_F(SealedPasswordTest, AKeyFileOthersCanReadGivesNoPasswordAndNothingIsWrittenInTheClear)
{
    ASSERT_EQ(WorldWithPassword(kPassword)->SaveOptions(), 0);
    const Bytes blob = ReadBytes(SavePath("password.sealed"));
    ASSERT_EQ(::chmod(KeyPath().c_str(), 0644), 0);
    const Bytes key = ReadBytes(KeyPath());

    EXPECT_EQ(ReadPassword(), u"");
    const std::u16string other = u"other pw";
    auto world = WorldWithPassword(other);
    world->m_GameData.m_nLanguage = 4;
    EXPECT_EQ(world->SaveOptions(), ERR_FAILED);
    EXPECT_EQ(ReadBytes(SavePath("password.sealed")), blob) << "the sealed file was changed";
    EXPECT_EQ(ReadBytes(KeyPath()), key) << "the key file was replaced";
    EXPECT_EQ(FilesHolding(m_folder.Path(), other), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding(m_folder.Path(), kPassword), std::vector<std::string>{});
    // The options themselves were still saved.
    auto reader = NewWorld();
    ASSERT_EQ(reader->LoadOptions(LANGUAGE_NONE), 0);
    EXPECT_EQ(reader->m_GameData.m_nLanguage, 4);
    EXPECT_EQ(std::u16string(reader->m_GameData.m_wszPassword), u"");
}

} // namespace
