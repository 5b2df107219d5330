/*
 * Runs a timed clicking game in which pop-ups fade in, wait to be clicked and fade out, and their
 * points decide a won or lost round. The level file gives the cells with their elements and, for
 * each view, the kind of each cell; a slot then holds one live pop-up by its cell number. Each
 * frame Move counts down to the next spawn, steps the slots, then steps the floating score items.
 * Points reach the score only when an item's life runs out, and that is also when the round is
 * judged. Cells must be loaded before the grid is built, and SlotCount depends on the current
 * view, so slots are made anew at each phase start.
 */
#include "minigames/ClickScoreLevel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/Format.h"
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
#include "ui/text/VorelFont.h"

namespace {

constexpr uint32_t COLLISION_CLICKED = 0xFFFF9600u, COLLISION_GOOD = 0xFF00FF00u, COLLISION_BAD = 0xFFFF0000u;
// These two have no alpha byte, unlike the collision colours: RenderScoreItems puts the item's own
// alpha into the top eight bits.
constexpr uint32_t SCORE_GOOD = 0x0000FF00u, SCORE_BAD = 0x00FF0000u;
constexpr double TWO_POW_32 = 4294967296.0;
// Bytes of a view's click-score part without kinds and cells.
constexpr uint64_t VIEW_PART_BYTES = 321;

// low + (high - low) x r / 2^32 of a fresh draw; a low above high gives low.
double DrawBetween(WorldData* wd, uint8_t low, uint8_t high)
{
    const double r = NextRandom(wd);
    // The subtraction is done in int, so a low above high would give a negative span; the test
    // turns it into 0. With low 2 and high 5, a draw of 2^31 gives 2 + 3 x 0.5 = 3.5.
    const double span = high > low ? static_cast<double>(high - low) : 0.0;
    return low + span * r / TWO_POW_32;
}

bool ReadCenter(CStream* stream, CVector3& v)
{
    return ReadField(stream, v.x) && ReadField(stream, v.y) && ReadField(stream, v.z);
}

// The order of the reads is the layout of a kind in the level file, and the first failed read ends
// the chain. The tutorial cell is taken as it comes; LoadFromRaw holds it to the cell count.
bool ReadKind(CStream* stream, CPopupKind& kind)
{
    return ReadField(stream, kind.m_nMissPoints) && ReadField(stream, kind.m_nHitPoints) &&
           ReadField(stream, kind.m_nClickSound) && ReadField(stream, kind.m_fFadeInSeconds) &&
           ReadField(stream, kind.m_fFadeOutSeconds) && ReadViewText(stream, kind.m_TutorialText) &&
           ReadField(stream, kind.m_nTutorialCell);
}

// One step of a value over a duration in seconds; a duration of 0 or less (or not a number)
// gives a step that ends the state at once.
float Step(float tick, float seconds) { return seconds > 0.0f ? tick / TICKS_PER_SECOND / seconds : INFINITY; }

} // namespace

// The three bytes after the cell and after the shown seconds are padding and are dropped. Nothing
// is range-checked here, so a caller must test the cell, state and value before using the slot, as
// LoadCurrent does.
bool ReadPopupSlot(CStream* stream, CPopupSlot& slot)
{
    uint8_t pad[3];
    return ReadField(stream, slot.m_nCell) && stream->Read(pad, 1, 3) && ReadField(stream, slot.m_fValue) &&
           ReadField(stream, slot.m_nShownSeconds) && stream->Read(pad, 1, 3) && ReadField(stream, slot.m_nState);
}

// Must keep the field order and padding of ReadPopupSlot. The padding is written as zeros, so
// equal slots give equal bytes.
bool WritePopupSlot(CStream* stream, const CPopupSlot& slot)
{
    const uint8_t pad[3] = {};
    return WriteField(stream, slot.m_nCell) && stream->Write(pad, 1, 3) && WriteField(stream, slot.m_fValue) &&
           WriteField(stream, slot.m_nShownSeconds) && stream->Write(pad, 1, 3) && WriteField(stream, slot.m_nState);
}

CClickScoreLevel::CClickScoreLevel(WorldData* worldData, int32_t index) : CLevel(worldData, index)
{
    m_nType = SCREEN_LEVEL_CLICK_SCORE;
    m_nKindIndex = 2;
}

CClickScoreLevel::~CClickScoreLevel() = default;

// LoadFromRaw and CheckReferences cast the level's views to CClickScoreView without a test, which
// relies on this choice of type.
RESULT CClickScoreLevel::CreateViews() { return CreateViewsOf<CClickScoreView>(); }

// ---- resources ----

RESULT CClickScoreLevel::Load()
{
    if (CLevel::Load() < 0)
        return ERR_FAILED;
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    // One texture object serves all the views. It gets no picture here: BuildGrid loads the
    // current view's texture into it.
    m_pTexture = engine ? engine->CreateTexture(RESOURCE_SHARED, TEXTURE_FLAGS) : nullptr;
    return m_pTexture ? 0 : ERR_FAILED;
}

// The counts go to 0 together with their arrays, so a loop over slots or cells after this does
// nothing instead of reading freed memory.
RESULT CClickScoreLevel::Unload()
{
    if (m_pTexture)
        if (C3DEngine* engine = WorldRenderer(m_pWorldData))
            engine->DestroyTexture(m_pTexture);
    m_pTexture = nullptr;
    m_pSlots.reset();
    m_nSlotCount = 0;
    m_pCellRecords.reset();
    m_pCellCenters.reset();
    m_nCellCount = 0;
    m_listScoreItems.clear();
    m_apCellTextures.clear();
    SetLaidOut(false);
    return CLevel::Unload();
}

// The base opens first, because BuildGrid records the textures that the display object's groups
// have at that moment.
RESULT CClickScoreLevel::Open()
{
    if (CLevel::Open() < 0)
        return ERR_FAILED;
    return BuildGrid();
}

RESULT CClickScoreLevel::Close()
{
    // The groups let go of their textures while the display object is still there, before the base
    // closes and before m_pTexture is released. Otherwise a group could still refer to a released
    // texture.
    if (m_pDisplayObject)
        for (uint32_t c = 0; c < m_nCellCount; ++c)
            m_pDisplayObject->SetGroupTexture(nullptr, m_pCellRecords[c].m_nElement, 0);
    const RESULT result = CLevel::Close();
    if (m_pTexture)
        m_pTexture->Release();
    // The saved textures belong to this opening. An empty list makes the next BuildGrid record
    // them again, and the cleared flag makes it lay the view out again.
    m_apCellTextures.clear();
    SetLaidOut(false);
    m_listScoreItems.clear();
    return result;
}

RESULT CClickScoreLevel::BuildGrid()
{
    CClickScoreView* view = ScoreView();
    CHiddenObjectsWorld* world = World();
    if (!view)
        return ERR_FAILED;
    if (view->m_bGrid && world) {
        const uint32_t columns = view->m_nGridColumns, rows = view->m_nGridRows;
        const float zx = world->GetFitZoomX(m_fRefWidth, m_fRefHeight, IsMenubarHidden());
        const float zy = world->GetFitZoomY(m_fRefWidth, m_fRefHeight, IsToolbarHidden());
        // Dividing by one more than the count leaves a margin as wide as the spacing. With 3
        // columns and a zoom of 1 the spacing is 1024 / 4 = 256, so the columns stand at 256, 512
        // and 768 from x0.
        const float sx = 1024.0f / static_cast<float>(columns + 1) * zx;
        const float sy = 768.0f / static_cast<float>(rows + 1) * zy;
        const float x0 = IsMenubarHidden() ? 0.0f : world->GetBarSizes().x;
        // Places are stored row by row, and the index is the slot number: with 4 columns, slot 6
        // is the third place of the second row.
        view->m_pGridPositions.assign(size_t{columns} * rows, CVector3(0.0f, 0.0f, 0.0f));
        for (uint32_t j = 0; j < rows; ++j)
            for (uint32_t i = 0; i < columns; ++i)
                view->m_pGridPositions[i + j * columns] = CVector3(
                    x0 + static_cast<float>(i + 1) * sx, zy * view->m_fGridTop + static_cast<float>(j + 1) * sy, 0.0f);
    }
    C3DObject* display = m_pDisplayObject;
    // The cells' own textures, as the level opened, before a view's texture replaces them.
    if (display && m_apCellTextures.size() != m_nCellCount) {
        // Recorded once per opening. After that the size matches the cell count, so a later view
        // change cannot store the previous view's texture as a cell's own.
        m_apCellTextures.resize(m_nCellCount);
        for (uint32_t c = 0; c < m_nCellCount; ++c)
            m_apCellTextures[c] = display->GetGroupTexture(m_pCellRecords[c].m_nElement, 0);
    }
    if (view->m_szTexture[0] && m_pTexture) {
        char16_t name[VIEW_BACKGROUND_CHARS];
        NarrowToWide(view->m_szTexture, name);
        // A texture that fails to load ends the layout here, before the level is marked as laid
        // out.
        if (AutoLoadTexture(eLoadTextureFromPacker, m_pTexture, name, m_pWorldData) < 0)
            return ERR_FAILED;
        if (display)
            for (uint32_t c = 0; c < m_nCellCount; ++c)
                display->SetGroupTexture(m_pTexture, m_pCellRecords[c].m_nElement, 0);
    } else {
        // A view without a texture: the cells take their own back, and the texture of the view
        // before goes.
        if (display && m_apCellTextures.size() == m_nCellCount)
            for (uint32_t c = 0; c < m_nCellCount; ++c)
                display->SetGroupTexture(m_apCellTextures[c], m_pCellRecords[c].m_nElement, 0);
        // Released only after the cells have their own textures back. The object itself is kept,
        // for a later view to load into and for Unload to destroy.
        if (m_pTexture)
            m_pTexture->Release();
    }
    SetLaidOut(true);
    return 0;
}

// ---- the level file ----

RESULT CClickScoreLevel::LoadFromRaw(CStream* stream)
{
    if (CLevel::LoadFromRaw(stream) < 0)
        return ERR_FAILED;
    uint32_t cells = 0;
    if (!ReadField(stream, cells))
        return ERR_FAILED;
    // A slot keeps its cell number in one byte, and POPUP_FREE marks an empty slot. Whoever raises
    // the limit must keep every cell number within that byte and different from the mark.
    if (cells > MAX_POPUP_CELLS)
        return Refuse(u"level", m_nIndex, u"cell count");
    // Each cell takes its record and a centre of three 4-byte floats, and the last 8 bytes are the
    // counter's x and y. The sum is made in 64 bits and tested before memory is taken for the
    // count.
    if (uint64_t{cells} * (POPUP_CELL_BYTES + 12) + 8 > stream->Remaining())
        return ERR_FAILED;
    // At least one entry is allocated, so a null pointer means that memory ran out and not that
    // the level has no cells. The count stays 0 until both arrays exist.
    m_pCellRecords.reset(new (std::nothrow) CPopupCell[cells ? cells : 1]());
    m_pCellCenters.reset(new (std::nothrow) CVector3[cells ? cells : 1]());
    m_nCellCount = 0;
    if (!m_pCellRecords || !m_pCellCenters)
        return ERR_FAILED;
    m_nCellCount = cells;
    for (uint32_t c = 0; c < cells; ++c) {
        CPopupCell& cell = m_pCellRecords[c];
        uint8_t unused[3];
        if (!ReadField(stream, cell.m_nElement) || !ReadField(stream, cell.m_bSpawnable) || !stream->Read(unused, 1, 3))
            return ERR_FAILED;
        // The element count comes from the base part of the file, which is why the base is read
        // first. The sign is tested before the cast, since a negative number would turn into a
        // large unsigned one.
        if (cell.m_nElement < 0 || static_cast<uint32_t>(cell.m_nElement) >= m_nElements)
            return Refuse(u"cell", static_cast<int32_t>(c), u"element");
    }
    for (uint32_t c = 0; c < cells; ++c)
        if (!ReadCenter(stream, m_pCellCenters[c]))
            return ERR_FAILED;
    m_vCounterPosition.z = 0.0f;
    if (!ReadField(stream, m_vCounterPosition.x) || !ReadField(stream, m_vCounterPosition.y))
        return ERR_FAILED;

    for (int32_t v = 0; v < m_nViewCount; ++v) {
        auto* view = static_cast<CClickScoreView*>(GetView(v));
        // This is the least a view can take: the fixed part and one kind byte per cell, for
        // example 321 + 20 = 341 bytes with 20 cells. The number of kinds lies inside that part,
        // so the room for them is tested after it is read.
        if (!view || VIEW_PART_BYTES + cells > stream->Remaining())
            return ERR_FAILED;
        int32_t unused = 0;
        if (!ReadField(stream, view->m_bGrid) || !ReadField(stream, view->m_nGridColumns) ||
            !ReadField(stream, view->m_nGridRows) || !ReadField(stream, view->m_fGridTop) ||
            !stream->Read(view->m_szTexture, 1, VIEW_BACKGROUND_CHARS) || !ReadField(stream, view->m_nSpawnDelayMin) ||
            !ReadField(stream, view->m_nSpawnDelayMax) || !ReadField(stream, view->m_nSpawnCountLimit) ||
            !ReadField(stream, view->m_nShownMin) || !ReadField(stream, view->m_nShownMax) ||
            !ReadField(stream, unused) || !ReadField(stream, view->m_nNextView) ||
            !ReadField(stream, view->m_nNextLevel) || !ReadField(stream, unused) ||
            !ReadField(stream, view->m_nTargetScore) || !ReadField(stream, view->m_nBonusPoints) ||
            !ReadField(stream, view->m_nFloorScore) || !ReadField(stream, view->m_fBonusDuration) ||
            !ReadField(stream, view->m_nMissSound) || !ReadField(stream, view->m_nSecondSound) ||
            !ReadField(stream, view->m_nKindCount))
            return ERR_FAILED;
        // The name is read as raw bytes and may fill the whole array; BuildGrid converts it as a
        // terminated string.
        view->m_szTexture[VIEW_BACKGROUND_CHARS - 1] = 0;
        const uint8_t kinds = view->m_nKindCount;
        if (uint64_t{kinds} * POPUP_KIND_BYTES + cells + VIEW_TEXT_BYTES + 2 > stream->Remaining())
            return ERR_FAILED;
        view->m_pKinds.reset(new (std::nothrow) CPopupKind[kinds ? kinds : 1]());
        view->m_pCellKinds.reset(new (std::nothrow) uint8_t[cells ? cells : 1]());
        if (!view->m_pKinds || !view->m_pCellKinds)
            return ERR_FAILED;
        for (uint32_t k = 0; k < kinds; ++k) {
            CPopupKind& kind = view->m_pKinds[k];
            if (!ReadKind(stream, kind))
                return ERR_FAILED;
            // The tutorial draws the cell's element and places it by the cell's centre.
            if (kind.m_nTutorialCell >= cells)
                return Refuse(u"view", v, u"tutorial cell");
        }
        for (uint32_t c = 0; c < cells; ++c) {
            if (!ReadField(stream, view->m_pCellKinds[c]))
                return ERR_FAILED;
            // Kind numbers start at 0, so a view without kinds is refused as soon as the level has
            // one cell. KindOf can then find a kind for each loaded cell.
            if (view->m_pCellKinds[c] >= kinds)
                return Refuse(u"view", v, u"cell kind");
        }
        if (!ReadViewText(stream, view->m_RoundLostText) || !ReadField(stream, view->m_nHintReward))
            return ERR_FAILED;
    }
    return 0;
}

// Tests the two targets that Move hands to LeaveFinishedView after a won round, so a wrong number
// is refused before play and not at the end of a view.
RESULT CClickScoreLevel::CheckReferences()
{
    if (CLevel::CheckReferences() < 0)
        return ERR_FAILED;
    for (int32_t v = 0; v < m_nViewCount; ++v) {
        auto* view = static_cast<CClickScoreView*>(GetView(v));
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

uint32_t CClickScoreLevel::SlotCount()
{
    const CClickScoreView* view = ScoreView();
    // A grid view has one slot per place, so 4 columns by 3 rows give 12 slots however many cells
    // there are. Without a grid there are as many slots as cells.
    if (view && view->m_bGrid)
        return uint32_t{view->m_nGridColumns} * view->m_nGridRows;
    return m_nCellCount;
}

RESULT CClickScoreLevel::SaveCurrent(CStream* stream)
{
    if (CLevel::SaveCurrent(stream) < 0)
        return ERR_FAILED;
    // The count itself is not written. LoadCurrent works it out again from the current view, so
    // both sides must see the same view or the fields after the slots are read from the wrong
    // place.
    const uint32_t count = SlotCount();
    // Slots that do not exist, for instance because ResetRound got no memory, are written as
    // default ones, so the length still matches the count.
    for (uint32_t i = 0; i < count; ++i)
        if (!WritePopupSlot(stream, i < m_nSlotCount ? m_pSlots[i] : CPopupSlot{}))
            return ERR_FAILED;
    const CClickScoreView* view = ScoreView();
    const CViewText none;
    if (!WriteField(stream, m_nScore) || !WriteField(stream, m_bWon) ||
        !WriteViewText(stream, view ? view->m_RoundLostText : none))
        return ERR_FAILED;
    return 0;
}

// Slots, score, won flag and text are read into locals and taken over only after the last read. A
// short or bad record therefore leaves this class's round as it was, though the base part has
// already been loaded.
RESULT CClickScoreLevel::LoadCurrent(CStream* stream, int32_t version)
{
    if (CLevel::LoadCurrent(stream, version) < 0)
        return ERR_FAILED;
    const uint32_t count = SlotCount();
    if (uint64_t{count} * POPUP_SLOT_BYTES > stream->Remaining())
        return ERR_FAILED;
    std::unique_ptr<CPopupSlot[]> slots(new (std::nothrow) CPopupSlot[count ? count : 1]());
    if (!slots)
        return ERR_FAILED;
    for (uint32_t i = 0; i < count; ++i) {
        CPopupSlot& slot = slots[i];
        // The value must be finite because MovePopups ends a state by comparing it with 1 or 0.
        // Not-a-number fails both comparisons, so such a pop-up would hold its slot for the rest
        // of the round.
        if (!ReadPopupSlot(stream, slot))
            return ERR_FAILED;
        // The cell indexes the cell records and the state picks the slot's step each frame.
        if ((slot.m_nCell != POPUP_FREE && slot.m_nCell >= m_nCellCount) || slot.m_nState < POPUP_FADE_IN ||
            slot.m_nState > POPUP_CLICKED || !std::isfinite(slot.m_fValue))
            return ERR_FAILED;
    }
    int32_t score = 0;
    uint8_t won = 0;
    CViewText lost;
    if (!ReadField(stream, score) || !ReadField(stream, won) || !ReadViewText(stream, lost))
        return ERR_FAILED;
    m_pSlots = std::move(slots);
    m_nSlotCount = count;
    m_nScore = score;
    m_bWon = won;
    if (CClickScoreView* view = ScoreView())
        view->m_RoundLostText = lost;
    return 0;
}

// ---- rounds ----

void CClickScoreLevel::ResetRound()
{
    const uint32_t count = SlotCount();
    // The new slots start with default values, and everything still on screen is dropped with the
    // old array. When memory runs out the count becomes 0 and SpawnPopups does nothing.
    m_pSlots.reset(new (std::nothrow) CPopupSlot[count ? count : 1]());
    m_nSlotCount = m_pSlots ? count : 0;
    // The countdown falls by the frame's tick, so this puts the first pop-ups one second after the
    // start of the round.
    m_fSpawnCountdown = TICKS_PER_SECOND;
    m_nTutorialKind = -1;
    m_bWon = 0;
    m_nScore = 0;
    m_listScoreItems.clear();
    CHiddenObjectsWorld* world = World();
    if (world && world->m_pHint)
        world->m_pHint->FullCharge();
}

RESULT CClickScoreLevel::StartPhase(int32_t phase)
{
    CLevel::StartPhase(phase);
    CHiddenObjectsWorld* world = World();
    if (world && world->m_pHint)
        world->m_pHint->ResetCharge();
    m_bStopped = 0;
    // A view entered without the level opening again (a view change) lays its grid out and
    // takes its texture here.
    if (!IsLaidOut())
        BuildGrid();
    // Comes after the layout and runs for any phase. It clears slots and score, so a round
    // restored by LoadCurrent lasts only until the next phase start.
    ResetRound();
    return 0;
}

// Returns 0 when the round is decided, won or lost, and ERR_FAILED while it goes on. With a target
// of 100 and a floor of -50, a score of 100 wins, -49 plays on and -50 loses. The target is tested
// first, so a score that meets both limits wins.
RESULT CClickScoreLevel::CheckRound()
{
    CClickScoreView* view = ScoreView();
    if (!view)
        return ERR_FAILED;
    if (m_nScore >= view->m_nTargetScore) {
        m_bWon = 1;
        CHiddenObjectsWorld* world = World();
        if (world && world->m_pHint)
            world->m_pHint->AddHints(view->m_nHintReward);
        return 0;
    }
    if (m_nScore > view->m_nFloorScore)
        return ERR_FAILED;
    // The shown byte stays as it is: the text comes with every lost round.
    if (!view->m_RoundLostText.m_bShown && view->m_RoundLostText.m_nText != -1)
        PushMessage(view->m_RoundLostText.m_nText);
    // This frees the score items and the slots, so a caller must not touch a reference to either
    // after a result of 0.
    ResetRound();
    return 0;
}

// ---- spawning ----

const CPopupKind* CClickScoreLevel::KindOf(uint32_t cell)
{
    const CClickScoreView* view = ScoreView();
    if (!view || cell >= m_nCellCount || !view->m_pCellKinds)
        return nullptr;
    // Kinds belong to the view, so the same cell can have other points, sounds and fade times in
    // another view.
    const uint8_t kind = view->m_pCellKinds[cell];
    return kind < view->m_nKindCount ? &view->m_pKinds[kind] : nullptr;
}

// Gives -1 for a cell number outside the records, so callers may pass a slot's cell before they
// have tested whether the slot is free.
int32_t CClickScoreLevel::CellElement(uint32_t cell) const
{
    if (cell >= m_nCellCount)
        return -1;
    const int32_t e = m_pCellRecords[cell].m_nElement;
    return e >= 0 && static_cast<uint32_t>(e) < m_nElements ? e : -1;
}

// Draws among all the cells until a spawnable one comes up, which gives each spawnable cell the
// same chance. The limit keeps an unlucky run from holding up the frame. There must be at least
// one cell; SpawnPopups makes sure of it.
int32_t CClickScoreLevel::DrawCell(const CClickScoreView& /*view*/)
{
    for (int draw = 0; draw < POPUP_DRAW_LIMIT; ++draw) {
        const uint32_t cell = RandomIndex(m_pWorldData, m_nCellCount);
        if (m_pCellRecords[cell].m_bSpawnable)
            return static_cast<int32_t>(cell);
    }
    return -1;
}

// Works like DrawCell, on free slots. SpawnPopups asks for no more pop-ups than there are free
// slots, so one is free at each call, yet the draws can still miss it and give -1.
int32_t CClickScoreLevel::DrawSlot()
{
    for (int draw = 0; draw < POPUP_DRAW_LIMIT; ++draw) {
        const uint32_t slot = RandomIndex(m_pWorldData, m_nSlotCount);
        if (m_pSlots[slot].m_nCell == POPUP_FREE)
            return static_cast<int32_t>(slot);
    }
    return -1;
}

// Measures between the elements' own centres, even in a grid view. With radii of 40 and 60 a
// distance of 59 is refused and 60 is accepted. Pop-ups that are fading out or clicked still
// count, because their slots are not free yet.
bool CClickScoreLevel::IsClear(uint32_t cell) const
{
    const int32_t e = CellElement(cell);
    if (e < 0)
        return false;
    const CScreenElement& a = m_pElements[e];
    for (uint32_t i = 0; i < m_nSlotCount; ++i) {
        const int32_t other = CellElement(m_pSlots[i].m_nCell);
        if (m_pSlots[i].m_nCell == POPUP_FREE || other < 0)
            continue;
        const CScreenElement& b = m_pElements[other];
        const float dx = b.m_vCenter.x - a.m_vCenter.x, dy = b.m_vCenter.y - a.m_vCenter.y,
                    dz = b.m_vCenter.z - a.m_vCenter.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < std::max(a.m_fRadius, b.m_fRadius))
            return false;
    }
    return true;
}

void CClickScoreLevel::SpawnPopups()
{
    const CClickScoreView* view = ScoreView();
    if (!view || !m_pSlots)
        return;
    WorldData* wd = m_pWorldData;
    // The next wave is timed before anything can end the method early, so a wave that places
    // nothing does not stop the later ones. Delays of 1 and 3 give between one and three seconds.
    m_fSpawnCountdown =
        static_cast<float>(TICKS_PER_SECOND * DrawBetween(wd, view->m_nSpawnDelayMin, view->m_nSpawnDelayMax));
    // The draw is an index, so it lies below the limit: a limit of 4 gives 0 to 3 pop-ups. It is
    // then cut to the number of free slots.
    uint32_t count = RandomIndex(wd, view->m_nSpawnCountLimit);
    uint32_t free = 0;
    for (uint32_t i = 0; i < m_nSlotCount; ++i)
        free += m_pSlots[i].m_nCell == POPUP_FREE ? 1 : 0;
    count = std::min(count, free);
    bool spawnable = false;
    for (uint32_t c = 0; c < m_nCellCount && !spawnable; ++c)
        spawnable = m_pCellRecords[c].m_bSpawnable != 0;
    if (!spawnable)
        return;
    for (uint32_t n = 0; n < count; ++n) {
        // Only a cell too close to another pop-up leads to another try, with cell and slot both
        // drawn again. When the tries run out, this pop-up is left out of the wave.
        for (int attempt = 0; attempt < POPUP_PLACE_TRIES; ++attempt) {
            const int32_t cell = DrawCell(*view);
            const int32_t slot = cell < 0 ? -1 : DrawSlot();
            // A pop-up whose draws found no cell or slot is dropped.
            if (slot < 0)
                break;
            if (!IsClear(static_cast<uint32_t>(cell)))
                continue;
            CPopupSlot& s = m_pSlots[slot];
            s.m_nCell = static_cast<uint8_t>(cell);
            // The fraction is cut off, so limits of 2 and 5 give 2, 3 or 4 whole seconds; the
            // upper limit itself comes up only when both are equal.
            s.m_nShownSeconds = static_cast<uint8_t>(DrawBetween(wd, view->m_nShownMin, view->m_nShownMax));
            s.m_fValue = 0.0f;
            s.m_nState = POPUP_FADE_IN;
            break;
        }
    }
}

// ---- each frame ----

CVector3 CClickScoreLevel::GridPosition(const CClickScoreView& view, uint32_t slot) const
{
    // Without a layout there are no places, and the origin is used instead of reading past the
    // end.
    return slot < view.m_pGridPositions.size() ? view.m_pGridPositions[slot] : CVector3(0.0f, 0.0f, 0.0f);
}

CVector3 CClickScoreLevel::CellCentre(uint32_t cell) const
{
    return cell < m_nCellCount ? m_pCellCenters[cell] : CVector3(0.0f, 0.0f, 0.0f);
}

CMatrix4 CClickScoreLevel::SlotMatrix(const CClickScoreView& view, uint32_t slot, uint32_t cell) const
{
    CMatrix4 matrix = m_pWorldData->m_pGameData->m_mtxScene;
    if (view.m_bGrid) {
        // The scene's zoom scales the cell about the scene's origin: the translation takes the
        // scaled centre, not the modelled one, to the grid place.
        const CVector3 g = GridPosition(view, slot), c = CellCentre(cell);
        CVector3 scaled;
        m_pWorldData->m_pMathHelper->Vec3TransformCoord(&scaled, &c, &matrix);
        // Taking the old translation off the scaled centre leaves only what zoom adds. With a zoom
        // of 2, a translation of 10 and a centre at 100, the scaled centre is 210; for a grid
        // place at 300 the new translation is 300 - 200 = 100, and the centre lands on 2 x 100 +
        // 100 = 300.
        matrix.m[12] = g.x - (scaled.x - matrix.m[12]);
        matrix.m[13] = g.y - (scaled.y - matrix.m[13]);
        matrix.m[14] = g.z - (scaled.z - matrix.m[14]);
    }
    return matrix;
}

CVector3 CClickScoreLevel::SlotPosition(const CClickScoreView& view, uint32_t slot, uint32_t cell) const
{
    const CMatrix4 matrix = SlotMatrix(view, slot, cell);
    const CVector3 c = CellCentre(cell);
    CVector3 at;
    m_pWorldData->m_pMathHelper->Vec3TransformCoord(&at, &c, &matrix);
    return at;
}

// The slot's state picks the points, so it must be set before the call and the slot cleared only
// after it. The score is not changed here; a kind worth 0 points in that state makes no item.
void CClickScoreLevel::AddScoreItem(const CPopupSlot& slot, uint32_t index)
{
    const CClickScoreView* view = ScoreView();
    const CPopupKind* kind = KindOf(slot.m_nCell);
    if (!view || !kind)
        return;
    int32_t points = 0;
    if (slot.m_nState == POPUP_FADE_OUT)
        points = kind->m_nMissPoints;
    else if (slot.m_nState == POPUP_CLICKED)
        points = kind->m_nHitPoints;
    if (points == 0)
        return;
    CScoreItem item;
    item.m_fDuration = kind->m_fFadeOutSeconds;
    item.m_vPosition = SlotPosition(*view, index, slot.m_nCell);
    item.m_vPosition.z = 0.0f;
    item.m_nPoints = points;
    m_listScoreItems.push_back(item);
}

// The bonus takes the same way as the points of a pop-up, so it counts when its item runs out and
// can then win the round.
void CClickScoreLevel::AddBonusScore()
{
    const CClickScoreView* view = ScoreView();
    CHiddenObjectsWorld* world = World();
    if (!view || view->m_nBonusPoints == 0)
        return;
    CScoreItem item;
    item.m_nPoints = view->m_nBonusPoints;
    item.m_fDuration = view->m_fBonusDuration;
    const float x = world && !IsMenubarHidden() ? world->GetBarSizes().x : 0.0f;
    const CHint* hint = world ? world->m_pHint : nullptr;
    const float y = hint ? hint->m_vTimerPos.y - hint->m_fTimerHalfWidth : 0.0f;
    item.m_vPosition = CVector3(x, y, 0.0f);
    m_listScoreItems.push_back(item);
}

void CClickScoreLevel::MovePopups(float tick)
{
    for (uint32_t i = 0; i < m_nSlotCount; ++i) {
        CPopupSlot& slot = m_pSlots[i];
        if (slot.m_nCell == POPUP_FREE)
            continue;
        const CPopupKind* kind = KindOf(slot.m_nCell);
        if (!kind) {
            slot = CPopupSlot{};
            continue;
        }
        switch (slot.m_nState) {
        case POPUP_FADE_IN:
            slot.m_fValue += Step(tick, kind->m_fFadeInSeconds);
            if (slot.m_fValue > 1.0f) {
                slot.m_nState = POPUP_SHOWN;
                slot.m_fValue = 1.0f;
            }
            break;
        case POPUP_SHOWN:
            slot.m_fValue -= Step(tick, static_cast<float>(slot.m_nShownSeconds));
            if (slot.m_fValue < 0.0f) {
                slot.m_nState = POPUP_FADE_OUT;
                slot.m_fValue = 1.0f;
            }
            break;
        default:
            slot.m_fValue -= Step(tick, kind->m_fFadeOutSeconds);
            if (slot.m_fValue < 0.0f) {
                // A clicked pop-up got its points in OnClick, so only one that faded out unclicked
                // counts as missed, and none does during PHASE_ARROWS. The item is made first
                // because it reads the slot that is cleared next.
                if (slot.m_nState == POPUP_FADE_OUT && m_nPhase != PHASE_ARROWS)
                    AddScoreItem(slot, i);
                slot = CPopupSlot{};
            }
            break;
        }
    }
}

void CClickScoreLevel::MoveScoreItems(float tick)
{
    for (size_t i = 0; i < m_listScoreItems.size();) {
        CScoreItem& item = m_listScoreItems[i];
        item.m_fLife -= Step(tick, item.m_fDuration);
        if (item.m_fLife >= 0.0f) {
            ++i;
            continue;
        }
        // Held to the 32-bit range: a saved score at its end plus more points must not wrap.
        m_nScore = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_nScore} + item.m_nPoints, INT32_MIN, INT32_MAX));
        // An item that stays in the list after a won round must not add its points a second time;
        // RenderScoreItems also skips items worth 0.
        item.m_nPoints = 0;
        // A decided round ends the walk: a won one keeps the item (now worth nothing) for a later
        // frame, a lost one has freed every item.
        if (m_nPhase != PHASE_ARROWS && CheckRound() == 0)
            return;
        // Erasing moves the next item to this index, so the index is not raised.
        m_listScoreItems.erase(m_listScoreItems.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

RESULT CClickScoreLevel::Move()
{
    CClickScoreView* view = ScoreView();
    if (!view)
        return 0;
    const auto tick = static_cast<float>(m_pWorldData->m_dTimeFactor);
    // During PHASE_ARROWS nothing new appears and a won view is not left, but pop-ups and score
    // items already on screen go on moving.
    if (m_nPhase != PHASE_ARROWS) {
        if (m_bWon && LeaveFinishedView(view->m_nNextView, view->m_nNextLevel))
            return 0;
        m_fSpawnCountdown -= tick;
        if (m_fSpawnCountdown < 0.0f)
            SpawnPopups();
    }
    MovePopups(tick);
    MoveScoreItems(tick);
    return 0;
}

// ---- clicks ----

RESULT CClickScoreLevel::OnClick(float x, float y)
{
    if (CLevel::OnClick(x, y) == 0)
        return 0;
    CClickScoreView* view = ScoreView();
    // Clicks in these states are turned down without the miss sound.
    if (!view || m_nPhase == PHASE_ARROWS || m_bWon)
        return ERR_FAILED;
    const CMatrix4& scene = m_pWorldData->m_pGameData->m_mtxScene;
    // The first slot that matches takes the click, so one click never hits two pop-ups.
    for (uint32_t i = 0; i < m_nSlotCount; ++i) {
        CPopupSlot& slot = m_pSlots[i];
        const int32_t e = CellElement(slot.m_nCell);
        if (slot.m_nCell == POPUP_FREE || slot.m_nState == POPUP_CLICKED || e < 0)
            continue;
        // Measured where the pop-up is drawn, its radius scaled with it; the element's own test
        // runs through the scene's matrix, so the pointer moves by what the slot's matrix adds.
        const CMatrix4 drawn = SlotMatrix(*view, i, slot.m_nCell);
        const CVector3 centre = SlotPosition(*view, i, slot.m_nCell);
        // The length of the matrix's first row is its zoom: a row of length 1.5 turns a radius of
        // 20 into 30.
        const float scale = std::hypot(drawn.m[0], drawn.m[1], drawn.m[2]);
        const float dx = centre.x - x, dy = centre.y - y, dz = centre.z;
        // With a slot translation of 100 and a scene translation of 10, a pointer at 300 is tested
        // at 300 - 90 = 210, where the scene's matrix alone would put that cell's centre.
        const float hx = x - (drawn.m[12] - scene.m[12]), hy = y - (drawn.m[13] - scene.m[13]);
        if (std::sqrt(dx * dx + dy * dy + dz * dz) >= m_pElements[e].m_fRadius * scale ||
            HitTestElement(static_cast<uint32_t>(e), hx, hy) < 0)
            continue;
        // While shown, the value is a timer and not an opacity, so it goes back to 1 for a full
        // fade. In the other states it is kept to avoid a jump in brightness: a pop-up clicked at
        // 0.4 of its fade-in vanishes from there in 0.4 of the fade-out time.
        if (slot.m_nState == POPUP_SHOWN)
            slot.m_fValue = 1.0f;
        slot.m_nState = POPUP_CLICKED;
        AddScoreItem(slot, i);
        if (const CPopupKind* kind = KindOf(slot.m_nCell))
            PlaySound(kind->m_nClickSound, false);
        return 0;
    }
    // A click on nothing costs no points; it only plays the sound.
    PlaySound(view->m_nMissSound, false);
    return ERR_FAILED;
}

bool CClickScoreLevel::IsHintDisabled()
{
    const CClickScoreView* view = ScoreView();
    // A view without bonus points has nothing for AddBonusScore to give, and both methods use the
    // same test.
    return !view || view->m_nBonusPoints == 0;
}

// ---- entering and leaving ----

void CClickScoreLevel::OnEnter()
{
    CLevel::OnEnter();
    const CClickScoreView* view = ScoreView();
    if (!view)
        return;
    // Cells that are not spawnable never appear, so the sounds of their kinds are not asked for on
    // their account.
    for (uint32_t c = 0; c < m_nCellCount; ++c)
        if (m_pCellRecords[c].m_bSpawnable)
            if (const CPopupKind* kind = KindOf(c))
                AddSound(kind->m_nClickSound);
    AddSound(view->m_nMissSound);
    AddSound(view->m_nSecondSound);
}

// ---- drawing ----

void CClickScoreLevel::PlaceSlot(C3DObject* mesh, const CClickScoreView& view, uint32_t slot, uint32_t cell)
{
    // All slots are drawn with the same mesh, so its matrix has to be set again before each slot's
    // group is rendered.
    const CMatrix4 matrix = SlotMatrix(view, slot, cell);
    mesh->ResetMatrixPointer();
    mesh->SetMatrix(&matrix);
}

void CClickScoreLevel::Render()
{
    CClickScoreView* view = ScoreView();
    GameData* gd = m_pWorldData->m_pGameData;
    C3DObject* mesh = m_pDisplayObject;
    if (!view || !mesh)
        return;
    mesh->ResetMatrixPointer();
    mesh->SetColor(WHITE);
    mesh->SetMatrix(&gd->m_mtxScene);
    // An element and its mesh group share one number, so the loop stops at the smaller of the two
    // counts.
    const uint32_t groups = std::min(m_nElements, mesh->m_nGroups);
    for (uint32_t i = 0; i < groups; ++i)
        if (m_pElements[i].m_nType == OBJECT_TYPE_BG || m_pElements[i].m_nType == OBJECT_TYPE_IO)
            mesh->RenderGroup(static_cast<int32_t>(i));
    for (uint32_t i = 0; i < m_nSlotCount; ++i) {
        const CPopupSlot& slot = m_pSlots[i];
        const int32_t e = CellElement(slot.m_nCell);
        if (slot.m_nCell == POPUP_FREE || e < 0)
            continue;
        PlaceSlot(mesh, *view, i, slot.m_nCell);
        mesh->SetColor(WHITE);
        // A restored slot may hold any finite value until its next step, so it is held to 0 to 1
        // before it becomes an alpha: 0.5 gives 127. A shown pop-up is opaque, as its value is
        // only a timer.
        const float value = std::clamp(slot.m_fValue, 0.0f, 1.0f);
        mesh->SetAlpha(slot.m_nState == POPUP_SHOWN ? 255 : static_cast<int32_t>(value * 255.0f));
        mesh->RenderGroup(e);
    }
    RenderCounter();
    RenderScoreItems();
    if (gd->m_bShowCollisions)
        RenderCollisions(*view);
    if (m_nPhase == PHASE_ARROWS)
        RenderArrows();
}

void CClickScoreLevel::RenderCounter()
{
    const CHiddenObjectsWorld* world = World();
    CVorelFont* font = world ? world->m_pMainFont : nullptr;
    const CClickScoreView* view = ScoreView();
    if (!font || !view)
        return;
    WorldData* wd = m_pWorldData;
    const GameData* gd = wd->m_pGameData;
    // Two 32-bit numbers of up to 11 characters, the slash and the terminator take 24 units, so
    // the text fits.
    char16_t text[32];
    FormatString(text, u"%d/%d", m_nScore, view->m_nTargetScore);
    if (gd->m_nFontType == FONT_TYPE_CHARSET)
        RemapTextSymbols(text, wd);
    CVector3 at;
    // The position is given in scene coordinates and goes through the scene's matrix, so the
    // counter keeps its place in the picture when the zoom changes.
    wd->m_pMathHelper->Vec3TransformCoord(&at, &m_vCounterPosition, &gd->m_mtxScene);
    CVector3 end;
    font->DrawText(&end, text, &at, FONT_CENTER_X | FONT_CENTER_Y, gd->m_nTextColor | 0xFF000000u,
                   gd->m_vTimerFontSize.x, gd->m_vTimerFontSize.y, nullptr, nullptr, 0);
}

void CClickScoreLevel::RenderScoreItems()
{
    const CHiddenObjectsWorld* world = World();
    CVorelFont* font = world ? world->m_pMainFont : nullptr;
    if (!font)
        return;
    WorldData* wd = m_pWorldData;
    const GameData* gd = wd->m_pGameData;
    for (const CScoreItem& item : m_listScoreItems) {
        if (item.m_nPoints == 0)
            continue;
        char16_t text[16];
        // Only a gain needs its sign in the format; a loss brings its own minus.
        FormatString(text, item.m_nPoints > 0 ? u"+%d" : u"%d", item.m_nPoints);
        if (gd->m_nFontType == FONT_TYPE_CHARSET)
            RemapTextSymbols(text, wd);
        const auto alpha = static_cast<uint32_t>(std::max(1, static_cast<int32_t>(item.m_fLife * 255.0f)));
        const uint32_t colour = (item.m_nPoints > 0 ? SCORE_GOOD : SCORE_BAD) | (std::min(alpha, 255u) << 24);
        // The text drifts towards smaller y as its life falls, by at most half the font height
        // while life is between 1 and 0: at a life of 0.5 and a height of 40 it has moved by 10.
        const CVector3 at(item.m_vPosition.x,
                          item.m_vPosition.y - (1.0f - item.m_fLife) * gd->m_vTimerFontSize.y * 0.5f,
                          item.m_vPosition.z);
        CVector3 end;
        font->DrawText(&end, text, &at, FONT_SHADOW, colour, 1.5f * gd->m_vTimerFontSize.x,
                       1.5f * gd->m_vTimerFontSize.y, nullptr, nullptr, 0);
    }
}

void CClickScoreLevel::RenderCollisions(const CClickScoreView& view)
{
    C3DObject* mesh = m_pCollisionObject;
    if (mesh) {
        for (uint32_t i = 0; i < m_nSlotCount; ++i) {
            const CPopupSlot& slot = m_pSlots[i];
            const int32_t e = CellElement(slot.m_nCell);
            const CPopupKind* kind = KindOf(slot.m_nCell);
            if (slot.m_nCell == POPUP_FREE || e < 0 || !kind)
                continue;
            PlaceSlot(mesh, view, i, slot.m_nCell);
            // The colour follows what a click does, not what a miss costs, so a kind with 0 hit
            // points is drawn as bad.
            mesh->SetColor(slot.m_nState == POPUP_CLICKED ? COLLISION_CLICKED
                           : kind->m_nHitPoints > 0       ? COLLISION_GOOD
                                                          : COLLISION_BAD);
            mesh->RenderGroup(e);
        }
    }
    if (m_nPhase != PHASE_ARROWS)
        RenderStarDebug();
}
