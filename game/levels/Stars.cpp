#include "game/levels/Stars.h"

#include "ui/screens/StreamFields.h"

RESULT CStars::Load() { return 0; }

RESULT CStars::LoadFromRaw(CStream* stream)
{
    int32_t sound = 0;
    if (!stream || !ReadField(stream, sound))
        return ERR_FAILED;
    m_nSound = static_cast<uint16_t>(sound & 0xFFFF);
    return 0;
}
