/*
 * Converts text between UTF-16 and UTF-8 one code point at a time, putting U+FFFD in place of
 * malformed input instead of failing. Both conversions out of UTF-16 share a decoder that moves
 * the caller's index and an encoder that appends one to four bytes. The path conversion looks at
 * the raw unit first and gives the decoder only what is neither a backslash nor a widened byte.
 */
#include "platform/win32/WideChar.h"

#include <cstdint>

namespace {

// Does not check c: DecodeUtf16 yields no surrogate and nothing above U+10FFFF, so four bytes are
// enough.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC: the top four bits, then two groups of six.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes one code point at text[i], advancing i; U+FFFD for anything malformed.
char32_t DecodeUtf16(std::u16string_view text, size_t& i)
{
    char16_t u = text[i++];
    if (IsHighSurrogate(u)) {
        // A unit that is not a low surrogate stays unread, so D83D followed by 'A' gives U+FFFD
        // and then 'A'. D83D DE00 gives 0x10000 + (0x3D << 10 | 0x200) = U+1F600.
        if (i < text.size() && IsLowSurrogate(text[i]))
            return 0x10000 + ((static_cast<char32_t>(u - 0xD800) << 10) | (text[i++] - 0xDC00));
        return 0xFFFD;
    }
    return IsLowSurrogate(u) ? 0xFFFD : u;
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        AppendUtf8(out, DecodeUtf16(text, i));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i++]);
        int follow = 0;
        char32_t c = 0;
        // The smallest value that needs this length; it rejects overlong forms such as C0 80,
        // which decodes to 0.
        char32_t min = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            follow = 1, c = lead & 0x1F, min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            follow = 2, c = lead & 0x0F, min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            follow = 3, c = lead & 0x07, min = 0x10000;
        } else {
            out.push_back(0xFFFD);
            continue;
        }
        bool ok = true;
        for (int k = 0; k < follow; ++k) {
            // The offending byte is not consumed but becomes the next lead, so E2 41 gives U+FFFD
            // and then 'A'.
            if (i >= text.size() || (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (static_cast<uint8_t>(text[i++]) & 0x3F);
        }
        if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
        } else if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string WidePathToNative(const char16_t* path)
{
    std::string out;
    if (!path)
        return out;
    std::u16string_view text(path);
    for (size_t i = 0; i < text.size();) {
        const char16_t u = text[i];
        if (u == u'\\') {
            out.push_back('/');
            ++i;
        } else if (u >= 0xFF80) {
            // A byte E9 widened from a signed char arrives as U+FFE9 and leaves as E9, not as the
            // three bytes of UTF-8.
            out.push_back(static_cast<char>(u & 0xFF));
            ++i;
        } else {
            AppendUtf8(out, DecodeUtf16(text, i));
        }
    }
    return out;
}
