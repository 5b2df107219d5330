// The options file, the switch file and the save folder, on worlds without modules.
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

#include "game/world/OptionsFile.h"
#include "game/world/SaveFolder.h"
#include "tests/game/world/SaveFolderFixture.h"
#include "tools/datakit/OptionsFileWriter.h"
#include "tools/datakit/SwitchFileWriter.h"
#include "ui/text/LanguageDescriptor.h"

namespace {

Bytes Build(const OptionsFile& options)
{
    // A function that returns a value can't use ASSERT, so a failed build is reported and the test
    // goes on with whatever bytes there are.
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(OptionsFileWriter::Build(options, bytes, error)) << error;
    return bytes;
}

Bytes Slice(const Bytes& bytes, size_t from, size_t count)
{
    // Nothing is checked here: from + count must not pass the end of the bytes.
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

mode_t Mode(const std::filesystem::path& path)
{
    struct stat info {};
    // The mask drops the file type and keeps the permission, set-id and sticky bits. A missing
    // path gives 0, which can't be mistaken for the 0700 the tests expect.
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Options every field of which differs from a fresh world's.
OptionsFile FullOptions()
{
    // The texts are chosen to fill their fields: 32 units for the third name, 12 for the login and
    // 30 for the e-mail once its last x is added. A reader that relied on a terminator within the
    // field would run into the next one.
    OptionsFile options;
    options.fullscreen = 1;
    options.language = 5;
    options.profileSlot = 2;
    options.musicVolume = 0.25f;
    options.soundVolume = 0.75f;
    options.names = {u"Ann", u"", std::u16string(32, u'\u00C5')};
    options.accountRegistered = 1;
    options.login = u"abcdefghijkl";
    options.email = u"someone.with.a.long@name.test";
    options.email += u'x';
    return options;
}

class OptionsFileTest : public SaveFolderTest {};

TEST_F(OptionsFileTest, SavedOptionsAreTheDocumentedBytesAndReadBackWhole)
{
    auto world = NewWorld();
    GameData& gd = world->m_GameData;
    const OptionsFile options = FullOptions();
    world->m_pWorldData->m_bFullscreen = 1;
    gd.m_nLanguage = options.language;
    gd.m_nProfile = options.profileSlot;
    gd.m_fMusicVolume = options.musicVolume;
    gd.m_fSoundVolume = options.soundVolume;
    gd.m_nBrightness = 3; // every file holds 127
    for (int i = 0; i < 3; ++i)
        StrCopyW(gd.m_aProfileNames[i], PROFILE_NAME_CHARS, options.names[i].c_str());
    gd.m_bAccountRegistered = 1;
    StrCopyW(gd.m_wszLogin, LOGIN_CHARS, options.login.c_str());
    StrCopyW(gd.m_wszPassword, LOGIN_CHARS, u"secret");
    StrCopyW(gd.m_wszEmail, EMAIL_CHARS, options.email.c_str());
    ASSERT_EQ(world->SaveOptions(), 0);

    // The file is compared with bytes built by a separate writer, so a mistake made alike by
    // SaveOptions and LoadOptions would still show.
    const Bytes file = ReadBytes(SavePath("options.sav"));
    ASSERT_EQ(file.size(), 322u);
    EXPECT_EQ(file, Build(options));
    // The login fills its 12 units, inverted, with no terminator; the password is never written.
    EXPECT_EQ(Slice(file, 214, 4), (Bytes{0x9e, 0xff, 0x9d, 0xff}));
    // The last login unit lies at 214 + 2 * 11 = 236. It is 'l', 0x006c, which inverts to 0xff93
    // and is stored low byte first.
    EXPECT_EQ(Slice(file, 236, 2), (Bytes{0x93, 0xff}));
    // The older password field of 12 units keeps its place, from 238 to 261, but is filled with
    // zeros although the world holds "secret". This keeps the e-mail at offset 262.
    EXPECT_EQ(Slice(file, 238, 24), Bytes(24, 0));
    // Both the save folder and the folder above it are made for their owner alone.
    EXPECT_EQ(Mode(SaveFolder()), 0700u);
    EXPECT_EQ(Mode(SaveFolder().parent_path()), 0700u);
    EXPECT_FALSE(std::filesystem::exists(SavePath("options.sav.tmp")));

    // A second world does the reading, so nothing that the first still holds in memory can make up
    // for a field missing from the file.
    auto reader = NewWorld();
    ASSERT_EQ(reader->LoadOptions(LANGUAGE_NONE), 0);
    const GameData& read = reader->m_GameData;
    EXPECT_EQ(reader->m_pWorldData->m_bFullscreen, 1);
    EXPECT_EQ(read.m_nLanguage, 5);
    EXPECT_EQ(read.m_bLanguageLocked, 0);
    EXPECT_EQ(read.m_nProfile, 2);
    EXPECT_EQ(read.m_fMusicVolume, 0.25f);
    EXPECT_EQ(read.m_fSoundVolume, 0.75f);
    EXPECT_EQ(read.m_nBrightness, 127);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::u16string(read.m_aProfileNames[i]), options.names[i]) << i;
    EXPECT_EQ(read.m_bAccountRegistered, 1);
    EXPECT_EQ(std::u16string(read.m_wszLogin), options.login);
    EXPECT_EQ(std::u16string(read.m_wszPassword), u"secret"); // from its sealed file
    EXPECT_EQ(std::u16string(read.m_wszEmail), options.email);

    // A forced language wins over the file's and locks it.
    auto forced = NewWorld();
    ASSERT_EQ(forced->LoadOptions(3), 0);
    EXPECT_EQ(forced->m_GameData.m_nLanguage, 3);
    EXPECT_EQ(forced->m_GameData.m_bLanguageLocked, 1);
}

TEST_F(OptionsFileTest, ValuesAreClampedAsTheyAreRead)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // Languages are held to 0 to 11 and slots above 3 become 3, the value for no profile. Finite
    // volumes are held to 0 to 1, so -0.5 gives 0, but one that isn't finite gives full volume:
    // minus infinity becomes 1 and not 0.
    struct Case {
        const char* name;
        int32_t language;
        uint8_t slot;
        float music, sound;
        int32_t expectedLanguage;
        uint8_t expectedSlot;
        float expectedMusic, expectedSound;
    } cases[] = {
        {"in range", 11, 2, 0.0f, 1.0f, 11, 2, 0.0f, 1.0f},
        {"language 15", 15, 0, 0.5f, 0.5f, 11, 0, 0.5f, 0.5f},
        {"language -3", -3, 0, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f},
        {"slot 3 (none)", 0, 3, 0.5f, 0.5f, 0, 3, 0.5f, 0.5f},
        {"slot 7", 0, 7, 0.5f, 0.5f, 0, 3, 0.5f, 0.5f},
        {"slot 255", 0, 255, 0.5f, 0.5f, 0, 3, 0.5f, 0.5f},
        {"volumes 1.5 and -0.5", 0, 0, 1.5f, -0.5f, 0, 0, 1.0f, 0.0f},
        {"volumes not finite", 0, 0, nan, -inf, 0, 0, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsFile options;
        options.language = c.language;
        options.profileSlot = c.slot;
        options.musicVolume = c.music;
        options.soundVolume = c.sound;
        // The writer stores the values as they are, so the clamping seen below is done by the
        // read. Its result is still 0, as a value out of range doesn't make the file a bad one.
        WriteBytes(SavePath("options.sav"), Build(options));
        auto world = NewWorld();
        ASSERT_EQ(world->LoadOptions(LANGUAGE_NONE), 0);
        EXPECT_EQ(world->m_GameData.m_nLanguage, c.expectedLanguage);
        EXPECT_EQ(world->m_GameData.m_nProfile, c.expectedSlot);
        EXPECT_EQ(world->m_GameData.m_fMusicVolume, c.expectedMusic);
        EXPECT_EQ(world->m_GameData.m_fSoundVolume, c.expectedSound);
        // The accessor never gives a record for slot 3.
        world->m_GameData.m_nMode = MODE_NORMAL;
        // The mode is set first because a world with no mode has no current record either; null
        // can then come from the slot alone.
        EXPECT_EQ(world->GetCurrentRecord() == nullptr, c.expectedSlot == 3);
    }
}

TEST_F(OptionsFileTest, AForeignOrCutFileKeepsWhatWasReadBeforeItsEnd)
{
    // The cuts follow the layout. The version takes bytes 0 and 1, the marker byte 2, and the six
    // settings end at 18. Each name takes a marker and 32 units, 65 bytes, so names start at 18,
    // 83 and 148 and end at 213. The account byte is 213, the login starts at 214, the older
    // password at 238 and the e-mail at 262, ending at 322.
    const Bytes full = Build(FullOptions());
    Bytes version11 = full;
    version11[0] = 11;
    Bytes marker3 = full;
    marker3[2] = 3;
    Bytes nameMarker1 = full;
    nameMarker1[83] = 1;
    // Which fields a read takes, in file order: fullscreen, language, slot, music, sound,
    // brightness, name 0, name 1, name 2, account, login, e-mail.
    struct Case {
        // A field is taken whole or not at all. The cut at 100 falls 17 bytes into name 1 and
        // leaves 7 fields; the cut at 321 lacks one byte of the e-mail and leaves 11. A failed
        // result therefore doesn't mean that the world is unchanged.
        const char* name;
        Bytes bytes;
        int fieldsTaken;
        RESULT result;
    } cases[] = {
        {"whole", full, 12, 0},
        {"version 11", version11, 0, ERR_FAILED},
        {"marker 3", marker3, 0, ERR_FAILED},
        {"cut at 3", Slice(full, 0, 3), 0, ERR_FAILED},
        {"cut at 18", Slice(full, 0, 18), 6, ERR_FAILED},
        {"cut at 83", Slice(full, 0, 83), 7, ERR_FAILED},
        {"cut inside name 1", Slice(full, 0, 100), 7, ERR_FAILED},
        {"name 1 of marker 1", nameMarker1, 7, ERR_FAILED},
        {"cut at 213", Slice(full, 0, 213), 9, ERR_FAILED},
        {"cut at 262", Slice(full, 0, 262), 11, ERR_FAILED},
        {"cut at 321", Slice(full, 0, 321), 11, ERR_FAILED},
        {"empty", Bytes{}, 0, ERR_FAILED},
    };
    const OptionsFile options = FullOptions();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(SavePath("options.sav"), c.bytes);
        auto world = NewWorld();
        GameData& gd = world->m_GameData;
        // A copy of the fresh world's data gives the values expected for fields that the read
        // never reaches.
        const GameData before = gd;
        EXPECT_EQ(world->LoadOptions(LANGUAGE_NONE), c.result);
        // The field at place k, counted from 0, was taken when n > k. With the cut at 18, n is 6:
        // brightness at place 5 is read as 127, while name 0 at place 6 stays empty.
        const int n = c.fieldsTaken;
        EXPECT_EQ(world->m_pWorldData->m_bFullscreen, n > 0 ? 1 : 0);
        EXPECT_EQ(gd.m_nLanguage, n > 1 ? options.language : before.m_nLanguage);
        EXPECT_EQ(gd.m_nProfile, n > 2 ? options.profileSlot : before.m_nProfile);
        EXPECT_EQ(gd.m_fMusicVolume, n > 3 ? options.musicVolume : before.m_fMusicVolume);
        EXPECT_EQ(gd.m_fSoundVolume, n > 4 ? options.soundVolume : before.m_fSoundVolume);
        EXPECT_EQ(gd.m_nBrightness, n > 5 ? 127 : before.m_nBrightness);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::u16string(gd.m_aProfileNames[i]), n > 6 + i ? options.names[i] : u"") << i;
        EXPECT_EQ(gd.m_bAccountRegistered, n > 9 ? 1 : 0);
        EXPECT_EQ(std::u16string(gd.m_wszLogin), n > 10 ? options.login : u"");
        EXPECT_EQ(std::u16string(gd.m_wszEmail), n > 11 ? options.email : u"");
    }
}

TEST_F(OptionsFileTest, AnOlderPasswordIsReadAndNeverWrittenAgainButKeptSealed)
{
    OptionsFile options;
    options.login = u"bob";
    // This fills the field at 238 that SaveOptions leaves zero, as a file with a password in it
    // would.
    options.olderPassword = u"hunter2";
    WriteBytes(SavePath("options.sav"), Build(options));
    auto world = NewWorld();
    ASSERT_EQ(world->LoadOptions(LANGUAGE_NONE), 0);
    EXPECT_EQ(std::u16string(world->m_GameData.m_wszPassword), u"hunter2");

    ASSERT_EQ(world->SaveOptions(), 0);
    const Bytes saved = ReadBytes(SavePath("options.sav"));
    ASSERT_EQ(saved.size(), 322u);
    EXPECT_EQ(Slice(saved, 238, 24), Bytes(24, 0));
    // The three letters are inverted, 'b' from 0x0062 to 0xff9d and 'o' from 0x006f to 0xff90, but
    // the zero unit after them stays zero. Inverting it too would give 0xffff and lose the end of
    // a short login.
    EXPECT_EQ(Slice(saved, 214, 8), (Bytes{0x9d, 0xff, 0x90, 0xff, 0x9d, 0xff, 0x00, 0x00}));
    EXPECT_EQ(std::u16string(world->m_GameData.m_wszPassword), u"hunter2");
    EXPECT_TRUE(std::filesystem::exists(SavePath("password.sealed")));

    // The options file now has zeros for the password, so this world can get it from the sealed
    // file alone.
    auto next = NewWorld();
    ASSERT_EQ(next->LoadOptions(LANGUAGE_NONE), 0);
    EXPECT_EQ(std::u16string(next->m_GameData.m_wszPassword), u"hunter2");
}

TEST_F(OptionsFileTest, AnOldNamedFileMovesOnceAndNeverOverANewOne)
{
    // The two languages tell which file was read: 4 comes from the old name, 7 from the new one.
    OptionsFile oldOptions;
    oldOptions.language = 4;
    OptionsFile newOptions;
    newOptions.language = 7;
    const std::filesystem::path oldPath = SaveFolder() / "Tarvimond.options.sav";

    WriteBytes(oldPath, Build(oldOptions));
    auto first = NewWorld();
    ASSERT_EQ(first->LoadOptions(LANGUAGE_NONE), 0);
    EXPECT_EQ(first->m_GameData.m_nLanguage, 4);
    EXPECT_FALSE(std::filesystem::exists(oldPath));
    // The move keeps the bytes as they were; the options are not written anew.
    EXPECT_EQ(ReadBytes(SavePath("options.sav")), Build(oldOptions));

    // With both files present the new name is read, and neither file is changed or removed.
    WriteBytes(oldPath, Build(oldOptions));
    WriteBytes(SavePath("options.sav"), Build(newOptions));
    auto second = NewWorld();
    ASSERT_EQ(second->LoadOptions(LANGUAGE_NONE), 0);
    EXPECT_EQ(second->m_GameData.m_nLanguage, 7);
    EXPECT_EQ(ReadBytes(SavePath("options.sav")), Build(newOptions));
    EXPECT_EQ(ReadBytes(oldPath), Build(oldOptions));

    // Writing never moves: the old file stays until the next read.
    second->SaveOptions();
    EXPECT_TRUE(std::filesystem::exists(oldPath));
}

TEST_F(OptionsFileTest, WithoutASaveFolderNothingIsReadOrWritten)
{
    // APPDATA names a file, so no folder can be made under it.
    WriteBytes(m_folder.Path() / "appdata", Bytes{1});
    auto world = NewWorld();
    const GameData before = world->m_GameData;
    // The buffer starts with a character in it to show that a failure empties it, so a caller that
    // ignores the result doesn't go on with an old path.
    char16_t path[MAX_PATH_CHARS] = u"x";
    EXPECT_EQ(world->SaveFilePath(OPTIONS_FILE_NAME, true, path, MAX_PATH_CHARS), ERR_FAILED);
    EXPECT_EQ(path[0], 0);
    EXPECT_EQ(world->LoadOptions(LANGUAGE_NONE), ERR_FAILED);
    EXPECT_EQ(world->m_GameData.m_nLanguage, before.m_nLanguage);
    EXPECT_EQ(world->SaveOptions(), ERR_FAILED);
}

TEST_F(OptionsFileTest, AnEmptyOrRelativeAppDataGivesTheUsersDataFolder)
{
    const std::filesystem::path xdg = m_folder.Path() / "xdg";
    const ScopedEnv dataHome("XDG_DATA_HOME", xdg.c_str());
    // The working folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    const std::filesystem::path home = std::filesystem::current_path();
    // From here a relative "appdata" would be made inside the test's folder, where the check in
    // the loop can find it.
    std::filesystem::current_path(m_folder.Path());
    for (const char* appData : {"", "appdata"}) {
        SCOPED_TRACE(appData);
        // The files of the first round must go, or the second could pass on them without saving
        // anything.
        std::filesystem::remove_all(xdg);
        const ScopedEnv variable("APPDATA", appData);
        auto world = NewWorld();
        world->m_GameData.m_nLanguage = 7;
        EXPECT_EQ(world->SaveOptions(), 0);
        EXPECT_TRUE(std::filesystem::exists(xdg / "Tpx Saga" / "Tarvimond" / "Tarvimond.v1.options.sav"));
        EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "appdata")) << "a save folder where the game started";
        auto second = NewWorld();
        EXPECT_EQ(second->LoadOptions(LANGUAGE_NONE), 0);
        EXPECT_EQ(second->m_GameData.m_nLanguage, 7);
    }
    std::filesystem::current_path(home);
}

TEST_F(OptionsFileTest, FolderPathsAreMadeOneFolderAtATimeButNeverADriveRoot)
{
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.Path());
    // The path is rewritten in the caller's buffer: slashes become backslashes and a closing one
    // is added unless it is there already. This happens even when the making fails, as for the
    // drive path.
    struct Case {
        std::u16string path;
        RESULT result;
        std::u16string rewritten;
        const char* made; // relative to the folder; null when nothing is made
    } cases[] = {
        {u"a/b\\c", 0, u"a\\b\\c\\", "a/b/c"},
        {u"a\\b\\", 0, u"a\\b\\", "a/b"},
        {u"X:/d", ERR_FAILED, u"X:\\d\\", nullptr}, // "X:" is a drive root, so it is not made
    };
    for (const auto& c : cases) {
        char16_t path[64];
        StrCopyW(path, 64, c.path.c_str());
        EXPECT_EQ(CreateFolderPath(path, 64), c.result);
        EXPECT_EQ(std::u16string(path), c.rewritten);
        if (c.made) {
            EXPECT_TRUE(std::filesystem::is_directory(c.made)) << c.made;
            EXPECT_EQ(Mode(c.made), 0700u);
        }
    }
    EXPECT_FALSE(std::filesystem::exists("X:"));
    // The separator it would add does not fit: nothing is made.
    char16_t full[4] = {u'q', u'/', u'r', 0};
    // "q/r" and its NUL fill all four units, and the closing separator would need a fifth. The
    // check has to come before the first folder is made, or "q" would be left behind.
    EXPECT_EQ(CreateFolderPath(full, 4), ERR_FAILED);
    EXPECT_FALSE(std::filesystem::exists("q"));
    std::filesystem::current_path(home);
}

class SwitchFileTest : public SaveFolderTest {};

TEST_F(SwitchFileTest, OnlyAWholeFileOfVersion2SetsTheSwitches)
{
    // Only a missing file is a failure. One of another version or too short gives 0, yet leaves
    // the switches as if there were no file. In the 6-byte case the 9 shows in none of the
    // switches tested.
    struct Case {
        const char* name;
        Bytes bytes; // empty: no file
        RESULT result;
        uint8_t developer, webScoring, webLinks, forceCharset;
    } cases[] = {
        {"missing", {}, ERR_FAILED, 0, 0, 1, 1},
        {"version 1", {1, 1, 1, 0, 0, 0}, 0, 0, 0, 1, 1},
        {"version 2, 3 bytes", {2, 1, 1}, 0, 0, 0, 1, 1},
        {"version 2, 6 bytes", {2, 1, 1, 0, 9, 0}, 0, 1, 1, 0, 0},
        {"the demo's", SwitchFileWriter::Build(SwitchFile{}), 0, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path data = m_folder.Path() / "Data_full_Win32";
        // The folder is emptied for each case, so the missing case finds no file, and no case
        // reads that of the one before.
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        if (!c.bytes.empty())
            WriteBytes(data / "prefetch.params", c.bytes);
        auto world = NewWorld();
        StrCopyW(world->m_pWorldData->m_szDataPath, MAX_PATH_CHARS, m_folder.WindowsPath("Data_full_Win32\\").c_str());
        GameData& gd = world->m_GameData;
        // The presets are the opposite of the web defaults, so the cases without a usable file
        // show that scoring is turned off and links on, and not merely left. The charset switch
        // has no such default and stays 1 until a whole file clears it.
        gd.m_bForceCharset = 1; // as the shell leaves it
        gd.m_bWebScoring = 1;
        gd.m_bWebLinks = 0;
        EXPECT_EQ(world->LoadPrefetchParams(), c.result);
        EXPECT_EQ(gd.m_bDeveloper, c.developer);
        EXPECT_EQ(gd.m_bWebScoring, c.webScoring);
        EXPECT_EQ(gd.m_bWebLinks, c.webLinks);
        EXPECT_EQ(gd.m_bForceCharset, c.forceCharset);
        // The level info has no expected value of its own; it follows the developer switch.
        EXPECT_EQ(gd.m_bShowLevelInfo, c.developer);
    }
}

} // namespace
