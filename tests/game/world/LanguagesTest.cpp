// The game world's main font, languages and strings at Load, and its language changes, on the
// recording renderer with a fixed-width charset font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/world/RawHeader.h"
#include "tests/game/world/TestCharset.h"
#include "tests/game/world/TextWorld.h"
#include "tests/support/ScopedEnv.h"
#include "ui/text/LanguageDescriptor.h"
#include "ui/text/StringTable.h"
#include "ui/text/VorelFontCharset.h"

namespace {

// Two entries: the string counts and the indices checked below depend on this number.
const std::vector<std::string> kCommons = {"common zero", "common one"};

// The system language comes from the locale environment alone.
class SystemLocale {
public:
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are passed as null; a value from
    // the machine running the test would otherwise hide the language given here.
    explicit SystemLocale(const char* lang)
        : m_all("LC_ALL", nullptr), m_messages("LC_MESSAGES", nullptr), m_lang("LANG", lang)
    {
    }

private:
    // The settings last as long as these members, so a SystemLocale has to be a named local that
    // is still alive when Load runs.
    ScopedEnv m_all, m_messages, m_lang;
};

// Nothing is loaded in advance: a test fills the archives, then calls Load itself. AddFont goes
// before AddLanguage, because the strings are written with the codes that AddFont works out.
class LanguagesTest : public ::testing::Test {
protected:
    // The test charset font with its symbols in the main archive.
    void AddFont(const std::vector<TestCharsetPage>& pages = LatinCyrillicPages())
    {
        m_pages = pages;
        m_codes = TestCharsetCodes(pages);
        AddTestCharset(m_text.Archive(), pages);
        m_text.Archive().Add("strings/_symbols.utf8.indexed.ucs2.raw", TestSymbols(m_codes));
    }
    // The position of a main string is its index in the table: "last" is string 0 and the title
    // string 1.
    void AddLanguage(const std::string& code, const std::vector<std::string>& main = {"last", "Title"},
                     const std::vector<std::string>& commons = kCommons)
    {
        TextWorld::AddLanguage(m_text.Archive(), code, main, commons, &m_codes);
    }
    // The cast holds only because these tests load a charset font as the main font.
    CVorelFontCharset* Font() { return static_cast<CVorelFontCharset*>(m_text.World().m_pMainFont); }
    std::u16string Title()
    {
        // GetString gets the buffer's size along with it, and the return copies the text into a
        // string before the array goes out of scope.
        char16_t title[260];
        m_text.World().GetString(u"Tpx Saga", u"default", title, 260);
        return title;
    }

    TextWorld m_text;
    std::vector<TestCharsetPage> m_pages;
    FontCodeMap m_codes;
};

TEST_F(LanguagesTest, TheStartingLanguage)
{
    // The cases cover the order of choice: the stored language, then the system's, then the lowest
    // id available. With only "de" and "it" present, Russian stored and a French system, the first
    // two fail and id 3, "de", is taken.
    struct Case {
        const char* name;
        std::vector<std::string> whole;   // languages with both files
        std::vector<std::string> partial; // languages whose commons file is missing or broken
        int32_t stored;
        const char* lang;
        int32_t expected;
        bool locked;
    };
    const Case cases[] = {
        {"the stored language", {"en", "fr"}, {}, LANGUAGE_FR, "de_DE.UTF-8", LANGUAGE_FR, true},
        {"the system's, the stored one missing", {"en", "fr"}, {}, 3, "fr_FR.UTF-8", LANGUAGE_FR, false},
        {"the lowest available, the system's missing", {"de", "it"}, {}, LANGUAGE_RU, "fr_FR.UTF-8", 3, false},
        {"Belgian Dutch gives English", {"en", "nl"}, {}, LANGUAGE_RU, "nl_BE.UTF-8", LANGUAGE_EN, false},
        {"Dutch of the Netherlands", {"en", "nl"}, {}, LANGUAGE_RU, "nl_NL.UTF-8", 9, false},
        {"a language without commons is not offered", {"en"}, {"fr"}, LANGUAGE_FR, "fr_FR.UTF-8", LANGUAGE_EN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each pass and gone at its end, so no case sees the locale of another.
        SystemLocale locale(c.lang);
        // A world of its own for each case, not the fixture's: languages added for an earlier case
        // would still be in the archive and change the choice.
        TextWorld text;
        const std::vector<TestCharsetPage> pages = LatinCyrillicPages();
        const FontCodeMap codes = TestCharsetCodes(pages);
        AddTestCharset(text.Archive(), pages);
        text.Archive().Add("strings/_symbols.utf8.indexed.ucs2.raw", TestSymbols(codes));
        for (const std::string& code : c.whole)
            TextWorld::AddLanguage(text.Archive(), code, {"last", "Title " + code}, kCommons, &codes);
        // Only the main strings are written, so the commons file of these languages is missing.
        for (const std::string& code : c.partial)
            TextWorld::AddStrings(text.Archive(), "strings/_strings." + code, {"last", "Title " + code}, &codes);
        // The world is made before Load, so that the stored language can be put into its game data
        // where Load finds it.
        CHiddenObjectsWorld& world = text.Make();
        world.m_GameData.m_nLanguage = c.stored;
        // Set in all cases, so a 0 afterwards shows that Load cleared it. It survives only where
        // the stored language itself was used.
        world.m_GameData.m_bLanguageLocked = 1;
        ASSERT_EQ(text.Load(), 0) << Utf16ToUtf8(text.LastError());
        const GameData& gd = world.m_GameData;
        EXPECT_EQ(gd.m_nLanguage, c.expected);
        EXPECT_EQ(gd.m_bLanguageLocked != 0, c.locked);
        // Languages with only one of their two files must not be counted.
        EXPECT_EQ(gd.m_nLanguagesAvailable, c.whole.size());
        for (const std::string& code : c.partial)
            for (int32_t id = 0; id < LANGUAGE_COUNT; ++id)
                if (Utf8ToUtf16(code) == g_aLanguages[id].m_pszCode) {
                    // Codes are matched to ids through g_aLanguages, since the availability flags
                    // are indexed by id.
                    EXPECT_EQ(gd.m_abLanguageAvailable[id], 0);
                }
    }
}

TEST_F(LanguagesTest, ABrokenStringsFileLeavesItsLanguageOut)
{
    // The system asks for French, so French would be the starting language if its broken file were
    // accepted.
    SystemLocale locale("fr_FR.UTF-8");
    AddFont();
    AddLanguage("en");
    // The main strings are whole, which leaves the commons as the only reason to drop French.
    TextWorld::AddStrings(m_text.Archive(), "strings/_strings.fr", {"last", "Titre"}, &m_codes);
    // Commons with an offset beyond the text.
    m_text.Archive().Add("strings/_strings.fr.commons.utf8.indexed.ucs2.raw",
                         StringsFileWriter::Raw(2, 2, 2, 1, {'a', 0}, {7}));
    // One broken language is no error as long as another is left: Load succeeds and falls back to
    // English.
    ASSERT_EQ(m_text.Load(), 0);
    EXPECT_EQ(m_text.Game().m_abLanguageAvailable[LANGUAGE_FR], 0);
    EXPECT_EQ(m_text.Game().m_nLanguage, LANGUAGE_EN);
}

TEST_F(LanguagesTest, NoLanguageFailsTheLoad)
{
    // Font and symbols are in place, so the lack of a language is what makes Load fail.
    AddFont();
    EXPECT_LT(m_text.Load(), 0);
    EXPECT_EQ(m_text.LastError(), RAW_ERROR_MISSING);
}

TEST_F(LanguagesTest, TheTableMergesMainAndCommonsAndTheTitleIsUnicode)
{
    SystemLocale locale("ru_RU.UTF-8");
    AddFont();
    // English has four main strings and Russian two, so the change further down also changes the
    // size of the table.
    AddLanguage("en", {"last", "Title", "two", "three"});
    AddLanguage("ru", {"last", "\xD0\x97\xD0\xB0\xD0\xB3\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB8\xD0\xB5"}); // "Заглавие"
    ASSERT_EQ(m_text.Load(), 0);
    const GameData& gd = m_text.Game();
    EXPECT_EQ(gd.m_nLanguage, LANGUAGE_RU);
    // The title comes back as Unicode, with U+0417 as its first letter, although the table holds
    // the font's code for that letter, as the next check shows.
    EXPECT_EQ(Title(), u"\u0417\u0430\u0433\u043B\u0430\u0432\u0438\u0435");
    // Indexed strings hold the font's codes: page 1 for Cyrillic.
    EXPECT_EQ(GetStringFromTable(1, STRING_TABLE_MAIN, m_text.Data())[0], 0x100 + 0x17);
    EXPECT_EQ(std::count(TextWorld::g_events.begin(), TextWorld::g_events.end(), APP_EVENT_LANGUAGE), 2);

    ASSERT_EQ(m_text.World().LoadLanguage(LANGUAGE_EN), 0);
    // Four main strings and two commons. The commons follow the main strings, so common string n
    // has the index 4 + n here: "common zero" is 4 and "common one" is 5.
    EXPECT_EQ(gd.m_nStringsCount, 6);
    EXPECT_EQ(gd.m_nCommonsCount, 2);
    EXPECT_EQ(std::u16string(GetStringFromTable(3, STRING_TABLE_MAIN, m_text.Data())), u"three");
    EXPECT_EQ(std::u16string(GetStringFromTable(4, STRING_TABLE_MAIN, m_text.Data())), u"common zero");
    EXPECT_EQ(std::u16string(GetStringFromTable(5, STRING_TABLE_MAIN, m_text.Data())), u"common one");
    EXPECT_EQ(Title(), u"Title");
}

TEST_F(LanguagesTest, AFailedLanguageKeepsTheOldTable)
{
    SystemLocale locale("en_US.UTF-8");
    AddFont();
    AddLanguage("en");
    // Main strings without commons: the load of this language can fail after its first file was
    // found, and the English table must still be whole then.
    TextWorld::AddStrings(m_text.Archive(), "strings/_strings.de", {"letzte", "Titel"}, &m_codes);
    AddLanguage("fr", {"only one"});
    ASSERT_EQ(m_text.Load(), 0);
    // Cleared after Load, so the events checked below come from the language changes alone.
    TextWorld::g_events.clear();
    CHiddenObjectsWorld& world = m_text.World();
    EXPECT_LT(world.LoadLanguage(3), 0) << "its commons file is missing";
    EXPECT_EQ(world.m_GameData.m_nLanguage, LANGUAGE_EN);
    EXPECT_EQ(Title(), u"Title");
    // A failed change must not announce a new language, as whoever acts on the event would do so
    // with the old table still in use.
    EXPECT_TRUE(TextWorld::g_events.empty());

    ASSERT_EQ(world.LoadLanguage(LANGUAGE_FR), 0);
    // After the one main string, index 1 of the merged table is "common zero". The title has to be
    // reported as missing and not be filled with that string.
    EXPECT_EQ(Title(), MISSING_STRING) << "one main string has no title";
    EXPECT_EQ(TextWorld::g_events, std::vector<int32_t>{APP_EVENT_LANGUAGE});
}

TEST_F(LanguagesTest, PagesFollowTheLanguageAndComeBackFromTheirArchive)
{
    SystemLocale locale("en_US.UTF-8");
    // Masks 1 (Latin), 2 (Russian) and 3 (both); the pictures only in the external archive.
    std::vector<TestCharsetPage> pages = LatinCyrillicPages(1);
    // Page 2 belongs to both languages and should stay loaded through the changes; the count of
    // picture loads at the end depends on it.
    pages.push_back(TestCharsetPage{3, {u'0', u'1'}});
    m_pages = pages;
    m_codes = TestCharsetCodes(pages);
    // The charset and symbols go into the main archive by hand, because AddTestCharset is given a
    // single archive and the pictures have to be in the external one.
    m_text.Archive().Add("fonts/times.desktop.charset", TestCharsetFile(pages));
    m_text.Archive().Add("strings/_symbols.utf8.indexed.ucs2.raw", TestSymbols(m_codes));
    for (size_t p = 0; p < pages.size(); ++p)
        m_text.External().Add("fonts/times.desktop." + std::to_string(p) + ".png", TestPagePicture());
    TextWorld::AddLanguage(m_text.External(), "en", {"last", "Title"}, kCommons, &m_codes);
    TextWorld::AddLanguage(m_text.External(), "ru", {"last", "Title"}, kCommons, &m_codes);
    ASSERT_EQ(m_text.Load(), 0) << Utf16ToUtf8(m_text.LastError());
    CHiddenObjectsWorld& world = m_text.World();
    // The archive the pages came from is remembered, as pages dropped at one language change are
    // read from it again at a later one.
    EXPECT_EQ(world.m_GameData.m_pCharsetPagesPacker, &world.m_GameData.m_ExternalPak);

    // One flag per page, in page order. A page without a texture object counts as not created, the
    // same as one whose texture exists but is released.
    auto created = [this] {
        std::vector<bool> state;
        state.reserve(Font()->m_nPages);
        for (int32_t p = 0; p < Font()->m_nPages; ++p)
            state.push_back(Font()->GetTexture(p) && Font()->GetTexture(p)->IsCreated());
        return state;
    };
    // For English, page 0 (mask 1) and page 2 (mask 3) are created; page 1 (mask 2) is not.
    // Russian below swaps pages 0 and 1 and keeps page 2.
    EXPECT_EQ(created(), (std::vector<bool>{true, false, true}));
    // Taken after Load to leave its own reads out. If the shared page were read again at both
    // changes, the difference at the end would be 4 and not 2.
    const int loadsBefore = m_text.Engine().m_nPictureLoads;
    ASSERT_EQ(world.LoadLanguage(LANGUAGE_RU), 0) << Utf16ToUtf8(m_text.LastError());
    EXPECT_EQ(created(), (std::vector<bool>{false, true, true}));
    ASSERT_EQ(world.LoadLanguage(LANGUAGE_EN), 0) << Utf16ToUtf8(m_text.LastError());
    EXPECT_EQ(created(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(m_text.Engine().m_nPictureLoads - loadsBefore, 2) << "page 1, then page 0, each read again once";
}

TEST_F(LanguagesTest, BadFontDataFailsTheLoadWithItsText)
{
    struct Case {
        const char* name;
        bool charset;
        std::vector<size_t> pictures; // the page pictures stored
        const char* pattern;          // MAIN_FONT_CHARSET_TEXTURE_PATH, null for the compiled-in one
        bool symbols;
        const char16_t* error;
    };
    // A null error means that the load succeeds; u"" means that it fails and leaves no text. A
    // pattern needs exactly one %d and no other conversion: in a printf format %s would take the
    // page number for a pointer, a second conversion would read an argument not passed, and
    // without %d all pages would name one file.
    const Case cases[] = {
        {"the whole font", true, {0, 1}, nullptr, true, nullptr},
        {"no charset file", false, {0, 1}, nullptr, true, u"Missing file: fonts/times.desktop.charset"},
        {"no page 1", true, {0}, nullptr, true, u"Missing file: fonts/times.desktop.1.png"},
        {"no page 0", true, {1}, nullptr, true, u"Missing file: fonts/times.desktop.0.png"},
        {"no symbol file", true, {0, 1}, nullptr, false, RAW_ERROR_MISSING},
        {"a pattern with %s", true, {0, 1}, "fonts/times.desktop.%s.png", true, u""},
        {"a pattern with two %d", true, {0, 1}, "fonts/times.desktop.%d%d.png", true, u""},
        {"a pattern without %d", true, {0, 1}, "fonts/times.desktop.0.png", true, u""},
        {"a pattern with %x", true, {0, 1}, "fonts/times.desktop.%d.%x.png", true, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextWorld text;
        const std::vector<TestCharsetPage> pages = LatinCyrillicPages();
        const FontCodeMap codes = TestCharsetCodes(pages);
        if (c.charset)
            text.Archive().Add("fonts/times.desktop.charset", TestCharsetFile(pages));
        for (const size_t p : c.pictures)
            text.Archive().Add("fonts/times.desktop." + std::to_string(p) + ".png", TestPagePicture());
        if (c.symbols)
            text.Archive().Add("strings/_symbols.utf8.indexed.ucs2.raw", TestSymbols(codes));
        TextWorld::AddLanguage(text.Archive(), "en", {"last", "Title"}, kCommons, &codes);
        if (c.pattern) {
            // Written only for the pattern cases. The charset path names the file the test stored,
            // so the pattern is the only thing wrong.
            text.GameText().Section("MAIN_FONT");
            text.GameText().Key("MAIN_FONT_CHARSET_FILE_PATH", "fonts/times.desktop.charset");
            text.GameText().Key("MAIN_FONT_CHARSET_TEXTURE_PATH", c.pattern);
        }
        // Emptied before Load, so that in the u"" cases an empty text afterwards shows that Load
        // wrote none.
        text.Make().m_pWorldData->m_szLastError[0] = 0;
        const RESULT loaded = text.Load();
        EXPECT_EQ(loaded >= 0, c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(text.LastError(), std::u16string(c.error));
        }
        // The pages made before a failure are not left to the renderer.
        if (loaded < 0 && !text.World().m_pMainFont->GetTexture(0)) {
            // Checked only when the font no longer has page 0. In "no page 1", page 0 can be made
            // before the failure, and it must be gone from the renderer's texture list too; 0
            // means the list is empty.
            EXPECT_EQ(text.Engine().m_plistTextures.GetFirst(), 0u);
        }
    }
}

} // namespace
