// The maker's other games as pages of picture tiles with a caption. A tile opens the game's
// detail text in a popup, whose platform button offers the game's web page; the menu dialog's
// navigation turns the pages and the world closes the screen. It lives between the world's
// OpenMoreGames and CloseMoreGames, beside the more-games strings.
//
// What the entries are comes from two settings texts: the game's (the tile atlas, the count, each
// entry's picture and application name) and the more-games settings file (whether an entry shows,
// its address). Only http and https addresses count; an entry with any other has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/GameData.h"
#include "core/Result.h"
#include "core/WorldModule.h"

class C3DContainer;
class C3DObject;
class CPopupText;
class IMenuWorld;

// The settings may list more, but no more are read: each is a group of the tile mesh.
inline constexpr int32_t MORE_GAMES_MAX_ENTRIES = 256;
inline constexpr size_t MORE_GAMES_CAPTION_CHARS = 32;

struct CMoreGamesEntry {
    char16_t m_wszAppName[APP_NAME_CHARS];
    char16_t m_wszCaption[MORE_GAMES_CAPTION_CHARS]; // line feeds where the string breaks lines
    char16_t m_wszUrl[URL_CHARS];                    // empty: no web page
    int32_t m_nColumn;                               // of its picture in the tile atlas
    int32_t m_nRow;
    uint8_t m_bEnabled; // it has a tile
};

class CMoreGamesScreen : public CWorldModule {
public:
    CMoreGamesScreen(WorldData* worldData, IMenuWorld* world);
    ~CMoreGamesScreen() override;
    CMoreGamesScreen(const CMoreGamesScreen&) = delete;
    CMoreGamesScreen& operator=(const CMoreGamesScreen&) = delete;

    // The detail popup, the entries, the tile mesh and its atlas, and the pages laid out for the
    // real screen, the first one shown. ERR_FAILED, for the world to close the screen, on an atlas
    // or an entry count of 0, or a popup, mesh or texture that cannot be made.
    RESULT Load() override;
    // ERR_FAILED when the detail popup cannot be unloaded.
    RESULT Unload() override;
    // The navigation input of the frame, on the page shown or on the detail text.
    void Update() override;
    // Black, the page or the detail text, then the navigation buttons.
    void Render() override;
    // Shows that page's tiles and hides the others'.
    void ShowPage(int32_t page);

    C3DObject* m_pTileMesh = nullptr; // one quad group per entry
    std::unique_ptr<CMoreGamesEntry[]> m_pEntries;
    int32_t m_nEntryCount = 0;
    int32_t m_nPage = 0;
    int32_t m_nPageCount = 0;
    int32_t m_nDetail = -1; // the entry whose detail text is shown, -1 on the pages
    CPopupText* m_pDetailPopup = nullptr;
    C3DContainer* m_pPagesContainer = nullptr; // one container per page
    // The layout of a page: tiles in columns and rows of cells.
    int32_t m_nColumns = 1;
    int32_t m_nRows = 1;

private:
    // The enabled entries whose cell lies in the atlas of columns x rows; the others are disabled.
    RESULT ReadEntries(int32_t columns, int32_t rows, float& widestCaption, float& tallestCaption, int32_t& visible);
    RESULT MakeTileMesh(int32_t columns, int32_t rows);
    RESULT LayOutPages(float cellWidth, float cellHeight, float bottomBand, float tallestCaption, int32_t visible);
    // The tile under the press and the release of the frame's click, or -1.
    int32_t ClickedTile();
    void UpdatePages(int32_t id);
    void UpdateDetail(int32_t id);
    void PlayClickSound();
    // Where the menu dialog's close button stands on the real screen's height; its bottom when
    // there is no dialog.
    float NavCloseY() const;

    IMenuWorld* m_pWorld;
    float m_fTileHalfWidth = 0.0f;
    float m_fTileHalfHeight = 0.0f;
};
