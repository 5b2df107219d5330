/*
 * Checks the two built-in settings texts, one for the engine and one for the game, from two sides.
 * The first test reads sample keys through CMemoryParameterFile, so it covers the numbers and
 * strings a caller gets. The second looks at the raw bytes and lines: byte order mark, line ends,
 * terminator and the frame around the section headers. A change to either text has to keep both,
 * and a new section also changes the counts in the second test.
 */
#include "core/DefaultSettingsTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/MemoryParameterFile.h"
#include "core/PackerFile.h"

namespace {

TEST(DefaultSettingsTexts, KeysReadThroughTheReader)
{
    const SettingsText engineText = GetEngineDefaultsText();
    const SettingsText gameText = GetGameDefaultsText();
    const CMemoryParameterFile engine(engineText.m_pData, engineText.m_nSize);
    const CMemoryParameterFile game(gameText.m_pData, gameText.m_nSize);

    // The reads pass -1 as the default, a value that no key expected to be found holds, so a lost
    // key shows up as a mismatch. The last row uses it the other way round: there -1 is the proof
    // that the key is not found under PATH.
    struct IntCase {
        const CMemoryParameterFile* reader;
        const char16_t* section;
        const char16_t* key;
        int32_t expected;
    } ints[] = {
        {&engine, u"WORLD", u"ASK_ME_ON_START", 0},
        {&engine, u"WORLD", u"WIDTH", 1024},
        {&engine, u"WORLD", u"SLEEP_TIMER", 0}, // given twice, the first wins
        {&engine, u"LIGHT", u"LIGHT_1_TYPE", 1},
        {&engine, u"LIGHT", u"LIGHT_2_ENABLE", 0},
        {&engine, u"FOG", u"FOG_COLOR_G", 221},
        {&engine, u"GAMMA_CORRECTION", u"GAMMA_INITIAL", 128},
        {&engine, u"STENCIL_SHADOW", u"STENCIL_SHADOW", 1},
        {&game, u"CAMERA", u"DEFAULT_WIN32_WIDTH", 1024},
        {&game, u"CAMERA", u"DEFAULT_FLASHAS3_FULLSCREEN", 1},
        {&game, u"MAIN_FONT", u"LOAD_FONT_TYPE", 1},
        {&game, u"LOADING", u"LOADING_SMALL_POS_X", 938},
        {&game, u"MENU_DIALOG", u"NAV_NEXT_EX_BUTTON_SIZE_POS_X", 838},
        {&game, u"MORE_GAMES", u"MORE_GAMES_COUNT", 18},
        {&game, u"MORE_GAMES", u"MORE_GAMES_18_ROW", 1},
        {&game, u"MORE_GAMES", u"MORE_GAMES_18_LINE", 4},
        // Keys of one section are not found in another.
        {&game, u"PATH", u"DEFAULT_WIN32_WIDTH", -1},
    };
    for (const auto& c : ints)
        EXPECT_EQ(c.reader->GetInt(c.section, c.key, -1), c.expected) << "int case " << (&c - ints);

    // The comparison is exact, so the parser has to end on the same float as the literal: 0.005
    // must read as 0.005f and not as a neighbouring value.
    struct FloatCase {
        const CMemoryParameterFile* reader;
        const char16_t* section;
        const char16_t* key;
        float expected;
    } floats[] = {
        {&engine, u"CAMERA", u"VIEW_NEAR_DISTANCE_SCREEN", -1000.0f},
        {&engine, u"LIGHT", u"LIGHT_1_POS_Z", -5000.0f},
        {&engine, u"FOG", u"FOG_START", 1000.0f}, // tab before the "="
        {&engine, u"FOG", u"FOG_DENSITY", 1.0f},
        {&game, u"CAMERA", u"AUTO_CENTER_SPEED", 0.005f},
        {&game, u"STARS", u"STARS_FADE_IN_SPEED", 0.0003f},
        {&game, u"HINT", u"TIMER_POS_Y", 738.0f},
    };
    for (const auto& c : floats)
        EXPECT_EQ(c.reader->GetFloat(c.section, c.key, -1.0f), c.expected) << "float case " << (&c - floats);

    // GetString keeps the remark that follows a value, whereas GetInt on the same LIGHT_1_TYPE key
    // gives plain 1.
    struct StringCase {
        const CMemoryParameterFile* reader;
        const char16_t* section;
        const char16_t* key;
        const char16_t* expected;
    } strings[] = {
        {&engine, u"LIGHT", u"LIGHT_1_TYPE", u"1 // 0=DIRECTIONAL, 1=POINT"},
        {&engine, u"GAMMA_CORRECTION", u"GAMMA_CORRECT_BLUE", u"0 //  [0..255]"},
        {&game, u"PATH", u"APP_NAME", u"Tarvimond"},
        {&game, u"LOGOS_INTRO", u"LOGO_TEXTURE_001_WIN32", u""},
        {&game, u"LOGOS_INTRO", u"LOGO_TEXTURE_002_WIN32", u"VESTRA"},
        {&game, u"LOGOS_INTRO", u"LOGO_TEXTURE_ZIRAK_PERVANO",
         u"textures.Desktop/logo_developpeurs.zirak_pervano.1024x768.jpg"},
        {&game, u"MAIN_FONT", u"MAIN_FONT_CHARSET_TEXTURE_PATH", u"fonts/times.desktop.%d.png"},
        {&game, u"TEXTURES", u"SCREENSHOT_1024x1024_TEXTURE", u"textures/screenshot.1024x1024.png"},
        {&game, u"MORE_GAMES", u"PLATFORM_TEXTURE_FILE_NAME_IPAD", u"textures.Embedded/logo.appstore.256x64.png"},
        {&game, u"MORE_GAMES", u"MORE_GAMES_2_APP_NAME", u"Tarvimond"},
        {&game, u"MUSIC", u"MUSIC_FILE_NAME", u"sounds/music.wav"},
    };
    for (const auto& c : strings) {
        char16_t out[MAX_PATH_CHARS];
        EXPECT_EQ(c.reader->GetString(c.section, c.key, u"missing", out, std::size(out)), ERR_OK)
            << "string case " << (&c - strings);
        EXPECT_EQ(std::u16string(out), c.expected) << "string case " << (&c - strings);
    }
}

// Splits at each CRLF and drops the pair. The views point into the text itself, so they are valid
// only as long as it is. A text that ends in CRLF gives no extra empty line, because start then
// equals the size and the loop ends: "a\r\n\r\nb\r\n" becomes "a", "" and "b". A last line without
// CRLF is still kept.
std::vector<std::string_view> Lines(const SettingsText& text)
{
    std::vector<std::string_view> lines;
    const std::string_view all(text.m_pData, text.m_nSize);
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = all.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(all.substr(start));
            break;
        }
        lines.push_back(all.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(DefaultSettingsTexts, LayoutOfBothTexts)
{
    const std::string rule(72, '/');
    const struct {
        SettingsText text;
        int sections;
    } texts[] = {{GetEngineDefaultsText(), 9}, {GetGameDefaultsText(), 19}};
    for (const auto& [text, sectionCount] : texts) {
        const std::string_view all(text.m_pData, text.m_nSize);
        // An empty text would make size() - 2 wrap around and substr throw, so a short text ends
        // the test here.
        ASSERT_GT(all.size(), 80u);
        EXPECT_EQ(all.substr(0, 3), "\xEF\xBB\xBF");
        EXPECT_EQ(all.substr(all.size() - 2), "\r\n");
        // The terminator lies one past m_nSize and is not counted in it; the loop below makes sure
        // that no NUL comes earlier.
        EXPECT_EQ(text.m_pData[text.m_nSize], '\0');
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] == '\n') {
                EXPECT_TRUE(i > 0 && all[i - 1] == '\r') << "bare LF at " << i;
            }
            if (all[i] == '\r') {
                EXPECT_TRUE(i + 1 < all.size() && all[i + 1] == '\n') << "bare CR at " << i;
            }
            EXPECT_NE(all[i], '\0') << "NUL at " << i;
        }

        // Every section: rule line, blank, header, dashes as long as the header, blank.
        const std::vector<std::string_view> lines = Lines(text);
        EXPECT_EQ(lines[0].substr(3), rule);
        int sections = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = lines[i];
            if (line.empty() || line.front() != '[')
                continue;
            ++sections;
            // These two asserts keep i - 2 and i + 2 inside the vector.
            ASSERT_GE(i, 2u);
            ASSERT_LT(i + 2, lines.size());
            EXPECT_EQ(lines[i - 2], rule) << line;
            EXPECT_EQ(lines[i - 1], "") << line;
            // For [FOG], five characters with its brackets, the next line has to be five dashes.
            EXPECT_EQ(lines[i + 1], std::string(line.size(), '-')) << line;
            EXPECT_EQ(lines[i + 2], "") << line;
        }
        EXPECT_EQ(sections, sectionCount);
    }
}

} // namespace
