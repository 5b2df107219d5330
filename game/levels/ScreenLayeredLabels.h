// Stand-in of the labels overlay until it is built: labels that cannot be read from their file
// and never open.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"

class CScreenLayeredLabels : public CWorldModule {
public:
    CScreenLayeredLabels(WorldData* worldData, int32_t index) : CWorldModule(worldData), m_nIndex(index) {}

    // The labels' file: ERR_FAILED.
    virtual RESULT LoadFromRaw(CStream* stream);
    // The labels' mesh: ERR_FAILED; and its release.
    virtual RESULT Open();
    virtual RESULT Close();
    // Whether the labels name existing elements once every screen exists (stand-in: 0).
    virtual RESULT CheckReferences() { return 0; }

    int32_t m_nIndex;
    uint8_t m_bObjectsLoaded = 0; // between Open and Close
};
