// The labels overlay: picture parts of one mesh, each with the place, the width margin and the
// wrap mode of the popup text drawn over it; a popup page that asks for a label shows it behind
// its text. The popups read it as their IPopupLabels.
#pragma once

#include <cstdint>
#include <memory>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/Stream.h"
#include "ui/screens/PopupLabels.h"
#include "ui/screens/ScreenLayered.h"

// One label: 22 bytes in the file.
struct CLabelRecord {
    int32_t m_nElement;      // the display group drawn
    uint16_t m_nWidthMargin; // taken off the popup text's width
    CVector3 m_vTextPos;     // where the popup text goes
    int32_t m_nWidthMode;    // LABEL_KIND_DIALOG_WIDTH, or any other value
};

class CScreenLayeredLabels : public CScreenLayered, public IPopupLabels {
public:
    CScreenLayeredLabels(WorldData* worldData, int32_t index);
    ~CScreenLayeredLabels() override = default;

    // Frees the records, then the meshes.
    RESULT Unload() override;
    // The definition, then the record count and the records. A negative count, or one beyond
    // what the stream still holds, fails.
    RESULT LoadFromRaw(CStream* stream) override;
    // Loads "%s_labels_%d.obj.3dx" into the display mesh, then opens the screen.
    RESULT Open() override;
    RESULT Close() override;

    // The record; null for -1 or an index beyond the records.
    const CLabelRecord* Record(int32_t index) const;
    // What a popup page reads of its label; a record that is not there reads as zeros.
    int32_t GetLabelCount() override { return m_nRecordCount; }
    CVector3 GetLabelPosition(int32_t record) override;
    uint16_t GetLabelWidth(int32_t record) override;
    int32_t GetLabelKind(int32_t record) override;
    // Draws the record's group with the fit-offset matrix; nothing for a record that is not
    // there or a group the mesh does not have.
    void ShowLabel(int32_t index) override;
    // 0 when every record names an element of the labels; else ERR_FAILED, logged, with the
    // construction's error set.
    virtual RESULT CheckReferences();

    std::unique_ptr<CLabelRecord[]> m_pRecords;
    int32_t m_nRecordCount = 0;
};
