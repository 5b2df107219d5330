// The credits, legal and more-games texts of the game world and the credits screen, on the
// recording renderer with a fixed-width charset font: at the legal-text size of 30 every
// character advances 30 units, so a wrapped line holds 27 characters of the 824 the compiled-in
// border leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/world/LegalLine.h"
#include "tests/game/world/TestCharset.h"
#include "tests/game/world/TextWorld.h"
#include "tests/support/ScopedEnv.h"
#include "ui/text/LanguageDescriptor.h"
#include "ui/text/StringTable.h"
#include "ui/text/VorelFont.h"

namespace {

// Feeds string files built in memory to a text world and checks what the credits, legal and
// more-games loaders make of them, then follows the credits' scroll frame by frame. SetUp adds the
// charset and symbols but loads nothing: a test first adds its languages and parts, then calls
// Load, and after that the loader it is about. The strings are encoded with the code map that
// SetUp fills. Layout is checked through the world's scroll fields, and drawing through the draws
// the engine records.
class CreditsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<TestCharsetPage> pages = LatinCyrillicPages();
        m_codes = TestCharsetCodes(pages);
        AddTestCharset(m_text.Archive(), pages);
        m_text.Archive().Add("strings/_symbols.utf8.indexed.ucs2.raw", TestSymbols(m_codes));
    }

    void AddLanguage(const std::string& code, const std::vector<std::string>& main,
                     const std::vector<std::string>& commons = {"Thanks"})
    {
        TextWorld::AddLanguage(m_text.Archive(), code, main, commons, &m_codes);
    }
    void AddPart(const std::string& code, const std::string& part, const std::vector<std::string>& strings)
    {
        TextWorld::AddStrings(m_text.Archive(), "strings/_strings." + code + part, strings, &m_codes);
    }
    // Takes a finished table, for the cases where its counts or sizes matter, and so spells out
    // the whole file name.
    void AddRawPart(const std::string& code, const std::string& part, std::vector<uint8_t> bytes)
    {
        m_text.Archive().Add("strings/_strings." + code + part + ".utf8.indexed.ucs2.raw", std::move(bytes));
    }
    void Load()
    {
        // A failed ASSERT here leaves this helper but not the test that called it.
        ASSERT_EQ(m_text.Load(), 0) << Utf16ToUtf8(m_text.LastError());
        m_text.Data()->m_bFocused = 1;
    }
    std::u16string Credits() { return m_text.World().m_pCreditsText ? m_text.World().m_pCreditsText : u""; }

    // One frame as the frame step runs it, with a time factor of tf.
    void Frame(double tf)
    {
        // Move uses the time factor, so it is set first. The recorded draws are cleared between
        // Move and Render so that the counts cover this frame alone.
        m_text.Data()->m_dTimeFactor = tf;
        m_text.World().Move();
        m_text.Engine().m_draws.clear();
        m_text.World().Render();
    }
    // The texts the last Render drew: one render of the font's mesh each.
    int TextsDrawn()
    {
        const C3DObject* mesh = m_text.World().m_pMainFont->m_pObject;
        return static_cast<int>(std::count_if(m_text.Engine().m_draws.begin(), m_text.Engine().m_draws.end(),
                                              [&](const RecordedDraw& d) { return d.object == mesh && d.group == 0; }));
    }
    // Where the font's mesh put its first character last.
    CVector3 FirstCorner()
    {
        // The mesh is shared by the texts of a frame, so after two of them this is the corner of
        // the second.
        auto* mesh = static_cast<CRecordingObject*>(m_text.World().m_pMainFont->m_pObject);
        return mesh->m_aVertices.at(0).position;
    }

    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are cleared for LANG to decide the
    // language. The three come before m_text and are therefore in place when it is constructed.
    ScopedEnv m_all{"LC_ALL", nullptr}, m_messages{"LC_MESSAGES", nullptr}, m_lang{"LANG", "en_US.UTF-8"};
    TextWorld m_text;
    FontCodeMap m_codes;
};

TEST_F(CreditsTest, TheCreditsFileBecomesWrappedLinesWithThreeMore)
{
    AddLanguage("en", {"The last line", "The Title"});
    // Strings are joined by line breaks and a bar inside one becomes a break too. The empty string
    // at the end leaves the text on a fresh line, where the three more are added.
    AddPart("en", ".credits_main", {"CREDITS", "", "one|two", "a longer line of words that wraps at the end", ""});
    Load();
    CHiddenObjectsWorld& world = m_text.World();
    ASSERT_EQ(world.OnWhoisText(LANGUAGE_EN), 0);
    // The first wrapped line is exactly 27 characters long, the most that fits. The added lines
    // are main string 1, commons string 0 and main string 0, in that order.
    const std::u16string expected =
        u"CREDITS\n\none\ntwo\na longer line of words that\nwraps at the end\nThe Title\nThanks\nThe last line\n";
    EXPECT_EQ(Credits(), expected);
    // The text ends with a line break and the empty line after it counts: 9 breaks make 10 lines,
    // 300 units.
    EXPECT_FLOAT_EQ(world.m_vScrollExtent.y, 30.0f * (std::count(expected.begin(), expected.end(), u'\n') + 1));
    EXPECT_FLOAT_EQ(world.m_vScrollExtent.x, 27 * 30.0f);
    EXPECT_FLOAT_EQ(world.m_fScrollPos, 768.0f);
    EXPECT_EQ(world.m_bScrollIntro, 1);
}

TEST_F(CreditsTest, MissingStringsReadMissing)
{
    // Added without AddLanguage, which would supply a commons file as well. With a single main
    // string, index 1, the title, is missing.
    TextWorld::AddStrings(m_text.Archive(), "strings/_strings.en", {"The only main string"}, &m_codes);
    AddRawPart("en", ".commons", StringsFileWriter::Raw(2, 1, 2, 0, {0}, {})); // no string at all
    AddPart("en", ".credits_main", {"CREDITS", ""});
    Load();
    ASSERT_EQ(m_text.World().OnWhoisText(LANGUAGE_EN), 0);
    EXPECT_EQ(Credits(), u"CREDITS\nMISSING STRING !!!\nMISSING COMMONS STRING !!!\nThe only main string\n");
}

TEST_F(CreditsTest, AFullCreditsFileStaysInItsBuffer)
{
    // 4096 units of short words: the wrap adds line breaks, the three lines do not fit any more.
    std::vector<uint16_t> units;
    // The size is tested once a word of 5 units; 819 words make exactly 4095, which leaves the
    // last unit for the terminator.
    while (units.size() < 4095)
        for (const char c : std::string("word "))
            units.push_back(static_cast<uint16_t>(c));
    units.resize(4095);
    units.push_back(0);
    AddLanguage("en", {"last", "Title"});
    AddRawPart("en", ".credits_main", StringsFileWriter::Raw(2, 4096, 2, 1, units, {0}));
    Load();
    ASSERT_EQ(m_text.World().OnWhoisText(LANGUAGE_EN), 0);
    const std::u16string credits = Credits();
    // The upper bound keeps room for a terminator in 4096 units. The lower one shows that the text
    // was cut at its end and not dropped.
    EXPECT_LE(credits.size(), 4095u);
    EXPECT_GT(credits.size(), 4000u);
    EXPECT_EQ(credits.substr(0, 10), u"word word ");
    EXPECT_EQ(credits.find(u"Title"), std::u16string::npos);
}

TEST_F(CreditsTest, TheLoadStateFallsBackToEnglishThenToTheMenu)
{
    struct Case {
        const char* name;
        bool frenchTooBig;
        bool english;
        int32_t state;         // after the load state's frame
        const char16_t* first; // the credits' first line
    };
    const Case cases[] = {
        {"French credits", false, true, STATE_CREDITS, u"GENERIQUE"},
        {"4097 units: English instead", true, true, STATE_CREDITS, u"CREDITS"},
        {"neither", true, false, STATE_MENU, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the fixture's English setting for this case and has to be in place before the
        // world loads.
        ScopedEnv lang("LANG", "fr_FR.UTF-8");
        // The cases differ in the files present, so each has an archive and a world of its own.
        // The fixture's code map still fits, being made from the same pages.
        TextWorld text;
        const std::vector<TestCharsetPage> pages = LatinCyrillicPages();
        AddTestCharset(text.Archive(), pages);
        text.Archive().Add("strings/_symbols.utf8.indexed.ucs2.raw", TestSymbols(m_codes));
        TextWorld::AddLanguage(text.Archive(), "en", {"last", "Title"}, {"c"}, &m_codes);
        TextWorld::AddLanguage(text.Archive(), "fr", {"fin", "Titre"}, {"c"}, &m_codes);
        if (c.english)
            TextWorld::AddStrings(text.Archive(), "strings/_strings.en.credits_main", {"CREDITS", ""}, &m_codes);
        // One unit more than the 4096 that a credits file may hold, as the full file above does.
        if (c.frenchTooBig)
            text.Archive().Add("strings/_strings.fr.credits_main.utf8.indexed.ucs2.raw",
                               StringsFileWriter::Raw(2, 4097, 2, 0, std::vector<uint16_t>(4097, 'x'), {}));
        else
            TextWorld::AddStrings(text.Archive(), "strings/_strings.fr.credits_main", {"GENERIQUE", ""}, &m_codes);
        ASSERT_EQ(text.Load(), 0);
        CHiddenObjectsWorld& world = text.World();
        EXPECT_EQ(world.m_GameData.m_nLanguage, LANGUAGE_FR);
        world.SetNextState(STATE_CREDITS_LOAD, false);
        // A single frame is enough to enter the load state, read the credits and move on to the
        // state that follows.
        world.Render();
        EXPECT_EQ(world.m_nState, c.state);
        EXPECT_EQ(world.m_nNextState, STATE_NONE);
        // The text is null when neither language could be read, and compares as empty.
        const std::u16string credits = world.m_pCreditsText ? world.m_pCreditsText : u"";
        EXPECT_EQ(credits.substr(0, credits.find(u'\n')), std::u16string(c.first));
    }
}

TEST_F(CreditsTest, TheTextRisesFromTheBottomThenLoops)
{
    // 28 lines of 30 units: taller than half the screen, so the text starts below it.
    std::vector<std::string> lines(24, "line");
    // 24 lines and the three added ones give 27 breaks, so 28 lines with the empty one at the end.
    lines.push_back("");
    AddLanguage("en", {"last", "Title"});
    AddPart("en", ".credits_main", lines);
    Load();
    CHiddenObjectsWorld& world = m_text.World();
    world.SetNextState(STATE_CREDITS_LOAD, false);
    world.Render(); // the load state: the credits are read and their screen follows
    ASSERT_EQ(world.m_nState, STATE_CREDITS);
    const float extent = world.m_vScrollExtent.y;
    ASSERT_FLOAT_EQ(extent, 28 * 30.0f);
    // Half the screen and the text's height, 384 + 840 = 1224, is the distance between two copies.
    // It leaves a gap of half a screen between them.
    const float half = 384.0f + extent;

    // A time factor of 1 moves the text up by 2 units, from 768 to 766. The later factors are
    // therefore the wanted distance divided by 2.
    Frame(1.0);
    EXPECT_FLOAT_EQ(world.m_fScrollPos, 766.0f);
    EXPECT_EQ(TextsDrawn(), 1);
    EXPECT_FLOAT_EQ(FirstCorner().y, 766.0f) << "entering at the bottom";
    // Centred on the screen and shifted right by 0.15 of its width.
    EXPECT_FLOAT_EQ(FirstCorner().x, std::floor(0.15f * 1024 + (1024 - world.m_vScrollExtent.x) / 2) + 0.5f);
    EXPECT_EQ(m_text.Engine().m_draws.front().color, 0xFFFFFFFFu) << "white";
    EXPECT_EQ(world.m_bScrollIntro, 1);

    Frame((766.0 - 1.0) / 2); // below 0 the entry is over
    EXPECT_FLOAT_EQ(world.m_fScrollPos, 1.0f);
    EXPECT_EQ(TextsDrawn(), 1);
    Frame(1.0);
    EXPECT_FLOAT_EQ(world.m_fScrollPos, -1.0f);
    EXPECT_EQ(world.m_bScrollIntro, 0);

    // The text now ends at -100 + 840 = 740, above the bottom at 768, so the next copy is drawn
    // too, at 1124.
    Frame((100.0 - 1.0) / 2); // at -100 the text's end is on the screen
    EXPECT_FLOAT_EQ(world.m_fScrollPos, -100.0f);
    EXPECT_EQ(TextsDrawn(), 2) << "the text and the copy after it";
    EXPECT_FLOAT_EQ(FirstCorner().y, half - 100.0f);

    // The position would reach -1230 and becomes 1218. The copy on the screen does not jump: -6 is
    // 1224 after the old position and 1224 before the new one.
    Frame((half + 6.0 - 100.0) / 2); // to -half - 6, which is one period back: half - 6
    EXPECT_FLOAT_EQ(world.m_fScrollPos, half - 6.0f);
    EXPECT_EQ(TextsDrawn(), 2) << "the copy before it, and the text below the screen";
    EXPECT_FLOAT_EQ(FirstCorner().y, half - 6.0f);
}

TEST_F(CreditsTest, LegalLinesWithTheirLinksAndHeights)
{
    AddLanguage("en", {"last", "Title"});
    AddPart("en", ".copyrights",
            {"@https://example.org/a", "@file:///etc/passwd", "Plain|two lines",
             "a line long enough to wrap once the width is taken"});
    Load();
    CHiddenObjectsWorld& world = m_text.World();
    ASSERT_EQ(world.Load_Legals(LANGUAGE_EN), 0);
    std::vector<LegalLine*> lines;
    // The list keeps the place of the walk itself, so a second walk must not start inside this
    // one. An entry is a pointer stored as an integer, and 0 ends the walk.
    for (uintptr_t v = world.m_listLegals.GetFirst(); v; v = world.m_listLegals.GetNext())
        lines.push_back(reinterpret_cast<LegalLine*>(v));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]->m_bLink, 1);
    // The leading @ marks a link and is not part of the text.
    EXPECT_EQ(std::u16string(lines[0]->m_wszText), u"https://example.org/a");
    EXPECT_EQ(std::u16string(lines[0]->m_wszLink), u"https://example.org/a");
    EXPECT_EQ(lines[1]->m_bLink, 1);
    EXPECT_EQ(std::u16string(lines[1]->m_wszLink), u"") << "only web addresses are opened";
    EXPECT_EQ(lines[2]->m_bLink, 0);
    EXPECT_EQ(std::u16string(lines[2]->m_wszText), u"Plain\ntwo lines");
    // 1024 - 200 - 102.4 leaves 721: 24 characters a line.
    EXPECT_EQ(std::u16string(lines[3]->m_wszText), u"a line long enough to\nwrap once the width is\ntaken");
    float height = 0.0f;
    for (const LegalLine* line : lines)
        height += line->m_vExtent.y;
    // The two links take one line each, the bar splits the third string in two and the fourth
    // wraps into three: 7 lines, 210 units.
    EXPECT_FLOAT_EQ(height, 30.0f * (1 + 1 + 2 + 3));
    EXPECT_FLOAT_EQ(world.m_vScrollExtent.y, height);
    // The legal texts start at the top, where the credits start below the screen.
    EXPECT_FLOAT_EQ(world.m_fScrollPos, 0.0f);

    // The pointers gathered in lines are not used after this call.
    world.Unload_Legals();
    EXPECT_EQ(world.m_listLegals.GetFirst(), 0u);
    EXPECT_LT(world.Load_Legals(LANGUAGE_FR), 0) << "no such file";
}

TEST_F(CreditsTest, MoreGamesStringsStandAlone)
{
    AddLanguage("en", {"last", "Title"});
    AddPart("en", ".moregames", {"first game", "second game"});
    Load();
    CHiddenObjectsWorld& world = m_text.World();
    ASSERT_EQ(world.Load_MoreGames(LANGUAGE_EN), 0);
    EXPECT_EQ(std::u16string(GetStringFromTable(1, STRING_TABLE_MORE_GAMES, m_text.Data())), u"second game");
    // The file holds strings 0 and 1, so index 2 is just past its end and gives the placeholder.
    EXPECT_EQ(std::u16string(GetStringFromTable(2, STRING_TABLE_MORE_GAMES, m_text.Data())), MISSING_STRING);
    // The same index in the main table still gives the main string, so loading one table leaves
    // the other as it was.
    EXPECT_EQ(std::u16string(GetStringFromTable(1, STRING_TABLE_MAIN, m_text.Data())), u"Title");
    world.Unload_MoreGames();
    EXPECT_EQ(std::u16string(GetStringFromTable(0, STRING_TABLE_MORE_GAMES, m_text.Data())), MISSING_STRING);
}

} // namespace
