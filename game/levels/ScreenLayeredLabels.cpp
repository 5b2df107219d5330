/*
 * Reads the label records that follow the layered definition and serves them by index to the popup
 * code. Loading fills the record array and opening brings in the mesh, so drawing a label needs
 * both. The getters and the drawing go through one bounds-checked lookup, which lets a page
 * without a label ask with -1.
 */
#include "game/levels/ScreenLayeredLabels.h"

#include <new>

#include "core/Format.h"
#include "core/GameData.h"
#include "core/StreamFields.h"
#include "core/WorldData.h"
#include "engine/render/3DObject.h"
#include "game/levels/ReferenceCheck.h"

namespace {

// The packed size in the file, 4 + 2 + 12 + 4; the structure in memory may be padded, hence the
// reading field by field.
constexpr uint64_t LABEL_BYTES = 22;

bool ReadRecord(CStream* stream, CLabelRecord& record)
{
    return ReadField(stream, record.m_nElement) && ReadField(stream, record.m_nWidthMargin) &&
           ReadField(stream, record.m_vTextPos.x) && ReadField(stream, record.m_vTextPos.y) &&
           ReadField(stream, record.m_vTextPos.z) && ReadField(stream, record.m_nWidthMode);
}

} // namespace

CScreenLayeredLabels::CScreenLayeredLabels(WorldData* worldData, int32_t index) : CScreenLayered(worldData, index)
{
    m_nType = SCREEN_LAYERED_LABELS;
}

RESULT CScreenLayeredLabels::Unload()
{
    m_pRecords.reset();
    m_nRecordCount = 0;
    return CScreenLayered::Unload();
}

RESULT CScreenLayeredLabels::LoadFromRaw(CStream* stream)
{
    int32_t count = 0;
    if (CScreenLayered::LoadFromRaw(stream) < 0 || !ReadField(stream, count))
        return ERR_FAILED;
    // The count is tested before anything is allocated, in 64 bits so that the product cannot
    // wrap: 3 records need 66 bytes left in the stream.
    if (count < 0 || static_cast<uint64_t>(count) * LABEL_BYTES > stream->Remaining())
        return ERR_FAILED;
    m_pRecords.reset();
    m_nRecordCount = 0;
    if (count == 0)
        return 0;
    std::unique_ptr<CLabelRecord[]> records(new (std::nothrow) CLabelRecord[static_cast<uint32_t>(count)]());
    if (!records)
        return ERR_FAILED;
    for (int32_t i = 0; i < count; ++i)
        if (!ReadRecord(stream, records[i]))
            return ERR_FAILED;
    // The array and its count are set together, only after the last record was read; a failure
    // inside the loop leaves the labels empty.
    m_pRecords = std::move(records);
    m_nRecordCount = count;
    return 0;
}

RESULT CScreenLayeredLabels::Open()
{
    char16_t name[MAX_PATH_CHARS];
    FormatString(name, u"%s_labels_%d.obj.3dx", m_pWorldData->m_pGameData->m_wszRawFolder, m_nIndex);
    if (LoadObjectFromPacker(m_pDisplayObject, name) < 0)
        return ERR_FAILED;
    return CScreen::Open();
}

RESULT CScreenLayeredLabels::Close() { return CloseMeshes(); }

const CLabelRecord* CScreenLayeredLabels::Record(int32_t index) const
{
    if (index < 0 || index >= m_nRecordCount || !m_pRecords)
        return nullptr;
    return &m_pRecords[index];
}

CVector3 CScreenLayeredLabels::GetLabelPosition(int32_t record)
{
    const CLabelRecord* label = Record(record);
    return label ? label->m_vTextPos : CVector3(0.0f, 0.0f, 0.0f);
}

uint16_t CScreenLayeredLabels::GetLabelWidth(int32_t record)
{
    const CLabelRecord* label = Record(record);
    return label ? label->m_nWidthMargin : 0;
}

int32_t CScreenLayeredLabels::GetLabelKind(int32_t record)
{
    const CLabelRecord* label = Record(record);
    return label ? label->m_nWidthMode : 0;
}

void CScreenLayeredLabels::ShowLabel(int32_t index)
{
    const CLabelRecord* record = Record(index);
    C3DObject* mesh = m_pDisplayObject;
    // The record's element serves as a group number here, so it is tested against the mesh's
    // groups, while CheckReferences tests it against the screen's elements.
    if (!record || !mesh || record->m_nElement < 0 || static_cast<uint32_t>(record->m_nElement) >= mesh->m_nGroups)
        return;
    mesh->SetMatrix(&m_pWorldData->m_pGameData->m_mtxFitOffset);
    mesh->RenderGroup(record->m_nElement);
}

// Stops at the first bad record and reports that one; an empty list passes.
RESULT CScreenLayeredLabels::CheckReferences()
{
    for (int32_t i = 0; i < m_nRecordCount; ++i) {
        const int32_t element = m_pRecords[i].m_nElement;
        if (element < 0 || static_cast<uint32_t>(element) >= m_nElements)
            return RefuseReference(m_pWorldData, u"%s_labels_%d.raw", m_nIndex, u"label", i, u"element");
    }
    return 0;
}
