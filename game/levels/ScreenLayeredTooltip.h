// Stand-in of the tooltip overlay until it is built: a tooltip that cannot be read from its file,
// with the text it may hold for the in-game popup.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"

class CScreenLayeredTooltip : public CWorldModule {
public:
    CScreenLayeredTooltip(WorldData* worldData, int32_t index) : CWorldModule(worldData), m_nIndex(index) {}

    // The tooltip's file: ERR_FAILED, no tooltip can be read yet.
    virtual RESULT LoadFromRaw(CStream* stream);
    // The profile records: ERR_FAILED, a tooltip that was never read has none.
    virtual RESULT SaveState(CStream* stream);
    virtual RESULT SaveCurrent(CStream* stream);
    virtual RESULT LoadState(CStream* stream, int32_t version);
    virtual RESULT LoadCurrent(CStream* stream, int32_t version);
    // Puts found elements of a type back; false: nothing was found.
    virtual bool RestoreFound(int32_t type, int32_t exceptIndex);

    int32_t m_nIndex; // the number in the tooltip's file names
    uint8_t m_bSaveState = 1;
    int32_t m_nPendingText = -1; // waiting for the in-game popup
};
