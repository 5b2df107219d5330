// The score password kept sealed beside the options file: what reaches the disk, and what comes
// back under another key, a broken blob or a key file that others could read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>

#include "game/world/OptionsFile.h"
#include "platform/protect/WinCrypt.h"
#include "platform/win32/WideChar.h"
#include "tests/game/world/SaveFolderFixture.h"
#include "tests/support/StderrCapture.h"
#include "tools/datakit/OptionsFileWriter.h"
#include "ui/text/LanguageDescriptor.h"

namespace {

namespace fs = std::filesystem;

// Holds a space, a letter beyond ASCII and one beyond Latin-1, so that each encoding differs.
const std::u16string kPassword = u"p w\u00E9\u4E2D9";

// True when needle occurs as one unbroken run of bytes at any offset. An empty needle counts as
// found in every haystack that has bytes, so the forms searched for must come from a password that
// isn't empty.
bool Holds(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The password as UTF-16, as UTF-8 and in the options file's older inverted form.
std::vector<Bytes> ClearForms(const std::u16string& password)
{
    Bytes utf16;
    Bytes inverted;
    // Both two-byte forms put the low byte first. The unit 0x4E2D gives 2D 4E, and inverted D2 B1.
    // The complement is taken on a promoted int, so each byte is masked back to eight bits before
    // it is stored.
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
    // A path is added once for each form found in it, so one file can appear up to three times.
    // The tests compare with an empty list, and a failure then prints the paths.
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

// The key as it may be found on a later run: refused (others can read it), gone, or damaged.
enum class KeyDamage { eRefused, eMissing, eCorrupt };

// Each test plays several runs of the program through separate worlds that meet only in the files
// on disk: the options file, the sealed password beside it, and the key, which lies apart under
// "config". Damaging the key or the sealed file between two worlds shows what the next run makes
// of it.
class SealedPasswordTest : public SaveFolderTest {
protected:
    fs::path KeyPath() const { return m_folder.Path() / "config" / "Tpx Saga" / "protect.key"; }
    fs::path LogPath() const { return m_folder.Path() / "Tarvimond.log"; }

    // A world with a log of its own, as the shell sets it up.
    std::unique_ptr<CHiddenObjectsWorld> LoggedWorld()
    {
        auto world = NewWorld();
        // The log lies inside the test's folder, so a search of that folder for the clear password
        // covers the log as well.
        const std::u16string log = m_folder.WindowsPath("Tarvimond.log");
        EXPECT_EQ(world->SetParameters(&m_engineText, &m_gameText, nullptr, nullptr, 0, nullptr, log.c_str()), 0);
        return world;
    }

    // One with the password, as a player sets it.
    std::unique_ptr<CHiddenObjectsWorld> WorldWithPassword(const std::u16string& password)
    {
        auto world = LoggedWorld();
        StrCopyW(world->m_GameData.m_wszLogin, LOGIN_CHARS, u"bob");
        world->SetScorePassword(password.c_str());
        return world;
    }

    // Changes only the key file and needs one to exist, so a world must have saved a password
    // first. A failed ASSERT in here leaves this helper but not the calling test.
    void Damage(KeyDamage damage)
    {
        switch (damage) {
        case KeyDamage::eRefused:
            ASSERT_EQ(::chmod(KeyPath().c_str(), 0644), 0);
            break;
        case KeyDamage::eMissing:
            fs::remove(KeyPath());
            break;
        case KeyDamage::eCorrupt: {
            // XOR with a constant other than zero changes every byte and keeps the length. The
            // mode is then set to 0600, so that the key can fail for its bytes alone and not for
            // its permissions.
            Bytes key = ReadBytes(KeyPath());
            for (uint8_t& byte : key)
                byte ^= 0x5A;
            WriteBytes(KeyPath(), key);
            ASSERT_EQ(::chmod(KeyPath().c_str(), 0600), 0);
            break;
        }
        }
    }

    // The lines of the log so far.
    size_t LogLines() const
    {
        // Counts line ends, and a log that was never created counts as zero lines.
        const Bytes log = fs::exists(LogPath()) ? ReadBytes(LogPath()) : Bytes{};
        return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
    }

    // Loads the options into a new world, as the next run would. The field is filled with "stale"
    // first, so an empty result proves that the load cleared it and not merely that nothing was
    // written. The default expected result of 0 also states that a password that can't be opened
    // doesn't make the load fail.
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
    // The capture starts before the world exists and stops after it is destroyed, so anything
    // printed while setting up, saving, loading or tearing down is searched too.
    StderrCapture capture(m_folder.Path() / "stderr");
    auto world = WorldWithPassword(kPassword);
    ASSERT_EQ(world->SaveOptions(), 0);
    const Bytes blob = ReadBytes(SavePath("password.sealed"));
    // The sealed file is 41 bytes longer than the UTF-16 text. The six units here take 12 bytes,
    // which makes 53.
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
    // With the key gone, the saves below must manage without one, and a key made by any of them or
    // by the read would show up in the last check.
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
    // From here until the end of the test, new worlds load from the copy, while the files they
    // were copied from stay in place for comparison.
    const ScopedEnv appData("APPDATA", (elsewhere / "appdata").c_str());

    for (const bool withKey : {false, true}) {
        SCOPED_TRACE(withKey ? "another key" : "no key");
        // Declared inside the loop, so each pass has a config folder of its own: "bare" never
        // receives a key, "keyed" gets one below.
        const ScopedEnv config("XDG_CONFIG_HOME", (elsewhere / (withKey ? "keyed" : "bare")).c_str());
        if (withKey) {
            // Sealing any two bytes is enough to have a key made in the new config folder. The
            // result is not used, only freed, since the caller owns the output buffer.
            Bytes plain = {1, 0};
            DATA_BLOB in{2, plain.data()};
            DATA_BLOB out{};
            ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
            LocalFree(out.pbData);
        }
        EXPECT_EQ(ReadPassword(), u"");
        // A password that can't be opened leaves its sealed file byte for byte as it was, so the
        // right key could still open it later.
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
        // Seals with the same key the reader will use, so these blobs open correctly and it must
        // be the check of the opened text that turns them down. The cast is there because
        // DATA_BLOB holds a pointer to non-const bytes even for input.
        DATA_BLOB in{static_cast<DWORD>(plain.size()), const_cast<BYTE*>(plain.data())};
        DATA_BLOB out{};
        EXPECT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
        Bytes bytes(out.pbData, out.pbData + out.cbData);
        LocalFree(out.pbData);
        return bytes;
    };
    Bytes flipped = blob;
    // Offset 30 lies inside the 53 bytes of this blob; a much shorter password would need another
    // offset.
    flipped[30] ^= 0x80;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The first four are spoiled as files, the last three only in their text: 3 bytes are one and
    // a half units, 26 bytes are 13 units where 12 is the most that fits, and the last has a zero
    // unit between 'a' and 'b', where a string would end early.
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
    // The sealed file of the last case still lies beside the options file, so this also shows that
    // a broken one doesn't get in the way of the older field.
    WriteBytes(SavePath("options.sav"), [&] {
        Bytes bytes;
        std::string error;
        EXPECT_TRUE(OptionsFileWriter::Build(older, bytes, error)) << error;
        return bytes;
    }());
    EXPECT_EQ(ReadPassword(), u"hunter2");
}

TEST_F(SealedPasswordTest, AKeyThatCannotBeUsedLeavesTheSealedPasswordAsItIs)
{
    const struct {
        const char* what;
        KeyDamage damage;
    } cases[] = {
        {"a key others can read", KeyDamage::eRefused},
        {"no key", KeyDamage::eMissing},
        {"a key of other bytes", KeyDamage::eCorrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass starts with a new key and an empty log. The log goes before the first save, so
        // the single line counted below also means that this save wrote none.
        fs::remove_all(m_folder.Path() / "config");
        fs::remove(LogPath());
        ASSERT_EQ(WorldWithPassword(kPassword)->SaveOptions(), 0);
        const Bytes blob = ReadBytes(SavePath("password.sealed"));
        const Bytes key = ReadBytes(KeyPath());
        Damage(c.damage);
        // A missing key is represented by no bytes, here and in the comparison below, so a key
        // newly made in its place would be noticed as well as an overwritten one.
        const Bytes damagedKey = c.damage == KeyDamage::eMissing ? Bytes{} : ReadBytes(KeyPath());

        // The options are read and saved again with the key as it is.
        auto world = LoggedWorld();
        ASSERT_EQ(world->LoadOptions(LANGUAGE_NONE), 0);
        EXPECT_EQ(std::u16string(world->m_GameData.m_wszPassword), u"");
        // A changed setting lets the reader below tell that the save really wrote the options, and
        // did not just leave the earlier file alone.
        world->m_GameData.m_nLanguage = 4;
        // Success, although the sealed password could not be opened: no new password was set, so
        // there is nothing to seal and the file on disk is kept.
        EXPECT_EQ(world->SaveOptions(), 0);
        world.reset();
        EXPECT_EQ(ReadBytes(SavePath("password.sealed")), blob);
        EXPECT_EQ(fs::exists(KeyPath()) ? ReadBytes(KeyPath()) : Bytes{}, damagedKey) << "the key file was replaced";
        EXPECT_EQ(LogLines(), 1u);
        auto reader = NewWorld();
        ASSERT_EQ(reader->LoadOptions(LANGUAGE_NONE), 0);
        EXPECT_EQ(reader->m_GameData.m_nLanguage, 4) << "the options were saved";

        // With its key back the password is there again.
        WriteBytes(KeyPath(), key);
        // The refused case left the mode at 0644, and writing the bytes back need not tighten it.
        ASSERT_EQ(::chmod(KeyPath().c_str(), 0600), 0);
        EXPECT_EQ(ReadPassword(), kPassword);
    }
}

// Unlike a password that merely could not be read, a newly set one makes the old sealed file out
// of date. That file is removed, or the next run would come back with the password before. The
// save reports failure for the password alone and still writes the other options.
TEST_F(SealedPasswordTest, ANewPasswordThatCannotBeSealedLastsForTheRunOnly)
{
    ASSERT_EQ(WorldWithPassword(kPassword)->SaveOptions(), 0);
    Damage(KeyDamage::eRefused);
    const Bytes key = ReadBytes(KeyPath());

    auto world = LoggedWorld();
    ASSERT_EQ(world->LoadOptions(LANGUAGE_NONE), 0);
    const std::u16string other = u"other pw";
    world->SetScorePassword(other.c_str());
    EXPECT_EQ(world->SaveOptions(), ERR_FAILED);
    EXPECT_FALSE(fs::exists(SavePath("password.sealed"))) << "the sealed file of the password before";
    EXPECT_EQ(std::u16string(world->m_GameData.m_wszPassword), other) << "still in use for this run";
    world.reset();
    EXPECT_EQ(LogLines(), 2u) << "the password unread, then not sealed";
    // The test can still read the key itself, because mode 0644 takes nothing from the owner; only
    // the program refuses it.
    EXPECT_EQ(ReadBytes(KeyPath()), key) << "the key file was replaced";
    EXPECT_EQ(FilesHolding(m_folder.Path(), other), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding(m_folder.Path(), kPassword), std::vector<std::string>{});
    auto reader = NewWorld();
    ASSERT_EQ(reader->LoadOptions(LANGUAGE_NONE), 0) << "the options were saved";
    EXPECT_EQ(std::u16string(reader->m_GameData.m_wszPassword), u"");
}

TEST_F(SealedPasswordTest, AnOlderPasswordThatCannotBeSealedStaysInItsField)
{
    OptionsFile older;
    older.login = u"bob";
    older.olderPassword = u"hunter2";
    Bytes options;
    std::string error;
    ASSERT_TRUE(OptionsFileWriter::Build(older, options, error)) << error;
    WriteBytes(SavePath("options.sav"), options);
    ASSERT_EQ(WorldWithPassword(u"x")->SaveOptions(), 0); // makes a key, and a sealed file of another password
    // The save above wrote the options anew, so the prepared bytes are put back. Now the older
    // field says "hunter2" while the sealed file holds "x", and the load has to prefer the field.
    WriteBytes(SavePath("options.sav"), options);
    const Bytes blob = ReadBytes(SavePath("password.sealed"));
    Damage(KeyDamage::eRefused);

    auto world = LoggedWorld();
    ASSERT_EQ(world->LoadOptions(LANGUAGE_NONE), 0);
    EXPECT_EQ(std::u16string(world->m_GameData.m_wszPassword), u"hunter2");
    world->m_GameData.m_nLanguage = 4;
    EXPECT_EQ(world->SaveOptions(), ERR_FAILED);
    world.reset();
    const Bytes saved = ReadBytes(SavePath("options.sav"));
    // Equal sizes come first, as the ranges below index both buffers by fixed offsets.
    ASSERT_EQ(saved.size(), options.size());
    // These 24 bytes, 238 to 261, hold the older password, 12 units of two bytes. They must
    // survive a failed sealing, since they are then the only copy of it on disk.
    EXPECT_EQ(Bytes(saved.begin() + 238, saved.begin() + 262), Bytes(options.begin() + 238, options.begin() + 262));
    EXPECT_EQ(ReadBytes(SavePath("password.sealed")), blob);
    EXPECT_EQ(LogLines(), 1u);
    EXPECT_EQ(ReadPassword(), u"hunter2");

    // Once the key can be used, it moves into the sealed file.
    ASSERT_EQ(::chmod(KeyPath().c_str(), 0600), 0);
    auto next = NewWorld();
    ASSERT_EQ(next->LoadOptions(LANGUAGE_NONE), 0);
    ASSERT_EQ(next->SaveOptions(), 0);
    const Bytes moved = ReadBytes(SavePath("options.sav"));
    // The field is zeroed only by a save that could seal, so the next read gets "hunter2" from the
    // sealed file, which no longer holds "x".
    EXPECT_EQ(Bytes(moved.begin() + 238, moved.begin() + 262), Bytes(24, 0));
    EXPECT_EQ(ReadPassword(), u"hunter2");
}

TEST_F(SealedPasswordTest, ALogOutRemovesTheSealedPasswordWhateverTheKey)
{
    for (const bool keyRefused : {false, true}) {
        SCOPED_TRACE(keyRefused ? "the key refused" : "the key usable");
        // A new key for each pass, so the second does not depend on what the first did to its key.
        fs::remove_all(m_folder.Path() / "config");
        ASSERT_EQ(WorldWithPassword(kPassword)->SaveOptions(), 0);
        if (keyRefused)
            Damage(KeyDamage::eRefused);
        auto world = NewWorld();
        ASSERT_EQ(world->LoadOptions(LANGUAGE_NONE), 0);
        EXPECT_EQ(std::u16string(world->m_GameData.m_wszPassword), keyRefused ? u"" : kPassword);
        world->SetScorePassword(nullptr);
        const char16_t* units = world->m_GameData.m_wszPassword;
        // Looks at the whole array and not just the first unit, because a terminator written at
        // the front would leave the rest of the password in memory. This tells most in the pass
        // with a usable key, where the load had filled the field.
        EXPECT_TRUE(std::all_of(units, units + LOGIN_CHARS, [](char16_t unit) { return unit == 0; }))
            << "every unit wiped";
        EXPECT_EQ(world->SaveOptions(), 0);
        EXPECT_FALSE(fs::exists(SavePath("password.sealed")));
        // Makes the key usable again before the last read, so that an empty password there comes
        // from the removed file and not from a refused key.
        ASSERT_EQ(::chmod(KeyPath().c_str(), 0600), 0);
        EXPECT_EQ(ReadPassword(), u"");
    }
}

} // namespace
