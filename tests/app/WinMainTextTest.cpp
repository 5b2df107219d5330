// Whole starts of the shell with the program's game world on the recording renderer: a font,
// strings file, picture or menu file the game cannot do without ends the start with the error
// box and its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/WideChar.h"
#include "tests/app/ShellFixture.h"
#include "tests/game/world/ScreenData.h"
#include "tests/game/world/TestCharset.h"
#include "tests/game/world/TextWorld.h"
#include "tests/support/RecordingModule.h"

namespace {

// The one registration handed to the shell in these tests, so a start that gets as far as the
// renderer meets the recording module.
constexpr ModuleRegistrationFunc kRecordingModules[] = {&RegisterRecordingModule};

class WinMainTextTest : public ShellTest {
protected:
    // A start on the archive ends in one error box, whose text ends with the detail (none when
    // it is empty).
    void ExpectFailedStart(const PakWriter& pak, const std::u16string& detail)
    {
        // The helper runs once per table row on the same fixture, so a box left from the row
        // before would break the count of one below.
        m_boxes.clear();
        // A folder that already exists is no error here, so later rows write their archive to the
        // same path as the first.
        std::filesystem::create_directories("Data_full_Win32");
        std::string error;
        // A failed assertion leaves only this helper: the calling loop still goes on to its next
        // row.
        ASSERT_TRUE(pak.WriteFile(u"Data_full_Win32\\Tarvimond_full_Win32.pak", error)) << error;
        SetModuleRegistrations(kRecordingModules);

        EXPECT_EQ(Run(), -1);
        // This has to stop the helper on a mismatch, because the lines below read m_boxes[0].
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].caption, u"Error (v1,203)");
        const std::u16string box = u"An error occurred while loading.\n\nThe application will now exit.";
        // The brackets are added here, so the tables give the bare detail: "Missing file:
        // textures/touch.png" is expected as the box text, a blank line, then "(Missing file:
        // textures/touch.png)".
        EXPECT_EQ(m_boxes[0].text, detail.empty() ? box : box + u"\n\n(" + detail + u")");
    }
};

TEST_F(WinMainTextTest, MissingFontAndStringsFilesShowTheirTextInTheErrorBox)
{
    struct Case {
        const char* name;
        bool charset;
        bool page1;
        bool symbols;
        std::u16string detail;
    };
    // Each row switches off exactly one file, so the expected detail can come from that file
    // alone.
    const Case cases[] = {
        {"no charset file", false, true, true, u"Missing file: fonts/times.desktop.charset"},
        {"no second page", true, false, true, u"Missing file: fonts/times.desktop.1.png"},
        {"no symbol file", true, true, false, u"Invalid construction,\na new construction must be made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TestCharsetPage> pages = LatinCyrillicPages();
        // The symbols and the language strings are both built with these codes, taken from the
        // same pages as the charset file, so the three agree.
        const FontCodeMap codes = TestCharsetCodes(pages);
        PakWriter pak;
        if (c.charset)
            pak.Add("fonts/times.desktop.charset", TestCharsetFile(pages));
        // The first page is present in every row, which lets the second row fail on page 1.
        pak.Add("fonts/times.desktop.0.png", TestPagePicture());
        if (c.page1)
            pak.Add("fonts/times.desktop.1.png", TestPagePicture());
        if (c.symbols)
            pak.Add("strings/_symbols.utf8.indexed.ucs2.raw", TestSymbols(codes));
        TextWorld::AddLanguage(pak, "en", {"last", "Title"}, {"common"}, &codes);
        TextWorld::AddGameTables(pak);
        ExpectFailedStart(pak, c.detail);
    }
}

TEST_F(WinMainTextTest, BadPicturesAndMenuFilesShowTheirTextInTheErrorBox)
{
    struct Case {
        const char* name;
        // This name is used twice: AddScreenData leaves the entry out, and the replacement, if
        // there is one, is added under it.
        std::string without;          // the entry left out
        std::vector<uint8_t> instead; // in its place, when not empty
        std::u16string detail;
    };
    std::vector<uint8_t> shortDialog = ScreenDialogFile();
    // One byte less than the whole file is enough to make it cut short; that row expects the box
    // with no bracketed detail.
    shortDialog.pop_back();
    const Case cases[] = {
        {"a menu file of the version before", "_raw.full.Win32/_menu_1.raw", ScreenMenuFile(RAW_HEADER_VERSION - 1),
         u"The raw version files changed,\na new construction must be made"},
        {"no intro menu file",
         "_raw.full.Win32/_menu_0.raw",
         {},
         u"Invalid construction,\na new construction must be made"},
        {"no logo picture", kScreenLogos[1], {}, u"Missing file: " + Utf8ToUtf16(kScreenLogos[1])},
        {"no background picture", "textures/background.png", {}, u"Missing file: textures/background.png"},
        {"no loading picture", "textures/loading_big.png", {}, u"Missing file: textures/loading_big.png"},
        {"no touch marker", "textures/touch.png", {}, u"Missing file: textures/touch.png"},
        {"a menu dialog of 106 items", kScreenDialogFile, ScreenDialogFile(106),
         u"The commons line count changed,\na new construction must be made"},
        {"a menu dialog cut short", kScreenDialogFile, shortDialog, u""},
        {"no frame picture", "textures.Desktop/dlg_up.png", {}, u"Missing file: textures.Desktop/dlg_up.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TestCharsetPage> pages = LatinCyrillicPages();
        const FontCodeMap codes = TestCharsetCodes(pages);
        PakWriter pak;
        // Font, symbols and language are complete in this test, leaving the screen data as the
        // only thing altered.
        AddTestCharset(pak, pages);
        pak.Add("strings/_symbols.utf8.indexed.ucs2.raw", TestSymbols(codes));
        TextWorld::AddLanguage(pak, "en", {"last", "Title"}, {"common"}, &codes);
        AddScreenData(pak, c.without);
        // An empty replacement means the entry stays missing, so a row cannot stand for a file
        // that is present but has no bytes.
        if (!c.instead.empty())
            pak.Add(c.without, c.instead);
        TextWorld::AddGameTables(pak);
        ExpectFailedStart(pak, c.detail);
    }
}

} // namespace
