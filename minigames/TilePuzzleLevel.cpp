/*
 * Runs a board of picture tiles that the player slides, shifts, swaps, turns or flips until every
 * tile but the blank lies at home, upright and face up. BuildTiles makes the meshes and loads the
 * pictures for the current view, and ShuffleTiles fills m_pTiles and scrambles it with random
 * moves of the view's own tools. Clicks arrive in OnClick and drags in OnMouseDown, OnMouseMove
 * and OnMouseUp; a change to the board ends in IsSolved, and Move leaves the view once m_bSolved
 * is set. In m_pTiles the index is the cell and m_nHome the picture piece lying there.
 */
#include "minigames/TilePuzzleLevel.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/GameData.h"
#include "core/Random.h"
#include "core/StreamFields.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "game/levels/Hint.h"
#include "game/world/HiddenObjectsWorld.h"
#include "ui/screens/WorldRenderer.h"
#include "ui/text/AutoLoad.h"

namespace {

// The tile mesh differs from the mask and the backdrop by the object colour flags, which
// RenderTile needs to tint the selected tile.
constexpr uint32_t TILE_CREATE_FLAGS = OBJECT_FORMAT_SCREEN | OBJECT_INDEX16 | OBJECT_COLOR;
constexpr uint32_t TILE_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK | RENDER_TEXTURE0 | RENDER_OBJECT_COLOR;
constexpr uint32_t QUAD_CREATE_FLAGS = OBJECT_FORMAT_SCREEN | OBJECT_INDEX16;
constexpr uint32_t QUAD_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK | RENDER_TEXTURE0;
// These assertions stop the build when a change to one of the shared flag constants would alter
// what the meshes are created with.
static_assert(TILE_CREATE_FLAGS == 0x28010 && TILE_RENDER_FLAGS == 0x20C29);
static_assert(QUAD_CREATE_FLAGS == 0x8010 && QUAD_RENDER_FLAGS == 0xC29);
// The mask ring's outer square and the texture mapping of the mask and the backdrop.
constexpr float REFERENCE_SQUARE = 1024.0f;

// The tool buttons' modes, by button.
constexpr uint16_t TOOL_MODES[4] = {TILE_MODE_SLIDE, TILE_MODE_SWAP, TILE_MODE_ROTATE, TILE_MODE_FLIP};
// Buttons: the selectable state of each tool, the shuffle, preview and solve states.
constexpr int32_t STATE_SELECTABLE = 1, STATE_UNAVAILABLE = 2;
constexpr int32_t SHUFFLE_STATE = 3 * TILE_BUTTON_SHUFFLE;
// Each button owns three consecutive states. For preview and solve the first is the unlocked one
// and the next the locked one, so code holding the open state reaches the locked one by adding 1.
constexpr int32_t PREVIEW_OPEN = 3 * TILE_BUTTON_PREVIEW, PREVIEW_LOCKED = PREVIEW_OPEN + 1;
constexpr int32_t SOLVE_OPEN = 3 * TILE_BUTTON_SOLVE, SOLVE_LOCKED = SOLVE_OPEN + 1;

// A view's tile part after its columns, rows and their flag bytes.
constexpr uint64_t VIEW_PART_REST_BYTES = 2 + 2 + 4 + 1 + 2 * VIEW_BACKGROUND_CHARS + 1 + 4 + 4 + 4 + 2 + 2 + 2;
// The two names take 260 characters each and the other fields 28 bytes, which makes 548 for the
// rest. The build stops if a length changes here.
static_assert(2 + VIEW_PART_REST_BYTES == 550);

// Reads the full fixed-length field. The last character is overwritten with a terminator, because
// a name filling the whole field would otherwise run on past its end when it is converted in
// BuildTiles.
bool ReadPicture(CStream* stream, char (&name)[VIEW_BACKGROUND_CHARS])
{
    if (!stream->Read(name, 1, VIEW_BACKGROUND_CHARS))
        return false;
    name[VIEW_BACKGROUND_CHARS - 1] = 0;
    return true;
}

// The field order must stay that of WriteTile. The values are taken as they come; LoadCurrent
// checks them against the view.
bool ReadTile(CStream* stream, CPuzzleTile& tile)
{
    return ReadField(stream, tile.m_nHome) && ReadField(stream, tile.m_bFlipped) &&
           ReadField(stream, tile.m_nRotation) && ReadField(stream, tile.m_nSlideDirs) &&
           ReadField(stream, tile.m_byPad);
}

bool WriteTile(CStream* stream, const CPuzzleTile& tile)
{
    // The pad is written as zero whatever memory holds.
    return WriteField(stream, tile.m_nHome) && WriteField(stream, tile.m_bFlipped) &&
           WriteField(stream, tile.m_nRotation) && WriteField(stream, tile.m_nSlideDirs) &&
           WriteField(stream, uint8_t{0});
}

// Draws of a four-way choice.
uint32_t DrawQuarter(WorldData* wd) { return NextRandom(wd) >> 30; }

} // namespace

CTilePuzzleLevel::CTilePuzzleLevel(WorldData* worldData, int32_t index) : CLevel(worldData, index)
{
    m_nType = SCREEN_LEVEL_TILE_PUZZLE;
    m_nKindIndex = 1;
    // Until the level file is read, -1 marks each button state as having no element, which Render
    // and IsButtonElement treat as absent.
    std::fill(std::begin(m_anButtonElements), std::end(m_anButtonElements), -1);
}

CTilePuzzleLevel::~CTilePuzzleLevel() = default;

RESULT CTilePuzzleLevel::CreateViews() { return CreateViewsOf<CTilePuzzleView>(); }

// Null when the current view index lies outside the view list, so callers test the result or rely
// on an earlier check. The cast holds because CreateViews makes this level's views as
// CTilePuzzleView.
const CTilePuzzleView* CTilePuzzleLevel::TileView() const
{
    if (m_nCurrentView < 0 || static_cast<size_t>(m_nCurrentView) >= m_pViews.size())
        return nullptr;
    return static_cast<const CTilePuzzleView*>(m_pViews[static_cast<size_t>(m_nCurrentView)].get());
}

// Without a view this gives 0, so each test for a tool fails and no separate null check is needed.
uint16_t CTilePuzzleLevel::Modes() const
{
    const CTilePuzzleView* view = TileView();
    return view ? view->m_wModes : 0;
}

uint16_t CTilePuzzleLevel::BlankTile() const
{
    const CTilePuzzleView* view = TileView();
    return view ? view->m_nBlankTile : TILE_NO_BLANK;
}

// The number of cells in play, or 0 when there are no tiles or their count is not that of the
// current view. A 4 by 3 view with 12 tiles gives 12; nine tiles left from a 3 by 3 view give 0.
// Callers use it as the test before indexing m_pTiles by the view's columns and rows.
uint32_t CTilePuzzleLevel::BoardCells() const
{
    const CTilePuzzleView* view = TileView();
    const uint32_t n = view ? uint32_t{view->m_nColumns} * view->m_nRows : 0;
    return m_pTiles && n == m_nTileCount ? n : 0;
}

// The blank is recognised by the home of the tile lying in the cell, so it is found wherever play
// has moved it. The range test comes before the array is read.
bool CTilePuzzleLevel::IsBlank(uint32_t cell) const
{
    const uint16_t blank = BlankTile();
    return blank != TILE_NO_BLANK && cell < m_nTileCount && m_pTiles[cell].m_nHome == blank;
}

int32_t CTilePuzzleLevel::BlankCell() const
{
    const uint32_t n = BoardCells();
    for (uint32_t i = 0; i < n; ++i)
        if (IsBlank(i))
            return static_cast<int32_t>(i);
    return -1;
}

// Row by row index: column 1, row 2 of a board 4 wide is entry 9. Nothing is checked here, so the
// view must exist and the column and row must lie on the board.
CPuzzleTile& CTilePuzzleLevel::Tile(int32_t column, int32_t row)
{
    return m_pTiles[static_cast<uint32_t>(column) + static_cast<uint32_t>(row) * TileView()->m_nColumns];
}

// ---------------------------------------------------------------------------------------------
// Resources

RESULT CTilePuzzleLevel::Load()
{
    if (CLevel::Load() < 0)
        return ERR_FAILED;
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    if (!engine)
        return ERR_FAILED;
    m_pTileObject = engine->CreateObject(TILE_CREATE_FLAGS, TILE_RENDER_FLAGS);
    m_pMaskObject = engine->CreateObject(QUAD_CREATE_FLAGS, QUAD_RENDER_FLAGS);
    m_pBackdropObject = engine->CreateObject(QUAD_CREATE_FLAGS, QUAD_RENDER_FLAGS);
    m_pPicture = engine->CreateTexture(RESOURCE_SHARED, TEXTURE_FLAGS);
    m_pFlipPicture = engine->CreateTexture(RESOURCE_SHARED, TEXTURE_FLAGS);
    // One missing object fails the load. Those already created stay in their members, where Unload
    // destroys them.
    return m_pTileObject && m_pMaskObject && m_pBackdropObject && m_pPicture && m_pFlipPicture ? 0 : ERR_FAILED;
}

// Works on a partly loaded level too, since each mesh and texture is tested before it is
// destroyed. The members are set to null through their addresses, so a second call finds nothing
// to destroy.
RESULT CTilePuzzleLevel::Unload()
{
    if (C3DEngine* engine = WorldRenderer(m_pWorldData)) {
        if (m_pTileObject)
            m_pTileObject->SetTexture(nullptr, 0);
        for (C3DObject** mesh : {&m_pTileObject, &m_pMaskObject, &m_pBackdropObject}) {
            if (*mesh)
                engine->DestroyObject(*mesh);
            *mesh = nullptr;
        }
        for (C3DTexture** texture : {&m_pPicture, &m_pFlipPicture}) {
            if (*texture)
                engine->DestroyTexture(*texture);
            *texture = nullptr;
        }
    }
    m_pTiles.reset();
    m_nTileCount = 0;
    SetLaidOut(false);
    return CLevel::Unload() < 0 ? ERR_FAILED : 0;
}

// BuildTiles measures the board element in the display mesh, so it runs after the base has opened.
RESULT CTilePuzzleLevel::Open()
{
    if (CLevel::Open() < 0 || BuildTiles() < 0)
        return ERR_FAILED;
    return 0;
}

// Frees what was built for drawing but keeps m_pTiles, so the state of the game outlasts the
// meshes.
RESULT CTilePuzzleLevel::Close()
{
    const RESULT result = CLevel::Close();
    ReleaseBoard();
    return result;
}

// Empties the meshes and textures without destroying the objects, so BuildTiles can fill the same
// ones again.
void CTilePuzzleLevel::ReleaseBoard()
{
    for (C3DObject* mesh : {m_pTileObject, m_pMaskObject, m_pBackdropObject})
        if (mesh) {
            // The mesh lets go of its texture first, because the pictures are released in the loop
            // below.
            mesh->SetTexture(nullptr, 0);
            mesh->Release();
        }
    for (C3DTexture* texture : {m_pPicture, m_pFlipPicture})
        if (texture)
            texture->Release();
    SetLaidOut(false);
}

// Cuts the board element's box into columns by rows tiles and builds three meshes: the tiles, the
// mask around the board and the backdrop under it. A failure after the old board is released
// leaves the view not laid out, so the next StartPhase tries again.
RESULT CTilePuzzleLevel::BuildTiles()
{
    CTilePuzzleView* view = TileView();
    CHiddenObjectsWorld* world = World();
    C3DObject* display = m_pDisplayObject;
    if (!view || !world || !display || !m_pTileObject || !m_pMaskObject || !m_pBackdropObject ||
        view->m_nColumns == 0 || view->m_nRows == 0 || m_nBoardElement < 0 ||
        static_cast<uint32_t>(m_nBoardElement) >= display->m_nGroups)
        return ERR_FAILED;
    const uint32_t columns = view->m_nColumns, rows = view->m_nRows, n = columns * rows;
    CVector3 low, high;
    float uvLow[2] = {0.0f, 0.0f}, uvHigh[2] = {1.0f, 1.0f};
    // The untransformed box: after the first frame the display mesh already carries the scene
    // matrix, and the fit zoom is applied below.
    if (display->GetGroupBoundingBox(m_nBoardElement, &low, &high, false) < 0 ||
        display->GetGroupUVBounds(m_nBoardElement, uvLow, uvHigh) < 0)
        return ERR_FAILED;
    // A board built for another view is dropped whole, with the textures its meshes carry and its
    // pictures: a view that names no picture (or no back picture) draws none of the view before,
    // its texture left empty.
    ReleaseBoard();
    // The tile mesh is built in zoomed units because RenderTile replaces the scene matrix. The
    // mask and backdrop below keep the unscaled box, since they are drawn with the scene matrix. A
    // box 600 wide at zoom 1.2 with 6 columns gives tiles 120 wide.
    const float s = world->GetFitZoom(m_fRefWidth, m_fRefHeight, IsToolbarHidden(), IsMenubarHidden());
    m_fTileWidth = s * (high.x - low.x) / static_cast<float>(columns);
    m_fTileHeight = s * (high.y - low.y) / static_cast<float>(rows);
    m_fBoardLeft = s * low.x;
    m_fBoardTop = s * low.y;
    // The pictures are mapped over the same texture range as the board element. A range of 0 to 1
    // over 4 columns gives steps of 0.25.
    const float du = (uvHigh[0] - uvLow[0]) / static_cast<float>(columns);
    const float dv = (uvHigh[1] - uvLow[1]) / static_cast<float>(rows);

    C3DObject* tiles = m_pTileObject;
    if (tiles->Create(n, 4 * n, 4 * n) < 0 || tiles->Lock() < 0)
        return ERR_FAILED;
    // Half sizes, so that the corners lie around the origin and a tile can turn about its centre.
    const float w = m_fTileWidth / 2.0f, h = m_fTileHeight / 2.0f;
    // Tile k takes the part of the picture at column k % columns and row k / columns. With 4
    // columns, k = 5 is column 1, row 1.
    for (uint32_t k = 0; k < n; ++k) {
        const float u0 = uvLow[0] + static_cast<float>(k % columns) * du;
        const float v0 = uvLow[1] + static_cast<float>(k / columns) * dv;
        // Top left, top right, bottom left, bottom right: the order in which a strip of two
        // triangles covers the quad.
        const float corners[4][4] = {
            {-w, -h, u0, v0}, {w, -h, u0 + du, v0}, {-w, h, u0, v0 + dv}, {w, h, u0 + du, v0 + dv}};
        for (uint32_t c = 0; c < 4; ++c)
            tiles->SetVertex(4 * k + c, corners[c][0], corners[c][1], 0.0f, WHITE, corners[c][2], corners[c][3], 0, 0,
                             0, 0);
        const auto g = static_cast<int32_t>(k);
        // One group per tile lets RenderTile choose the texture of a single tile. The group number
        // must equal the home, because that is how RenderTile finds it.
        tiles->SetGroup(g, 4 * g, 4, 4 * g, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, g);
        tiles->SetIndexRange(4 * k, 4);
    }
    tiles->Finalize(true);

    WorldData* wd = m_pWorldData;
    char16_t name[VIEW_BACKGROUND_CHARS];
    if (view->m_szPicture[0]) {
        NarrowToWide(view->m_szPicture, name);
        if (AutoLoadTexture(eLoadTextureFromPacker, m_pPicture, name, wd) < 0)
            return ERR_FAILED;
    }
    // The back picture is loaded just for views that can flip, as no tile shows its back
    // elsewhere.
    if ((view->m_wModes & TILE_MODE_FLIP) && view->m_szFlipPicture[0]) {
        NarrowToWide(view->m_szFlipPicture, name);
        if (AutoLoadTexture(eLoadTextureFromPacker, m_pFlipPicture, name, wd) < 0)
            return ERR_FAILED;
    }

    // The ring between the reference square's corners and the board's, then the board's quad.
    const float outer[5][2] = {
        {0, 0}, {REFERENCE_SQUARE, 0}, {REFERENCE_SQUARE, REFERENCE_SQUARE}, {0, REFERENCE_SQUARE}, {0, 0}};
    // The first corner is repeated as a fifth point in both lists, which closes the ring.
    const float inner[5][2] = {{low.x, low.y}, {high.x, low.y}, {high.x, high.y}, {low.x, high.y}, {low.x, low.y}};
    const auto vertex = [](C3DObject* mesh, uint32_t i, float x, float y) {
        // The texture coordinates follow from the position, so a point at x 512 samples the
        // background at 0.5. That makes the mask and the backdrop match the background picture
        // around them.
        mesh->SetVertex(i, x, y, 0.0f, WHITE, x / REFERENCE_SQUARE, y / REFERENCE_SQUARE, 0, 0, 0, 0);
    };
    C3DObject* mask = m_pMaskObject;
    if (mask->Create(1, 10, 10) < 0 || mask->Lock() < 0)
        return ERR_FAILED;
    // Inner corner first, so that the strip turns the way the tiles do and no module culls it.
    for (uint32_t i = 0; i < 5; ++i) {
        vertex(mask, 2 * i, inner[i][0], inner[i][1]);
        vertex(mask, 2 * i + 1, outer[i][0], outer[i][1]);
    }
    // Ten vertices in a strip make eight triangles, two for each side of the ring.
    mask->SetGroup(0, 0, 10, 0, 10, 8, PRIMITIVE_TRIANGLE_STRIP, 1, 0);
    mask->SetIndexRange(0, 10);
    mask->Finalize(true);
    C3DObject* backdrop = m_pBackdropObject;
    if (backdrop->Create(1, 4, 4) < 0 || backdrop->Lock() < 0)
        return ERR_FAILED;
    vertex(backdrop, 0, low.x, low.y);
    vertex(backdrop, 1, high.x, low.y);
    vertex(backdrop, 2, low.x, high.y);
    vertex(backdrop, 3, high.x, high.y);
    backdrop->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, 0);
    backdrop->SetIndexRange(0, 4);
    backdrop->Finalize(true);
    // The texture is borrowed from the display mesh. With no background element, or one beyond the
    // mesh's groups, the mask and the backdrop get none.
    C3DTexture* background =
        m_nBackgroundElement >= 0 && static_cast<uint32_t>(m_nBackgroundElement) < display->m_nGroups
            ? display->GetGroupTexture(m_nBackgroundElement, 0)
            : nullptr;
    mask->SetTexture(background, 0);
    backdrop->SetTexture(background, 0);
    // Set as the last step, so that the flag stands for a board that is complete.
    SetLaidOut(true);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The level file

RESULT CTilePuzzleLevel::LoadFromRaw(CStream* stream)
{
    // The base part comes first because the checks and the loop below need the element count and
    // the views. A return of ERR_FAILED can leave the level partly filled.
    if (CLevel::LoadFromRaw(stream) < 0)
        return ERR_FAILED;
    if (!ReadField(stream, m_nBackgroundElement) || !ReadField(stream, m_nBoardElement))
        return ERR_FAILED;
    for (int32_t& element : m_anButtonElements)
        if (!ReadField(stream, element))
            return ERR_FAILED;
    for (CVector3& centre : m_avButtonCenters)
        if (!ReadField(stream, centre.x) || !ReadField(stream, centre.y) || !ReadField(stream, centre.z))
            return ERR_FAILED;
    // The board and the buttons index the elements and the display groups.
    const auto beyond = [this](int32_t element) {
        // An element of -1 means there is none and is accepted; lower values and those at or past
        // the element count are not.
        return element < -1 || (element >= 0 && static_cast<uint32_t>(element) >= m_nElements);
    };
    // Unlike the other elements the board may not be -1, since BuildTiles takes the size and
    // texture range of the tiles from it.
    if (m_nBoardElement < 0 || static_cast<uint32_t>(m_nBoardElement) >= m_nElements)
        return Refuse(u"level", m_nIndex, u"board element");
    if (beyond(m_nBackgroundElement))
        return Refuse(u"level", m_nIndex, u"background element");
    for (int32_t i = 0; i < TILE_BUTTON_STATES; ++i)
        if (beyond(m_anButtonElements[i]))
            return Refuse(u"button", i, u"element");

    for (int32_t v = 0; v < m_nViewCount; ++v) {
        auto* view = static_cast<CTilePuzzleView*>(GetView(v));
        if (!view || !ReadField(stream, view->m_nColumns) || !ReadField(stream, view->m_nRows))
            return ERR_FAILED;
        // Columns and rows divide the board; a blank must be one of its tiles.
        if (view->m_nColumns == 0 || view->m_nRows == 0)
            return Refuse(u"view", v, view->m_nColumns == 0 ? u"columns" : u"rows");
        // Checked before the flags are allocated, so a wrong size fails here instead of asking for
        // memory the data cannot fill. With 6 columns and 4 rows, 10 + 548 = 558 bytes must
        // remain. The 64-bit sum cannot wrap.
        if (uint64_t{view->m_nColumns} + view->m_nRows + VIEW_PART_REST_BYTES > stream->Remaining())
            return ERR_FAILED;
        // Allocation failure gives null instead of an exception, and the test below turns it into
        // ERR_FAILED.
        view->m_pColumnFlags.reset(new (std::nothrow) uint8_t[view->m_nColumns]());
        view->m_pRowFlags.reset(new (std::nothrow) uint8_t[view->m_nRows]());
        if (!view->m_pColumnFlags || !view->m_pRowFlags ||
            !stream->Read(view->m_pColumnFlags.get(), 1, view->m_nColumns) ||
            !stream->Read(view->m_pRowFlags.get(), 1, view->m_nRows))
            return ERR_FAILED;
        if (!ReadField(stream, view->m_nBlankTile) || !ReadField(stream, view->m_wModes) ||
            !ReadField(stream, view->m_nSelectionColor) || !ReadField(stream, view->m_nShuffleMoves) ||
            !ReadPicture(stream, view->m_szPicture) || !ReadPicture(stream, view->m_szFlipPicture) ||
            !ReadField(stream, view->m_bDrawBoard) || !ReadField(stream, view->m_nNextView) ||
            !ReadField(stream, view->m_nNextLevel) || !ReadField(stream, view->m_nUnused) ||
            !ReadField(stream, view->m_nMoveSound) || !ReadField(stream, view->m_nSolvedSound) ||
            !ReadField(stream, view->m_nHintReward))
            return ERR_FAILED;
        // A 4 by 3 board accepts 0 to 11 or TILE_NO_BLANK. A larger number would name a tile that
        // ShuffleTiles does not create.
        if (view->m_nBlankTile != TILE_NO_BLANK && view->m_nBlankTile >= uint32_t{view->m_nColumns} * view->m_nRows)
            return Refuse(u"view", v, u"blank tile");
    }
    return 0;
}

// Move passes both targets on without looking at them, so they are checked here for each view.
RESULT CTilePuzzleLevel::CheckReferences()
{
    if (CLevel::CheckReferences() < 0)
        return ERR_FAILED;
    for (int32_t v = 0; v < m_nViewCount; ++v) {
        const auto* view = static_cast<const CTilePuzzleView*>(GetView(v));
        if (!view)
            return ERR_FAILED;
        if (!IsViewTarget(view->m_nNextView))
            return Refuse(u"view", v, u"next view");
        if (!IsLevelTarget(view->m_nNextLevel))
            return Refuse(u"view", v, u"next level");
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Profile records

RESULT CTilePuzzleLevel::SaveCurrent(CStream* stream)
{
    // The order is the base part, the tiles by cell, the solved flag, the selected cell and the
    // button flags, and LoadCurrent reads the same. The tile count is not written, because both
    // sides work it out from the current view.
    if (CLevel::SaveCurrent(stream) < 0)
        return ERR_FAILED;
    const CTilePuzzleView* view = TileView();
    const uint32_t n = view ? uint32_t{view->m_nColumns} * view->m_nRows : 0;
    // This is 0 when the tiles in memory do not fit the view; they are then not read, and the
    // record still gets its n tiles.
    const uint32_t held = BoardCells();
    for (uint32_t i = 0; i < n; ++i) {
        // A board not built yet is stored in order.
        CPuzzleTile home;
        home.m_nHome = static_cast<uint16_t>(i);
        if (!WriteTile(stream, held ? m_pTiles[i] : home))
            return ERR_FAILED;
    }
    if (!WriteField(stream, m_bSolved) || !WriteField(stream, m_nSelectedCell))
        return ERR_FAILED;
    for (const uint8_t shown : m_abButtonShown)
        if (!WriteField(stream, shown))
            return ERR_FAILED;
    return 0;
}

RESULT CTilePuzzleLevel::LoadCurrent(CStream* stream, int32_t version)
{
    // The tiles, the flags and the selection are read into locals and copied to the members after
    // the last check. A record refused on the way leaves the board in play as it was.
    if (CLevel::LoadCurrent(stream, version) < 0)
        return ERR_FAILED;
    const CTilePuzzleView* view = TileView();
    if (!view)
        return ERR_FAILED;
    const uint32_t n = uint32_t{view->m_nColumns} * view->m_nRows;
    // Tested before the array is allocated, so a record too short for the board is refused without
    // allocating.
    if (uint64_t{n} * PUZZLE_TILE_BYTES > stream->Remaining())
        return ERR_FAILED;
    std::unique_ptr<CPuzzleTile[]> tiles(new (std::nothrow) CPuzzleTile[n ? n : 1]());
    if (!tiles)
        return ERR_FAILED;
    // Homes index the tile mesh's groups and the selection is swapped with: both inside the board.
    // Play only moves, turns and flips tiles, with the view's tools: each home once, a quarter
    // turn below 4 and a side of 0 or 1, neither where no tool of the view undoes it.
    const uint16_t modes = view->m_wModes;
    std::vector<uint8_t> placed(n);
    // Because n homes below n without a repeat fill the board exactly, a blank named by the view
    // is present once.
    for (uint32_t i = 0; i < n; ++i) {
        const CPuzzleTile& tile = tiles[i];
        // The order of these tests matters: the tile is read first, and its home is checked
        // against n before it is used as an index into placed.
        if (!ReadTile(stream, tiles[i]) || tile.m_nHome >= n || placed[tile.m_nHome] || tile.m_nRotation > 3 ||
            tile.m_bFlipped > 1 || (tile.m_nRotation && !(modes & TILE_MODE_ROTATE)) ||
            (tile.m_bFlipped && !(modes & TILE_MODE_FLIP)))
            return ERR_FAILED;
        placed[tile.m_nHome] = 1;
    }
    uint8_t solved = 0;
    uint16_t selected = TILE_NO_CELL;
    uint8_t shown[TILE_BUTTON_STATES] = {};
    if (!ReadField(stream, solved) || !ReadField(stream, selected))
        return ERR_FAILED;
    for (uint8_t& state : shown)
        if (!ReadField(stream, state))
            return ERR_FAILED;
    // A saved selection must be a cell of the board, since OnClick later passes it to SwapTiles.
    if (selected != TILE_NO_CELL && selected >= n)
        return ERR_FAILED;
    for (uint32_t i = 0; i < n; ++i)
        tiles[i].m_byPad = 0;
    m_pTiles = std::move(tiles);
    m_nTileCount = n;
    m_bSolved = solved;
    m_nSelectedCell = selected;
    std::copy(std::begin(shown), std::end(shown), m_abButtonShown);
    // A drag under way refers to cells and marks of the board just replaced, so it is dropped.
    ResetDrag();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Entering, phases, leaving

void CTilePuzzleLevel::OnEnter()
{
    CLevel::OnEnter();
    if (const CTilePuzzleView* view = TileView()) {
        AddSound(view->m_nMoveSound);
        AddSound(view->m_nSolvedSound);
    }
}

RESULT CTilePuzzleLevel::StartPhase(int32_t phase)
{
    CLevel::StartPhase(phase);
    m_bStopped = 0;
    // A view entered without the level opening again (a view change) lays its own board out.
    if (!IsLaidOut())
        BuildTiles();
    // Starts a fresh game whichever phase is asked for, with preview and solve locked again;
    // ShuffleTiles also sets m_nPhase to PHASE_ENTER.
    ShuffleTiles(true);
    return 0;
}

RESULT CTilePuzzleLevel::Move()
{
    const CTilePuzzleView* view = TileView();
    // Leaving is done here and not in the input handlers, which merely set m_bSolved and finish
    // their own work first. While the flag stays set, each call asks again.
    if (view && m_bSolved)
        LeaveFinishedView(view->m_nNextView, view->m_nNextLevel);
    return 0;
}

void CTilePuzzleLevel::Solve()
{
    // The blank goes home with the other tiles. OnSolved is not called, so there is no preview,
    // sound or hint reward; Move sees the flag and leaves.
    for (uint32_t i = 0; i < m_nTileCount; ++i)
        m_pTiles[i] = CPuzzleTile{static_cast<uint16_t>(i), 0, 0, 0, 0};
    m_bSolved = IsSolved() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// The board

bool CTilePuzzleLevel::IsSolved() const
{
    // The blank's own cell is skipped. If the other cells hold their own tiles, the blank must be
    // there, and its turn and side do not count: a shuffle may turn or flip it like any tile, and
    // the player could not undo that. An empty board counts as solved.
    const uint16_t blank = BlankTile();
    for (uint32_t i = 0; i < m_nTileCount; ++i) {
        if (i == blank)
            continue;
        const CPuzzleTile& t = m_pTiles[i];
        if (t.m_nHome != i || t.m_bFlipped || t.m_nRotation != 0)
            return false;
    }
    return true;
}

// True whatever the cell, which OnClick takes as a move made; a cell outside the board changes
// nothing.
bool CTilePuzzleLevel::FlipTile(uint32_t cell)
{
    if (cell < m_nTileCount)
        m_pTiles[cell].m_bFlipped = !m_pTiles[cell].m_bFlipped;
    return true;
}

bool CTilePuzzleLevel::RotateTile(uint32_t cell)
{
    // The mask keeps the rotation within 0 to 3, so a fourth quarter turn goes from 3 back to 0.
    if (cell < m_nTileCount)
        m_pTiles[cell].m_nRotation = static_cast<uint8_t>((m_pTiles[cell].m_nRotation + 1) & 3);
    return true;
}

// Whole entries change places, so a tile keeps its turn, side and slide marks in its new cell.
bool CTilePuzzleLevel::SwapTiles(uint32_t a, uint32_t b)
{
    if (a < m_nTileCount && b < m_nTileCount)
        std::swap(m_pTiles[a], m_pTiles[b]);
    return true;
}

// Moves one tile into the blank beside it, if there is one in a direction the view allows. The
// column and row must be those of cell, because the neighbours are worked out from them and the
// swap uses cell.
bool CTilePuzzleLevel::SlideTiles(int32_t column, int32_t row, uint32_t cell)
{
    const CTilePuzzleView* view = TileView();
    if (!view || !BoardCells() || cell >= m_nTileCount)
        return false;
    const int32_t columns = view->m_nColumns, rows = view->m_nRows;
    const auto exchange = [&](int32_t c, int32_t r) {
        // The bounds are tested before the index is formed. On a board 4 wide, column -1 of row 1
        // would give index 3, the last cell of the row above.
        if (c < 0 || c >= columns || r < 0 || r >= rows)
            return false;
        const auto other = static_cast<uint32_t>(c + r * columns);
        if (!IsBlank(other))
            return false;
        std::swap(m_pTiles[cell], m_pTiles[other]);
        return true;
    };
    // The first exchange that succeeds ends the chain, so the tile moves once at most.
    if ((view->m_wModes & TILE_MODE_VERTICAL) && (exchange(column, row - 1) || exchange(column, row + 1)))
        return true;
    return (view->m_wModes & TILE_MODE_HORIZONTAL) && (exchange(column - 1, row) || exchange(column + 1, row));
}

// The bits name the sides on which the blank touches the cell. The view's allowed directions are
// not consulted here; OnMouseMove and OnMouseUp apply them to the drag.
uint8_t CTilePuzzleLevel::GetBlankNeighbours(int32_t column, int32_t row) const
{
    const CTilePuzzleView* view = TileView();
    if (!view || !BoardCells())
        return 0;
    const int32_t columns = view->m_nColumns, rows = view->m_nRows;
    const auto blank = [&](int32_t c, int32_t r) {
        return c >= 0 && c < columns && r >= 0 && r < rows && IsBlank(static_cast<uint32_t>(c + r * columns));
    };
    uint8_t dirs = 0;
    if (blank(column, row - 1))
        dirs |= TILE_DIR_UP;
    if (blank(column, row + 1))
        dirs |= TILE_DIR_DOWN;
    if (blank(column - 1, row))
        dirs |= TILE_DIR_LEFT;
    if (blank(column + 1, row))
        dirs |= TILE_DIR_RIGHT;
    return dirs;
}

// Writes the column and row on a hit alone; on a miss the caller's values stay.
bool CTilePuzzleLevel::CellAt(float x, float y, int32_t& column, int32_t& row) const
{
    const CTilePuzzleView* view = TileView();
    if (!view || m_fTileWidth <= 0.0f || m_fTileHeight <= 0.0f)
        return false;
    const GameData* gd = m_pWorldData->m_pGameData;
    // The same origin the tiles are drawn from, so hits follow the board when the scene moves.
    const float left = m_fBoardLeft + gd->m_mtxScene.m[12], top = m_fBoardTop + gd->m_mtxScene.m[13];
    const float fc = std::floor((x - left) / m_fTileWidth), fr = std::floor((y - top) / m_fTileHeight);
    // The range is tested as floats, before the conversion to integers, because converting a value
    // an integer cannot hold is undefined. Written as a negated test, it also rejects a NaN.
    if (!(fc >= 0.0f && fc < view->m_nColumns && fr >= 0.0f && fr < view->m_nRows))
        return false;
    const auto c = static_cast<int32_t>(fc), r = static_cast<int32_t>(fr);
    const auto edge = [](int32_t i, float size, float origin) { return static_cast<float>(i) * size + origin; };
    // Both edges are excluded, so a point on the line between two tiles hits neither. With tiles
    // 100 wide from 50, x 275 is in column 2, but x 250 lies on its left edge and misses.
    if (!(edge(c, m_fTileWidth, left) < x && x < edge(c + 1, m_fTileWidth, left) && edge(r, m_fTileHeight, top) < y &&
          y < edge(r + 1, m_fTileHeight, top)))
        return false;
    column = c;
    row = r;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The shuffle

void CTilePuzzleLevel::SelectTool(int32_t button)
{
    // Exactly one of the three states of each tool ends up shown: chosen, selectable or
    // unavailable. With slide and rotate allowed and rotate chosen, slide becomes selectable,
    // rotate chosen, and swap and flip unavailable. A button of -1 chooses none.
    const uint16_t modes = Modes();
    for (int32_t t = 0; t < 4; ++t) {
        uint8_t* states = &m_abButtonShown[3 * t];
        const bool enabled = (modes & TOOL_MODES[t]) != 0;
        states[0] = enabled && t == button;
        states[STATE_SELECTABLE] = enabled && t != button;
        states[STATE_UNAVAILABLE] = !enabled;
    }
}

// Puts the tiles in order and scrambles them. With reset the preview and solve buttons are locked
// again; the shuffle button passes false, so what hints have unlocked stays unlocked.
void CTilePuzzleLevel::ShuffleTiles(bool reset)
{
    m_bSolved = 0;
    m_nSelectedCell = TILE_NO_CELL;
    m_nPhase = PHASE_ENTER;
    const CTilePuzzleView* view = TileView();
    const uint16_t modes = Modes();
    int32_t first = -1;
    // The tool chosen at the start is the first one the view allows in this order, or none when it
    // allows no tool.
    for (const int32_t tool : {TILE_BUTTON_SWAP, TILE_BUTTON_SLIDE, TILE_BUTTON_ROTATE, TILE_BUTTON_FLIP})
        if (first < 0 && (modes & TOOL_MODES[tool]))
            first = tool;
    SelectTool(first);
    m_abButtonShown[SHUFFLE_STATE] = 1;
    m_abButtonShown[SHUFFLE_STATE + 1] = m_abButtonShown[SHUFFLE_STATE + 2] = 0;
    if (reset)
        for (const int32_t open : {PREVIEW_OPEN, SOLVE_OPEN}) {
            m_abButtonShown[open] = 0;
            m_abButtonShown[open + 1] = 1;
            m_abButtonShown[open + 2] = 0;
        }

    const uint32_t n = view ? uint32_t{view->m_nColumns} * view->m_nRows : 0;
    // At least one entry is allocated even when there is no view. If the allocation fails, the
    // count becomes 0 and the later index checks refuse every cell.
    m_pTiles.reset(new (std::nothrow) CPuzzleTile[n ? n : 1]());
    m_nTileCount = m_pTiles ? n : 0;
    for (uint32_t k = 0; k < m_nTileCount; ++k)
        m_pTiles[k].m_nHome = static_cast<uint16_t>(k);
    // Nothing could change such a board, and from here on a tile count above 0 guarantees that
    // there is a view.
    if (modes == 0 || m_nTileCount == 0)
        return;
    // Pass after pass while the board is still solved; a board no move can unsolve stays solved.
    int passes = 0;
    // The board is scrambled by moves and not by a random order, because moves can be undone: half
    // of all orders of a sliding puzzle with a blank cannot be solved.
    do {
        for (uint32_t m = 0; m < view->m_nShuffleMoves; ++m)
            RandomMove(n);
    } while (IsSolved() && ++passes < TILE_SHUFFLE_PASSES);
}

// Moves the column round by down cells, negative for up, and tiles leaving one end return at the
// other. The view must exist and the column lie on the board.
void CTilePuzzleLevel::ShiftColumn(int32_t column, int32_t down)
{
    const CTilePuzzleView* view = TileView();
    const int32_t rows = view->m_nRows;
    // Brings the distance into 0 to rows - 1, because % keeps the sign of a negative value. With 5
    // rows, -2 becomes 3, and the tile in row 3 goes to (3 + 3) % 5 = 1, two cells up.
    const int32_t k = ((down % rows) + rows) % rows;
    if (k == 0)
        return;
    std::unique_ptr<CPuzzleTile[]> line(new (std::nothrow) CPuzzleTile[static_cast<uint32_t>(rows)]);
    if (!line)
        return;
    // The shifted column is put together in a second array, since writing in place would overwrite
    // tiles not yet moved. If that array cannot be allocated, the column stays as it was.
    for (int32_t j = 0; j < rows; ++j)
        line[static_cast<uint32_t>((j + k) % rows)] = Tile(column, j);
    for (int32_t j = 0; j < rows; ++j)
        Tile(column, j) = line[static_cast<uint32_t>(j)];
}

void CTilePuzzleLevel::ShiftRow(int32_t row, int32_t right)
{
    const CTilePuzzleView* view = TileView();
    const int32_t columns = view->m_nColumns;
    // The same wrap as in ShiftColumn, with positive distances to the right: in 4 columns, 5
    // becomes 1 and 4 becomes 0, which changes nothing.
    const int32_t k = ((right % columns) + columns) % columns;
    if (k == 0)
        return;
    std::unique_ptr<CPuzzleTile[]> line(new (std::nothrow) CPuzzleTile[static_cast<uint32_t>(columns)]);
    if (!line)
        return;
    for (int32_t i = 0; i < columns; ++i)
        line[static_cast<uint32_t>((i + k) % columns)] = Tile(i, row);
    for (int32_t i = 0; i < columns; ++i)
        Tile(i, row) = line[static_cast<uint32_t>(i)];
}

// Makes at most one random move. The kind is drawn first, and a kind the view does not allow leads
// to another draw. The view must exist and cells be its tile count.
void CTilePuzzleLevel::RandomMove(uint32_t cells)
{
    WorldData* wd = m_pWorldData;
    const CTilePuzzleView* view = TileView();
    const uint16_t modes = view->m_wModes;
    const int32_t columns = view->m_nColumns, rows = view->m_nRows;
    // Each draw loop is bounded: after TILE_SHUFFLE_DRAWS draws the move is skipped.
    for (int kinds = 0; kinds < TILE_SHUFFLE_DRAWS; ++kinds) {
        // 0 is a slide or a shift, 1 a swap, 2 a turn and 3 a flip, so the kinds the view allows
        // are equally likely to come up.
        switch (DrawQuarter(wd)) {
        case 0:
            if (view->m_nBlankTile != TILE_NO_BLANK && (modes & TILE_MODE_SLIDE)) {
                const int32_t blank = BlankCell();
                if (blank < 0)
                    return;
                // On a board 4 wide, cell 7 is column 3, row 1.
                const int32_t bc = blank % columns, br = blank / columns;
                for (int draws = 0; draws < TILE_SHUFFLE_DRAWS; ++draws) {
                    const uint32_t d = DrawQuarter(wd);
                    const bool vertical = d < 2;
                    // 0 and 1 are up and down, 2 and 3 left and right. A direction that is not
                    // allowed or leads off the board is drawn again.
                    if (!(modes & (vertical ? TILE_MODE_VERTICAL : TILE_MODE_HORIZONTAL)))
                        continue;
                    const int32_t c = bc + (d == 2 ? -1 : d == 3 ? 1 : 0);
                    const int32_t r = br + (d == 0 ? -1 : d == 1 ? 1 : 0);
                    if (c < 0 || c >= columns || r < 0 || r >= rows)
                        continue;
                    const auto other = static_cast<uint32_t>(c + r * columns);
                    if (m_pTiles[other].m_nHome == blank)
                        continue;
                    std::swap(m_pTiles[static_cast<uint32_t>(blank)], m_pTiles[other]);
                    return;
                }
                return;
            }
            if (modes & TILE_MODE_SHIFT) {
                // If the direction drawn is not allowed, neither branch is taken and the outer
                // loop draws a new kind.
                const uint32_t d = DrawQuarter(wd);
                // The distance is drawn from the other line's length, as the original did.
                if (d < 2 && (modes & TILE_MODE_VERTICAL)) {
                    const auto c = static_cast<int32_t>(RandomIndex(wd, static_cast<uint32_t>(columns)));
                    const auto k = 1 + static_cast<int32_t>(RandomIndex(wd, static_cast<uint32_t>(columns - 1)));
                    ShiftColumn(c, k);
                    return;
                }
                if (d >= 2 && (modes & TILE_MODE_HORIZONTAL)) {
                    const auto r = static_cast<int32_t>(RandomIndex(wd, static_cast<uint32_t>(rows)));
                    const auto k = 1 + static_cast<int32_t>(RandomIndex(wd, static_cast<uint32_t>(rows - 1)));
                    ShiftRow(r, k);
                    return;
                }
            }
            break;
        case 1:
            if (modes & TILE_MODE_SWAP) {
                for (int draws = 0; draws < TILE_SHUFFLE_DRAWS; ++draws) {
                    // Equal cells would change nothing, so they are drawn again. A board of one
                    // cell has no such pair, and the bound on the loop ends the search.
                    const uint32_t a = RandomIndex(wd, cells), b = RandomIndex(wd, cells);
                    if (a != b) {
                        SwapTiles(a, b);
                        return;
                    }
                }
                return;
            }
            break;
        case 2:
            if (modes & TILE_MODE_ROTATE) {
                RotateTile(RandomIndex(wd, cells));
                return;
            }
            break;
        default:
            if (modes & TILE_MODE_FLIP) {
                FlipTile(RandomIndex(wd, cells));
                return;
            }
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Sounds and the solved board

void CTilePuzzleLevel::PlayMoveSound()
{
    if (const CTilePuzzleView* view = TileView())
        PlaySound(view->m_nMoveSound, false);
}

void CTilePuzzleLevel::PlaySolvedSound()
{
    if (const CTilePuzzleView* view = TileView())
        PlaySound(view->m_nSolvedSound, false);
}

void CTilePuzzleLevel::OnSolved(bool award)
{
    // The solve button passes false for award and so earns no hints, while a solve by the player's
    // own move does.
    CHiddenObjectsWorld* world = World();
    if (world) {
        world->ShowPicturePreview();
        const CTilePuzzleView* view = TileView();
        if (award && world->m_pHint && view)
            world->m_pHint->AddHints(view->m_nHintReward);
    }
    PlaySolvedSound();
}

void CTilePuzzleLevel::AfterMove()
{
    // Follows a move made by a click. The move sound is requested before OnSolved requests the
    // solved one, and the selection goes because its tile may have left the cell.
    PlayMoveSound();
    m_bSolved = IsSolved() ? 1 : 0;
    if (m_bSolved)
        OnSolved(true);
    m_nSelectedCell = TILE_NO_CELL;
}

// ---------------------------------------------------------------------------------------------
// Clicks

bool CTilePuzzleLevel::IsButtonElement(int32_t state) const
{
    // The index is checked before the element is read, as -1 stands for a button state the level
    // does not have.
    const int32_t e = m_anButtonElements[state];
    return e >= 0 && static_cast<uint32_t>(e) < m_nElements &&
           m_pElements[static_cast<uint32_t>(e)].m_nType == OBJECT_TYPE_BT;
}

RESULT CTilePuzzleLevel::OnClick(float x, float y)
{
    // The base gets the click first, then the buttons, then the tiles. A result of 0 means the
    // click was used; choosing or releasing a tile for a swap still gives ERR_FAILED.
    if (CLevel::OnClick(x, y) == 0)
        return 0;
    if (m_nPhase == PHASE_ARROWS)
        return ERR_FAILED;
    const uint16_t modes = Modes();
    for (int32_t i = 0; i < TILE_BUTTON_STATES; ++i) {
        if (!IsButtonElement(i))
            continue;
        // True for states 1, 4, 7 and 10, the second state of each of the four tools.
        const bool selectable = i % 3 == STATE_SELECTABLE && i / 3 < 4;
        // A tool's selectable element is tested by the view's modes and not by its shown flag. The
        // other states take clicks while they are shown.
        if (selectable ? !(modes & TOOL_MODES[i / 3]) : !m_abButtonShown[i])
            continue;
        const auto e = static_cast<uint32_t>(m_anButtonElements[i]);
        const uint32_t flags = m_pElements[e].m_dwFlags;
        if ((flags & ELEMENT_FOUND) || !(flags & ELEMENT_ACTIVE) || HitTestElement(e, x, y) < 0)
            continue;
        if (selectable) {
            SelectTool(i / 3);
            // Changing the tool drops the first half of a swap, so a later click cannot complete
            // it.
            m_nSelectedCell = TILE_NO_CELL;
            PlayMoveSound();
        } else if (i == SHUFFLE_STATE) {
            ShuffleTiles(false);
            PlayMoveSound();
        } else if (i == PREVIEW_OPEN) {
            if (CHiddenObjectsWorld* world = World())
                world->ShowPicturePreview();
            PlayMoveSound();
        } else if (i == SOLVE_OPEN) {
            // The tiles go home directly and the flag is set without a test. OnSolved gets false,
            // so the solution given away brings no reward.
            for (uint32_t k = 0; k < m_nTileCount; ++k)
                m_pTiles[k] = CPuzzleTile{static_cast<uint16_t>(k), 0, 0, 0, 0};
            m_bSolved = 1;
            OnSolved(false);
        }
        // A state with no branch above, such as the locked preview, still uses up the click, so a
        // tile beneath it is not played.
        return 0;
    }

    int32_t column = -1, row = -1;
    if (!BoardCells() || !CellAt(x, y, column, row))
        return ERR_FAILED;
    const CTilePuzzleView* view = TileView();
    const auto cell = static_cast<uint32_t>(column + row * view->m_nColumns);
    if (IsBlank(cell))
        return ERR_FAILED;
    bool moved = false;
    // Clicking the selected tile again releases it.
    if (cell == m_nSelectedCell) {
        m_nSelectedCell = TILE_NO_CELL;
        return ERR_FAILED;
    }
    // A tile is waiting for its partner: after a click on cell 3, a click on cell 7 swaps the two.
    if (m_nSelectedCell != TILE_NO_CELL) {
        if (!IsToolSelected(TILE_BUTTON_SWAP))
            return ERR_FAILED;
        moved = SwapTiles(m_nSelectedCell, cell);
    } else if (IsToolSelected(TILE_BUTTON_SLIDE) && view->m_nBlankTile != TILE_NO_BLANK && (modes & TILE_MODE_SLIDE)) {
        // A click moves one tile next to the blank; moving a whole line takes a drag.
        moved = SlideTiles(column, row, cell);
    } else if (IsToolSelected(TILE_BUTTON_SWAP) && (modes & TILE_MODE_SWAP)) {
        // The first click of a swap just stores the cell. Nothing has moved yet, so there is no
        // sound and no test for a solved board.
        m_nSelectedCell = static_cast<uint16_t>(cell);
        return ERR_FAILED;
    } else if (IsToolSelected(TILE_BUTTON_ROTATE) && (modes & TILE_MODE_ROTATE)) {
        moved = RotateTile(cell);
    } else if (IsToolSelected(TILE_BUTTON_FLIP) && (modes & TILE_MODE_FLIP)) {
        moved = FlipTile(cell);
    }
    if (!moved)
        return ERR_FAILED;
    AfterMove();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Drags

void CTilePuzzleLevel::ResetDrag()
{
    // With both indices at -1, OnMouseMove adds nothing to the drag.
    m_nDragColumn = m_nDragRow = -1;
    m_vDrag = CVector3(0.0f, 0.0f, 0.0f);
    m_vLastPointer = CVector3(0.0f, 0.0f, 0.0f);
}

RESULT CTilePuzzleLevel::OnMouseDown(float x, float y)
{
    if (m_nPhase == PHASE_ARROWS)
        return ERR_FAILED;
    // Marks from an earlier press travel with their tiles, so they are cleared over the whole
    // board before new ones are set.
    for (uint32_t i = 0; i < m_nTileCount; ++i)
        m_pTiles[i].m_nSlideDirs = 0;
    m_nDragColumn = m_nDragRow = -1;
    const CTilePuzzleView* view = TileView();
    const uint16_t modes = Modes();
    int32_t column = -1, row = -1;
    if (view && BoardCells() && CellAt(x, y, column, row) &&
        !IsBlank(static_cast<uint32_t>(column + row * view->m_nColumns))) {
        // Both indices set means that the direction is still open. In a shifting view, OnMouseMove
        // clears one of them to choose the line.
        m_nDragColumn = column;
        m_nDragRow = row;
        if (IsToolSelected(TILE_BUTTON_SLIDE) && (modes & TILE_MODE_SLIDE) && !(modes & TILE_MODE_SHIFT)) {
            CPuzzleTile& pressed = Tile(column, row);
            pressed.m_nSlideDirs = GetBlankNeighbours(column, row);
            // The pressed tile does not touch the blank, so the blank is looked for further along
            // its row and column. As there is one blank, at most one of the four searches below
            // marks a line.
            if (pressed.m_nSlideDirs == 0) {
                const int32_t columns = view->m_nColumns, rows = view->m_nRows;
                const auto blankAt = [&](int32_t c, int32_t r) {
                    return c >= 0 && c < columns && r >= 0 && r < rows &&
                           IsBlank(static_cast<uint32_t>(c + r * columns));
                };
                // The line from the tile beside the blank through the pressed one, for each side.
                for (int32_t j = 0; j <= row; ++j)
                    if (blankAt(column, j - 1)) {
                        // With the blank in row 0 and the press in row 3, j stops at 1 and rows 1,
                        // 2 and 3 are marked, so the three tiles move up together.
                        for (int32_t k = j; k <= row; ++k)
                            Tile(column, k).m_nSlideDirs |= TILE_DIR_UP;
                        break;
                    }
                for (int32_t j = rows - 1; j >= row; --j)
                    if (blankAt(column, j + 1)) {
                        for (int32_t k = j; k >= row; --k)
                            Tile(column, k).m_nSlideDirs |= TILE_DIR_DOWN;
                        break;
                    }
                for (int32_t i = 0; i <= column; ++i)
                    if (blankAt(i - 1, row)) {
                        for (int32_t k = i; k <= column; ++k)
                            Tile(k, row).m_nSlideDirs |= TILE_DIR_LEFT;
                        break;
                    }
                for (int32_t i = columns - 1; i >= column; --i)
                    if (blankAt(i + 1, row)) {
                        for (int32_t k = i; k >= column; --k)
                            Tile(k, row).m_nSlideDirs |= TILE_DIR_RIGHT;
                        break;
                    }
            }
        }
    }
    m_vDrag = CVector3(0.0f, 0.0f, 0.0f);
    // OnMouseMove measures its first step from this point.
    m_vLastPointer = CVector3(x, y, 0.0f);
    return ERR_FAILED;
}

RESULT CTilePuzzleLevel::OnMouseMove(float x, float y, const CVector3& /*delta*/)
{
    if (m_nPhase == PHASE_ARROWS)
        return ERR_FAILED;
    const CTilePuzzleView* view = TileView();
    if (!view)
        return ERR_FAILED;
    const GameData* gd = m_pWorldData->m_pGameData;
    const float left = m_fBoardLeft + gd->m_mtxScene.m[12], top = m_fBoardTop + gd->m_mtxScene.m[13];
    const float right = left + static_cast<float>(view->m_nColumns) * m_fTileWidth;
    const float bottom = top + static_cast<float>(view->m_nRows) * m_fTileHeight;
    // The pointer is held to the board, so a drag does not grow while it is outside. With the
    // right edge at 450, going from 400 to 470 counts as 50. The inner max keeps the upper limit
    // from falling below the lower one, which std::clamp does not allow.
    const CVector3 point(std::clamp(x, left, std::max(left, right)), std::clamp(y, top, std::max(top, bottom)), 0.0f);
    const float dx = point.x - m_vLastPointer.x, dy = point.y - m_vLastPointer.y;
    m_vLastPointer = point;
    // A move drops the tile picked for a swap, whichever tool is chosen.
    m_nSelectedCell = TILE_NO_CELL;
    const uint16_t modes = view->m_wModes;
    if (!IsToolSelected(TILE_BUTTON_SLIDE) || !(modes & TILE_MODE_SLIDE) || (m_nDragColumn == -1 && m_nDragRow == -1))
        return ERR_FAILED;
    const bool shift = (modes & TILE_MODE_SHIFT) != 0;
    if (m_nDragColumn != -1 && m_nDragRow != -1) {
        // The larger part of the step decides, and equal parts count as vertical. A view that
        // allows one direction adds to that one alone.
        if (std::fabs(dy) < std::fabs(dx) && (modes & TILE_MODE_HORIZONTAL)) {
            m_vDrag.x += dx;
            // Clearing the column leaves the row as the line being shifted, and later moves then
            // add to x alone. A view that slides into a blank keeps both indices, so it decides
            // anew at each step.
            if (shift)
                m_nDragColumn = -1;
        } else if (modes & TILE_MODE_VERTICAL) {
            m_vDrag.y += dy;
            if (shift)
                m_nDragRow = -1;
        }
    } else if (m_vDrag.x != 0.0f && (modes & TILE_MODE_HORIZONTAL)) {
        m_vDrag.x += dx;
    } else if (m_vDrag.y != 0.0f && (modes & TILE_MODE_VERTICAL)) {
        m_vDrag.y += dy;
    }
    if (!shift) {
        // A slide moves its tiles by one cell, so the offset stops at one tile. A shifted line may
        // travel further.
        m_vDrag.x = std::clamp(m_vDrag.x, -m_fTileWidth, m_fTileWidth);
        m_vDrag.y = std::clamp(m_vDrag.y, -m_fTileHeight, m_fTileHeight);
    }
    return ERR_FAILED;
}

// Moves the marked tiles one cell in the given direction and tells whether any moved. For left, a
// row of blank, A, B becomes A, blank, B and then A, B, blank. Walked the other way, B would find
// A in front of it and stay behind.
bool CTilePuzzleLevel::SlideMarked(uint8_t direction)
{
    const CTilePuzzleView* view = TileView();
    const int32_t columns = view->m_nColumns, rows = view->m_nRows;
    const int32_t dc = direction == TILE_DIR_LEFT ? -1 : direction == TILE_DIR_RIGHT ? 1 : 0;
    const int32_t dr = direction == TILE_DIR_UP ? -1 : direction == TILE_DIR_DOWN ? 1 : 0;
    // Walked from the blank's side, so that the blank passes along the marked line.
    const bool ascending = dc < 0 || dr < 0;
    bool moved = false;
    for (int32_t step = 0; step < columns * rows; ++step) {
        const int32_t cell = ascending ? step : columns * rows - 1 - step;
        const int32_t c = cell % columns, r = cell / columns;
        const int32_t nc = c + dc, nr = r + dr;
        if (!(m_pTiles[static_cast<uint32_t>(cell)].m_nSlideDirs & direction) || nc < 0 || nc >= columns || nr < 0 ||
            nr >= rows)
            continue;
        const auto next = static_cast<uint32_t>(nc + nr * columns);
        // A marked tile moves just when the blank is the next cell. It lands in a cell the walk
        // has already passed, so it is not moved twice.
        if (!IsBlank(next))
            continue;
        std::swap(m_pTiles[static_cast<uint32_t>(cell)], m_pTiles[next]);
        moved = true;
    }
    return moved;
}

RESULT CTilePuzzleLevel::OnMouseUp(float /*x*/, float /*y*/)
{
    if (m_nPhase == PHASE_ARROWS)
        return ERR_FAILED;
    const CTilePuzzleView* view = TileView();
    const bool pressed = m_nDragColumn != -1 || m_nDragRow != -1;
    // Without a matching board there is nothing to move, but the drag must still end.
    if (!view || !BoardCells()) {
        ResetDrag();
        return ERR_FAILED;
    }
    const uint16_t modes = view->m_wModes;
    const int32_t columns = view->m_nColumns, rows = view->m_nRows;
    const float w = m_fTileWidth, h = m_fTileHeight;
    // Cells beyond the first half: one, and one more for each further whole tile.
    const auto cells = [](float offset, float size) {
        // Rounds the drag to whole tiles. With size 100, an offset of 260 leaves 210 after the
        // first half, then 110, then 10, and gives 3; 240 gives 2. Callers ask once the drag is
        // past half a tile, so 1 is the least. The limit of 256 bounds the loop.
        int32_t k = 1;
        float rest = std::fabs(offset) - size / 2.0f;
        while (rest > size && k < 256) {
            rest -= size;
            ++k;
        }
        return k;
    };
    bool moved = false;
    if (modes & TILE_MODE_SHIFT) {
        // Up to half a tile nothing is shifted, and the line falls back when the drag is reset.
        // Before a direction is chosen the offsets are zero, so neither branch is taken.
        if (m_nDragColumn >= 0 && m_nDragColumn < columns && (m_vDrag.y < -h / 2.0f || m_vDrag.y > h / 2.0f)) {
            const int32_t k = cells(m_vDrag.y, h);
            ShiftColumn(m_nDragColumn, m_vDrag.y < 0.0f ? -k : k);
            moved = true;
        } else if (m_nDragRow >= 0 && m_nDragRow < rows && (m_vDrag.x < -w / 2.0f || m_vDrag.x > w / 2.0f)) {
            const int32_t k = cells(m_vDrag.x, w);
            ShiftRow(m_nDragRow, m_vDrag.x < 0.0f ? -k : k);
            moved = true;
        }
    } else if (IsToolSelected(TILE_BUTTON_SLIDE) && (modes & TILE_MODE_SLIDE)) {
        const int32_t blank = BlankCell();
        if (blank >= 0) {
            const int32_t bc = blank % columns, br = blank / columns;
            bool horizontal = false;
            if (modes & TILE_MODE_HORIZONTAL) {
                // A tile moving left needs the blank on its left, which cannot be when the blank
                // is in the last column. The other three directions exclude the matching edge in
                // the same way.
                if (m_vDrag.x < -w / 2.0f && bc != columns - 1) {
                    // Set even if no tile moves, so a drag that counted as horizontal is not tried
                    // as a vertical one too.
                    horizontal = true;
                    moved = SlideMarked(TILE_DIR_LEFT);
                } else if (m_vDrag.x > w / 2.0f && bc != 0) {
                    horizontal = true;
                    moved = SlideMarked(TILE_DIR_RIGHT);
                }
            }
            if (!horizontal && (modes & TILE_MODE_VERTICAL)) {
                if (m_vDrag.y < -h / 2.0f && br != rows - 1)
                    moved = SlideMarked(TILE_DIR_UP);
                else if (m_vDrag.y > h / 2.0f && br != 0)
                    moved = SlideMarked(TILE_DIR_DOWN);
            }
        }
    }
    // Releasing a pressed tile plays the sound even when it falls back to its place.
    if (pressed)
        PlayMoveSound();
    // A drag earns the same reward as a click when it solves the board. AfterMove is not used
    // here, because it would play the move sound a second time.
    if (moved) {
        m_bSolved = IsSolved() ? 1 : 0;
        if (m_bSolved)
            OnSolved(true);
        m_nSelectedCell = TILE_NO_CELL;
    }
    ResetDrag();
    return ERR_FAILED;
}

// ---------------------------------------------------------------------------------------------
// Hints

void CTilePuzzleLevel::UseHint()
{
    CLevel::UseHint();
    CHiddenObjectsWorld* world = World();
    CHint* hint = world ? world->m_pHint : nullptr;
    // Shows the open state, hides the locked one and, when there is a hint object, starts its
    // effect at the button.
    const auto unlock = [&](int32_t open) {
        m_abButtonShown[open] = 1;
        m_abButtonShown[open + 1] = 0;
        if (hint)
            hint->StartEffect(m_avButtonCenters[open]);
    };
    // Hints unlock the preview first and the solve button next. When the level has no preview
    // button or it is already open, the hint goes straight to the solve button, and once both are
    // open it unlocks nothing.
    if (m_anButtonElements[PREVIEW_OPEN] != -1 && !m_abButtonShown[PREVIEW_OPEN]) {
        if (m_abButtonShown[PREVIEW_LOCKED])
            unlock(PREVIEW_OPEN);
        return;
    }
    if (m_abButtonShown[SOLVE_LOCKED])
        unlock(SOLVE_OPEN);
}

// Charging pauses when no hint could unlock anything: preview and solve are each either open or
// without a locked element. With the preview open and the solve button still locked, charging goes
// on.
bool CTilePuzzleLevel::IsHintChargePaused()
{
    const bool preview = !m_abButtonShown[PREVIEW_OPEN] && m_anButtonElements[PREVIEW_LOCKED] != -1;
    const bool solve = !m_abButtonShown[SOLVE_OPEN] && m_anButtonElements[SOLVE_LOCKED] != -1;
    return !(preview || solve);
}
