/*
 * Moves fixed-length text fields between streams and strings. Each function goes through a zeroed
 * local buffer, so a field takes the same room whatever its text length, and a failed read leaves
 * the destination untouched.
 */
#include "game/world/OptionsFile.h"

#include "core/StreamFields.h"
#include "core/WideString.h"

RESULT ReadProfileName(char16_t* destination, CStream* stream)
{
    uint8_t marker = 0;
    // The extra unit stays zero and ends a name that fills all 32.
    char16_t name[PROFILE_NAME_UNITS + 1] = {};
    if (!destination || !stream || !ReadField(stream, marker) || marker != PROFILE_NAME_MARKER ||
        !ReadUnits(stream, name, PROFILE_NAME_UNITS))
        return ERR_FAILED;
    for (size_t i = 0; i <= PROFILE_NAME_UNITS; ++i)
        destination[i] = name[i];
    return 0;
}

RESULT WriteProfileName(const char16_t* source, CStream* stream)
{
    if (!source || !stream)
        return ERR_FAILED;
    char16_t name[PROFILE_NAME_UNITS] = {};
    for (size_t i = 0; i < PROFILE_NAME_UNITS && source[i]; ++i)
        name[i] = source[i];
    return WriteField(stream, PROFILE_NAME_MARKER) && WriteUnits(stream, name, PROFILE_NAME_UNITS) ? 0 : ERR_FAILED;
}

bool ReadInvertedText(CStream& stream, char16_t* destination, size_t units)
{
    char16_t field[64] = {};
    // At most 63 units, which leaves the last zero of the buffer as terminator for InvertChars and
    // the copy.
    if (units >= 64 || !ReadUnits(&stream, field, units))
        return false;
    InvertChars(field);
    StrCopyW(destination, units + 1, field);
    return true;
}

bool WriteInvertedText(CStream& stream, const char16_t* source, size_t units)
{
    char16_t field[64] = {};
    if (units >= 64)
        return false;
    // 'A' (0x0041) is stored as 0xFFBE; units after the text stay plain zeros and mark its end.
    for (size_t i = 0; i < units && source[i]; ++i)
        field[i] = static_cast<char16_t>(~source[i]);
    return WriteUnits(&stream, field, units);
}
