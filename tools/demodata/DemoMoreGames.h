// The demo's more-games screen: the more-games settings file with five games of the collection
// shown and their web pages, the tile atlas of the compiled-in layout (4 columns, 8 rows), and
// the captions and detail texts of every language.
#pragma once

#include <string>

#include "tools/datakit/PakWriter.h"
#include "tools/datakit/StringsFileWriter.h"

// The entries shown, counted from 1 as the settings count them.
inline constexpr int DEMO_MORE_GAMES_SHOWN[] = {1, 3, 4, 5, 6};

// codes: the charset font's, for the indexed strings every language has; face: the title face
// the tiles' letters are set in.
bool AddMoreGames(PakWriter& pak, const FontCodeMap& codes, const char* face, std::string& error);
