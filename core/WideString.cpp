/*
 * Plain loops over zero-terminated text, working in place or into buffers the caller provides.
 * Only StrCopyW and StrCatW are told a capacity; the other writers rely on the caller for room.
 */
#include "core/WideString.h"

#include "platform/protect/WinCrypt.h"

namespace {

char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

} // namespace

size_t StrLenA(const char* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

size_t StrLenW(const char16_t* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

char16_t* StrCopyW(char16_t* dst, size_t capacity, const char16_t* src)
{
    if (capacity == 0)
        return dst;
    size_t i = 0;
    // A null src counts as an empty string. With capacity 4, "hello" becomes "hel" and the
    // terminator.
    if (src)
        for (; i + 1 < capacity && src[i]; ++i)
            dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

char16_t* StrCatW(char16_t* dst, size_t capacity, const char16_t* src)
{
    size_t used = 0;
    // The search stops at capacity, so a dst without a terminator in that range is left unchanged.
    while (used < capacity && dst[used])
        ++used;
    if (used < capacity)
        StrCopyW(dst + used, capacity - used, src);
    return dst;
}

int StrCmpW(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b)
        ++a, ++b;
    // Units widen to int before the subtraction, so it cannot overflow.
    return static_cast<int>(*a) - static_cast<int>(*b);
}

char16_t* TruncateAtLastChar(char16_t* text, char16_t c)
{
    char16_t* last = nullptr;
    for (char16_t* p = text; *p; ++p)
        if (*p == c)
            last = p;
    if (last)
        *last = 0;
    return last;
}

const char16_t* GetFileExtension(const char16_t* path)
{
    if (!path)
        return u"";
    const char16_t* dot = nullptr;
    for (const char16_t* p = path; *p; ++p)
        if (*p == u'.')
            dot = p;
    return dot ? dot : u"";
}

const char16_t* GetFileName(const char16_t* path)
{
    if (!path)
        return nullptr;
    const char16_t* back = nullptr;
    const char16_t* slash = nullptr;
    for (const char16_t* p = path; *p; ++p) {
        if (*p == u'\\')
            back = p;
        else if (*p == u'/')
            slash = p;
    }
    // A backslash wins even when a slash follows it: a\b/c gives b/c.
    if (back)
        return back + 1;
    return slash ? slash + 1 : path;
}

char16_t* GetFileName(char16_t* path) { return const_cast<char16_t*>(GetFileName(static_cast<const char16_t*>(path))); }

RESULT CompareNoCase(const char16_t* a, const char16_t* b)
{
    for (; *a && *b; ++a, ++b)
        if (LowerAscii(*a) != LowerAscii(*b))
            return ERR_FAILED;
    // The loop also ends where the shorter text does, so a mere prefix is no match.
    return (*a == 0 && *b == 0) ? 0 : ERR_FAILED;
}

void WipeText(void* text, size_t bytes) { SecureZeroMemory(text, bytes); }

void WipeText(std::u16string& text) { WipeText(text.data(), text.size() * sizeof(char16_t)); }

void InvertChars(char16_t* text)
{
    // The text must not hold 0xFFFF, which would turn into the terminator.
    for (; *text; ++text)
        *text = static_cast<char16_t>(~*text);
}

int ReplaceChar(char16_t* text, char16_t from, char16_t to)
{
    int n = 0;
    for (; *text; ++text)
        if (*text == from)
            *text = to, ++n;
    return n;
}

int CountChar(const char16_t* text, char16_t c)
{
    int n = 0;
    for (; *text; ++text)
        n += (*text == c);
    return n;
}

void WideToNarrow(const char16_t* src, char* dst)
{
    // dst needs room for one byte per unit plus the terminator.
    while (*src)
        *dst++ = static_cast<char>(*src++ & 0xFF);
    *dst = 0;
}

void NarrowToWide(const char* src, char16_t* dst)
{
    // The cast to signed char fixes the sign whatever plain char is on the platform: 0xE9 becomes
    // 0xFFE9.
    while (*src)
        *dst++ = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(*src++)));
    *dst = 0;
}
