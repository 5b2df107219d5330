// Reads what a profile file holds before its world parts (header, record, level times and the
// world fields), for tests that check what the game wrote. Written from the layout in
// ProfileFileWriter.h, not from the game's reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/ProfileFileWriter.h"

class ProfileFileReader {
public:
    // Fills file, with the bytes after the world fields as its world parts. False with a message
    // when the bytes end before the world fields do.
    static bool Read(const std::vector<uint8_t>& bytes, ProfileFile& file, std::string& error);
};
