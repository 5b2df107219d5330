// Stand-in of the labels overlay until it is built: labels that cannot be read from their file
// and never open, and that the popups find without a record, so that a page's label markup is
// ignored.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"
#include "ui/screens/PopupLabels.h"

class CScreenLayeredLabels : public CWorldModule, public IPopupLabels {
public:
    CScreenLayeredLabels(WorldData* worldData, int32_t index) : CWorldModule(worldData), m_nIndex(index) {}

    // The labels' file: ERR_FAILED.
    virtual RESULT LoadFromRaw(CStream* stream);
    // The labels' mesh: ERR_FAILED; and its release.
    virtual RESULT Open();
    virtual RESULT Close();
    // Whether the labels name existing elements once every screen exists (stand-in: 0).
    virtual RESULT CheckReferences() { return 0; }

    // No record.
    int32_t GetLabelCount() override { return 0; }
    CVector3 GetLabelPosition(int32_t /*record*/) override { return CVector3(0.0f, 0.0f, 0.0f); }
    uint16_t GetLabelWidth(int32_t /*record*/) override { return 0; }
    int32_t GetLabelKind(int32_t /*record*/) override { return 0; }
    void ShowLabel(int32_t /*record*/) override {}

    int32_t m_nIndex;
    uint8_t m_bObjectsLoaded = 0; // between Open and Close
};
