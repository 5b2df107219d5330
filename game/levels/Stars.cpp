#include "game/levels/Stars.h"

RESULT CStars::Load() { return ERR_FAILED; }

RESULT CStars::LoadFromRaw(CStream* /*stream*/) { return ERR_FAILED; }
