/*
 * Looks up typed settings in INI-style text held in memory. Each getter passes its section and key
 * to FindValue, which has FindKey scan the text from the start, line by line, and then cuts out
 * what follows the "="; the number getters parse that string. Nothing is cached between calls, so
 * lookups share only the text pointer and size set by the constructor. A key that is not found
 * gives the caller's default, and so does an empty value, except in GetString. GetPath also
 * filters its result through IsSafeRelativePath.
 */
#include "core/MemoryParameterFile.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "core/Format.h"
#include "core/WideString.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool IsLineEnd(char16_t c) { return c == 0 || c == u'\n' || c == u'\r'; }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Length of the line without its line end.
size_t StrippedLength(const char16_t* line, size_t length)
{
    if (length && line[length - 1] == u'\n')
        --length;
    if (length && line[length - 1] == u'\r')
        --length;
    return length;
}

// "[", the name and "]"; blanks and tabs count for nothing, text after the "]" is ignored.
bool IsSectionLine(const char16_t* line, const char16_t* name)
{
    // Blanks are skipped in the line but not in the name, so "[ Video Mode ]" matches the name
    // "VideoMode" and a name containing a blank matches nothing. The comparison is case-sensitive.
    // An empty name is refused here because "[]" would otherwise match it.
    const size_t n = StrLenW(name);
    size_t length = StrLenW(line);
    if (length < n || length <= 2 || n == 0)
        return false;
    length = StrippedLength(line, length);

    bool opened = false;
    size_t matched = 0;
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = line[i];
        if (IsBlank(c))
            continue;
        if (c == u'[') {
            opened = true;
            continue;
        }
        // The whole name must be used up: "[Vid]" stops here with 3 of the 5 characters of "Video"
        // matched and fails.
        if (c == u']')
            return matched == n;
        if (!opened || matched == n || c != name[matched])
            return false;
        ++matched;
    }
    return false;
}

// The key, then "="; blanks and tabs before the "=" count for nothing, "/" or ";" make a comment.
bool IsKeyLine(const char16_t* line, const char16_t* key, size_t& equals)
{
    const size_t n = StrLenW(key);
    size_t length = StrLenW(line);
    if (length < n || length <= 1 || n == 0)
        return false;
    length = StrippedLength(line, length);

    size_t matched = 0;
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = line[i];
        if (IsBlank(c))
            continue;
        if (c == u'=') {
            if (matched != n)
                return false;
            // Index in the unstripped line, blanks included, so GetLineValue can start right after
            // it: "width = 10" gives 6.
            equals = i;
            return true;
        }
        if (c == u';' || c == u'/' || matched == n || c != key[matched])
            return false;
        ++matched;
    }
    return false;
}

// Only blanks before the value are dropped. Trailing blanks and any ";" or "/" text stay part of
// it, so "name =  a b ; c" gives "a b ; c". The copy stops at the line end or when just the
// terminator still fits.
void GetLineValue(const char16_t* line, size_t equals, char16_t (&value)[PARAM_LINE_CHARS])
{
    const char16_t* p = line + equals + 1;
    while (IsBlank(*p))
        ++p;
    size_t n = 0;
    while (!IsLineEnd(*p) && n + 1 < PARAM_LINE_CHARS)
        value[n++] = *p++;
    value[n] = 0;
}

// Decimal integer as the C library reads a wide string, saturated to 32 bits.
int32_t ParseInt(const char16_t* s)
{
    while (IsBlank(*s) || *s == u'\v' || *s == u'\f' || *s == u'\n' || *s == u'\r')
        ++s;
    bool negative = false;
    if (*s == u'+' || *s == u'-')
        negative = *s++ == u'-';
    int64_t v = 0;
    // Digits stop being added once v passes the 32-bit maximum, so v stays below about 2.2e10 and
    // cannot overflow 64 bits. "-99999999999" stops at 9999999999, is negated and is then raised
    // to the minimum. Parsing ends at the first non-digit: "12abc" gives 12 and "abc" gives 0.
    for (; IsDigit(*s); ++s)
        if (v <= std::numeric_limits<int32_t>::max())
            v = v * 10 + (*s - u'0');
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Plain decimal notation only: sign, digits, an optional fraction and exponent. No "inf", "nan"
// or hexadecimal forms, and "." is the decimal point whatever the locale says.
double ParseDouble(const char16_t* value)
{
    char text[PARAM_MAX_NUMBER_CHARS + 1];
    size_t length = 0;
    while (length < PARAM_MAX_NUMBER_CHARS && value[length]) {
        // Keeps the low byte only, which loses nothing for values from FindKey, since it widens
        // single bytes.
        text[length] = static_cast<char>(value[length] & 0xFF);
        ++length;
    }
    text[length] = 0;

    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\v' || *p == '\f')
        ++p;
    // The sign is taken off here and applied at the end because std::from_chars does not accept a
    // leading "+".
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    const char* digits = p;

    // Decimal exponent of the first significant digit, to tell an overflow from an underflow.
    int64_t magnitude = 0;
    bool significant = false;
    bool any = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        any = true;
        significant = significant || *p != '0';
        if (significant)
            ++magnitude;
    }
    if (*p == '.') {
        ++p;
        for (; *p >= '0' && *p <= '9'; ++p) {
            any = true;
            // Zeros between the point and the first significant digit lower the magnitude: "0.001"
            // ends at -2, while "123.4" ends at 3.
            if (!significant && *p == '0')
                --magnitude;
            significant = significant || *p != '0';
        }
    }
    if (!any)
        return 0.0;
    // The exponent counts only if a digit follows. For "1e" or "1e+", p stays before the "e" and
    // the number is read as 1.
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        bool negativeExponent = false;
        if (*e == '+' || *e == '-')
            negativeExponent = *e++ == '-';
        if (*e >= '0' && *e <= '9') {
            int64_t exponent = 0;
            for (; *e >= '0' && *e <= '9'; ++e)
                if (exponent < 1000000)
                    exponent = exponent * 10 + (*e - '0');
            magnitude += negativeExponent ? -exponent : exponent;
            p = e;
        }
    }

    double result = 0.0;
    const std::from_chars_result converted = std::from_chars(digits, p, result, std::chars_format::general);
    // from_chars leaves result unchanged when out of range and does not say in which direction.
    // "1e400" has magnitude 401 and becomes infinity; "0.001e-400" has -402 and becomes 0.
    if (converted.ec == std::errc::result_out_of_range)
        result = magnitude > 0 ? HUGE_VAL : 0.0;
    else if (converted.ec != std::errc())
        result = 0.0;
    return negative ? -result : result;
}

// Converting a double beyond the range of float is undefined behaviour, so such values are turned
// into infinity explicitly: 1e39 gives +infinity.
float NarrowToFloat(double d)
{
    if (d > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (d < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

} // namespace

// Refuses null, a leading slash or backslash, a drive letter with a colon, and any component that
// is exactly "..". "a/../b" is refused, while "a..b" and "..." pass. An empty string passes too,
// which is why GetPath tests for one separately.
bool IsSafeRelativePath(const char16_t* path)
{
    if (!path)
        return false;
    if (path[0] == u'/' || path[0] == u'\\')
        return false;
    const bool letter = (path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z');
    if (letter && path[1] == u':')
        return false;
    const char16_t* part = path;
    for (const char16_t* p = path;; ++p) {
        if (*p == 0 || *p == u'/' || *p == u'\\') {
            if (p - part == 2 && part[0] == u'.' && part[1] == u'.')
                return false;
            if (*p == 0)
                return true;
            part = p + 1;
        }
    }
}

// The text is not copied, so the buffer must outlive this object. Null text is stored with size 0,
// which makes every lookup miss.
CMemoryParameterFile::CMemoryParameterFile(const char* text, size_t size) : m_pText(text), m_nSize(text ? size : 0) {}

// Works as a two-state scan: first it looks for the section header, then for the key until the
// next header. The first match wins, and a later section with the same name is not searched. On
// success line holds the matching line and equals the position of its "=".
bool CMemoryParameterFile::FindKey(const char* text, size_t size, const char16_t* section, const char16_t* key,
                                   char16_t* /*value*/, size_t& equals, char16_t (&line)[PARAM_LINE_CHARS]) const
{
    if (!text || size == 0 || !section || !key)
        return false;

    size_t pos = 0;
    bool inSection = false;
    for (;;) {
        size_t length = 0;
        bool ended = false;
        while (pos < size) {
            // Going through unsigned char keeps bytes from 0x80 up as 0x80 to 0xFF instead of
            // sign-extending them.
            const char16_t c = static_cast<unsigned char>(text[pos++]);
            if (IsLineEnd(c)) {
                line[length++] = c;
                ended = true;
                break;
            }
            // Excess characters are dropped but still consumed, so the rest of a long line is not
            // taken for a new one. The line end and the terminator are stored beyond this limit,
            // so the buffer needs two characters more than PARAM_MAX_LINE_CHARS.
            if (length < PARAM_MAX_LINE_CHARS)
                line[length++] = c;
        }
        if (!ended)
            return false;
        line[length] = 0;

        // "\r\n" ends a line at the "\r" and leaves a line holding only "\n", which is skipped
        // here together with blank lines.
        if (line[0] == u'\n' || line[0] == u'\r')
            continue;
        if (inSection) {
            // Any header ends the section, also an indented one.
            const char16_t* first = line;
            while (IsBlank(*first))
                ++first;
            if (*first == u'[')
                return false;
            if (IsKeyLine(line, key, equals))
                return true;
        } else if (IsSectionLine(line, section)) {
            inSection = true;
        }
    }
}

bool CMemoryParameterFile::FindValue(const char16_t* section, const char16_t* key,
                                     char16_t (&value)[PARAM_LINE_CHARS]) const
{
    char16_t line[PARAM_LINE_CHARS];
    size_t equals = 0;
    if (!FindKey(m_pText, m_nSize, section, key, value, equals, line))
        return false;
    GetLineValue(line, equals, value);
    return true;
}

// Any non-zero integer is true. Text without leading digits, such as "yes", parses as 0 and gives
// false, not the default.
bool CMemoryParameterFile::GetBool(const char16_t* section, const char16_t* key, bool def) const
{
    char16_t value[PARAM_LINE_CHARS];
    if (!FindValue(section, key, value) || !value[0])
        return def;
    return ParseInt(value) != 0;
}

// Keeps the low 8 bits, so values wrap instead of saturating: 200 gives -56 and 300 gives 44.
int8_t CMemoryParameterFile::GetChar(const char16_t* section, const char16_t* key, int8_t def) const
{
    char16_t value[PARAM_LINE_CHARS];
    if (!FindValue(section, key, value) || !value[0])
        return def;
    return static_cast<int8_t>(static_cast<uint8_t>(ParseInt(value)));
}

// Wraps in the same way at 16 bits: 40000 gives -25536.
int16_t CMemoryParameterFile::GetShort(const char16_t* section, const char16_t* key, int16_t def) const
{
    char16_t value[PARAM_LINE_CHARS];
    if (!FindValue(section, key, value) || !value[0])
        return def;
    return static_cast<int16_t>(static_cast<uint16_t>(ParseInt(value)));
}

int32_t CMemoryParameterFile::GetInt(const char16_t* section, const char16_t* key, int32_t def) const
{
    char16_t value[PARAM_LINE_CHARS];
    if (!FindValue(section, key, value) || !value[0])
        return def;
    return ParseInt(value);
}

float CMemoryParameterFile::GetFloat(const char16_t* section, const char16_t* key, float def) const
{
    char16_t value[PARAM_LINE_CHARS];
    if (!FindValue(section, key, value) || !value[0])
        return def;
    return NarrowToFloat(ParseDouble(value));
}

double CMemoryParameterFile::GetDouble(const char16_t* section, const char16_t* key, double def) const
{
    char16_t value[PARAM_LINE_CHARS];
    if (!FindValue(section, key, value) || !value[0])
        return def;
    return ParseDouble(value);
}

// An empty value counts as found and returns ERR_OK with an empty string. ERR_FAILED means the
// default was copied, or an empty string if def is null, so out is written either way.
RESULT CMemoryParameterFile::GetString(const char16_t* section, const char16_t* key, const char16_t* def, char16_t* out,
                                       size_t capacity) const
{
    char16_t value[PARAM_LINE_CHARS];
    if (FindValue(section, key, value)) {
        StrCopyW(out, capacity, value);
        return ERR_OK;
    }
    StrCopyW(out, capacity, def ? def : u"");
    return ERR_FAILED;
}

RESULT CMemoryParameterFile::GetPath(const char16_t* section, const char16_t* key, const char16_t* def, char16_t* out,
                                     size_t capacity, const char16_t* prefix) const
{
    // Settings files come from the data archives: a path that would leave the data folder is
    // treated as if it were not there.
    char16_t value[PARAM_LINE_CHARS];
    const char16_t* path = nullptr;
    // Stays ERR_FAILED when the default is used, so callers can tell the two sources apart. If
    // neither path is usable, out is left untouched.
    RESULT result = ERR_FAILED;
    if (FindValue(section, key, value) && value[0] && IsSafeRelativePath(value)) {
        path = value;
        result = ERR_OK;
    } else if (def && def[0] && IsSafeRelativePath(def)) {
        path = def;
    }
    if (path) {
        // The prefix is joined as given, without a separator and without passing the path check:
        // "data/" and "a.txt" give "data/a.txt".
        if (prefix)
            FormatString(out, capacity, u"%s%s", prefix, path);
        else
            StrCopyW(out, capacity, path);
    }
    return result;
}
