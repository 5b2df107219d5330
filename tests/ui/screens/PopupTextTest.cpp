// The popup texts on the recording renderer and audio module: the pages turned by the navigation
// input, the markup of a page (labels, sounds, and what is ignored), the formatted texts of both
// font kinds, and the backdrop's label.
#include "ui/screens/PopupText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/WideString.h"
#include "engine/render/3DTextContainer.h"
#include "platform/win32/WideChar.h"
#include "tests/support/RecordingAudioEngine.h"
#include "tests/ui/screens/MenuWorldDouble.h"
#include "tests/ui/screens/ScreenTestWorld.h"
#include "ui/text/StringTable.h"
#include "ui/text/SymbolTable.h"
#include "ui/text/VorelFont.h"

namespace {

// Copies each page as it is and keeps the widths it was asked to wrap to.
class WrapSpyFont : public CVorelFont {
public:
    using CVorelFont::CVorelFont;
    // Nothing is wrapped here, so line feeds in a page come from the string itself. The return
    // value is the length of the copy, after any cut to the capacity.
    uint32_t WrapText(float, float, const char16_t* source, char16_t* destination, size_t capacity, float maxWidth,
                      char16_t, const char16_t*, const char16_t*, bool) override
    {
        widths.push_back(maxWidth);
        StrCopyW(destination, capacity, source);
        return static_cast<uint32_t>(StrLenW(destination));
    }
    // One entry for each page wrapped, in order; a test that reuses the popup clears it before
    // counting.
    std::vector<float> widths;
};

// Holds one popup wired to recording doubles. A test stores a string with Show, which leaves it
// with no page shown; OnTextNext then brings up the first page, and Update with a navigation id
// turns from there.
class PopupTextTest : public ::testing::Test {
protected:
    PopupTextTest() : m_audio(m_world.Data()), m_font(m_world.Data()), m_menu(m_world.Data())
    {
        WorldData* wd = m_world.Data();
        GameData& gd = m_world.Game();
        FillBuiltInSymbols(gd.m_aSymbols);
        // Taken off the screen width of 1024, this leaves 924 for a page without a label.
        gd.m_nPopupBorder = 100;
        gd.m_nTextFlags = FONT_DEFAULT_FLAGS;
        gd.m_fSoundVolume = 0.5f;
        gd.m_pFont = &m_font;
        // Sound names in the markup are appended to this path.
        StrCopyW(wd->m_szDataPath, MAX_PATH_CHARS, u"Data_full_Win32\\");
        // The audio module has to be in place before Init, which creates the popup's sound.
        wd->m_pWorld->m_pAudioEngine = &m_audio;
        m_popup = std::make_unique<CPopupText>(wd, &m_menu);
        // The glyph size given here is also the smallest wrap width, 10.
        EXPECT_EQ(m_popup->Init(CVector2(10.0f, 10.0f)), 0);
    }
    ~PopupTextTest() override
    {
        m_popup->Unload();
        // The count is only balanced once Unload has given the sound back.
        EXPECT_EQ(m_audio.m_nCreated, m_audio.m_nDestroyed);
        GameData& gd = m_world.Game();
        // The game data points into members that are destroyed before m_world, so the pointers are
        // cleared while both still exist.
        gd.m_pFont = nullptr;
        gd.m_pStringsText = nullptr;
        gd.m_pStringsOffsets = nullptr;
        m_world.Data()->m_pWorld->m_pAudioEngine = nullptr;
    }

    // The main strings of the table.
    void Strings(const std::vector<std::u16string>& strings)
    {
        m_text.clear();
        m_offsets.clear();
        for (const std::u16string& s : strings) {
            // The offset is taken before the string is added, so it marks the start: "ab" and "c"
            // give 0 and 3, the terminator included.
            m_offsets.push_back(static_cast<uint32_t>(m_text.size()));
            m_text += s;
            m_text += u'\0';
        }
        GameData& gd = m_world.Game();
        // The pointers are set after the loop because appending can move the buffers. A further
        // call makes the earlier pointers invalid, so they are set anew each time.
        gd.m_pStringsText = m_text.data();
        gd.m_pStringsOffsets = m_offsets.data();
        gd.m_nStringsCount = static_cast<int32_t>(strings.size());
    }
    void Show(const std::u16string& text)
    {
        Strings({text});
        m_popup->SetText(0, STRING_TABLE_MAIN);
    }
    std::string Page() const { return Utf16ToUtf8(m_popup->m_wszPage); }
    // The cast holds because the sounds come from the recording module. Without a module the
    // source is null and this must not be called.
    CRecordingSound& Sound() const { return *static_cast<CRecordingSound*>(m_popup->m_pAudioSource); }

    ScreenTestWorld m_world;
    CRecordingAudioEngine m_audio;
    WrapSpyFont m_font;
    MenuWorldDouble m_menu;
    std::unique_ptr<CPopupText> m_popup;
    std::u16string m_text;
    std::vector<uint32_t> m_offsets;
};

TEST_F(PopupTextTest, TheNavigationTurnsThePagesAndPreviousNeverLeaves)
{
    // Each step: a navigation id (0 for the first OnTextNext), then the page and the answer.
    struct Step {
        int32_t id;
        const char* page;
        // OnTextNext answers 1. Update answers 0 when it turned or kept the page, and gives the id
        // back when the text is closed or finished, or when the id is not one it handles.
        int32_t answer;
    };
    struct Case {
        const char* name;
        const char16_t* text;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"three pages",
         u"A#B#C",
         {{0, "A", 1},
          {NAV_NEXT, "B", 0},
          {NAV_NEXT_WITH_CLOSE, "C", 0},
          {NAV_PREVIOUS, "B", 0},
          {NAV_PREVIOUS, "A", 0},
          {NAV_PREVIOUS, "A", 0},
          {NAV_NEXT, "B", 0},
          {NAV_NEXT, "C", 0},
          {NAV_NEXT, "", NAV_NEXT}}},
        // The empty first page is shown once; previous then stops at the page after it, reading
        // nothing before the text.
        {"a text that starts with a page break",
         u"#A#B",
         {{0, "", 1}, {NAV_NEXT, "A", 0}, {NAV_NEXT, "B", 0}, {NAV_PREVIOUS, "A", 0}, {NAV_PREVIOUS, "A", 0}}},
        {"an empty page between two",
         u"A##B",
         {{0, "A", 1}, {NAV_NEXT, "", 0}, {NAV_NEXT, "B", 0}, {NAV_PREVIOUS, "", 0}}},
        {"one page is the first and the last", u"Only", {{0, "Only", 1}, {NAV_NEXT, "", NAV_NEXT}}},
        {"close empties it", u"A#B", {{0, "A", 1}, {NAV_CLOSE, "", NAV_CLOSE}}},
        {"other ids come back as they came", u"A#B", {{0, "A", 1}, {31, "A", 31}, {NAV_PLATFORM, "A", NAV_PLATFORM}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.text);
        m_menu.dialog.clicks = 0;
        int clicks = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.id);
            // Only the first step uses OnTextNext, as a caller does after setting a text; the
            // others go through the navigation.
            const int32_t answer = step.id ? m_popup->Update(step.id, 0.0f) : m_popup->OnTextNext();
            EXPECT_EQ(answer, step.answer);
            EXPECT_EQ(Page(), step.page);
            // These four ids each count as one click on the dialog, even a previous that stays on
            // the first page or a next that ends the text. Other ids count none.
            if (step.id == NAV_CLOSE || step.id == NAV_NEXT || step.id == NAV_NEXT_WITH_CLOSE ||
                step.id == NAV_PREVIOUS)
                ++clicks;
        }
        EXPECT_EQ(m_menu.dialog.clicks, clicks);
        // Some cases end with a page still showing, which must not carry over into the next one.
        m_popup->Clear();
    }
}

TEST_F(PopupTextTest, AnEmptiedPopupIsIdleAndItsNextAnswersOne)
{
    Show(u"A#B");
    m_popup->OnTextNext();
    EXPECT_EQ(m_popup->Update(NAV_NEXT, 0.0f), 0);
    // The second next runs past the last page: the id comes back and the popup drops its text, its
    // page pointers and its string number.
    EXPECT_EQ(m_popup->Update(NAV_NEXT, 0.0f), NAV_NEXT);
    EXPECT_EQ(m_popup->m_pPage, nullptr);
    EXPECT_EQ(m_popup->m_pNextPage, nullptr);
    EXPECT_EQ(m_popup->m_wszText[0], 0);
    EXPECT_EQ(m_popup->m_nString, -1);
    // An answer of 1 is therefore no proof that a page is showing.
    EXPECT_EQ(m_popup->OnTextNext(), 1) << "nothing left to show";
    // Line breaks of the string become line feeds; the element draws the page it is shown.
    Show(u"one|two");
    m_popup->OnTextNext();
    EXPECT_EQ(Page(), "one\ntwo");
    // This compares addresses: the element refers to the popup's own page buffer, so a new page is
    // written where the element already reads.
    EXPECT_EQ(m_popup->m_pTextElement->GetText(), m_popup->m_wszPage);
}

TEST_F(PopupTextTest, APageLineIsTheWrittenLineOfThePageShownWithoutItsMarkup)
{
    struct Case {
        const char16_t* text;
        int pages; // OnTextNext calls
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {u"one|two#next page", 1, {"one", "two", ""}},
        {u"one|two#next page", 2, {"next page", ""}},
        {u"\\S=x.wav\\one|two|three|four", 1, {"one", "two", "three", "four", ""}},
        {u"\\L=9,S=y.wav\\|second", 1, {"", "second", ""}},
        {u"a||c#", 1, {"a", "", "c", ""}},
        // Without its closing delimiter the markup is text.
        {u"\\L=1 first|last", 1, {"\\L=1 first", "last"}},
    };
    char16_t line[POPUP_TEXT_CHARS];
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        Show(c.text);
        m_popup->GetPageLine(0, line, std::size(line));
        EXPECT_EQ(line[0], 0) << "no page shown yet";
        for (int p = 0; p < c.pages; ++p)
            m_popup->OnTextNext();
        // The comma operator fills the buffer first and then converts it, so each comparison sees
        // the line just asked for.
        for (size_t k = 0; k < c.lines.size(); ++k)
            EXPECT_EQ((m_popup->GetPageLine(k, line, std::size(line)), Utf16ToUtf8(line)), c.lines[k]) << "line " << k;
    }
    // A line longer than the buffer is cut to it.
    Show(u"abcdef|g");
    m_popup->OnTextNext();
    // Room for three units and the terminator.
    char16_t small[4];
    m_popup->GetPageLine(0, small, std::size(small));
    EXPECT_EQ(Utf16ToUtf8(small), "abc");
}

TEST_F(PopupTextTest, MarkupPlacesThePageAtALabelAndPlaysASoundOrIsIgnored)
{
    // 924, the wrap width of a page without a label.
    const float full = 1024.0f - 100.0f;
    // 784, the wrap width for a record of kind LABEL_KIND_DIALOG_WIDTH, whatever number the record
    // itself holds.
    const float dialogWidth = 952.0f - 72.0f - 3.0f * 32.0f;
    // The number after each position is taken off the wrap width: 924 - 50 = 874 for the first
    // record and 924 - 300 = 624 for the second.
    m_menu.labels.records = {{CVector3(10.0f, 20.0f, 0.0f), 50, 0}, {CVector3(300.0f, 400.0f, 0.0f), 300, 0}};
    // The files the recording module can load; any other path is a failed load.
    m_audio.m_files = {u"Data_full_Win32\\sounds/tuto1.wav", u"Data_full_Win32\\s.wav"};
    const std::u16string longName = u"\\S=" + std::u16string(300, u'a') + u"\\x";
    // Values of 259 units are read whole, longer ones not at all.
    const std::u16string longest = u"\\L=" + std::u16string(258, u'0') + u"1\\x";
    // The value still reads as the number 1 but is 260 units long, so its length alone rejects it.
    const std::u16string tooLong = u"\\L=" + std::u16string(259, u'0') + u"1\\x";
    struct Case {
        std::u16string text;
        int32_t kind; // of record 1
        const char* page;
        // Index into the records, or -1 for none. The markup counts from 1, so L=2 gives 1 and L=0
        // names nothing.
        int32_t label;
        float width;
        const char16_t* sound; // loaded and played, null for none tried
    };
    const Case cases[] = {
        {u"\\L=2\\x", 0, "x", 1, full - 300.0f, nullptr},
        {u"\\L=2\\x", LABEL_KIND_DIALOG_WIDTH, "x", 1, dialogWidth, nullptr},
        {u"\\L=1,S=sounds/tuto1.wav\\First", 0, "First", 0, full - 50.0f, u"Data_full_Win32\\sounds/tuto1.wav"},
        {u"\\S=s.wav,L=1\\x", 0, "x", 0, full - 50.0f, u"Data_full_Win32\\s.wav"},
        // Labels outside the records, and malformed ones, are ignored; the page still shows.
        {u"\\L=0\\x", 0, "x", -1, full, nullptr},
        {u"\\L=99\\x", 0, "x", -1, full, nullptr},
        {u"\\L=\\x", 0, "x", -1, full, nullptr},
        {u"\\L=1a\\x", 0, "x", -1, full, nullptr},
        {u"\\L=99999999999999999999\\x", 0, "x", -1, full, nullptr},
        // Sounds outside the data folder are not tried.
        {u"\\S=../x.wav\\x", 0, "x", -1, full, nullptr},
        {u"\\S=sounds/../../x.wav\\x", 0, "x", -1, full, nullptr},
        {u"\\S=/etc/x.wav\\x", 0, "x", -1, full, nullptr},
        {u"\\S=C:x.wav\\x", 0, "x", -1, full, nullptr},
        {u"\\S=\\x", 0, "x", -1, full, nullptr},
        {longName, 0, "x", -1, full, nullptr},
        {longest, 0, "x", 0, full - 50.0f, nullptr},
        {tooLong, 0, "x", -1, full, nullptr},
        // A missing sound is tried and the page shows without it.
        {u"\\S=missing.wav\\x", 0, "x", -1, full, u"Data_full_Win32\\missing.wav"},
        {u"\\\\x", 0, "x", -1, full, nullptr},
        {u"\\Q=1\\x", 0, "x", -1, full, nullptr},
        // Without its closing delimiter it is no markup.
        {u"\\L=1 x", 0, "\\L=1 x", -1, full, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        m_menu.labels.records[1].kind = c.kind;
        // The same popup and sound serve every case, so the recorded calls, path and playing state
        // are reset before the page is shown.
        Sound().m_calls = {};
        Sound().m_lastPath.clear();
        Sound().m_bPlaying = false;
        m_font.widths.clear();
        Show(c.text);
        m_popup->OnTextNext();
        EXPECT_EQ(Page(), c.page);
        EXPECT_EQ(m_popup->m_nLabel, c.label);
        // Showing a page wraps it exactly once, whether or not its markup was accepted.
        ASSERT_EQ(m_font.widths.size(), 1u);
        EXPECT_EQ(m_font.widths[0], c.width);
        EXPECT_EQ(Sound().m_calls.loads, c.sound ? 1 : 0);
        if (c.sound) {
            EXPECT_EQ(Sound().m_lastPath, c.sound);
        }
        // A missing file still counts as one load with its full path, but nothing plays.
        const bool played = c.sound && m_audio.m_files.contains(c.sound);
        EXPECT_EQ(Sound().m_bPlaying, played);
        if (played) {
            // The volume comes from the game's sound volume set in the fixture.
            EXPECT_EQ(Sound().m_fVolume, 0.5f);
        }
        m_popup->Clear();
    }
}

TEST_F(PopupTextTest, TheLabelPlacesTheTextAndIsDrawnBehindIt)
{
    m_menu.labels.records = {{CVector3(300.0f, 400.0f, 0.0f), 10, 0}};
    Show(u"\\L=1\\labelled#plain");
    m_popup->OnTextNext();
    // The second argument is the height for a page without a label; this page has one, so it
    // stands at 300, 400 instead of at -72.
    EXPECT_EQ(m_popup->Update(0, -72.0f), 0);
    CVector3 at;
    m_popup->m_pTextElement->GetPosition(&at);
    EXPECT_EQ(at.x, 300.0f);
    EXPECT_EQ(at.y, 400.0f);
    m_popup->RenderBackdrop(false, false, false);
    // The backdrop draws the label by its record index, 0 for L=1.
    EXPECT_EQ(m_menu.labels.shown, std::vector<int32_t>{0});

    m_popup->Update(NAV_NEXT, -72.0f);
    m_popup->Update(0, -72.0f);
    m_popup->m_pTextElement->GetPosition(&at);
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, -72.0f) << "a page without a label stands where it is asked";
    m_popup->RenderBackdrop(false, false, false);
    // Still the one entry from the first page: a page without a label adds no drawing.
    EXPECT_EQ(m_menu.labels.shown.size(), 1u);
}

TEST_F(PopupTextTest, AWrapWidthBelowOneGlyphIsHeldAtOne)
{
    // 924 - 60000 is far below zero, so the width falls back to the glyph width of 10 passed to
    // Init.
    m_menu.labels.records = {{CVector3(0.0f, 0.0f, 0.0f), 60000, 0}};
    Show(u"\\L=1\\x");
    m_popup->OnTextNext();
    ASSERT_EQ(m_font.widths.size(), 1u);
    EXPECT_EQ(m_font.widths[0], 10.0f);
}

TEST_F(PopupTextTest, FormattedTextsTakeTheirIntegersAsTypedArguments)
{
    struct Case {
        const char16_t* format;
        std::vector<int32_t> arguments;
        const char* text;
    };
    // A placeholder without an argument prints nothing, so with only 1 given "%d, %d and %d"
    // becomes "1,  and ". "%%" gives a single percent sign, "%-4d" pads 9 with three spaces on the
    // right, and each "|" turns into a line feed as in plain texts.
    const Case cases[] = {
        {u"%d of %d", {3, 5}, "3 of 5"},
        // A data format cannot reach past its arguments: "%s" and "%n" print a number or themselves.
        {u"%s%n", {7}, "7%n"},
        {u"%s%s%s%n", {}, "%n"},
        {u"%d, %d and %d", {1}, "1,  and "},
        {u"100%%|%d$", {4}, "100%\n4$"},
        {u"%-4d|", {9}, "9   \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.format));
        Strings({c.format});
        // The number of arguments is fixed in each call, so every count used by the cases needs
        // its own. The default passes exactly two and relies on its cases having that many.
        switch (c.arguments.size()) {
        case 0:
            m_popup->SetTextFormat(0, STRING_TABLE_MAIN);
            break;
        case 1:
            m_popup->SetTextFormat(0, STRING_TABLE_MAIN, c.arguments[0]);
            break;
        default:
            m_popup->SetTextFormat(0, STRING_TABLE_MAIN, c.arguments[0], c.arguments[1]);
            break;
        }
        EXPECT_EQ(Utf16ToUtf8(m_popup->m_wszText), c.text);
        EXPECT_EQ(m_popup->m_nString, 0);
        // Formatting shows no page yet; the next OnTextNext starts at the beginning of the text.
        EXPECT_EQ(m_popup->m_pNextPage, m_popup->m_wszText);
    }
}

TEST_F(PopupTextTest, TheCharsetFormReplacesEachPercentWhileNumbersAreLeft)
{
    // Font codes of the charset: '%' 0x125, '$' 0x124, '-' 0x12D, the digits 0x130 to 0x139.
    GameData& gd = m_world.Game();
    // The font type and symbols must be set before the text, since formatting looks up the percent
    // sign, the minus and the digits through them.
    gd.m_nFontType = FONT_TYPE_CHARSET;
    gd.m_aSymbols[u'%'] = 0x125;
    gd.m_aSymbols[u'$'] = 0x124;
    gd.m_aSymbols[u'-'] = 0x12D;
    // '0' is 0x30, so the digits land on 0x130 to 0x139.
    for (char16_t d = u'0'; d <= u'9'; ++d)
        gd.m_aSymbols[d] = static_cast<char16_t>(0x100 + d);
    struct Case {
        // The literals are split after each code because a hex escape takes in every hex digit
        // that follows, and 'd' is one.
        const char16_t* format;
        std::vector<int32_t> arguments;
        std::u16string text;
    };
    // A percent sign is replaced together with the unit after it, so the 'd' disappears: 3 becomes
    // 0x133, and -15 becomes 0x12D, 0x131, 0x135. Once the numbers run out, the remaining percent
    // sign and its 'd' stay as they are, unlike in the other font kind.
    const Case cases[] = {
        {u"\x125"
         u"d of \x125"
         u"d",
         {3, -15},
         u"\x133 of \x12D\x131\x135"},
        {u"\x125"
         u"d of \x125"
         u"d",
         {3},
         u"\x133 of \x125"
         u"d"},
        {u"\x125"
         u"d",
         {},
         u"\x125"
         u"d"},
        // A '%' at the very end takes its number and nothing after it.
        {u"x\x125", {42}, u"x\x134\x132"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.format));
        Strings({c.format});
        if (c.arguments.size() == 2)
            m_popup->SetTextFormat(0, STRING_TABLE_MAIN, c.arguments[0], c.arguments[1]);
        else if (c.arguments.size() == 1)
            m_popup->SetTextFormat(0, STRING_TABLE_MAIN, c.arguments[0]);
        else
            m_popup->SetTextFormat(0, STRING_TABLE_MAIN);
        EXPECT_EQ(std::u16string(m_popup->m_wszText), c.text);
    }
}

TEST_F(PopupTextTest, CharsetMarkupIsReadInFontCodes)
{
    // '\' 0x15C, 'L' 0x14C, '=' 0x13D, '2' 0x132: the markup of "\L=2\x" in the charset's codes.
    GameData& gd = m_world.Game();
    gd.m_nFontType = FONT_TYPE_CHARSET;
    for (const char16_t c : {u'\\', u'L', u'=', u'2'})
        gd.m_aSymbols[c] = static_cast<char16_t>(0x100 + c);
    // The first record is left empty so that a label read as 1 instead of 2 would show in both the
    // index and the width.
    m_menu.labels.records = {{}, {CVector3(0.0f, 0.0f, 0.0f), 24, 0}};
    Show(u"\x15C\x14C\x13D\x132\x15Cx");
    m_popup->OnTextNext();
    EXPECT_EQ(m_popup->m_nLabel, 1);
    EXPECT_EQ(Page(), "x");
    // 900, with the second record's 24 taken off.
    EXPECT_EQ(m_font.widths.back(), 1024.0f - 100.0f - 24.0f);
}

TEST_F(PopupTextTest, ALongTextIsCutToTheBuffer)
{
    Show(std::u16string(5000, u'a') + u"#b");
    // The last place in the buffer holds the terminator.
    EXPECT_EQ(StrLenW(m_popup->m_wszText), POPUP_TEXT_CHARS - 1);
    // The page break lay after the 5000 letters and was cut off with the rest, so the first page
    // is also the last.
    EXPECT_EQ(m_popup->OnTextNext(), 1);
    EXPECT_EQ(m_popup->m_pNextPage, nullptr) << "the cut took the second page";
}

TEST_F(PopupTextTest, WithoutAnAudioModuleThePagesStillShow)
{
    // The fixture's popup gives its sound back while the module that made it is still set;
    // otherwise the destructor's count would not balance.
    m_popup->Unload();
    m_world.Data()->m_pWorld->m_pAudioEngine = nullptr;
    m_popup = std::make_unique<CPopupText>(m_world.Data(), &m_menu);
    ASSERT_EQ(m_popup->Init(CVector2(10.0f, 10.0f)), 0);
    // Having no module is not an error for Init: it succeeds with a null source, and the sound
    // markup of a page is then read and passed over.
    EXPECT_EQ(m_popup->m_pAudioSource, nullptr);
    Show(u"\\S=s.wav\\x");
    m_popup->OnTextNext();
    EXPECT_EQ(Page(), "x");
    m_world.Data()->m_pWorld->m_pAudioEngine = &m_audio;
}

TEST_F(PopupTextTest, InitFailsWhenTheSoundCannotBeMade)
{
    // Set only now, after the fixture's own popup has its sound, so just the second popup is
    // affected.
    m_audio.m_bFailCreate = true;
    CPopupText popup(m_world.Data(), &m_menu);
    // A module that cannot make the sound fails Init, whereas having no module at all does not.
    EXPECT_EQ(popup.Init(CVector2(10.0f, 10.0f)), ERR_FAILED);
    // Unload has to accept a popup whose Init stopped without a sound.
    popup.Unload();
    m_audio.m_bFailCreate = false;
}

} // namespace
