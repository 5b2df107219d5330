// Checks the entries of an archive before it is written, so that demo data and fixtures never
// ship what the game would refuse at run time: every texture a ".3dx" mesh names is an entry of
// the archive, and every layered scene description ("..._menu_N.raw", "_level_N", "_tooltip_N",
// "_labels_N", "_timer_N") carries an element order that is a permutation of its elements.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/PakWriter.h"

class ArchiveCheck {
public:
    // True when nothing is wrong; otherwise one line per problem, naming the entry.
    static bool Check(const std::vector<PakWriterEntry>& entries, std::vector<std::string>& problems);
};
