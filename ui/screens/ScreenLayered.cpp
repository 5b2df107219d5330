/*
 * Runs a screen made of numbered elements, where one index names an element and its group in both
 * the display and the collision mesh. Load makes the meshes empty, and LoadFromRaw reads the
 * elements and the order in which derived screens walk them. SnapshotFlags records the flags at
 * one moment, and RestoreFound later compares the live flags with that record to decide what fades
 * back. SaveState and LoadState carry the live flags and alphas through a stream, while
 * SaveCurrent and LoadCurrent carry the snapshot. HitTestElement tests one element's collision
 * triangles.
 */
#include "ui/screens/ScreenLayered.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/GameData.h"
#include "core/StreamFields.h"
#include "core/WorldData.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectInterleaved.h"
#include "ui/screens/WorldRenderer.h"

namespace {

constexpr uint32_t SCREEN_CREATE_FLAGS = OBJECT_FORMAT_SCREEN | OBJECT_INDEX16 | OBJECT_COLOR;
constexpr uint32_t DISPLAY_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK | RENDER_TEXTURE0 | RENDER_OBJECT_COLOR;
constexpr uint32_t COLLISION_RENDER_FLAGS =
    RENDER_LIGHTS | RENDER_ALPHA | RENDER_MATERIAL | RENDER_STATE_BLOCK | RENDER_WIREFRAME | RENDER_OBJECT_COLOR;
// Stops the build if a change to a flag constant alters the combined values given to CreateObject.
static_assert(SCREEN_CREATE_FLAGS == 0x28010 && DISPLAY_RENDER_FLAGS == 0x20C29 && COLLISION_RENDER_FLAGS == 0x24429);

// Bytes of one stored element and its order entry.
constexpr uint64_t ELEMENT_BYTES = 29 + 2;

// Reads in stored order, which differs from the struct's: 1 + 4 + 4 + 4 + 12 + 4 = 29 bytes, as
// ELEMENT_BYTES counts. The alpha is not touched and keeps the zero the array was created with.
bool ReadElement(CStream* stream, CScreenElement& e)
{
    return ReadField(stream, e.m_byReserved) && ReadField(stream, e.m_nType) && ReadField(stream, e.m_dwFlags) &&
           ReadField(stream, e.m_nLabel) && ReadField(stream, e.m_vCenter.x) && ReadField(stream, e.m_vCenter.y) &&
           ReadField(stream, e.m_vCenter.z) && ReadField(stream, e.m_fRadius);
}

} // namespace

CScreenLayered::CScreenLayered(WorldData* worldData, int32_t index) : CScreen(worldData, index)
{
    m_nType = SCREEN_LAYERED;
}

RESULT CScreenLayered::Load()
{
    if (CScreen::Load() < 0)
        return ERR_FAILED;
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    if (!engine)
        return ERR_FAILED;
    m_pDisplayObject = engine->CreateObject(SCREEN_CREATE_FLAGS, DISPLAY_RENDER_FLAGS);
    if (!m_pDisplayObject)
        return ERR_FAILED;
    m_pCollisionObject = engine->CreateObject(SCREEN_CREATE_FLAGS, COLLISION_RENDER_FLAGS);
    // When the second creation fails, the first mesh stays in its member, where Unload finds it.
    return m_pCollisionObject ? 0 : ERR_FAILED;
}

RESULT CScreenLayered::Unload()
{
    C3DEngine* engine = WorldRenderer(m_pWorldData);
    RESULT result = ERR_FAILED;
    if (engine) {
        engine->DestroyObject(m_pDisplayObject);
        result = engine->DestroyObject(m_pCollisionObject);
    }
    m_pDisplayObject = nullptr;
    m_pCollisionObject = nullptr;
    m_pElements.reset();
    m_pOrder.reset();
    m_nElements = 0;
    FreeSnapshot();
    if (CScreen::Unload() < 0)
        return ERR_FAILED;
    return result;
}

RESULT CScreenLayered::LoadFromRaw(CStream* stream)
{
    if (CScreen::LoadFromRaw(stream) < 0 || !stream)
        return ERR_FAILED;
    uint32_t count = 0;
    if (!ReadField(stream, m_fRefWidth) || !ReadField(stream, m_fRefHeight) || !ReadField(stream, m_nReserved) ||
        !ReadField(stream, count))
        return ERR_FAILED;
    // Checked before the arrays are allocated, so a damaged count cannot ask for more than the
    // stream could fill. The product needs 64 bits: 138547333 elements take 4294967323 bytes,
    // which would wrap to 27 in 32 bits.
    if (uint64_t{count} * ELEMENT_BYTES > stream->Remaining())
        return ERR_FAILED;
    m_pWorldData->m_pGameData->m_nElementCount += count;

    m_pElements.reset(new (std::nothrow) CScreenElement[count]());
    m_pOrder.reset();
    m_nElements = count;
    if (count && !m_pElements) {
        m_nElements = 0;
        return ERR_FAILED;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadElement(stream, m_pElements[i]))
            return ERR_FAILED;
    // Derived screens walk the elements in this order, so every entry must name one.
    std::unique_ptr<uint16_t[]> order(new (std::nothrow) uint16_t[count]());
    if (count && !order)
        return ERR_FAILED;
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadField(stream, order[i]) || order[i] >= count)
            return ERR_FAILED;
    // Handed over only once each entry is known to be below count. After a failure above, m_pOrder
    // is null rather than partly filled.
    m_pOrder = std::move(order);
    return 0;
}

RESULT CScreenLayered::SaveState(CStream* stream)
{
    if (CScreen::SaveState(stream) < 0 || !stream || !WriteField(stream, m_nElements))
        return ERR_FAILED;
    for (uint32_t i = 0; i < m_nElements; ++i)
        if (!WriteField(stream, m_pElements[i].m_dwFlags) || !WriteField(stream, m_pElements[i].m_fAlpha))
            return ERR_FAILED;
    return 0;
}

RESULT CScreenLayered::LoadState(CStream* stream, int32_t version)
{
    uint32_t count = 0;
    // The count is compared before the vector is sized, so the allocation never exceeds the
    // screen's own element count.
    if (CScreen::LoadState(stream, version) < 0 || !stream || !ReadField(stream, count) || count != m_nElements)
        return ERR_FAILED;
    // Read whole before anything changes, so that a record cut short leaves the screen as it was.
    std::vector<std::pair<uint32_t, float>> state(count);
    for (auto& [flags, alpha] : state)
        if (!ReadField(stream, flags) || !ReadField(stream, alpha))
            return ERR_FAILED;
    for (uint32_t i = 0; i < count; ++i) {
        m_pElements[i].m_dwFlags = state[i].first;
        m_pElements[i].m_fAlpha = state[i].second;
    }
    return 0;
}

RESULT CScreenLayered::SaveCurrent(CStream* stream)
{
    if (!stream)
        return ERR_FAILED;
    // The snapshot as it was taken or read, open or not: a level is saved closed from the menu.
    const uint32_t entries = m_pSnapshot ? m_nSnapshot : 0;
    if (!WriteField(stream, entries))
        return ERR_FAILED;
    for (uint32_t i = 0; i < entries; ++i)
        if (!WriteField(stream, m_pSnapshot[i]))
            return ERR_FAILED;
    return 0;
}

RESULT CScreenLayered::LoadCurrent(CStream* stream, int32_t)
{
    // The old snapshot goes first, so a failed read leaves none rather than one from another
    // state.
    FreeSnapshot();
    uint32_t count = 0;
    if (!stream || !ReadField(stream, count) || count > MAX_SNAPSHOT_ENTRIES)
        return ERR_FAILED;
    if (count == 0)
        return 0;
    // Every entry is read, so that the profile stream stays in step whatever the count.
    std::unique_ptr<uint32_t[]> snapshot(new uint32_t[count]);
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadField(stream, snapshot[i]))
            return ERR_FAILED;
    // Kept whatever the display mesh holds now: a level is read closed, before its meshes are
    // loaded, and the count is checked where the snapshot is used.
    m_pSnapshot = std::move(snapshot);
    m_nSnapshot = count;
    return 0;
}

// Sized by display groups, not elements, because SnapshotEntries later compares the size with the
// group count. With 5 groups and 3 elements there are 5 entries, the last two 0.
void CScreenLayered::SnapshotFlags()
{
    FreeSnapshot();
    const uint32_t groups = m_pDisplayObject ? m_pDisplayObject->m_nGroups : 0;
    m_pSnapshot.reset(new uint32_t[groups]());
    m_nSnapshot = groups;
    for (uint32_t i = 0; i < std::min(groups, m_nElements); ++i)
        m_pSnapshot[i] = m_pElements[i].m_dwFlags;
}

bool CScreenLayered::RestoreFound(int32_t type, int32_t exceptIndex)
{
    // A snapshot that no longer matches the display mesh counts as 0 entries, so nothing changes
    // and the result is false.
    const uint32_t count = std::min(SnapshotEntries(), m_nElements);
    bool started = false;
    for (uint32_t i = 0; i < count; ++i) {
        CScreenElement& e = m_pElements[i];
        // A negative exceptIndex spares no element, since i is never negative. Flags equal to the
        // snapshot mean there is nothing to put back.
        if (static_cast<int64_t>(i) == exceptIndex || e.m_dwFlags == m_pSnapshot[i])
            continue;
        // Settle a fade that was running.
        if ((e.m_dwFlags & ELEMENT_FADE_IN) && e.m_fAlpha < 1.0f) {
            // A fade cut short jumps to its end state, so the SHOWN test below sees a settled
            // element. This happens before the type is checked, so elements of other types are
            // settled too.
            e.m_dwFlags = (e.m_dwFlags | ELEMENT_SHOWN) & ~(ELEMENT_FADE_IN | ELEMENT_FADE_OUT);
        } else if ((e.m_dwFlags & ELEMENT_FADE_OUT) && e.m_fAlpha > 0.0f) {
            e.m_dwFlags = (e.m_dwFlags & ~ELEMENT_SHOWN) & ~(ELEMENT_FADE_IN | ELEMENT_FADE_OUT);
        }
        if ((e.m_dwFlags & ELEMENT_FOUND) && (e.m_nType == type || e.m_nType == OBJECT_TYPE_GO)) {
            // Found becomes active again, and the fade leads to the opposite visibility. For
            // example, FOUND and FADE_IN (0x0C) at alpha 0.4 settle to 0x05, become 0x03 here, and
            // end as 0x13 with alpha 1, fading out.
            e.m_dwFlags = (e.m_dwFlags | ELEMENT_ACTIVE) & ~ELEMENT_FOUND;
            if (e.m_dwFlags & ELEMENT_SHOWN) {
                e.m_dwFlags |= ELEMENT_FADE_OUT;
                e.m_fAlpha = 1.0f;
            } else {
                e.m_dwFlags |= ELEMENT_FADE_IN;
                e.m_fAlpha = 0.0f;
            }
            started = true;
        }
    }
    return started;
}

RESULT CScreenLayered::HitTestElement(uint32_t element, float x, float y)
{
    C3DObject* mesh = m_pCollisionObject;
    if (!mesh || element >= mesh->m_nGroups || element >= m_nElements)
        return ERR_FAILED;
    // Paired with Finalize(false) on both ways out below; a new return in between must call it
    // too.
    mesh->Lock();
    int32_t record[8] = {};
    mesh->GetGroupRecord(static_cast<int32_t>(element), record);
    // The group's first index and index count are widened to 64 bits, so their sum cannot
    // overflow.
    const int64_t baseVertex = record[1], first = record[3], end = first + int64_t{record[4]};
    const GameData* gd = m_pWorldData->m_pGameData;
    // The triangles must be placed with the matrix that suits the element: the mesh's own for a
    // tooltip screen, otherwise the fixed or the scene matrix by the element's flag. A null matrix
    // skips the loop and counts as a miss.
    const CMatrix4* matrix = m_nType == SCREEN_LAYERED_TOOLTIP                   ? mesh->m_pMatrix
                             : (m_pElements[element].m_dwFlags & ELEMENT_SCREEN) ? &gd->m_mtxFitOffset
                                                                                 : &gd->m_mtxScene;
    CMathHelper& math = *m_pWorldData->m_pMathHelper;
    // The ray runs straight along -z from z = 1, so x and y must be in the space the matrix
    // transforms into.
    const CVector3 origin(x, y, 1.0f), direction(0.0f, 0.0f, -1.0f);
    const CMeshReader reader(mesh);
    // Triangle lists; a last triangle the group holds only in part is not read.
    for (int64_t i = first; matrix && i + 2 < end; i += 3) {
        CVector3 corners[3];
        for (int k = 0; k < 3; ++k) {
            // Stored indices count from the group's base vertex: index 2 with base 100 reads
            // vertex 102.
            const auto vertex = static_cast<uint32_t>(reader.Index(static_cast<uint32_t>(i + k)) + baseVertex);
            const CVector3 position = reader.Position(vertex);
            math.Vec3TransformCoord(&corners[k], &position, matrix);
        }
        // The first triangle hit settles the answer; which one is nearest does not matter.
        if (math.IntersectRayTriangle(&origin, &direction, &corners[0], &corners[1], &corners[2], nullptr, nullptr) !=
            0.0f) {
            mesh->Finalize(false);
            return 0;
        }
    }
    mesh->Finalize(false);
    return ERR_FAILED;
}

uint32_t CScreenLayered::SnapshotEntries() const
{
    // Entries are matched to groups by position, so a different group count makes the whole
    // snapshot unusable. It is ignored here, not freed, and counts again if the group counts agree
    // later.
    return m_pSnapshot && m_pDisplayObject && m_nSnapshot == m_pDisplayObject->m_nGroups ? m_nSnapshot : 0;
}

void CScreenLayered::FreeSnapshot()
{
    m_pSnapshot.reset();
    m_nSnapshot = 0;
}

RESULT CScreenLayered::CloseMeshes()
{
    // The base's result is kept and returned last, so both meshes are released even when it
    // reports a failure.
    const RESULT result = CScreen::Close();
    if (m_pDisplayObject)
        m_pDisplayObject->Release();
    if (m_pCollisionObject)
        m_pCollisionObject->Release();
    return result;
}
