/*
 * Packs strings into one run of 16-bit units, each string closed by a NUL, followed by a table of
 * their starts. Build and BuildIndexed share BuildWith and differ only in the encode callback,
 * which keeps a unit or looks up its font code. BuildSymbols makes a single string that maps
 * character values to codes. All three end in Raw, which sets the byte layout.
 */
#include "tools/datakit/StringsFileWriter.h"

#include "core/LittleEndian.h"
#include "platform/win32/WideChar.h"

namespace {

// Lets through only text with one nonzero unit per character, since a NUL would end the string
// early and a surrogate is half a character.
bool Units(const std::string& text, std::u16string& units, std::string& error)
{
    units = Utf8ToUtf16(text);
    for (const char16_t c : units) {
        if (c == 0) {
            error = "a string holds a NUL: \"" + text + "\"";
            return false;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            error = "a string holds a character beyond U+FFFF: \"" + text + "\"";
            return false;
        }
        // U+FFFD is taken as the mark of a failed conversion unless the text itself holds its
        // three bytes.
        if (c == 0xFFFD && text.find("\xEF\xBF\xBD") == std::string::npos) {
            error = "a string is not UTF-8: \"" + text + "\"";
            return false;
        }
    }
    return true;
}

template <class Encode>
bool BuildWith(const std::vector<std::string>& strings, Encode encode, std::vector<uint8_t>& out, std::string& error)
{
    std::vector<uint16_t> text;
    std::vector<uint16_t> offsets;
    for (const std::string& s : strings) {
        // Only the start must fit 16 bits, so the last string may run past unit 65535.
        if (text.size() > 0xFFFF) {
            error = "a string starts beyond the reach of a 16-bit offset";
            return false;
        }
        // Offsets count units, not bytes: "ab" and "c" start at 0 and 3.
        offsets.push_back(static_cast<uint16_t>(text.size()));
        std::u16string units;
        if (!Units(s, units, error))
            return false;
        for (const char16_t c : units) {
            char16_t code = c;
            // Line breaks skip the encoding and keep their values, so a font map needs no entry
            // for them.
            if (c != u'\n' && c != u'\r' && !encode(c, code)) {
                error = "no font code for U+" + std::to_string(static_cast<unsigned>(c)) + " in \"" + s + "\"";
                return false;
            }
            text.push_back(code);
        }
        text.push_back(0);
    }
    // Assigned only once every string has passed, so a failure leaves out unchanged.
    out = StringsFileWriter::Raw(2, static_cast<uint32_t>(text.size()), 2, static_cast<uint32_t>(offsets.size()), text,
                                 offsets);
    return true;
}

} // namespace

bool StringsFileWriter::Build(const std::vector<std::string>& strings, std::vector<uint8_t>& out, std::string& error)
{
    return BuildWith(
        strings, [](char16_t, char16_t&) { return true; }, out, error);
}

bool StringsFileWriter::BuildIndexed(const std::vector<std::string>& strings, const FontCodeMap& codes,
                                     std::vector<uint8_t>& out, std::string& error)
{
    return BuildWith(
        strings,
        [&](char16_t c, char16_t& code) {
            const auto found = codes.find(c);
            if (found == codes.end())
                return false;
            code = found->second;
            return true;
        },
        out, error);
}

bool StringsFileWriter::BuildSymbols(const FontCodeMap& codes, std::vector<uint8_t>& out, std::string& error)
{
    // Space is required because it stands in for characters the map lacks.
    const auto space = codes.find(u' ');
    if (space == codes.end()) {
        error = "the code map has no space";
        return false;
    }
    // One entry for each value 0 to 255, then the closing NUL.
    std::vector<uint16_t> table(257);
    for (char16_t c = 0; c < 256; ++c) {
        const auto found = codes.find(c);
        // Line breaks win over the map. With space as 1 and A as 2, entry 65 is 2, entry 66 is 1
        // and entry 10 stays 10.
        table[c] = c == u'\n' || c == u'\r' ? c : found != codes.end() ? found->second : space->second;
    }
    table[256] = 0;
    out = Raw(2, 257, 2, 1, table, {0});
    return true;
}

// Writes sizes and counts as passed, so the caller must match them to the vectors. "ab" and "c"
// take 10 + 10 + 4 = 24 bytes.
std::vector<uint8_t> StringsFileWriter::Raw(uint8_t charSize, uint32_t chars, uint8_t offsetSize, uint32_t strings,
                                            const std::vector<uint16_t>& units, const std::vector<uint16_t>& offsets)
{
    std::vector<uint8_t> out;
    AppendLE8(out, charSize);
    AppendLE32(out, chars);
    AppendLE8(out, offsetSize);
    AppendLE32(out, strings);
    for (const uint16_t u : units)
        AppendLE16(out, u);
    for (const uint16_t o : offsets)
        AppendLE16(out, o);
    return out;
}
