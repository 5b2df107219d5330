/*
 * Plays a sliding block puzzle in which the player drags blocks over a grid until key cells cover
 * the target cells. LoadFromRaw reads and checks the views with their two layouts, Load creates
 * empty engine objects, and BuildBoard fills them and works out the cell size that pointer
 * handling depends on. ResetBoard copies the layout in use into m_pCells, the live board that
 * drags change and profiles store. A drag gets its range on mouse down, follows the pointer, and
 * is committed in whole cells on mouse up. A solving move sets m_bSolving; Move then runs the exit
 * and sets m_bFinished to leave.
 */
#include "minigames/SlidingBlockLevel.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/GameData.h"
#include "core/Log.h"
#include "core/StreamFields.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DTexture.h"
#include "game/levels/Hint.h"
#include "game/world/HiddenObjectsWorld.h"
#include "ui/screens/WorldRenderer.h"
#include "ui/text/AutoLoad.h"

namespace {

// Pieces and backdrop share their formats except for the object colour bit, which only the piece
// masks carry, once for creation and once for rendering.
constexpr uint32_t PIECE_CREATE_FLAGS = OBJECT_FORMAT_SCREEN | OBJECT_INDEX16 | OBJECT_COLOR;
constexpr uint32_t PIECE_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK | RENDER_TEXTURE0 | RENDER_OBJECT_COLOR;
constexpr uint32_t BACKDROP_CREATE_FLAGS = OBJECT_FORMAT_SCREEN | OBJECT_INDEX16;
constexpr uint32_t BACKDROP_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK | RENDER_TEXTURE0;
// Pins the combined masks, so that a changed flag value in an engine header stops the build
// instead of altering how the meshes are created or drawn.
static_assert(PIECE_CREATE_FLAGS == 0x28010 && PIECE_RENDER_FLAGS == 0x20C29);
static_assert(BACKDROP_CREATE_FLAGS == 0x8010 && BACKDROP_RENDER_FLAGS == 0xC29);
constexpr float EXIT_SPEED = 0.05f; // of the animation per frame unit: 20 ticks
// Divides backdrop y positions as well as x positions into texture coordinates.
constexpr float REFERENCE_WIDTH = 1024.0f;

// Level-wide part: background, board, nine buttons and their centres.
constexpr uint64_t LEVEL_PART_BYTES = 4 + 4 + 4 * SLIDING_BUTTON_ELEMENTS + 12 * SLIDING_BUTTON_ELEMENTS;

// The field order is the stored format of a cell, shared by level files and profile records.
// Reading stops at the first field that fails and leaves the cell partly filled, so callers give
// up the whole board on false.
bool ReadCell(CStream* stream, CBlockCell& cell)
{
    return ReadField(stream, cell.m_nAnchorX) && ReadField(stream, cell.m_nAnchorY) &&
           ReadField(stream, cell.m_nPiece) && ReadField(stream, cell.m_nShape) && ReadField(stream, cell.m_nBlock) &&
           ReadField(stream, cell.m_wCellFlags);
}

// Must keep the exact field order and widths of ReadCell, because LoadCurrent reads back what this
// writes.
bool WriteCell(CStream* stream, const CBlockCell& cell)
{
    return WriteField(stream, cell.m_nAnchorX) && WriteField(stream, cell.m_nAnchorY) &&
           WriteField(stream, cell.m_nPiece) && WriteField(stream, cell.m_nShape) &&
           WriteField(stream, cell.m_nBlock) && WriteField(stream, cell.m_wCellFlags);
}

// The lower bound keeps zero out of later divisions by a side, such as the board columns in
// MoveBlock; the upper bound limits the products that size the allocations.
bool IsSide(uint16_t side) { return side >= 1 && side <= SLIDING_MAX_SIDE; }

} // namespace

// A cell without a piece may name no shape or an existing one. A cell with a piece needs both
// numbers in range: with a 4 by 3 picture, pieces 0 to 11 pass and 12 fails. IsBoardValid relies
// on this before it indexes m_pShapes.
bool CSlidingBlockView::IsCellValid(const CBlockCell& cell) const
{
    if (cell.m_nPiece == NO_PIECE)
        return cell.m_nShape == NO_PIECE || cell.m_nShape < m_nShapeCount;
    return cell.m_nPiece < uint32_t{m_nPictureColumns} * m_nPictureRows && cell.m_nShape < m_nShapeCount;
}

// Works in two passes: the first groups cells by block id, the second walks each block's anchor
// and offsets and demands the same set of cells. For an anchor at (1,1) with the single offset
// (1,0), exactly (1,1) and (2,1) must carry the id; a third cell with that id gives 2 covered
// against 3 counted and fails. The array must hold CellCount() cells.
bool CSlidingBlockView::IsBoardValid(const CBlockCell* cells) const
{
    const uint32_t n = CellCount();
    // By block id: its first cell, which the others must agree with, and how many cells it has.
    std::unordered_map<int16_t, std::pair<uint32_t, uint32_t>> blocks;
    for (uint32_t i = 0; i < n; ++i) {
        const CBlockCell& cell = cells[i];
        if (!IsCellValid(cell))
            return false;
        if (cell.IsEmpty())
            continue;
        // The count starts at zero because the increment at the end of the loop body also runs for
        // the first cell. That cell is the reference, so it is not compared with itself.
        const auto [at, added] = blocks.try_emplace(cell.m_nBlock, i, 0u);
        const CBlockCell& first = cells[at->second.first];
        if (!added && (cell.m_nAnchorX != first.m_nAnchorX || cell.m_nAnchorY != first.m_nAnchorY ||
                       cell.m_nShape != first.m_nShape))
            return false;
        ++at->second.second;
    }
    // A move carries every cell of the id and the fit test reads the anchor and the shape: both
    // must name the same cells, or a move writes over another block.
    const int32_t bc = m_nBoardColumns, br = m_nBoardRows;
    // A cell is reached only from the block it names, so one mark per cell counts each block's.
    std::vector<uint8_t> reached(n);
    for (const auto& [block, count] : blocks) {
        const CBlockCell& first = cells[count.first];
        const CBlockShape& shape = m_pShapes[first.m_nShape];
        uint32_t covered = 0;
        // Step -1 stands for the anchor, which belongs to the block although the offset table need
        // not list it. The cast to int16_t allows negative offsets: 0xFFFF becomes -1.
        for (int32_t k = -1; k < shape.m_nOffsetCount; ++k) {
            const int32_t x = first.m_nAnchorX + (k < 0 ? 0 : static_cast<int16_t>(shape.m_pOffsets[k].dx));
            const int32_t y = first.m_nAnchorY + (k < 0 ? 0 : static_cast<int16_t>(shape.m_pOffsets[k].dy));
            if (x < 0 || x >= bc || y < 0 || y >= br)
                return false;
            const auto i = static_cast<uint32_t>(x + y * bc);
            if (cells[i].IsEmpty() || cells[i].m_nBlock != block)
                return false;
            // A repeated offset, or an offset of (0,0), reaches a cell already marked and is not
            // counted twice.
            if (!reached[i]) {
                reached[i] = 1;
                ++covered;
            }
        }
        // Each covered cell was found to carry this id, so a difference here means that the block
        // has further cells its shape does not reach.
        if (covered != count.second)
            return false;
    }
    return true;
}

// Collects the ids of blocks with a key cell in the layout, then requires the flag on all cells of
// those blocks and on no other cell. A key block of three cells with only two flagged therefore
// fails. Passing the same array twice checks a layout against itself. Both arrays must hold
// CellCount() cells.
bool CSlidingBlockView::AreKeysHeld(const CBlockCell* cells, const CBlockCell* layout) const
{
    const uint32_t n = CellCount();
    std::unordered_set<int16_t> keys;
    for (uint32_t i = 0; i < n; ++i)
        if (!layout[i].IsEmpty() && (layout[i].m_wCellFlags & CELL_KEY))
            keys.insert(layout[i].m_nBlock);
    for (uint32_t i = 0; i < n; ++i) {
        const bool key = (cells[i].m_wCellFlags & CELL_KEY) != 0;
        if (key != (!cells[i].IsEmpty() && keys.count(cells[i].m_nBlock) != 0))
            return false;
    }
    return true;
}

CSlidingBlockLevel::CSlidingBlockLevel(WorldData* worldData, int32_t index) : CLevel(worldData, index)
{
    m_nType = SCREEN_LEVEL_SLIDING_BLOCK;
    m_nKindIndex = 3;
}

CSlidingBlockLevel::~CSlidingBlockLevel() { m_pCells.reset(); }

// Reuses the non-const lookup; the const result keeps callers from changing the view through it.
const CSlidingBlockView* CSlidingBlockLevel::SlidingView() const
{
    return const_cast<CSlidingBlockLevel*>(this)->SlidingView();
}

// The pointer stays owned by the view and follows m_bAlternative, so that flag has to be set
// before anything copies or compares the layout.
const CBlockCell* CSlidingBlockLevel::Layout() const
{
    const CSlidingBlockView* view = SlidingView();
    if (!view)
        return nullptr;
    return m_bAlternative ? view->m_pAlternativeCells.get() : view->m_pStartCells.get();
}

// Switches on the same flag as Layout, so that the exit and the cells come from the same layout.
// Without a view the result is 0.
int32_t CSlidingBlockLevel::LayoutExit() const
{
    const CSlidingBlockView* view = SlidingView();
    if (!view)
        return 0;
    return m_bAlternative ? view->m_nAlternativeExit : view->m_nStartExit;
}

// Gives null when the cell's shape number is outside the table, as it can be for an empty cell;
// callers test the pointer instead of the number.
const CBlockShape* CSlidingBlockLevel::ShapeOf(const CBlockCell& cell) const
{
    const CSlidingBlockView* view = SlidingView();
    if (!view || cell.m_nShape >= view->m_nShapeCount)
        return nullptr;
    return &view->m_pShapes[cell.m_nShape];
}

// An element number of -1 marks a button the level does not have. The argument b is not range
// checked and must be below SLIDING_BUTTON_ELEMENTS.
bool CSlidingBlockLevel::HasButton(int b) const
{
    const int32_t e = m_anButtonElements[b];
    return e >= 0 && static_cast<uint32_t>(e) < m_nElements;
}

// Changes only the flag. OnClick ignores buttons whose flag is clear, the hint logic reads the
// flags as its state, and SaveCurrent stores them.
void CSlidingBlockLevel::ShowButton(int b, bool shown) { m_abButtonShown[b] = shown ? 1 : 0; }

// ---- meshes ----

RESULT CSlidingBlockLevel::Load()
{
    if (CLevel::Load() < 0)
        return ERR_FAILED;
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    if (!engine)
        return ERR_FAILED;
    // Only empty objects are created here; BuildBoard gives them geometry and a picture. If one
    // creation fails, the others stay in their members, where Unload finds and destroys them.
    m_pPieceObject = engine->CreateObject(PIECE_CREATE_FLAGS, PIECE_RENDER_FLAGS);
    m_pBackdropObject = engine->CreateObject(BACKDROP_CREATE_FLAGS, BACKDROP_RENDER_FLAGS);
    m_pPicture = engine->CreateTexture(RESOURCE_SHARED, TEXTURE_FLAGS);
    return m_pPieceObject && m_pBackdropObject && m_pPicture ? 0 : ERR_FAILED;
}

RESULT CSlidingBlockLevel::Unload()
{
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    // The piece mesh refers to the picture, so it lets go of it before either is destroyed.
    if (m_pPieceObject)
        m_pPieceObject->SetTexture(nullptr, 0);
    if (engine) {
        if (m_pPieceObject)
            engine->DestroyObject(m_pPieceObject);
        if (m_pBackdropObject)
            engine->DestroyObject(m_pBackdropObject);
        if (m_pPicture)
            engine->DestroyTexture(m_pPicture);
    }
    // Cleared pointers make a repeated Unload harmless to these objects and make BuildBoard fail
    // until Load has run again.
    m_pPieceObject = m_pBackdropObject = nullptr;
    m_pPicture = nullptr;
    m_pCells.reset();
    m_nCells = 0;
    return CLevel::Unload();
}

RESULT CSlidingBlockLevel::Open()
{
    if (CLevel::Open() < 0)
        return ERR_FAILED;
    return BuildBoard();
}

RESULT CSlidingBlockLevel::Close()
{
    // The base result is kept while the rest is released, so a failing base close does not skip
    // the release. The objects themselves survive, unlike in Unload, and a later Open can fill
    // them again.
    const RESULT result = CLevel::Close();
    if (m_pPieceObject) {
        m_pPieceObject->SetTexture(nullptr, 0);
        m_pPieceObject->Release();
    }
    if (m_pPicture)
        m_pPicture->Release();
    if (m_pBackdropObject)
        m_pBackdropObject->Release();
    return result;
}

RESULT CSlidingBlockLevel::BuildBoard()
{
    // Builds both meshes for the current view and sets the cell size and board corner used by
    // CellAt and the drags. It has to run again when the view changes, since the picture and the
    // grid belong to the view. Each mesh is released before it is created, so repeated calls are
    // fine. The board element's number also serves as its group number in the display mesh, hence
    // the check against m_nGroups.
    CSlidingBlockView* view = SlidingView();
    CHiddenObjectsWorld* world = World();
    C3DObject* display = m_pDisplayObject;
    if (!view || !world || !display || !m_pPieceObject || !m_pBackdropObject || m_nBoardElement < 0 ||
        static_cast<uint32_t>(m_nBoardElement) >= display->m_nGroups)
        return ERR_FAILED;
    CVector3 min, max;
    float uvMin[2], uvMax[2];
    // The untransformed box: after the first frame the display mesh already carries the scene
    // matrix, and the fit zoom is applied below.
    if (display->GetGroupBoundingBox(m_nBoardElement, &min, &max, false) < 0 ||
        display->GetGroupUVBounds(m_nBoardElement, uvMin, uvMax) < 0)
        return ERR_FAILED;

    // The backdrop over the board, its picture the background element's, placed by the scene.
    C3DObject* backdrop = m_pBackdropObject;
    backdrop->Release();
    if (backdrop->Create(1, 4, 4) < 0)
        return ERR_FAILED;
    backdrop->Lock();
    // The corners go left to right, then top to bottom, the order in which four vertices form two
    // triangles of a strip.
    const float xs[4] = {min.x, max.x, min.x, max.x}, ys[4] = {min.y, min.y, max.y, max.y};
    // Texture coordinates come from the position and not from the board's own bounds, so the
    // backdrop shows the part of the background that lies at the same place: x 512 and y 256 give
    // 0.5 and 0.25.
    for (uint32_t k = 0; k < 4; ++k)
        backdrop->SetVertex(k, xs[k], ys[k], 0.0f, WHITE, xs[k] / REFERENCE_WIDTH, ys[k] / REFERENCE_WIDTH, 0, 0, 0, 0);
    backdrop->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, 0);
    backdrop->SetIndexRange(0, 4);
    backdrop->Finalize(true);
    // Background element -1 is allowed, and the backdrop then gets no texture here.
    if (m_nBackgroundElement >= 0 && static_cast<uint32_t>(m_nBackgroundElement) < display->m_nGroups)
        backdrop->SetGroupTexture(display->GetGroupTexture(m_nBackgroundElement, 0), 0, 0);

    // The picture of the view before goes first: a view that names none draws none, its texture
    // left empty.
    if (m_pPicture)
        m_pPicture->Release();
    if (view->m_szPicture[0]) {
        // Both buffers hold VIEW_BACKGROUND_CHARS characters and LoadFromRaw ends the narrow name
        // with a zero, so the widened name fits.
        char16_t name[VIEW_BACKGROUND_CHARS];
        NarrowToWide(view->m_szPicture, name);
        if (!m_pPicture || AutoLoadTexture(eLoadTextureFromPacker, m_pPicture, name, m_pWorldData) < 0)
            return ERR_FAILED;
    }

    const uint32_t pc = view->m_nPictureColumns, pr = view->m_nPictureRows;
    const uint32_t groups = pc * pr;
    C3DObject* pieces = m_pPieceObject;
    // As in Unload, the mesh drops its picture before its contents are released; the picture is
    // attached again once the mesh is complete.
    pieces->SetTexture(nullptr, 0);
    pieces->Release();
    if (groups == 0 || pieces->Create(groups, 4 * groups, 4 * groups) < 0)
        return ERR_FAILED;

    const float s = world->GetFitZoom(m_fRefWidth, m_fRefHeight, IsToolbarHidden(), IsMenubarHidden());
    const float bc = view->m_nBoardColumns, br = view->m_nBoardRows;
    // The board's box is zoomed and split evenly over the columns and rows. A box from x 100 to
    // 500 with zoom 1.5 and 8 columns gives cells 1.5 * 400 / 8 = 75 wide and a left edge at 150.
    // The scene's translation is left out, so pointer code adds or subtracts it itself.
    m_fCellWidth = bc > 0 ? s * (max.x - min.x) / bc : 0.0f;
    m_fCellHeight = br > 0 ? s * (max.y - min.y) / br : 0.0f;
    m_fBoardLeft = s * min.x;
    m_fBoardTop = s * min.y;
    // The picture has its own grid, separate from the board's. A texture range of 0 to 1 over 4
    // picture columns gives steps of 0.25, so column 2 starts at 0.5.
    const float du = (uvMax[0] - uvMin[0]) / static_cast<float>(pc),
                dv = (uvMax[1] - uvMin[1]) / static_cast<float>(pr);
    // Each quad is laid around the origin and holds no board position, so moving a block changes
    // m_pCells and leaves this mesh alone.
    const float hw = m_fCellWidth / 2.0f, hh = m_fCellHeight / 2.0f;

    pieces->Lock();
    for (uint32_t r = 0; r < pr; ++r)
        for (uint32_t c = 0; c < pc; ++c) {
            const uint32_t g = c + r * pc;
            // A piece masked out gets no vertices written, but it still gets its indices and group
            // below. That keeps group numbers equal to c + r * pc: with 3 columns, column 1 of row
            // 2 stays group 7 whatever is masked.
            if (view->m_pPieceMask[g] != 0) {
                const float u0 = uvMin[0] + du * static_cast<float>(c), v0 = uvMin[1] + dv * static_cast<float>(r);
                pieces->SetVertex(4 * g, -hw, -hh, 0, WHITE, u0, v0, 0, 0, 0, 0);
                pieces->SetVertex(4 * g + 1, hw, -hh, 0, WHITE, u0 + du, v0, 0, 0, 0, 0);
                pieces->SetVertex(4 * g + 2, -hw, hh, 0, WHITE, u0, v0 + dv, 0, 0, 0, 0);
                pieces->SetVertex(4 * g + 3, hw, hh, 0, WHITE, u0 + du, v0 + dv, 0, 0, 0, 0);
            }
            // Indices run from 0 to 3 in each group and do not count on from the group before;
            // SetGroup receives 4 * g as the group's first vertex.
            for (uint32_t k = 0; k < 4; ++k)
                pieces->SetIndex(4 * g + k, k);
            // A group is drawn by the record its draw order names: its own.
            pieces->SetGroup(static_cast<int32_t>(g), static_cast<int32_t>(4 * g), 4, static_cast<int32_t>(4 * g), 4, 2,
                             PRIMITIVE_TRIANGLE_STRIP, 1, static_cast<int32_t>(g));
        }
    pieces->Finalize(true);
    pieces->SetTexture(m_pPicture, 0);
    return 0;
}

// ---- the level file ----

RESULT CSlidingBlockLevel::LoadFromRaw(CStream* stream)
{
    // The order of the reads is the file format. Sizes are compared with the bytes remaining
    // before memory is requested, so a count in a damaged file cannot cause an allocation the data
    // does not back. Short data and failed allocations return ERR_FAILED directly, while values
    // out of range go through Refuse, which is told the view and the part concerned.
    if (CLevel::LoadFromRaw(stream) < 0)
        return ERR_FAILED;
    // The fixed part takes 4 + 4 + 36 + 108 = 152 bytes with nine buttons, and is checked as a
    // whole before the first read.
    if (stream->Remaining() < LEVEL_PART_BYTES || !ReadField(stream, m_nBackgroundElement) ||
        !ReadField(stream, m_nBoardElement))
        return ERR_FAILED;
    for (int32_t& element : m_anButtonElements)
        if (!ReadField(stream, element))
            return ERR_FAILED;
    for (CVector3& centre : m_avButtonCenters)
        if (!ReadField(stream, centre.x) || !ReadField(stream, centre.y) || !ReadField(stream, centre.z))
            return ERR_FAILED;

    for (int32_t v = 0; v < m_nViewCount; ++v) {
        auto* view = static_cast<CSlidingBlockView*>(GetView(v));
        if (!view || !ReadField(stream, view->m_nPictureColumns) || !ReadField(stream, view->m_nPictureRows))
            return ERR_FAILED;
        // Checked before the product below is used as an allocation size and, later, as the limit
        // for piece numbers.
        if (!IsSide(view->m_nPictureColumns) || !IsSide(view->m_nPictureRows))
            return Refuse(u"view", v, u"picture columns or rows");
        const uint32_t pieces = uint32_t{view->m_nPictureColumns} * view->m_nPictureRows;
        if (stream->Remaining() < 2 * uint64_t{pieces})
            return ERR_FAILED;
        view->m_pPieceMask.reset(new (std::nothrow) uint16_t[pieces]());
        if (!view->m_pPieceMask)
            return ERR_FAILED;
        for (uint32_t i = 0; i < pieces; ++i)
            if (!ReadField(stream, view->m_pPieceMask[i]))
                return ERR_FAILED;

        uint16_t shapes = 0;
        // A shape takes at least three bytes, a two-byte offset count and one byte of axes, so 100
        // shapes need 300 bytes remaining.
        if (!ReadField(stream, shapes) || stream->Remaining() < 3 * uint64_t{shapes})
            return ERR_FAILED;
        view->m_pShapes.reset(shapes ? new (std::nothrow) CBlockShape[shapes] : nullptr);
        // The count stays zero until the new table exists, so a failed allocation cannot leave a
        // count that promises shapes.
        view->m_nShapeCount = 0;
        if (shapes && !view->m_pShapes)
            return ERR_FAILED;
        view->m_nShapeCount = shapes;
        for (uint16_t s = 0; s < shapes; ++s) {
            CBlockShape& shape = view->m_pShapes[s];
            uint16_t k = 0;
            // The extra byte is the axes field that follows the offsets.
            if (!ReadField(stream, k) || stream->Remaining() < uint64_t{k} * BLOCK_OFFSET_BYTES + 1)
                return ERR_FAILED;
            shape.m_pOffsets.reset(k ? new (std::nothrow) CBlockOffset[k]() : nullptr);
            if (k && !shape.m_pOffsets)
                return ERR_FAILED;
            shape.m_nOffsetCount = k;
            for (uint16_t i = 0; i < k; ++i) {
                CBlockOffset& o = shape.m_pOffsets[i];
                if (!ReadField(stream, o.dx) || !ReadField(stream, o.dy) || !ReadField(stream, o.m_nReserved))
                    return ERR_FAILED;
            }
            if (!ReadField(stream, shape.m_byAxes))
                return ERR_FAILED;
        }

        if (!ReadField(stream, view->m_nBoardColumns) || !ReadField(stream, view->m_nBoardRows))
            return ERR_FAILED;
        if (!IsSide(view->m_nBoardColumns) || !IsSide(view->m_nBoardRows))
            return Refuse(u"view", v, u"board columns or rows");
        const uint32_t cells = view->CellCount();
        // Two layouts follow, each with its exit number behind it; the 8 bytes are the two exits.
        // A 6 by 6 board needs 72 cell records plus those 8 bytes.
        if (stream->Remaining() < 2 * uint64_t{cells} * BLOCK_CELL_BYTES + 8)
            return ERR_FAILED;
        // Both layouts go through the same checks, start layout first. The cells are tested as
        // they arrive, so that a bad piece or shape number is reported as such and not as a fault
        // in the blocks.
        for (std::unique_ptr<CBlockCell[]>* layout : {&view->m_pStartCells, &view->m_pAlternativeCells}) {
            layout->reset(new (std::nothrow) CBlockCell[cells]());
            if (!*layout)
                return ERR_FAILED;
            for (uint32_t i = 0; i < cells; ++i) {
                CBlockCell& cell = (*layout)[i];
                if (!ReadCell(stream, cell))
                    return ERR_FAILED;
                if (!view->IsCellValid(cell))
                    return Refuse(u"view", v, u"layout cell piece or shape");
            }
            if (!view->IsBoardValid(layout->get()))
                return Refuse(u"view", v, u"layout block cells");
            // A save of this layout is held to its key flags, which play carries with the blocks.
            if (!view->AreKeysHeld(layout->get(), layout->get()))
                return Refuse(u"view", v, u"layout key cells");
            if (!ReadField(stream, layout == &view->m_pStartCells ? view->m_nStartExit : view->m_nAlternativeExit))
                return ERR_FAILED;
        }
        if (!stream->Read(view->m_szPicture, 1, VIEW_BACKGROUND_CHARS))
            return ERR_FAILED;
        // The name field has a fixed size and may be full, so its last character is overwritten
        // with the terminator that later string use needs.
        view->m_szPicture[VIEW_BACKGROUND_CHARS - 1] = 0;
        if (!ReadField(stream, view->m_nNextView) || !ReadField(stream, view->m_nNextLevel) ||
            !ReadField(stream, view->m_nReserved) || !ReadField(stream, view->m_nMoveSound) ||
            !ReadField(stream, view->m_nSolvedSound) || !ReadField(stream, view->m_nHintReward))
            return ERR_FAILED;
    }
    return 0;
}

RESULT CSlidingBlockLevel::CheckReferences()
{
    // LoadFromRaw stores these numbers unchecked; here they are held against the elements, views
    // and levels they point to. The board element is required, as cell sizes come from it, while
    // the background and buttons may be -1 for none.
    if (CLevel::CheckReferences() < 0)
        return ERR_FAILED;
    if (m_nBoardElement < 0 || static_cast<uint32_t>(m_nBoardElement) >= m_nElements)
        return Refuse(u"level", m_nIndex, u"board element");
    if (m_nBackgroundElement < -1 ||
        (m_nBackgroundElement >= 0 && static_cast<uint32_t>(m_nBackgroundElement) >= m_nElements))
        return Refuse(u"level", m_nIndex, u"background element");
    for (const int32_t element : m_anButtonElements)
        if (element < -1 || (element >= 0 && static_cast<uint32_t>(element) >= m_nElements))
            return Refuse(u"level", m_nIndex, u"button element");
    for (int32_t v = 0; v < m_nViewCount; ++v) {
        const auto* view = static_cast<const CSlidingBlockView*>(GetView(v));
        if (!view)
            return ERR_FAILED;
        if (!IsViewTarget(view->m_nNextView))
            return Refuse(u"view", v, u"next view");
        if (!IsLevelTarget(view->m_nNextLevel))
            return Refuse(u"view", v, u"next level");
    }
    return 0;
}

// ---- profile records ----

RESULT CSlidingBlockLevel::SaveCurrent(CStream* stream)
{
    if (CLevel::SaveCurrent(stream) < 0)
        return ERR_FAILED;
    // The record consists of the base part, the cells, the alternative flag, the finished flag and
    // one byte per button; LoadCurrent must read it in this order. Without a view no cells are
    // written.
    const CSlidingBlockView* view = SlidingView();
    const uint32_t cells = view ? view->CellCount() : 0;
    // A board not yet laid out is saved as the layout it would start from.
    const CBlockCell* board = m_pCells && m_nCells == cells ? m_pCells.get() : Layout();
    // The board pointer is tested in the loop condition because Layout can return null as well.
    for (uint32_t i = 0; board && i < cells; ++i)
        if (!WriteCell(stream, board[i]))
            return ERR_FAILED;
    // The player's solve is stored finished from its first frame, while the key block still
    // leaves, so that it resumes leaving and is not solved (and rewarded) again; a view finished
    // by the solve button is stored as not finished.
    const uint8_t finished = m_bSolving;
    if (!WriteField(stream, m_bAlternative) || !WriteField(stream, finished))
        return ERR_FAILED;
    for (const uint8_t shown : m_abButtonShown)
        if (!WriteField(stream, shown))
            return ERR_FAILED;
    return 0;
}

RESULT CSlidingBlockLevel::LoadCurrent(CStream* stream, int32_t version)
{
    // The cells, flags and buttons are read into locals and checked before members change, so a
    // refused record leaves the present board, flags and buttons of this class as they were.
    if (CLevel::LoadCurrent(stream, version) < 0)
        return ERR_FAILED;
    const CSlidingBlockView* view = SlidingView();
    if (!view)
        return ERR_FAILED;
    const uint32_t cells = view->CellCount();
    // After the cells come two flag bytes and one byte per button, which makes 11 bytes with nine
    // buttons.
    if (stream->Remaining() < uint64_t{cells} * BLOCK_CELL_BYTES + 2 + SLIDING_BUTTON_ELEMENTS)
        return ERR_FAILED;
    std::unique_ptr<CBlockCell[]> board(new (std::nothrow) CBlockCell[cells]());
    if (!board)
        return ERR_FAILED;
    for (uint32_t i = 0; i < cells; ++i)
        if (!ReadCell(stream, board[i]))
            return ERR_FAILED;
    uint8_t alternative = 0, finished = 0;
    uint8_t shown[SLIDING_BUTTON_ELEMENTS];
    if (!ReadField(stream, alternative) || !ReadField(stream, finished))
        return ERR_FAILED;
    for (uint8_t& b : shown)
        if (!ReadField(stream, b))
            return ERR_FAILED;
    // Play moves whole blocks of the layout in use, with their key flags: a board no play makes
    // is refused, with one line.
    const CBlockCell* layout = alternative ? view->m_pAlternativeCells.get() : view->m_pStartCells.get();
    const char16_t* refused = nullptr;
    // IsBoardValid tests the single cells too; running that test first gives a bad cell its own
    // reason in the log. The key check comes last and needs the layout chosen by the stored flag,
    // not by the current m_bAlternative.
    if (!std::all_of(board.get(), board.get() + cells, [view](const CBlockCell& c) { return view->IsCellValid(c); }))
        refused = u"cell piece or shape";
    else if (!view->IsBoardValid(board.get()))
        refused = u"block cells";
    else if (!layout || !view->AreKeysHeld(board.get(), layout))
        refused = u"key cells";
    if (refused) {
        Log(m_pWorldData->m_szLogPath, true, u"# level %d, view %d: the saved board refused: %s\n", m_nIndex,
            m_nCurrentView, refused);
        return ERR_FAILED;
    }
    // The board and the alternative flag are taken over together: IsSolved compares this board
    // with the targets of the layout the flag selects.
    m_pCells = std::move(board);
    m_nCells = cells;
    m_bAlternative = alternative ? 1 : 0;
    // A stored finish is the player's (the solve button's is stored as not finished): it resumes
    // as the key block's exit ends, so that it is stored finished again.
    m_bFinished = finished ? 1 : 0;
    m_bSolving = m_bFinished;
    std::copy(std::begin(shown), std::end(shown), m_abButtonShown);
    return 0;
}

// ---- the board ----

void CSlidingBlockLevel::ResetBoard(bool relock)
{
    // Puts the layout selected by m_bAlternative back on the board and cancels a running exit, so
    // callers set that flag first. With relock false, the buttons from 3 up keep their state, and
    // a restart does not cost the player what hints have unlocked. If the allocation fails,
    // m_nCells becomes 0 and the board counts as absent.
    m_bFinished = 0;
    m_bSolving = 0;
    m_nPhase = PHASE_ENTER;
    m_fAnimation = 0.0f;
    const CSlidingBlockView* view = SlidingView();
    const CBlockCell* layout = Layout();
    const uint32_t cells = view ? view->CellCount() : 0;
    m_pCells.reset(layout && cells ? new (std::nothrow) CBlockCell[cells] : nullptr);
    m_nCells = m_pCells ? cells : 0;
    if (m_pCells)
        std::copy(layout, layout + cells, m_pCells.get());
    ShowButton(0, true);
    ShowButton(1, false);
    ShowButton(2, false);
    // Buttons 3 to 5 and 6 to 8 form two triples, each starting with its middle button shown. A
    // hint swaps that one for the first, which is the button that reacts to clicks.
    if (relock)
        for (const int first : {3, 6}) {
            ShowButton(first, false);
            ShowButton(first + 1, true);
            ShowButton(first + 2, false);
        }
}

bool CSlidingBlockLevel::CellAt(float x, float y, int32_t* column, int32_t* row) const
{
    const CSlidingBlockView* view = SlidingView();
    if (!view || m_fCellWidth <= 0.0f || m_fCellHeight <= 0.0f)
        return false;
    const GameData* gd = m_pWorldData->m_pGameData;
    // Takes away the scene translation and the board corner, then divides by the cell size. With
    // no translation, a left edge at 150 and cells 75 wide, x 310 gives 2.13 and so column 2.
    const float fx = (x - gd->m_mtxScene.m[12] - m_fBoardLeft) / m_fCellWidth;
    const float fy = (y - gd->m_mtxScene.m[13] - m_fBoardTop) / m_fCellHeight;
    // The upper limits are exclusive, so a point on the right or bottom edge hits no cell. Written
    // as a negation, the test also rejects values that are not numbers.
    if (!(fx >= 0.0f && fy >= 0.0f && fx < view->m_nBoardColumns && fy < view->m_nBoardRows))
        return false;
    *column = static_cast<int32_t>(fx);
    *row = static_cast<int32_t>(fy);
    return true;
}

// Target flags are read from the layout because they mark fixed places, key flags from the live
// board because they travel with their block. Each target needs a key cell on it, while key cells
// may also lie elsewhere. A layout without targets counts as solved.
bool CSlidingBlockLevel::IsSolved() const
{
    const CBlockCell* layout = Layout();
    if (!layout || !m_pCells)
        return false;
    for (uint32_t i = 0; i < m_nCells; ++i)
        if ((layout[i].m_wCellFlags & CELL_TARGET) && !(m_pCells[i].m_wCellFlags & CELL_KEY))
            return false;
    return true;
}

// With award false only the sound plays; OnMouseUp passes false when the alternative layout was
// solved, so that solve brings no hints.
void CSlidingBlockLevel::OnSolved(bool award)
{
    const CSlidingBlockView* view = SlidingView();
    CHiddenObjectsWorld* world = World();
    if (award && view && world && world->m_pHint)
        world->m_pHint->AddHints(view->m_nHintReward);
    PlaySolvedSound();
}

void CSlidingBlockLevel::PlayMoveSound()
{
    if (const CSlidingBlockView* view = SlidingView())
        PlaySound(view->m_nMoveSound, false);
}

void CSlidingBlockLevel::PlaySolvedSound()
{
    if (const CSlidingBlockView* view = SlidingView())
        PlaySound(view->m_nSolvedSound, false);
}

// Tests only the landing place, not the cells in between, and ignores the axes the shape allows;
// ComputeDragRange covers both. The block's own cells count as free: one on columns 1 to 3 moving
// right by 1 lands on 2 to 4, and only column 4 has to be empty. Returns 0 when the move fits.
RESULT CSlidingBlockLevel::CanMove(int32_t cell, int32_t dx, int32_t dy) const
{
    const CSlidingBlockView* view = SlidingView();
    if (!view || !m_pCells || cell < 0 || static_cast<uint32_t>(cell) >= m_nCells)
        return ERR_FAILED;
    const CBlockCell& c = m_pCells[cell];
    const CBlockShape* shape = ShapeOf(c);
    if (!shape)
        return ERR_FAILED;
    const int32_t bc = view->m_nBoardColumns, br = view->m_nBoardRows;
    // The anchor is a cell of the block as well as each offset: a shape without offsets is its
    // anchor alone, and it must not slide over another block either.
    for (int32_t k = -1; k < shape->m_nOffsetCount; ++k) {
        const int32_t ox = k < 0 ? 0 : static_cast<int16_t>(shape->m_pOffsets[k].dx);
        const int32_t oy = k < 0 ? 0 : static_cast<int16_t>(shape->m_pOffsets[k].dy);
        const int32_t x = c.m_nAnchorX + ox + dx, y = c.m_nAnchorY + oy + dy;
        if (x < 0 || x >= bc || y < 0 || y >= br)
            return ERR_FAILED;
        const CBlockCell& there = m_pCells[x + y * bc];
        if (!there.IsEmpty() && there.m_nBlock != c.m_nBlock)
            return ERR_FAILED;
    }
    return 0;
}

// Finds how far the block under a cell can slide each way, as minima of zero or less and maxima of
// zero or more. A block on columns 1 and 2 of an otherwise empty row of 6 gets -1 and 3 cells. The
// result goes through ScaleToCells because OnMouseMove clamps pointer distances with it. Bad
// input, an axis the shape lacks, or no room leaves zeros.
void CSlidingBlockLevel::ComputeDragRange(int32_t column, int32_t row, float min[2], float max[2])
{
    min[0] = min[1] = max[0] = max[1] = 0.0f;
    const CSlidingBlockView* view = SlidingView();
    if (!view || !m_pCells || column < 0 || row < 0 || column >= view->m_nBoardColumns || row >= view->m_nBoardRows)
        return;
    const int32_t cell = column + row * view->m_nBoardColumns;
    const CBlockShape* shape = ShapeOf(m_pCells[cell]);
    if (!shape)
        return;
    const int32_t bc = view->m_nBoardColumns, br = view->m_nBoardRows;
    const auto walk = [&](int32_t sx, int32_t sy, int32_t limit) {
        int32_t n = 0;
        // Distances are tried one cell at a time and the first failure ends the walk, so a free
        // place behind another block is not offered.
        while (n < limit && CanMove(cell, sx * (n + 1), sy * (n + 1)) == 0)
            ++n;
        return static_cast<float>(n);
    };
    if (shape->m_byAxes & SHAPE_AXIS_HORIZONTAL) {
        // Negating a walk of zero gives -0.0, which still compares equal to 0.0f in the tests for
        // room made by the mouse handlers.
        min[0] = -walk(-1, 0, bc);
        max[0] = walk(1, 0, bc);
    }
    if (shape->m_byAxes & SHAPE_AXIS_VERTICAL) {
        min[1] = -walk(0, -1, br);
        max[1] = walk(0, 1, br);
    }
    const CVector3 low = ScaleToCells(CVector3(min[0], min[1], 0.0f)),
                   high = ScaleToCells(CVector3(max[0], max[1], 0.0f));
    min[0] = low.x;
    min[1] = low.y;
    max[0] = high.x;
    max[1] = high.y;
}

// Moves all cells with the block's id by whole cells. Each check, and the allocation of the copy,
// comes before the first write, so false means an unchanged board.
bool CSlidingBlockLevel::MoveBlock(int32_t cell, int32_t dx, int32_t dy)
{
    const CSlidingBlockView* view = SlidingView();
    if (!view || CanMove(cell, dx, dy) < 0)
        return false;
    const int32_t bc = view->m_nBoardColumns, br = view->m_nBoardRows;
    const int16_t block = m_pCells[cell].m_nBlock;
    // Every cell of the block must land on the board, whatever its shape says.
    for (uint32_t i = 0; i < m_nCells; ++i) {
        if (m_pCells[i].IsEmpty() || m_pCells[i].m_nBlock != block)
            continue;
        const int32_t x = static_cast<int32_t>(i) % bc + dx, y = static_cast<int32_t>(i) / bc + dy;
        if (x < 0 || x >= bc || y < 0 || y >= br)
            return false;
    }
    // Old and new places can overlap, so the cells are written from a copy. Moving a block on
    // columns 1 and 2 right by one in place would overwrite column 2 before it was read.
    const std::unique_ptr<CBlockCell[]> before(new (std::nothrow) CBlockCell[m_nCells]);
    if (!before)
        return false;
    std::copy(m_pCells.get(), m_pCells.get() + m_nCells, before.get());
    // All old places are emptied before any new one is filled; a single mixed pass could erase a
    // cell that had just been moved.
    for (uint32_t i = 0; i < m_nCells; ++i)
        if (!before[i].IsEmpty() && before[i].m_nBlock == block)
            m_pCells[i] = EMPTY_BLOCK_CELL;
    for (uint32_t i = 0; i < m_nCells; ++i) {
        if (before[i].IsEmpty() || before[i].m_nBlock != block)
            continue;
        // The anchor shifts along with the cell, which keeps anchor plus offsets naming the
        // block's cells as IsBoardValid requires. The piece and flags go along unchanged, so the
        // key flag reaches the target this way. On 6 columns, cell 8 moved by (1,-1) lands on 8 +
        // 1 - 6 = 3.
        CBlockCell moved = before[i];
        moved.m_nAnchorX = static_cast<int16_t>(moved.m_nAnchorX + dx);
        moved.m_nAnchorY = static_cast<int16_t>(moved.m_nAnchorY + dy);
        m_pCells[static_cast<int32_t>(i) + dx + dy * bc] = moved;
    }
    return true;
}

// ---- drags ----

RESULT CSlidingBlockLevel::OnMouseDown(float x, float y)
{
    // A running exit takes no new drag. ERR_FAILED is returned even when a block was picked up, so
    // the drag cells, not the result, tell whether a drag began.
    if (m_nPhase == PHASE_ARROWS || m_bSolving)
        return ERR_FAILED;
    m_nDragCellH = m_nDragCellV = -1;
    m_vRangeMin[0] = m_vRangeMin[1] = m_vRangeMax[0] = m_vRangeMax[1] = 0.0f;
    const CSlidingBlockView* view = SlidingView();
    int32_t column = 0, row = 0;
    if (view && m_pCells && CellAt(x, y, &column, &row)) {
        const int32_t cell = column + row * view->m_nBoardColumns;
        if (static_cast<uint32_t>(cell) < m_nCells && !m_pCells[cell].IsEmpty()) {
            ComputeDragRange(column, row, m_vRangeMin, m_vRangeMax);
            // Both drag cells are set when the block has room on both axes; OnMouseMove then
            // settles on one. A block with no room gets neither and cannot be dragged.
            if (m_vRangeMin[0] != 0.0f || m_vRangeMax[0] != 0.0f)
                m_nDragCellH = cell;
            if (m_vRangeMin[1] != 0.0f || m_vRangeMax[1] != 0.0f)
                m_nDragCellV = cell;
        }
    }
    m_vDrag = CVector3(0.0f, 0.0f, 0.0f);
    m_vLastPointer = CVector3(x, y, 0.0f);
    return ERR_FAILED;
}

RESULT CSlidingBlockLevel::OnMouseMove(float x, float y, const CVector3& /*delta*/)
{
    if (m_nPhase == PHASE_ARROWS || m_bSolving)
        return ERR_FAILED;
    const CSlidingBlockView* view = SlidingView();
    if (!view)
        return ERR_FAILED;
    const GameData* gd = m_pWorldData->m_pGameData;
    // The pointer is held to the board's rectangle before the step is taken, so travel outside the
    // board adds nothing to the drag and the block does not lag when the pointer returns.
    const float left = m_fBoardLeft + gd->m_mtxScene.m[12], top = m_fBoardTop + gd->m_mtxScene.m[13];
    const float px = std::clamp(x, left, left + m_fCellWidth * view->m_nBoardColumns);
    const float py = std::clamp(y, top, top + m_fCellHeight * view->m_nBoardRows);
    const float dx = px - m_vLastPointer.x, dy = py - m_vLastPointer.y;
    m_vLastPointer = CVector3(px, py, 0.0f);
    // When both are set they name the same cell, so either one leads to the block.
    const int32_t cell = m_nDragCellH != -1 ? m_nDragCellH : m_nDragCellV;
    if (cell == -1 || !m_pCells || static_cast<uint32_t>(cell) >= m_nCells)
        return ERR_FAILED;
    const CBlockShape* shape = ShapeOf(m_pCells[cell]);
    if (!shape)
        return ERR_FAILED;
    const bool horizontal = m_vRangeMin[0] != 0.0f || m_vRangeMax[0] != 0.0f;
    const bool vertical = m_vRangeMin[1] != 0.0f || m_vRangeMax[1] != 0.0f;
    // The first step that an axis accepts fixes the drag to that axis by clearing the other drag
    // cell, so a block cannot turn a corner within one drag. A step counts as horizontal only if
    // it is longer in x than in y; otherwise the vertical axis takes it if it is open. Travel past
    // the range is cut off by the clamp.
    if (horizontal && (shape->m_byAxes & SHAPE_AXIS_HORIZONTAL) && std::fabs(dy) < std::fabs(dx) &&
        m_nDragCellH != -1) {
        m_nDragCellV = -1;
        m_vDrag.x = std::clamp(m_vDrag.x + dx, m_vRangeMin[0], m_vRangeMax[0]);
    } else if (vertical && (shape->m_byAxes & SHAPE_AXIS_VERTICAL) && m_nDragCellV != -1) {
        m_nDragCellH = -1;
        m_vDrag.y = std::clamp(m_vDrag.y + dy, m_vRangeMin[1], m_vRangeMax[1]);
    }
    return ERR_FAILED;
}

RESULT CSlidingBlockLevel::OnMouseUp(float /*x*/, float /*y*/)
{
    if (m_nPhase == PHASE_ARROWS || m_bSolving)
        return ERR_FAILED;
    // No cell here means that no block with room was picked up, and only the drag state is
    // cleared.
    const int32_t cell = m_nDragCellH != -1 ? m_nDragCellH : m_nDragCellV;
    if (cell != -1) {
        const float w = m_fCellWidth, h = m_fCellHeight;
        // One cell beyond half a cell, one more for each whole cell after that.
        const auto cells = [](float offset, float size) {
            return 1 + static_cast<int32_t>(std::floor((std::fabs(offset) - size / 2.0f) / size));
        };
        int32_t mx = 0, my = 0;
        // At most one axis has an offset, since OnMouseMove fixed the drag to it. With cells 80
        // wide, a drag of -130 gives 1 + floor(90 / 80) = 2, so mx is -2; a drag of exactly 40 is
        // not beyond half a cell and the block goes back.
        if (h > 0.0f && m_vDrag.y < -h / 2.0f)
            my = -cells(m_vDrag.y, h);
        else if (h > 0.0f && m_vDrag.y > h / 2.0f)
            my = cells(m_vDrag.y, h);
        else if (w > 0.0f && m_vDrag.x < -w / 2.0f)
            mx = -cells(m_vDrag.x, w);
        else if (w > 0.0f && m_vDrag.x > w / 2.0f)
            mx = cells(m_vDrag.x, w);
        // Plays on release even if the block returns to where it was.
        PlayMoveSound();
        if ((mx != 0 || my != 0) && MoveBlock(cell, mx, my)) {
            // Tested only after a move that took place. Once m_bSolving is set the mouse handlers
            // turn input away, so OnSolved cannot run twice for one solve.
            m_bSolving = IsSolved() ? 1 : 0;
            if (m_bSolving)
                OnSolved(!m_bAlternative);
        }
    }
    m_nDragCellH = m_nDragCellV = -1;
    m_vDrag = m_vLastPointer = CVector3(0.0f, 0.0f, 0.0f);
    m_vRangeMin[0] = m_vRangeMin[1] = m_vRangeMax[0] = m_vRangeMax[1] = 0.0f;
    return ERR_FAILED;
}

// ---- clicks and hints ----

RESULT CSlidingBlockLevel::OnClick(float x, float y)
{
    // The base class gets the click first, and a click it handles does not reach the puzzle
    // buttons.
    if (CLevel::OnClick(x, y) == 0)
        return 0;
    if (m_nPhase == PHASE_ARROWS || m_bSolving)
        return ERR_FAILED;
    for (int b = 0; b < SLIDING_BUTTON_ELEMENTS; ++b) {
        if (!HasButton(b) || !m_abButtonShown[b])
            continue;
        const auto element = static_cast<uint32_t>(m_anButtonElements[b]);
        const CScreenElement& e = m_pElements[element];
        // The element must be an active button not marked as found, and the point must hit it; the
        // shown flag alone is not enough.
        if (e.m_nType != OBJECT_TYPE_BT || (e.m_dwFlags & ELEMENT_FOUND) || !(e.m_dwFlags & ELEMENT_ACTIVE) ||
            HitTestElement(element, x, y) < 0)
            continue;
        if (b == 0) {
            ResetBoard(false);
            PlayMoveSound();
        } else if (b == 3) {
            ShowButton(3, false);
            ShowButton(4, false);
            ShowButton(5, true);
            // Set before ResetBoard, which copies whichever layout this flag selects. The reset
            // passes false so that the button states just set survive it.
            m_bAlternative = 1;
            ResetBoard(false);
            PlayMoveSound();
        } else if (b == 6) {
            // Finishes without m_bSolving, so Move leaves the view without the exit animation, no
            // hints are awarded, and SaveCurrent stores the view as not finished.
            m_bFinished = 1;
            PlayMoveSound();
        }
        // A shown button with no action of its own still uses up the click.
        return 0;
    }
    return ERR_FAILED;
}

void CSlidingBlockLevel::UseHint()
{
    CLevel::UseHint();
    CHiddenObjectsWorld* world = World();
    CHint* hint = world ? world->m_pHint : nullptr;
    // Swaps the locked button b + 1 for the usable one b and starts the hint effect at its centre;
    // the swap happens even without a hint object.
    const auto unlock = [&](int b) {
        ShowButton(b, true);
        ShowButton(b + 1, false);
        if (hint)
            hint->StartEffect(m_avButtonCenters[b]);
    };
    // The first hint unlocks the alternative layout, a later one the solve button. Once button 3
    // or 5 is shown, or if the level has no button 3, the hint goes on to button 6, provided that
    // its locked counterpart 7 is shown.
    if (HasButton(3) && !m_abButtonShown[3] && !m_abButtonShown[5]) {
        if (m_abButtonShown[4])
            unlock(3);
    } else if (m_abButtonShown[7]) {
        unlock(6);
    }
}

bool CSlidingBlockLevel::IsHintChargePaused()
{
    // The HasButton tests keep a level from charging for something it lacks: without buttons 4 and
    // 7 charging is paused throughout.
    const bool alternativeLeft = !m_abButtonShown[3] && HasButton(4);
    const bool solveLeft = !m_abButtonShown[6] && HasButton(7);
    return !(alternativeLeft || solveLeft);
}

// ---- entering, each frame, leaving ----

void CSlidingBlockLevel::OnEnter()
{
    CLevel::OnEnter();
    if (const CSlidingBlockView* view = SlidingView()) {
        AddSound(view->m_nMoveSound);
        AddSound(view->m_nSolvedSound);
    }
}

RESULT CSlidingBlockLevel::StartPhase(int32_t phase)
{
    CLevel::StartPhase(phase);
    m_bStopped = 0;
    // Cleared before ResetBoard, so a new phase starts from the start layout with the hint buttons
    // locked again. The meshes are rebuilt because the grid and picture depend on the view.
    m_bAlternative = 0;
    ResetBoard(true);
    BuildBoard();
    return 0;
}

RESULT CSlidingBlockLevel::Move()
{
    // Tested before m_bSolving, since both are set after a player's solve. A stored finish or the
    // solve button therefore goes straight to leaving.
    if (m_bFinished) {
        if (const CSlidingBlockView* view = SlidingView())
            LeaveFinishedView(view->m_nNextView, view->m_nNextLevel);
    } else if (m_bSolving) {
        // Scaled by the time factor so that the exit's length does not depend on the frame rate.
        m_fAnimation += EXIT_SPEED * static_cast<float>(m_pWorldData->m_dTimeFactor);
        if (m_fAnimation > 1.0f) {
            // m_bSolving stays set, so input remains blocked and a save made now still records the
            // player's solve.
            m_bFinished = 1;
            m_fAnimation = 0.0f;
        }
    }
    return 0;
}
