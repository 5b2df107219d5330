// The resource auto-load helpers in every mode, with their log lines and error texts, on a world
// of the recording renderer whose pictures are fakes found by source name.
#include "ui/text/AutoLoad.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "core/DefaultSettingsTexts.h"
#include "core/Format.h"
#include "core/GameData.h"
#include "core/MemoryParameterFile.h"
#include "core/WideString.h"
#include "core/World.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "platform/win32/WideChar.h"
#include "tests/support/RecordingModule.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/PakWriter.h"
#include "tools/datakit/SettingsTextWriter.h"

namespace {

// Both values go into each texture that these tests create or ask a helper to create. No
// expectation reads them back, so changing them leaves the expected log lines and texts as they
// are.
constexpr uint32_t kKind = RESOURCE_SHARED;
constexpr uint32_t kFlags = 0x52;

// A world loaded on the recording renderer over an archive with "pictures/in.png", a data
// folder with "loose.png", and settings whose [T] KEY names "pictures/in.png".
class AutoLoadTest : public ::testing::Test {
protected:
    // The order matters: the archive and settings exist before SetParameters names them, the
    // recording module is registered before it is validated, and the world is loaded before the
    // engine and data path are touched. A failed ASSERT here skips the test body, but TearDown
    // still unloads the world.
    void SetUp() override
    {
        // The content is the plain text "fake", not a decodable image. The entry is there to be
        // found by lookup; its size comes from the table of fake pictures filled at the end of
        // SetUp.
        PakWriter pak;
        pak.Add("pictures/in.png", std::string_view("fake"));
        std::string error;
        const std::u16string archive = m_folder.WindowsPath("main.pak");
        ASSERT_TRUE(pak.WriteFile(archive, error)) << error;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a helper looks for it.
        std::ofstream(m_folder.Path() / "loose.png") << "fake";

        SettingsTextWriter settings;
        settings.Section("T");
        // The two keys are deliberately one-sided: KEY names something that exists only in the
        // archive, LOOSE something that exists only in the data folder. Using one in the other's
        // mode is therefore a reliable miss.
        settings.Key("KEY", "pictures/in.png");
        settings.Key("LOOSE", "loose.png");
        m_settingsText = settings.Text();
        m_settings = std::make_unique<CMemoryParameterFile>(m_settingsText.data(), m_settingsText.size());
        const SettingsText engine = GetEngineDefaultsText();
        m_engineParams = std::make_unique<CMemoryParameterFile>(engine.m_pData, engine.m_nSize);

        const std::u16string log = m_folder.WindowsPath("test.log");
        ASSERT_EQ(m_world.SetParameters(m_engineParams.get(), m_settings.get(), nullptr, archive.c_str(), 0,
                                        &LookupEntry, log.c_str()),
                  0);
        ASSERT_EQ(RegisterRecordingModule(&m_world), 0);
        ASSERT_EQ(ValidateModules(2, 0, 0, 0, m_world.m_pWorldData), 0);
        ASSERT_EQ(m_world.Load(nullptr, 1024, 768, 32, false, false, false, 1, u"", 0, 0), 0);
        WorldData* wd = Data();
        wd->m_nResourceNameSkip = 0;
        // File names are appended to this path with no separator in between, both here and in the
        // expected messages, so it has to end in one.
        FormatString(wd->m_szDataPath, u"%s%s", m_folder.WindowsPath("").c_str(), u"");
        m_dataPath = wd->m_szDataPath;
        // Engine() is usable from here on, since the loaded world now holds the recording engine.
        // Archive pictures are keyed by entry name and loose files by full path; the widths 64 and
        // 16 differ so that a test can tell which picture was loaded.
        Engine().m_bFakePictures = true;
        Engine().m_fakePictures[u"pictures/in.png"] = {64, 32, 32};
        Engine().m_fakePictures[m_dataPath + u"loose.png"] = {16, 16, 32};
    }
    void TearDown() override { m_world.Unload(); }

    WorldData* Data() { return m_world.m_pWorldData; }
    // The cast is unchecked. It holds because SetUp registers the recording module before Load.
    CRecordingEngine& Engine() { return *static_cast<CRecordingEngine*>(m_world.m_p3DEngine); }
    // Returns the whole log so far. If the file does not exist, the stream fails to open, nothing
    // is copied and the result is "", so "no log file" and "nothing logged" compare alike.
    std::string Log() const
    {
        std::ifstream in(m_folder.Path() / "test.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Reads the log and then truncates it, so the next comparison sees just the lines written
    // after this call.
    std::string TakeLog()
    {
        std::string text = Log();
        std::ofstream emptied(m_folder.Path() / "test.log", std::ios::trunc);
        return text;
    }

    // Members are destroyed in reverse order, so the world goes before the parameter files and the
    // settings text it was given pointers to, and the folder with the log and archive goes last.
    // Keep m_world below them.
    TempFolder m_folder;
    std::string m_settingsText;
    std::unique_ptr<CMemoryParameterFile> m_settings;
    std::unique_ptr<CMemoryParameterFile> m_engineParams;
    CWorld m_world;
    std::u16string m_dataPath;
};

TEST_F(AutoLoadTest, EveryHelperInEveryMode)
{
    // Each helper, on a key that names an entry or file ("KEY" in archive mode, "LOOSE" in file
    // mode) or on one missing from the settings, whose default names nothing.
    using Call = std::function<RESULT(AutoLoadMode mode, const char16_t* key, const char16_t* def)>;
    // One mesh and one texture serve all the cases of the helpers that load into something
    // existing, so a failed case is followed by a successful one on the same object.
    C3DObject* mesh = Engine().CreateObject(0x28010, 0x20C29);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->Create(2, 8, 8), 0);
    C3DTexture* existing = Engine().CreateTexture(kKind, kFlags);
    ASSERT_NE(existing, nullptr);
    struct Helper {
        const char* name;
        std::string line; // the failure line without its mode part and name
        Call call;
    };
    const Helper helpers[] = {
        {"AutoLoadTextureFromParamEx", "# AutoLoadTextureFromParamEx::",
         [&](AutoLoadMode mode, const char16_t* key, const char16_t* def) -> RESULT {
             // This helper returns a texture instead of a result, so the lambda turns null into
             // ERR_FAILED and destroys a loaded texture at once, leaving none behind for the next
             // case.
             C3DTexture* texture =
                 AutoLoadTextureFromParamEx(mode, kKind, kFlags, m_settings.get(), u"T", key, def, Data());
             if (texture)
                 Engine().DestroyTexture(texture);
             return texture ? 0 : ERR_FAILED;
         }},
        {"AutoLoadTextureFromParam", "# AutoLoadTextureFromParam::",
         [&](AutoLoadMode mode, const char16_t* key, const char16_t* def) {
             return AutoLoadTextureFromParam(mode, existing, m_settings.get(), u"T", key, def, Data());
         }},
        {"AutoLoad3DObjectTextureFromParam", "# AutoLoad3DObjectTextureFromParam::",
         [&](AutoLoadMode mode, const char16_t* key, const char16_t* def) {
             return AutoLoad3DObjectTextureFromParam(mode, mesh, kKind, kFlags, 0, m_settings.get(), u"T", key, def,
                                                     Data());
         }},
        {"AutoLoad3DObjectOneTextureFromParam", "# AutoLoad3DObjectOneTextureFromParam::",
         [&](AutoLoadMode mode, const char16_t* key, const char16_t* def) {
             return AutoLoad3DObjectOneTextureFromParam(mode, mesh, kKind, kFlags, 1, 0, m_settings.get(), u"T", key,
                                                        def, Data());
         }},
    };
    // Indexed by the mode's numeric value: 1 for address, 2 for archive, 4 for file. Slots 0 and 3
    // are placeholders, since those modes expect no message and leave the loop before the lookup.
    const char* modeParts[] = {"", "MakeTextureFromAddress", "LoadTextureFromPacker", "", "LoadTextureFromFile"};
    // Here loaded means a result of 0 or more, not that a picture arrived. The modes that do
    // nothing therefore count as loaded.
    struct Case {
        const char* name;
        AutoLoadMode mode;
        const char16_t* key;
        const char16_t* def;
        bool loaded;
        std::string missing; // the name in the line and the error text; empty: neither
    };
    const std::string loose = Utf16ToUtf8(m_dataPath) + "loose.png";
    // In file mode the helpers that read a parameter put this full path in both the log line and
    // the error text. AutoLoadTexture differs, as its own test shows: there the error text has the
    // bare name.
    const std::string absent = Utf16ToUtf8(m_dataPath) + "absent.png";
    // NOKEY is absent from the settings, so the default becomes the name searched for: in archive
    // mode NOKEY with "pictures/none.png" must report exactly "pictures/none.png". KEY and LOOSE
    // have an empty default, so their name can come only from the settings.
    const Case cases[] = {
        {"address mode without a callback", eMakeTextureFromAddress, u"KEY", u"", false, "pictures/in.png"},
        {"an archive entry", eLoadTextureFromPacker, u"KEY", u"", true, ""},
        {"a missing key names its default", eLoadTextureFromPacker, u"NOKEY", u"pictures/none.png", false,
         "pictures/none.png"},
        {"a file of the data folder", eLoadTextureFromFile, u"LOOSE", u"", true, ""},
        {"a missing file", eLoadTextureFromFile, u"NOKEY", u"absent.png", false, absent},
        {"mode 3 does nothing", static_cast<AutoLoadMode>(3), u"NOKEY", u"absent.png", true, ""},
        {"mode 0 does nothing", static_cast<AutoLoadMode>(0), u"NOKEY", u"absent.png", true, ""},
    };
    // Four helpers by seven cases, less the two skipped below, gives 26 combinations.
    for (const Helper& h : helpers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(h.name) + ": " + c.name);
            // In modes 0 and 3 the other helpers return success, while this one has only null to
            // return, which its lambda would turn into a failure and contradict the table.
            if (std::string(h.name) == "AutoLoadTextureFromParamEx" && (c.mode == 3 || c.mode == 0))
                continue; // below: it returns no texture
            // Both outputs are cleared first. Without this, a text left by an earlier failing case
            // could satisfy or spoil the checks of this one.
            Data()->m_szLastError[0] = 0;
            TakeLog();
            EXPECT_EQ(h.call(c.mode, c.key, c.def) >= 0, c.loaded);
            if (c.missing.empty()) {
                EXPECT_EQ(Log(), "");
                EXPECT_EQ(Data()->m_szLastError[0], 0);
                continue;
            }
            std::string part = modeParts[c.mode];
            // This helper logs the mode with a leading "e": "LoadTextureFromPacker" becomes
            // "eLoadTextureFromPacker". The first letter is raised to a capital before the prefix
            // goes on.
            if (std::string(h.name) == "AutoLoadTextureFromParamEx")
                part = "e" + std::string(1, static_cast<char>(std::toupper(part[0]))) + part.substr(1);
            // Replacing zero characters is an insertion: "LoadTextureFromPacker" becomes
            // "LoadOneTextureFromPacker".
            if (std::string(h.name) == "AutoLoad3DObjectOneTextureFromParam")
                part.replace(part.find("Texture"), 0, "One");
            // The whole log is compared, so a second line or a missing line end fails too. An
            // example is: # AutoLoadTextureFromParam::LoadTextureFromPacker failed!
            // ("pictures/none.png")
            EXPECT_EQ(Log(), h.line + part + " failed! (\"" + c.missing + "\")\n");
            EXPECT_EQ(Utf16ToUtf8(Data()->m_szLastError), "Missing file: " + c.missing);
        }
    }

    // KEY is a valid name here, so the null result comes from mode 3 itself and not from a failed
    // search, and it must be silent.
    TakeLog();
    EXPECT_EQ(AutoLoadTextureFromParamEx(static_cast<AutoLoadMode>(3), kKind, kFlags, m_settings.get(), u"T", u"KEY",
                                         u"", Data()),
              nullptr);
    EXPECT_EQ(Log(), "");
    // Both are returned while the engine still exists; TearDown unloads the world afterwards.
    Engine().DestroyTexture(existing);
    Engine().DestroyObject(mesh);
}

TEST_F(AutoLoadTest, TheExistenceCheckNeitherLogsNorSetsAText)
{
    struct Case {
        AutoLoadMode mode;
        const char16_t* key;
        bool found;
    };
    // KEY and LOOSE are each tried in both stores, which shows that a mode does not fall back to
    // the other one. Mode 3 reports success even for a key that the settings lack.
    const Case cases[] = {
        {eMakeTextureFromAddress, u"KEY", false},  {eLoadTextureFromPacker, u"KEY", true},
        {eLoadTextureFromPacker, u"LOOSE", false}, {eLoadTextureFromFile, u"LOOSE", true},
        {eLoadTextureFromFile, u"KEY", false},     {static_cast<AutoLoadMode>(3), u"NONE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + Utf16ToUtf8(c.key));
        Data()->m_szLastError[0] = 0;
        EXPECT_EQ(AutoCheckFileFromParam(c.mode, m_settings.get(), u"T", c.key, u"", Data()) >= 0, c.found);
        EXPECT_EQ(Data()->m_szLastError[0], 0);
    }
    // Checked once for the whole loop, since no case may write. Nothing emptied the log
    // beforehand, so loading the world must not have written to it either.
    EXPECT_EQ(Log(), "");
}

TEST_F(AutoLoadTest, ANamedTextureAndItsMissingFileText)
{
    C3DTexture* texture = Engine().CreateTexture(kKind, kFlags);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(AutoLoadTexture(eLoadTextureFromPacker, texture, u"pictures/in.png", Data()), 0);
    EXPECT_EQ(texture->m_wWidth, 64);
    // The same texture is loaded a second time in place. The width going from 64 to 16 proves that
    // the second picture replaced the first.
    EXPECT_EQ(AutoLoadTexture(eLoadTextureFromFile, texture, u"loose.png", Data()), 0);
    EXPECT_EQ(texture->m_wWidth, 16);
    EXPECT_EQ(Log(), "");

    // File mode logs the whole path and reports the bare name.
    EXPECT_LT(AutoLoadTexture(eLoadTextureFromFile, texture, u"gone.png", Data()), 0);
    EXPECT_EQ(TakeLog(),
              "# AutoLoadTexture::LoadTextureFromFile failed! (\"" + Utf16ToUtf8(m_dataPath) + "gone.png\")\n");
    EXPECT_EQ(std::u16string(Data()->m_szLastError), u"Missing file: gone.png");
    EXPECT_LT(AutoLoadTexture(eLoadTextureFromPacker, texture, u"pictures/gone.png", Data()), 0);
    EXPECT_EQ(TakeLog(), "# AutoLoadTexture::LoadTextureFromPacker failed! (\"pictures/gone.png\")\n");

    // A name that fills its buffer still leaves a terminated error text of the world's size.
    const std::u16string longName(259, u'n');
    EXPECT_LT(AutoLoadTexture(eLoadTextureFromPacker, texture, longName.c_str(), Data()), 0);
    // The copy runs up to the terminator, so its length shows where the text was cut. The prefix
    // of 14 characters and the name of 259 would need 273, more than the buffer takes, so the tail
    // of the name is lost and the prefix stays whole.
    const std::u16string error = Data()->m_szLastError;
    EXPECT_EQ(error.size(), static_cast<size_t>(MAX_PATH_CHARS - 1));
    EXPECT_EQ(error.substr(0, 14), u"Missing file: ");
    Engine().DestroyTexture(texture);
}

TEST_F(AutoLoadTest, FontHelpersReportTheNameTheyMissed)
{
    TakeLog();
    // The settings have no [MAIN_FONT] section, so the default, here spelled like the key, is the
    // name looked up and reported. A null font is enough because the failed search ends the call
    // before a font is needed.
    EXPECT_LT(AutoLoadFontTTFFromParam(eLoadTextureFromPacker, nullptr, 30, 3, m_settings.get(), u"MAIN_FONT",
                                       u"MAIN_FONT_TTF_FILE_PATH", u"MAIN_FONT_TTF_FILE_PATH", Data()),
              0);
    EXPECT_EQ(TakeLog(), "# AutoLoadFontTTFFromParam::LoadFontTTFFromPacker failed! (\"MAIN_FONT_TTF_FILE_PATH\")\n");
    EXPECT_EQ(std::u16string(Data()->m_szLastError), u"Missing file: MAIN_FONT_TTF_FILE_PATH");
    // Both the texture and the table are missing, yet one line is expected, naming the texture:
    // the helper stops at its first miss.
    EXPECT_LT(AutoLoadFontGlyphFromParam(eLoadTextureFromPacker, nullptr, m_settings.get(), u"MAIN_FONT",
                                         u"MAIN_FONT_GLYPH_TEXTURE_PATH", u"MAIN_FONT_GLYPH_TEXTURE_PATH", u"MAIN_FONT",
                                         u"MAIN_FONT_GLYPH_FILE_PATH", u"MAIN_FONT_GLYPH_FILE_PATH", Data()),
              0);
    EXPECT_EQ(TakeLog(),
              "# AutoLoadFontGlyphFromParam::LoadFontGlyphFromPacker failed! (\"MAIN_FONT_GLYPH_TEXTURE_PATH\")\n");
    EXPECT_EQ(AutoLoadFontTTFFromParam(static_cast<AutoLoadMode>(0), nullptr, 30, 3, m_settings.get(), u"MAIN_FONT",
                                       u"X", u"X", Data()),
              0);
    EXPECT_EQ(Log(), "");
}

TEST(TextureSizeFromName, TheSizeBeforeTheExtension)
{
    // A pair of -1 stands for "no size in the name". For "a.1x1\b.2x3.png" the last segment is
    // "b.2x3.png" and the part between its last two dots gives 2 and 3. The height 4294967360 is
    // 2^32 + 64, which would pass as 64 if it wrapped at 32 bits.
    struct Case {
        const char16_t* name;
        int32_t width, height;
    };
    // clang-format off
    const Case cases[] = {
        {u"button.64x32.png", 64, 32}, {u"menu/nav.128x16.tga", 128, 16}, {u"button.png", -1, -1},
        {u"a.b", -1, -1},              {u"x.10x20.y.png", -1, -1},        {u"noextension", -1, -1},
        {u"", -1, -1},                 {u"a.64.png", -1, -1},             {u"b.-3x7.png", -1, -1},
        // Only the last path segment holds the size, whichever separator comes before it.
        {u"textures.64x32/toolbar.png", -1, -1},       {u"textures.64x32\\toolbar.png", -1, -1},
        {u"textures.8x8/toolbar.1024x45.png", 1024, 45}, {u"a.1x1\\b.2x3.png", 2, 3},
        // A size the whole path would show between its last two dots, and the last segment does not.
        {u"x.64x32.y/name", -1, -1}, {u"x.64x32.y\\name", -1, -1},
        // Exactly digits 'x' digits: nothing after the numbers, no spaces, signs or capital X.
        {u"toolbar.64x32junk.png", -1, -1}, {u"toolbar. 64x 32.png", -1, -1}, {u"toolbar.64x32 .png", -1, -1},
        {u"toolbar.+64x32.png", -1, -1},    {u"toolbar.64X32.png", -1, -1},   {u"toolbar.64x32x8.png", -1, -1},
        {u"toolbar.64x.png", -1, -1},       {u"toolbar.x32.png", -1, -1},     {u"toolbar.064x032.png", 64, 32},
        // Each side 1 to 65535; a number past 32 bits is refused, never overflowed.
        {u"toolbar.65535x65535.png", 65535, 65535}, {u"toolbar.65536x45.png", -1, -1},
        {u"toolbar.0x45.png", -1, -1},              {u"toolbar.99999999999x45.png", -1, -1},
        {u"toolbar.45x4294967360.png", -1, -1},
        // ASCII only: characters whose low byte is a dot or a digit are neither.
        {u"toolbar\u012E64x32.png", -1, -1}, {u"toolbar.\u01364x32.png", -1, -1},
        {u"toolbar.\u0666\u0664x32.png", -1, -1}, {u"t\u00F6\u00F6lbar.64x32.png", 64, 32},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Starting from 0, which no case expects, shows that the function writes both outputs even
        // when it refuses the name.
        int32_t width = 0, height = 0;
        GetTextureSizeFromName(c.name, &width, &height);
        EXPECT_EQ(width, c.width) << Utf16ToUtf8(c.name);
        EXPECT_EQ(height, c.height) << Utf16ToUtf8(c.name);
    }
}

} // namespace
