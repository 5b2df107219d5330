#include "game/world/WebScoring.h"

RESULT CWebScoring::Load() { return ERR_FAILED; }
