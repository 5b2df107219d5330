/*
 * Shows the other games as pages of picture tiles with captions, and a text popup for the tile
 * clicked. Load reads the entries from the settings, builds one mesh with a quad per entry from a
 * shared atlas, and lays the enabled entries out in pages sized to the screen. An entry's index
 * ties everything together: it is the mesh group, the tile's id and the key to its strings. Update
 * passes control to the pages or the popup according to m_nDetail, where -1 means the pages, and
 * Render follows the same switch. Load must succeed before Update, and Unload releases what it
 * made.
 */
#include "ui/screens/MoreGamesScreen.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "core/Format.h"
#include "core/Log.h"
#include "core/PackedParameterFile.h"
#include "core/ParameterReader.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectContainer.h"
#include "engine/render/3DTextContainer.h"
#include "engine/render/3DTexture.h"
#include "platform/win32/WinShell.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/MenuWorld.h"
#include "ui/screens/PopupText.h"
#include "ui/screens/TpxBackground.h"
#include "ui/screens/WorldRenderer.h"
#include "ui/text/AutoLoad.h"
#include "ui/text/StringTable.h"
#include "ui/text/SymbolTable.h"
#include "ui/text/VorelFont.h"

namespace {

// The same section name is used in two sources: the game parameters and the separate more-games
// parameters.
constexpr const char16_t* SECTION = u"MORE_GAMES";
// An entry the settings place outside the atlas is a data mistake the log shows.
constexpr bool LOG_MORE_GAMES = true;
constexpr uint32_t TILE_CREATE_FLAGS = OBJECT_FORMAT_SCREEN | OBJECT_INDEX16 | OBJECT_COLOR;
constexpr uint32_t TILE_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK | RENDER_TEXTURE0 | RENDER_OBJECT_COLOR;
// Pins the combined values, so that a change to one of the flags stops the build here instead of
// altering how the tiles are made or drawn.
static_assert(TILE_CREATE_FLAGS == 0x28010 && TILE_RENDER_FLAGS == 0x20C29);
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t SHADOW = 0x7F000000u;
// Captions are drawn, and measured, at this share of the menu font.
constexpr float CAPTION_SCALE = 0.75f;
// Ample for the longest key: "MORE_GAMES_" and "_APP_NAME" take 20 units, and a number of ten
// digits brings that to 30.
constexpr size_t KEY_CHARS = 64;

// How many cells of a size fit in a space: at least one, whatever the sizes.
int32_t CellsIn(float space, float cell)
{
    // A space of 800 with cells of 250 gives 3.2, so 3 cells.
    const float count = std::floor(space / cell);
    // Written as a negation so that NaN, from zero divided by zero, also ends up as one cell; a
    // plain "less than 1" would let it through.
    if (!(count >= 1.0f))
        return 1;
    // The limit is tested on the float, before the cast: a cell size of zero can give infinity,
    // which has no integer value to convert to.
    return count >= MORE_GAMES_MAX_ENTRIES ? MORE_GAMES_MAX_ENTRIES : static_cast<int32_t>(count);
}

} // namespace

CMoreGamesScreen::CMoreGamesScreen(WorldData* worldData, IMenuWorld* world) : CWorldModule(worldData), m_pWorld(world)
{
}

// Frees the popup alone. The page containers and the tile mesh belong to the engine and are given
// back in Unload, which has to run first.
CMoreGamesScreen::~CMoreGamesScreen() { delete m_pDetailPopup; }

// Works in a fixed order, as each step feeds the next: the entries say which quads to fill, the
// atlas gives the tile size, and tile and caption sizes give the cell. A failure returns at once
// and leaves what was already made in the members.
RESULT CMoreGamesScreen::Load()
{
    WorldData* wd = m_pWorldData;
    const GameData* gd = wd->m_pGameData;
    const CParameterReader* params = wd->m_pGameParams;
    if (!gd || !params || !WorldRenderer(wd))
        return ERR_FAILED;

    m_pDetailPopup = new (std::nothrow) CPopupText(wd, m_pWorld);
    if (!m_pDetailPopup || m_pDetailPopup->Init(gd->m_vMoreGamesFontSize) < 0)
        return ERR_FAILED;

    // In the settings ROW_COUNT is the number of cells along a row, so the columns, and LINE_COUNT
    // is the number of rows. The ROW and LINE keys of each entry follow the same pattern.
    const int32_t columns = params->GetInt(SECTION, u"MORE_GAMES_ROW_COUNT", 0);
    const int32_t rows = params->GetInt(SECTION, u"MORE_GAMES_LINE_COUNT", 0);
    const int32_t count = params->GetInt(SECTION, u"MORE_GAMES_COUNT", 0);
    if (columns <= 0 || rows <= 0 || count <= 0)
        return ERR_FAILED;
    // A larger count in the settings is cut to the limit, and the entries beyond it are ignored.
    m_nEntryCount = std::min(count, MORE_GAMES_MAX_ENTRIES);
    // The trailing parentheses value-initialise the entries, so one that ReadEntries skips early
    // still has defined fields.
    m_pEntries.reset(new (std::nothrow) CMoreGamesEntry[static_cast<size_t>(m_nEntryCount)]());
    if (!m_pEntries)
        return ERR_OUT_OF_MEMORY;

    float widest = 0.0f, tallest = 0.0f;
    int32_t visible = 0;
    // ReadEntries has to come first: MakeTileMesh fills quads only for the entries it left
    // enabled, from the atlas cells it read.
    if (ReadEntries(columns, rows, widest, tallest, visible) < 0 || MakeTileMesh(columns, rows) < 0)
        return ERR_FAILED;

    const float menuHeight = gd->m_vMenuFontSize.y;
    // The wider of picture and caption plus a quarter: a tile 128 wide under a caption of 150
    // makes a cell of 187.5.
    const float cellWidth = 1.25f * std::max(2.0f * m_fTileHalfWidth, widest);
    // With a menu font height of 32, a tile 128 high and a tallest caption of 24 this is 1.1 * (12
    // + 128 + 24) = 180.4.
    const float cellHeight = 1.1f * (0.5f * CAPTION_SCALE * menuHeight + 2.0f * m_fTileHalfHeight + tallest);
    // The strip from the middle of the close button to the bottom edge, which the tiles leave to
    // the navigation buttons. It is zero without a menu dialog.
    const float bottomBand = wd->m_wRealHeight - NavCloseY();
    if (LayOutPages(cellWidth, cellHeight, bottomBand, tallest, visible) < 0)
        return ERR_FAILED;
    ShowPage(m_nPage);
    return 0;
}

float CMoreGamesScreen::NavCloseY() const
{
    const CMenuDialog* dialog = m_pWorld ? m_pWorld->GetMenuDialog() : nullptr;
    // Falling back to the screen height makes every distance measured from here to the bottom edge
    // zero.
    return dialog ? dialog->m_vNavClose.y : m_pWorldData->m_wRealHeight;
}

// Fills the entries and reports the widest and tallest caption and the number of entries to show.
// Entries are numbered from 1 in the settings and from 0 in the array, and a disabled one keeps
// its place so that the indices stay valid.
RESULT CMoreGamesScreen::ReadEntries(int32_t columns, int32_t rows, float& widestCaption, float& tallestCaption,
                                     int32_t& visible)
{
    WorldData* wd = m_pWorldData;
    const GameData* gd = wd->m_pGameData;
    const CParameterReader* params = wd->m_pGameParams;
    const CParameterReader* moreGames = gd->m_pMoreGamesParams;
    CVorelFont* font = gd->m_pFont;
    const CVector2 captionSize(CAPTION_SCALE * gd->m_vMenuFontSize.x, CAPTION_SCALE * gd->m_vMenuFontSize.y);
    char16_t key[KEY_CHARS];
    for (int32_t i = 0; i < m_nEntryCount; ++i) {
        CMoreGamesEntry& entry = m_pEntries[static_cast<size_t>(i)];
        const int32_t n = i + 1;
        FormatString(key, u"MORE_GAMES_%d_ENABLE", n);
        // The switch comes from the separate more-games parameters. Without them each entry is
        // off, which is also why the code further down can use moreGames without testing it again.
        entry.m_bEnabled = moreGames && moreGames->GetBool(SECTION, key, false) ? 1 : 0;
        if (!entry.m_bEnabled)
            continue;
        FormatString(key, u"MORE_GAMES_%d_ROW", n);
        entry.m_nColumn = params->GetInt(SECTION, key, 0);
        FormatString(key, u"MORE_GAMES_%d_LINE", n);
        entry.m_nRow = params->GetInt(SECTION, key, 0);
        // A cell outside the atlas names no picture: the entry gets no tile.
        if (entry.m_nColumn < 0 || entry.m_nColumn >= columns || entry.m_nRow < 0 || entry.m_nRow >= rows) {
            Log(wd->m_szLogPath, LOG_MORE_GAMES,
                u"# CMoreGamesScreen::Load entry %d disabled: cell %d, %d is not in the %d x %d atlas\n", n,
                entry.m_nColumn, entry.m_nRow, columns, rows);
            entry.m_bEnabled = 0;
            continue;
        }
        FormatString(key, u"MORE_GAMES_%d_APP_NAME", n);
        params->GetString(SECTION, key, u"", entry.m_wszAppName, APP_NAME_CHARS);
        // An address that is not a web page's, or that does not fit (cut, it would name another
        // page), is none: the detail offers no button for it.
        FormatString(key, u"MORE_GAMES_%d_URL", n);
        // One unit longer than the field, so that a cut address can be told from one that fits:
        // text that fills this buffer has a length of URL_CHARS and fails the test below.
        char16_t url[URL_CHARS + 1];
        moreGames->GetString(SECTION, key, u"", url, std::size(url));
        if (StrLenW(url) < URL_CHARS && IsWebAddress(url))
            StrCopyW(entry.m_wszUrl, URL_CHARS, url);
        // Each entry owns two strings in the table, the caption at 2 * i and the detail text at 2
        // * i + 1; entry 3 has strings 6 and 7.
        const char16_t* caption = GetStringFromTable(2 * i, STRING_TABLE_MORE_GAMES, wd);
        StrCopyW(entry.m_wszCaption, MORE_GAMES_CAPTION_CHARS, caption ? caption : MISSING_STRING);
        // Must come before the measuring, so that a caption of several lines is measured with its
        // breaks.
        ReplaceChar(entry.m_wszCaption, gd->m_aSymbols[SYMBOL_LINE_BREAK], u'\n');
        if (font) {
            CVector3 extent;
            // Measured at the size LayOutPages draws with. This happens before the running game is
            // taken out below, so its caption counts towards the cell size as well.
            font->MeasureText(&extent, entry.m_wszCaption, captionSize.x, captionSize.y);
            widestCaption = std::max(widestCaption, extent.x);
            tallestCaption = std::max(tallestCaption, extent.y);
        }
        // This game is not one of the others.
        if (StrCmpW(entry.m_wszAppName, gd->m_wszAppName) == 0)
            entry.m_bEnabled = 0;
        else
            ++visible;
    }
    return 0;
}

// Makes a single mesh with one group per entry, disabled ones included, so that the group number
// equals the entry index. It also sets the tile half sizes that Load needs for the cells.
RESULT CMoreGamesScreen::MakeTileMesh(int32_t columns, int32_t rows)
{
    WorldData* wd = m_pWorldData;
    C3DEngine* engine = WorldRenderer(wd);
    m_pTileMesh = engine->CreateObject(TILE_CREATE_FLAGS, TILE_RENDER_FLAGS);
    const auto quads = static_cast<uint32_t>(m_nEntryCount);
    // Four vertices and four indices per quad are enough, because each quad is a strip of two
    // triangles.
    if (!m_pTileMesh || m_pTileMesh->Create(quads, 4 * quads, 4 * quads) < 0)
        return ERR_FAILED;
    if (AutoLoad3DObjectTextureFromParam(eLoadTextureFromPacker, m_pTileMesh, RESOURCE_SHARED, TEXTURE_LINEAR_ALPHA, 0,
                                         wd->m_pGameParams, SECTION, u"MORE_GAMES_TEXTURE_FILE_NAME_WIN32",
                                         u"more_games.png", wd) < 0)
        return ERR_FAILED;
    const C3DTexture* atlas = m_pTileMesh->GetGroupTexture(0, 0);
    // The tile size is derived from the atlas, so an atlas without width or height cannot be used.
    if (!atlas || !atlas->m_wWidth || !atlas->m_wHeight)
        return ERR_FAILED;
    const float C = static_cast<float>(columns), R = static_cast<float>(rows);
    // An atlas 1024 wide with 4 columns gives pictures 256 wide, so a half width of 128.
    m_fTileHalfWidth = atlas->m_wWidth / C / 2.0f;
    m_fTileHalfHeight = atlas->m_wHeight / R / 2.0f;
    const float x = m_fTileHalfWidth, y = m_fTileHalfHeight;

    m_pTileMesh->Lock();
    for (int32_t i = 0; i < m_nEntryCount; ++i) {
        const CMoreGamesEntry& entry = m_pEntries[static_cast<size_t>(i)];
        const auto v = static_cast<uint32_t>(4 * i);
        // A disabled entry leaves its vertices unset; LayOutPages makes no tile for it, so its
        // group is not drawn.
        if (entry.m_bEnabled) {
            // Column 2 of 4 covers u from 0.5 to 0.75.
            const float u0 = entry.m_nColumn / C, u1 = (entry.m_nColumn + 1) / C;
            const float v0 = entry.m_nRow / R, v1 = (entry.m_nRow + 1) / R;
            // The corners run in a zigzag, as a triangle strip requires, and lie around the
            // origin, so the position of a tile is the middle of its picture.
            m_pTileMesh->SetVertex(v, -x, -y, 0, WHITE, u0, v0, 0, 0, 0, 0);
            m_pTileMesh->SetVertex(v + 1, x, -y, 0, WHITE, u1, v0, 0, 0, 0, 0);
            m_pTileMesh->SetVertex(v + 2, -x, y, 0, WHITE, u0, v1, 0, 0, 0, 0);
            m_pTileMesh->SetVertex(v + 3, x, y, 0, WHITE, u1, v1, 0, 0, 0, 0);
        }
        // Entry 3 takes vertices 12 to 15 and the same range of indices.
        m_pTileMesh->SetGroup(i, 4 * i, 4, 4 * i, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, i);
        m_pTileMesh->SetIndexRange(v, 4);
    }
    return m_pTileMesh->Finalize(true) < 0 ? ERR_FAILED : 0;
}

RESULT CMoreGamesScreen::LayOutPages(float cellWidth, float cellHeight, float bottomBand, float tallestCaption,
                                     int32_t visible)
{
    WorldData* wd = m_pWorldData;
    C3DEngine* engine = WorldRenderer(wd);
    const float W = wd->m_wRealWidth, H = wd->m_wRealHeight;
    m_nColumns = CellsIn(W, cellWidth);
    // The band is taken off twice, at the top as well as at the bottom. A height of 800 with a
    // band of 100 leaves 600, which holds 2 rows of 250.
    m_nRows = CellsIn(H - 2.0f * bottomBand, cellHeight);
    const int32_t perPage = m_nColumns * m_nRows;
    // Rounds up: 13 entries at 6 per page need (13 + 5) / 6 = 3 pages. With nothing to show there
    // are no pages.
    m_nPageCount = (visible + perPage - 1) / perPage;

    m_pPagesContainer = engine->CreateContainer(0, false);
    if (!m_pPagesContainer)
        return ERR_FAILED;
    const float halfCaption = tallestCaption / 2.0f;
    // Half the size of the area that takes clicks, smaller than the cell so that neighbours do not
    // touch: a cell 300 wide with a caption height of 40 gives 130 to each side, which leaves a
    // gap of 40.
    const float extents[4] = {cellWidth / 2.0f - halfCaption, cellHeight / 2.0f - halfCaption,
                              cellWidth / 2.0f - halfCaption, cellHeight / 2.0f - halfCaption};
    // The place of the first tile's middle, not of a corner. On a screen 1000 wide, 3 columns of
    // 300 start at (1000 - 600) / 2 = 200, so the middles fall at 200, 500 and 800.
    const CVector3 pageAt((W - (m_nColumns - 1) * cellWidth) / 2.0f,
                          (H - (m_nRows - 1) * cellHeight) / 2.0f - bottomBand, 0.0f);
    const CVector3 shadowAt(0.15f * m_fTileHalfWidth, 0.15f * m_fTileHalfHeight, 0.0f);
    // The caption is centred on the screen by its flag, so half a screen width is taken off to
    // bring its middle back to the tile. Vertically it starts at the lower edge of the picture.
    const CVector3 captionAt(-0.5f * W, m_fTileHalfHeight, 0.0f);
    const GameData* gd = wd->m_pGameData;

    // Runs on across the pages, so each page continues with the entry after the last one placed.
    int32_t entry = 0;
    for (int32_t p = 0; p < m_nPageCount; ++p) {
        // Page ids begin at the entry count, so they cannot be mistaken for an entry: with 10
        // entries the pages have ids 10, 20 and so on.
        C3DContainer* page = engine->CreateContainer(static_cast<uint32_t>(m_nEntryCount * (p + 1)), false);
        if (!page || m_pPagesContainer->AttachChild(page, true) < 0)
            return ERR_FAILED;
        page->SetPosition(&pageAt);
        for (int32_t slot = 0; slot < perPage; ++slot, ++entry) {
            // Passes over disabled entries without using up a slot, so the grid has no holes.
            while (entry < m_nEntryCount && !m_pEntries[static_cast<size_t>(entry)].m_bEnabled)
                ++entry;
            if (entry >= m_nEntryCount)
                break;
            C3DContainer* tile = engine->CreateContainer(static_cast<uint32_t>(entry), false);
            C3DObjectContainer* shadow = engine->CreateObjectContainer(static_cast<uint32_t>(entry), false);
            C3DObjectContainer* picture = engine->CreateObjectContainer(static_cast<uint32_t>(entry), false);
            C3DTextContainer* caption = engine->CreateTextContainer(static_cast<uint32_t>(entry), false);
            if (!tile || page->AttachChild(tile, true) < 0 || !shadow || tile->AttachChild(shadow, true) < 0 ||
                !picture || tile->AttachChild(picture, true) < 0 || !caption || tile->AttachChild(caption, true) < 0)
                return ERR_FAILED;
            // With 3 columns, slot 4 lands in column 1 of row 1. Moving up by half a caption makes
            // room for the text below the picture.
            const CVector3 tileAt(static_cast<float>(slot % m_nColumns) * cellWidth,
                                  static_cast<float>(slot / m_nColumns) * cellHeight - halfCaption, 0.0f);
            tile->SetPosition(&tileAt);
            tile->SetExtents(extents);
            // Shadow and picture draw the same group; the shadow differs only in its offset and in
            // the dark colour set on it.
            for (C3DObjectContainer* quad : {shadow, picture}) {
                quad->SetObject(m_pTileMesh);
                quad->SetGroup(entry);
            }
            shadow->SetPosition(&shadowAt);
            shadow->SetColor(SHADOW, false, 0);
            caption->SetCallback(&DrawTextCallback);
            caption->SetUserValue(reinterpret_cast<uintptr_t>(wd));
            caption->SetScale(CAPTION_SCALE * gd->m_vMenuFontSize.x, CAPTION_SCALE * gd->m_vMenuFontSize.y);
            caption->SetFlags(static_cast<uint16_t>(FONT_SHADOW | FONT_CENTER_SCREEN_X));
            caption->SetPosition(&captionAt);
            // The text lies in m_pEntries, which Unload therefore frees only after the containers
            // are gone.
            caption->SetText(m_pEntries[static_cast<size_t>(entry)].m_wszCaption);
        }
    }
    m_pPagesContainer->Update();
    return 0;
}

void CMoreGamesScreen::ShowPage(int32_t page)
{
    if (!m_pPagesContainer)
        return;
    int32_t p = 0;
    // Counts along the children, which LayOutPages attached in page order; a number that matches
    // none hides them all.
    for (const PointerListNode* n = m_pPagesContainer->m_listChildren.Head(); n; n = n->m_pNext, ++p)
        reinterpret_cast<C3DContainer*>(n->m_nValue)->SetVisible(p == page);
}

RESULT CMoreGamesScreen::Unload()
{
    if (m_pDetailPopup) {
        // If the popup cannot be unloaded yet, nothing else has been touched, and Unload can be
        // called again.
        if (m_pDetailPopup->Unload() < 0)
            return ERR_FAILED;
        delete m_pDetailPopup;
        m_pDetailPopup = nullptr;
    }
    if (C3DEngine* engine = WorldRenderer(m_pWorldData)) {
        // The tiles refer to the mesh, so their containers go before it.
        if (m_pPagesContainer)
            engine->DestroyContainer(m_pPagesContainer);
        if (m_pTileMesh)
            engine->DestroyObject(m_pTileMesh);
    }
    m_pPagesContainer = nullptr;
    m_pTileMesh = nullptr;
    m_pEntries.reset();
    m_nEntryCount = 0;
    return 0;
}

void CMoreGamesScreen::PlayClickSound()
{
    if (CMenuDialog* dialog = m_pWorld ? m_pWorld->GetMenuDialog() : nullptr)
        dialog->PlayClickSound();
}

void CMoreGamesScreen::Update()
{
    CMenuDialog* dialog = m_pWorld ? m_pWorld->GetMenuDialog() : nullptr;
    // Read before either handler runs, because both hide the buttons and show them anew, while the
    // click was aimed at those of the last frame.
    const int32_t id = dialog ? dialog->GetNavInput() : 0;
    if (m_nDetail == -1)
        UpdatePages(id);
    else
        UpdateDetail(id);
}

int32_t CMoreGamesScreen::ClickedTile()
{
    const WorldData* wd = m_pWorldData;
    if (!m_pPagesContainer || !wd->m_abMouseReleased[0])
        return -1;
    const float down[2] = {wd->m_vMouseDown.x, wd->m_vMouseDown.y};
    const float up[2] = {wd->m_vMouse.x, wd->m_vMouse.y};
    // Press and release must hit the same tile, so dragging off a tile cancels the click.
    C3DContainer* pressed = m_pPagesContainer->Pick(down);
    // Only the tiles have a hit rectangle.
    if (!pressed || pressed != m_pPagesContainer->Pick(up))
        return -1;
    const auto entry = static_cast<int32_t>(pressed->GetId());
    // Rejects the id of a page, which is at least m_nEntryCount.
    return entry < m_nEntryCount ? entry : -1;
}

void CMoreGamesScreen::UpdatePages(int32_t id)
{
    GameData* gd = m_pWorldData->m_pGameData;
    if (CMenuDialog* dialog = m_pWorld ? m_pWorld->GetMenuDialog() : nullptr) {
        dialog->HideNavButtons();
        // Previous is missing on the first page and next on the last. Close is always shown, so
        // next arrives below as NAV_NEXT_WITH_CLOSE.
        dialog->ShowNavButtons(m_nPage > 0, m_nPage + 1 < m_nPageCount, true);
        dialog->ShowCollectionButton(true);
        dialog->UpdateNavButtons();
    }
    if (m_pPagesContainer)
        m_pPagesContainer->Update();

    // A tile goes before the navigation buttons: once one is clicked, the id of this frame is
    // dropped.
    if (const int32_t entry = ClickedTile(); entry != -1) {
        PlayClickSound();
        m_nDetail = entry;
        m_pDetailPopup->SetText(2 * entry + 1, STRING_TABLE_MORE_GAMES);
        m_pDetailPopup->OnTextNext();
        // Runs in the same frame so that the buttons already suit the popup when it is first
        // drawn. The id is 0 because the click has been used up by the tile.
        UpdateDetail(0);
        return;
    }
    switch (id) {
    case NAV_PREVIOUS:
        PlayClickSound();
        if (m_nPage > 0)
            --m_nPage;
        ShowPage(m_nPage);
        break;
    case NAV_NEXT_WITH_CLOSE:
        PlayClickSound();
        // Checked again here, so that the page stays in range whatever id is passed in.
        if (m_nPage + 1 < m_nPageCount)
            ++m_nPage;
        ShowPage(m_nPage);
        break;
    case NAV_COLLECTION_CENTRED:
        // The centred button is shown in either case, but does something only with web links on.
        if (gd->m_bWebLinks) {
            PlayClickSound();
            m_pWorld->OpenURL(gd->m_wszMainWebSiteUrl);
        }
        break;
    default:
        break;
    }
}

// Runs only while m_nDetail is the index of an entry, as it is used here without a test.
void CMoreGamesScreen::UpdateDetail(int32_t id)
{
    const CMoreGamesEntry& entry = m_pEntries[static_cast<size_t>(m_nDetail)];
    // ReadEntries leaves the address empty when it was refused. Then the button is not shown, and
    // its id is ignored below as well.
    const bool hasAddress = entry.m_wszUrl[0] != 0;
    CPopupText& popup = *m_pDetailPopup;
    if (CMenuDialog* dialog = m_pWorld ? m_pWorld->GetMenuDialog() : nullptr) {
        dialog->HideNavButtons();
        if (hasAddress)
            dialog->ShowPlatformButton();
        // Previous appears once the popup has moved past the start of its text. Close is left out,
        // so next uses the NAV_NEXT node.
        dialog->ShowNavButtons(popup.m_pPage && popup.m_pPage != popup.m_wszText, true, false);
        dialog->UpdateNavButtons();
    }
    // The offset is the height of the button strip, negated: on a screen 600 high with the close
    // button at 540 it is -60.
    const int32_t result = popup.Update(id, -(m_pWorldData->m_wRealHeight - NavCloseY()));
    if (result == NAV_NEXT) {
        PlayClickSound();
        // Returns to the pages; m_nPage was not changed, so the same page is shown again.
        m_nDetail = -1;
    } else if (result == NAV_PLATFORM && hasAddress) {
        PlayClickSound();
        m_pWorld->OpenURL(entry.m_wszUrl);
    }
}

// Draws from back to front: the background, then the pages or the popup, and the navigation
// buttons last so that they stay on top.
void CMoreGamesScreen::Render()
{
    if (CTpxBackground* background = m_pWorld ? m_pWorld->GetBackground() : nullptr)
        background->RenderFade(255);
    if (m_nDetail == -1) {
        if (m_pPagesContainer)
            m_pPagesContainer->Render(0);
    } else if (m_pDetailPopup) {
        m_pDetailPopup->RenderBackdrop(false, false, false);
        m_pDetailPopup->RenderText();
    }
    if (CMenuDialog* dialog = m_pWorld ? m_pWorld->GetMenuDialog() : nullptr)
        dialog->RenderNavButtons();
}
