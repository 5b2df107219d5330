// Writes strings files: u8 character size 2, u32 character count C, u8 offset size 2, u32 string
// count N, then the C 16-bit units of the strings, each ended by a NUL and nothing after the last
// one, then the N 16-bit offsets of the strings' starts in units, all little-endian.
//
// Strings are given in UTF-8. The plain form stores their UTF-16 units (".utf8.ucs2.raw"); the
// indexed form stores, for each character, its code in a code map: the charset font's codes
// page x 256 + index (".utf8.indexed.ucs2.raw"). Line feeds and carriage returns are stored as
// they are in both forms. The symbol file of the charset font is written from the same map.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Unicode character -> font code.
using FontCodeMap = std::map<char16_t, char16_t>;

class StringsFileWriter {
public:
    // False with a message for a string that is not UTF-8, holds a NUL or a character beyond
    // U+FFFF, or starts beyond the reach of a 16-bit offset.
    static bool Build(const std::vector<std::string>& strings, std::vector<uint8_t>& out, std::string& error);
    // The same, each character through the map; a character missing from it is refused.
    static bool BuildIndexed(const std::vector<std::string>& strings, const FontCodeMap& codes,
                             std::vector<uint8_t>& out, std::string& error);
    // The 257 font codes of the characters 0 to 256 and one string offset: a character of the map
    // has its code, line feed and carriage return keep theirs, 256 gets 0 and every other
    // character the code of the space, which the map must hold.
    static bool BuildSymbols(const FontCodeMap& codes, std::vector<uint8_t>& out, std::string& error);

    // A file of the given units and offsets exactly as given, for making damaged files.
    static std::vector<uint8_t> Raw(uint8_t charSize, uint32_t chars, uint8_t offsetSize, uint32_t strings,
                                    const std::vector<uint16_t>& units, const std::vector<uint16_t>& offsets);
};
