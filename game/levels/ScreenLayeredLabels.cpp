#include "game/levels/ScreenLayeredLabels.h"

RESULT CScreenLayeredLabels::LoadFromRaw(CStream* /*stream*/) { return ERR_FAILED; }

RESULT CScreenLayeredLabels::Open() { return ERR_FAILED; }

RESULT CScreenLayeredLabels::Close()
{
    m_bObjectsLoaded = 0;
    return 0;
}
