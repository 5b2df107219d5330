// The more-games screen on the recording renderer with the fixed-width test font: the entries it
// reads and caps, the pages it lays out, and the clicks and navigation that open a detail text,
// turn the pages and ask for a game's web page.
#include "ui/screens/MoreGamesScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/PackedParameterFile.h"
#include "core/WideString.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DObject.h"
#include "platform/win32/WideChar.h"
#include "tests/support/TestFont.h"
#include "tests/ui/screens/MenuWorldDouble.h"
#include "tests/ui/screens/ScreenTestWorld.h"
#include "tools/datakit/SettingsTextWriter.h"
#include "ui/screens/PopupText.h"
#include "ui/text/StringTable.h"
#include "ui/text/SymbolTable.h"

namespace {

constexpr const char* MORE_GAMES_FILE = "HiddenObjects.MoreGames.Win32.ini";

// An atlas of 4 x 8 tiles of 200 x 200: with captions of the test font at 12 units, four columns
// and two rows fill a page of 1024 x 768 above the navigation band.
struct Atlas {
    uint16_t width = 800;
    uint16_t height = 1600;
    int32_t columns = 4;
    int32_t rows = 8;
};

struct Entry {
    bool enabled = true;
    std::string appName;
    std::string url = "https://example.org/game";
    // The atlas cell as the settings give it; empty: the next cell in order.
    std::string column, row;
};

class MoreGamesScreenTest : public ::testing::Test {
protected:
    MoreGamesScreenTest() : m_font(m_world.Data()), m_menu(m_world.Data())
    {
        GameData& gd = m_world.Game();
        FillBuiltInSymbols(gd.m_aSymbols);
        gd.m_vMenuFontSize = CVector2(16.0f, 16.0f);
        gd.m_vMoreGamesFontSize = CVector2(16.0f, 16.0f);
        gd.m_nPopupBorder = 100;
        gd.m_nTextFlags = FONT_DEFAULT_FLAGS;
        gd.m_bWebLinks = 1;
        StrCopyW(gd.m_wszAppName, APP_NAME_CHARS, u"Tarvimond");
        StrCopyW(gd.m_wszMainWebSiteUrl, URL_CHARS, u"https://example.org/");
        EXPECT_EQ(MakeTestFont(m_font), 0);
        gd.m_pFont = &m_font;
        m_compiledIn = m_world.Data()->m_pGameParams;
    }
    ~MoreGamesScreenTest() override
    {
        if (m_screen) {
            EXPECT_EQ(m_screen->Unload(), 0);
        }
        m_font.Release();
        GameData& gd = m_world.Game();
        gd.m_pFont = nullptr;
        gd.m_pMoreGamesText = nullptr;
        gd.m_pMoreGamesOffsets = nullptr;
        gd.m_pMoreGamesParams = nullptr;
        m_world.Data()->m_pGameParams = m_compiledIn;
    }

    // The game settings and the more-games file for these entries (numbered from 1), their
    // strings ("Game n" and its detail "About n#More on n"), then the screen's Load.
    RESULT Load(const std::vector<Entry>& entries, Atlas atlas = {}, int32_t count = -1)
    {
        SettingsTextWriter game, moreGames;
        game.Section("MORE_GAMES");
        game.Key("MORE_GAMES_TEXTURE_FILE_NAME_WIN32", "textures.Desktop/more_games.png");
        game.Key("MORE_GAMES_ROW_COUNT", std::to_string(atlas.columns));
        game.Key("MORE_GAMES_LINE_COUNT", std::to_string(atlas.rows));
        game.Key("MORE_GAMES_COUNT", std::to_string(count < 0 ? static_cast<int32_t>(entries.size()) : count));
        moreGames.Section("MORE_GAMES");
        moreGames.Key("ENABLE_MORE_GAMES", "1");
        std::vector<std::u16string> strings;
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            game.Key("MORE_GAMES_" + n + "_ROW", entries[i].column.empty() ? std::to_string(i % 4) : entries[i].column);
            game.Key("MORE_GAMES_" + n + "_LINE", entries[i].row.empty() ? std::to_string(i / 4 % 8) : entries[i].row);
            game.Key("MORE_GAMES_" + n + "_APP_NAME", entries[i].appName.empty() ? "Game" + n : entries[i].appName);
            moreGames.Key("MORE_GAMES_" + n + "_ENABLE", entries[i].enabled ? "1" : "0");
            moreGames.Key("MORE_GAMES_" + n + "_URL", entries[i].url);
            strings.push_back(Utf8ToUtf16("Game " + n));
            strings.push_back(Utf8ToUtf16("About " + n + "#More on " + n));
        }
        m_gameText = game.Text();
        m_gameParams = std::make_unique<CMemoryParameterFile>(m_gameText.data(), m_gameText.size());
        m_world.Data()->m_pGameParams = m_gameParams.get();

        PakWriter pak;
        pak.Add(MORE_GAMES_FILE, moreGames.Text());
        pak.Add("textures.Desktop/more_games.png", std::string_view("p"));
        m_world.Engine().m_fakePictures[u"textures.Desktop/more_games.png"] = {atlas.width, atlas.height, 32};
        m_world.UseArchive(pak);
        WorldData* wd = m_world.Data();
        m_moreGames =
            std::make_unique<CPackedParameterFile>(u"HiddenObjects.MoreGames.Win32.ini", &LookupEntry, &wd->m_Packer);
        GameData& gd = m_world.Game();
        gd.m_pMoreGamesParams = m_moreGames.get();
        SetStrings(strings);

        m_screen = std::make_unique<CMoreGamesScreen>(wd, &m_menu);
        return m_screen->Load();
    }
    void SetStrings(const std::vector<std::u16string>& strings)
    {
        m_text.clear();
        m_offsets.clear();
        for (const std::u16string& s : strings) {
            m_offsets.push_back(static_cast<uint16_t>(m_text.size()));
            m_text += s;
            m_text += u'\0';
        }
        GameData& gd = m_world.Game();
        gd.m_pMoreGamesText = m_text.data();
        gd.m_pMoreGamesOffsets = m_offsets.data();
        gd.m_nMoreGamesCount = static_cast<int32_t>(strings.size());
    }

    std::vector<C3DContainer*> Children(C3DContainer* node) const
    {
        std::vector<C3DContainer*> out;
        for (const PointerListNode* n = node->m_listChildren.Head(); n; n = n->m_pNext)
            out.push_back(reinterpret_cast<C3DContainer*>(n->m_nValue));
        return out;
    }
    // The entries of each page's tiles.
    std::vector<std::vector<uint32_t>> Pages() const
    {
        std::vector<std::vector<uint32_t>> pages;
        for (C3DContainer* page : Children(m_screen->m_pPagesContainer)) {
            pages.emplace_back();
            for (C3DContainer* tile : Children(page))
                pages.back().push_back(tile->GetId());
        }
        return pages;
    }
    C3DContainer* Tile(int32_t page, int32_t slot) const
    {
        return Children(Children(m_screen->m_pPagesContainer).at(page)).at(slot);
    }

    // One frame of the world's Move: the navigation input (which the dialog keeps for the
    // frame), and a click that pressed and released at a point.
    void Frame(int32_t navigation = 0, const CVector3* click = nullptr)
    {
        WorldData* wd = m_world.Data();
        m_menu.dialog.navigation = navigation;
        wd->m_abMouseReleased[0] = click ? 1 : 0;
        if (click) {
            wd->m_vMouseDown = CVector2(click->x, click->y);
            wd->m_vMouse = CVector2(click->x, click->y);
        }
        m_screen->Update();
        wd->m_abMouseReleased[0] = 0;
    }
    void ClickTile(int32_t page, int32_t slot)
    {
        CVector3 at;
        Tile(page, slot)->GetPosition(&at);
        Frame(0, &at);
    }

    ScreenTestWorld m_world;
    CVorelFont m_font;
    MenuWorldDouble m_menu;
    std::string m_gameText;
    std::unique_ptr<CMemoryParameterFile> m_gameParams;
    CParameterReader* m_compiledIn = nullptr;
    std::unique_ptr<CPackedParameterFile> m_moreGames;
    std::u16string m_text;
    std::vector<uint16_t> m_offsets;
    std::unique_ptr<CMoreGamesScreen> m_screen;
};

std::vector<Entry> Entries(size_t count) { return std::vector<Entry>(count); }

TEST_F(MoreGamesScreenTest, VisibleEntriesFillPagesRowByRow)
{
    // 18 entries, the second of them this game: 17 tiles, 8 to a page.
    std::vector<Entry> entries = Entries(18);
    entries[1].appName = "Tarvimond";
    ASSERT_EQ(Load(entries), 0);
    EXPECT_EQ(m_screen->m_nColumns, 4);
    EXPECT_EQ(m_screen->m_nRows, 2);
    EXPECT_EQ(m_screen->m_nPageCount, 3);
    const std::vector<std::vector<uint32_t>> expected = {
        {0, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}, {17}};
    EXPECT_EQ(Pages(), expected);
    EXPECT_EQ(m_screen->m_pEntries[1].m_bEnabled, 0) << "this game has no tile";

    // Cells of 1.25 x 200 by 1.1 x (6 + 200 + 12), the page centred above the navigation band.
    CVector3 first, second, below;
    Tile(0, 0)->GetPosition(&first);
    Tile(0, 1)->GetPosition(&second);
    Tile(0, 4)->GetPosition(&below);
    EXPECT_FLOAT_EQ(second.x - first.x, 250.0f);
    EXPECT_FLOAT_EQ(below.y - first.y, 1.1f * 218.0f);
    EXPECT_FLOAT_EQ(first.x, (1024.0f - 3 * 250.0f) / 2.0f);
    EXPECT_FLOAT_EQ(first.y, (768.0f - 1.1f * 218.0f) / 2.0f - 72.0f - 6.0f);
    // Only the first page shows.
    const std::vector<C3DContainer*> pages = Children(m_screen->m_pPagesContainer);
    EXPECT_TRUE(pages[0]->IsVisible());
    EXPECT_FALSE(pages[1]->IsVisible());
    EXPECT_FALSE(pages[2]->IsVisible());
}

TEST_F(MoreGamesScreenTest, PagesAndEntriesAreBounded)
{
    struct Case {
        const char* name;
        Atlas atlas;
        size_t entries;
        int32_t count; // MORE_GAMES_COUNT, -1 for the entries'
        uint16_t screen;
        RESULT result;
        int32_t entryCount;
        int32_t pages;
    };
    const Case cases[] = {
        {"no atlas columns", {800, 1600, 0, 8}, 5, -1, 0, ERR_FAILED, 0, 0},
        {"no atlas rows", {800, 1600, 4, 0}, 5, -1, 0, ERR_FAILED, 0, 0},
        {"no entry", {}, 0, 0, 0, ERR_FAILED, 0, 0},
        {"a picture without pixels", {0, 0, 4, 8}, 5, -1, 0, ERR_FAILED, 0, 0},
        {"300 entries are read as 256", {}, 300, -1, 0, 0, 256, 32},
        {"a screen too small for a tile still has one a page", {}, 5, -1, 100, 0, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldData* wd = m_world.Data();
        if (c.screen) {
            // The navigation band goes with the screen.
            wd->m_wRealWidth = wd->m_wRealHeight = c.screen;
            m_menu.dialog.m_vNavClose.y = c.screen;
        }
        EXPECT_EQ(Load(Entries(c.entries), c.atlas, c.count), c.result);
        if (c.result == 0) {
            EXPECT_EQ(m_screen->m_nEntryCount, c.entryCount);
            EXPECT_EQ(m_screen->m_nPageCount, c.pages);
        }
        EXPECT_EQ(m_screen->Unload(), 0);
        m_screen.reset();
        wd->m_wRealWidth = 1024;
        wd->m_wRealHeight = 768;
        m_menu.dialog.m_vNavClose.y = 696.0f;
    }
}

// An entry whose cell lies outside the atlas's columns and rows names no picture: it gets no tile,
// and the log names it. A number past 32 bits reads as the largest one, the last an overflow away.
TEST_F(MoreGamesScreenTest, AnEntryWhoseCellIsOutsideTheAtlasIsDisabled)
{
    std::vector<Entry> entries = Entries(7);
    entries[1].column = "4";
    entries[2].row = "8";
    entries[3].column = "-1";
    entries[4].row = "99999999999";
    entries[5].column = "2147483647";
    entries[6].column = "3";
    entries[6].row = "7";
    StrCopyW(m_world.Data()->m_szLogPath, MAX_PATH_CHARS, m_world.Folder().WindowsPath("game.log").c_str());
    ASSERT_EQ(Load(entries), 0);
    EXPECT_EQ(Pages(), (std::vector<std::vector<uint32_t>>{{0, 6}}));
    for (int32_t i = 1; i <= 5; ++i)
        EXPECT_EQ(m_screen->m_pEntries[static_cast<size_t>(i)].m_bEnabled, 0) << "entry " << i;
    // The last cell of the atlas is still one.
    C3DObject* mesh = m_screen->m_pTileMesh;
    mesh->Lock();
    float uv[2];
    mesh->GetVertexUV0(uv, 4 * 6 + 3);
    mesh->Finalize(false);
    EXPECT_FLOAT_EQ(uv[0], 1.0f);
    EXPECT_FLOAT_EQ(uv[1], 1.0f);

    std::ifstream file(m_world.Folder().Path() / "game.log");
    std::stringstream text;
    text << file.rdbuf();
    const std::string log = text.str();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5) << log;
    EXPECT_NE(log.find("entry 2 disabled: cell 4, 0 is not in the 4 x 8 atlas"), std::string::npos) << log;
    EXPECT_NE(log.find("entry 5 disabled: cell 0, 2147483647 is not in the 4 x 8 atlas"), std::string::npos) << log;
}

TEST_F(MoreGamesScreenTest, CaptionsAreCutAndOnlyWebAddressesCount)
{
    std::vector<Entry> entries = Entries(6);
    entries[1].url = "file:///etc/passwd";
    entries[2].url = "javascript:alert(1)";
    entries[3].url = "";
    entries[4].url = "https://example.org/" + std::string(300, 'a');
    entries[5].enabled = false;
    ASSERT_EQ(Load(entries), 0);
    SetStrings({u"A caption far longer than a tile has room for", u"detail"});
    ASSERT_EQ(m_screen->Unload(), 0);
    ASSERT_EQ(m_screen->Load(), 0);
    const CMoreGamesEntry* e = m_screen->m_pEntries.get();
    EXPECT_EQ(std::u16string(e[0].m_wszCaption), u"A caption far longer than a til");
    EXPECT_EQ(std::u16string(e[0].m_wszUrl), u"https://example.org/game");
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(e[i].m_wszUrl[0], 0) << "entry " << i;
    EXPECT_EQ(std::u16string(e[1].m_wszCaption), MISSING_STRING) << "beyond the strings";
    EXPECT_EQ(e[5].m_bEnabled, 0);
    // The widest caption, 31 units of 12, widens the cells to two a row: five tiles, two pages.
    EXPECT_EQ(m_screen->m_nColumns, 2);
    EXPECT_EQ(m_screen->m_nPageCount, 2);
}

TEST_F(MoreGamesScreenTest, ATileOpensItsDetailWhosePlatformButtonAsksForItsPage)
{
    std::vector<Entry> entries = Entries(10);
    entries[9].url = "file:///etc/passwd";
    ASSERT_EQ(Load(entries), 0);
    ASSERT_EQ(m_screen->m_nPageCount, 2);

    // Next and previous turn the pages, and stop at either end.
    Frame(NAV_PREVIOUS);
    EXPECT_EQ(m_screen->m_nPage, 0);
    Frame(NAV_NEXT_WITH_CLOSE);
    EXPECT_EQ(m_screen->m_nPage, 1);
    EXPECT_TRUE(Children(m_screen->m_pPagesContainer)[1]->IsVisible());
    Frame(NAV_NEXT_WITH_CLOSE);
    EXPECT_EQ(m_screen->m_nPage, 1);
    Frame(NAV_PREVIOUS);
    EXPECT_EQ(m_screen->m_nPage, 0);

    // A press and a release that are not on the same tile open nothing.
    WorldData* wd = m_world.Data();
    CVector3 a, b;
    Tile(0, 0)->GetPosition(&a);
    Tile(0, 1)->GetPosition(&b);
    wd->m_vMouseDown = CVector2(a.x, a.y);
    wd->m_vMouse = CVector2(b.x, b.y);
    wd->m_abMouseReleased[0] = 1;
    m_screen->Update();
    wd->m_abMouseReleased[0] = 0;
    EXPECT_EQ(m_screen->m_nDetail, -1);

    ClickTile(0, 2);
    ASSERT_EQ(m_screen->m_nDetail, 2);
    const CPopupText& popup = *m_screen->m_pDetailPopup;
    EXPECT_EQ(popup.m_nString, 5);
    EXPECT_EQ(std::u16string(popup.m_wszPage), u"About 3");
    Frame(NAV_PLATFORM);
    EXPECT_EQ(m_menu.pages, std::vector<std::u16string>{u"https://example.org/game"});
    // The detail's pages, then back to the tiles.
    Frame(NAV_NEXT);
    EXPECT_EQ(std::u16string(popup.m_wszPage), u"More on 3");
    Frame(NAV_PREVIOUS);
    EXPECT_EQ(std::u16string(popup.m_wszPage), u"About 3");
    Frame(NAV_NEXT);
    Frame(NAV_NEXT);
    EXPECT_EQ(m_screen->m_nDetail, -1);

    // An entry whose address is no web page's asks for nothing.
    Frame(NAV_NEXT_WITH_CLOSE);
    ClickTile(1, 1);
    ASSERT_EQ(m_screen->m_nDetail, 9);
    Frame(NAV_PLATFORM);
    EXPECT_EQ(m_menu.pages.size(), 1u);

    // The centred collection button offers the main web site.
    Frame(NAV_NEXT);
    Frame(NAV_NEXT);
    ASSERT_EQ(m_screen->m_nDetail, -1);
    Frame(NAV_COLLECTION_CENTRED);
    EXPECT_EQ(m_menu.pages.back(), u"https://example.org/");
}

TEST_F(MoreGamesScreenTest, WithoutTheDialogItStillLoadsAndDraws)
{
    m_menu.withDialog = false;
    ASSERT_EQ(Load(Entries(3)), 0);
    EXPECT_EQ(m_screen->m_nPageCount, 1);
    m_screen->Update();
    m_screen->Render();
    EXPECT_FALSE(m_world.Engine().m_draws.empty());
}

} // namespace
