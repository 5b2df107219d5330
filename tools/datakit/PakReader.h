// Walks every entry of a ".pak" archive, for the tools that list, check and unpack archives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct PakReaderEntry {
    std::string name;    // unscrambled
    uint64_t offset = 0; // file position of the first data byte
    uint32_t size = 0;
};

class PakReader {
public:
    // Reads every entry header from the start of the file. False with a message at the first
    // entry that does not fit in the file; the entries before it are kept.
    static bool ListEntries(FILE* file, std::vector<PakReaderEntry>& entries, std::string& error);
    static bool ReadData(FILE* file, const PakReaderEntry& entry, std::vector<uint8_t>& data, std::string& error);

    // A name as it may be shown: control bytes (below 0x20, and 0x7F) as \xHH and the backslash
    // doubled, so that a name never reaches a terminal raw and always reads back one way.
    static std::string Printable(std::string_view name);
};
