#include "ui/screens/MoreGamesScreen.h"

RESULT CMoreGamesScreen::Load() { return ERR_FAILED; }
