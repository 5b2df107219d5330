/*
 * Formats typed arguments into a bounded buffer in one pass over the format string. FormatImpl
 * parses each conversion into a Spec, takes the next Arg and chooses a Put function by the
 * argument's kind first and the conversion letter second. Those functions work out the field's
 * full length before writing, so PadField can place the blanks. All output goes through one Sink
 * that drops what does not fit, so a cut result is the beginning of the full text.
 */
#include "core/Format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

namespace format_detail {
namespace {

// Writes into a fixed buffer, always keeping room for the terminator.
template <class Ch> class Sink {
public:
    Sink(Ch* out, size_t capacity) : m_out(out), m_capacity(capacity) {}

    void Put(Ch c)
    {
        // One unit stays free for the terminator: a capacity of 4 takes three units, and a
        // capacity of 0 or 1 takes none.
        if (m_used + 1 < m_capacity)
            m_out[m_used++] = c;
    }
    // Never more than fits, however wide the field asks to be.
    void Repeat(Ch c, size_t n)
    {
        // Clamping first matters for time as well as space, since a width can be as large as
        // INT_MAX.
        for (n = std::min(n, Room()); n; --n)
            m_out[m_used++] = c;
    }
    void PutAscii(const char* s, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            Put(static_cast<Ch>(static_cast<unsigned char>(s[i])));
    }
    // With a capacity of 0 the buffer is not touched. The count returned is what was stored,
    // without the terminator, not the length the uncut text would have had.
    size_t Finish()
    {
        if (m_capacity)
            m_out[m_used] = 0;
        return m_used;
    }

private:
    size_t Room() const { return m_capacity > m_used + 1 ? m_capacity - m_used - 1 : 0; }

    Ch* m_out;
    size_t m_capacity;
    size_t m_used = 0;
};

// What stands between "%" and the conversion letter. A precision of -1 means none was given, which
// differs from 0: "%d" of 0 prints 0, "%.0d" of 0 prints nothing.
struct Spec {
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int width = 0;
    int precision = -1;
    char type = 0;
};

template <class Ch> bool IsDigit(Ch c) { return c >= '0' && c <= '9'; }

// Digits of a width or precision, held at INT_MAX: no field can be wider than the buffer anyway.
template <class Ch> int ParseCount(const Ch*& f)
{
    int value = 0;
    // The test comes before the multiplication so that it cannot overflow: the largest value let
    // through is 214748363, which gives at most 2147483639. With no digits the result is 0, so
    // "%.f" has precision 0.
    for (; IsDigit(*f); ++f)
        value = value > (INT_MAX - 9) / 10 ? INT_MAX : value * 10 + (*f - '0');
    return value;
}

int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// A double for an integer conversion: cut towards zero and held to the 64-bit range of the
// conversion (unsigned for a positive value, signed otherwise); NaN is 0.
uint64_t IntegerBits(double d, bool isSigned)
{
    // Only NaN differs from itself.
    if (d != d)
        return 0;
    // The range is tested before each cast, because converting an out-of-range double is
    // undefined. 2^63 is already too large for int64_t, hence >=, while -2^63 still fits, hence <.
    // A negative value under "%u" keeps its signed bits: -1.5 becomes -1 and prints as
    // 18446744073709551615.
    if (isSigned || d < 0) {
        if (d >= 0x1p63)
            return INT64_MAX;
        if (d < -0x1p63)
            return static_cast<uint64_t>(INT64_MIN);
        return static_cast<uint64_t>(static_cast<int64_t>(d));
    }
    return d >= 0x1p64 ? UINT64_MAX : static_cast<uint64_t>(d);
}

// length must be the number of units body puts, counted as if nothing were cut. Width 8 and length
// 5 give three blanks, before the body or, with "-", after it.
template <class Ch> void PadField(Sink<Ch>& sink, const Spec& spec, size_t length, auto&& body)
{
    const size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > length ? spec.width - length : 0;
    if (!spec.left)
        sink.Repeat(' ', pad);
    body();
    if (spec.left)
        sink.Repeat(' ', pad);
}

// One string, 16-bit or 8-bit, cut to the precision.
template <class Ch> void PutString(Sink<Ch>& sink, const Spec& spec, const Arg& a)
{
    static constexpr char16_t kNull[] = u"(null)";
    const bool wide = a.kind == Arg::Kind::Wide;
    const void* p = a.p ? a.p : kNull;
    const bool fromNull = a.p == nullptr;
    size_t limit = spec.precision >= 0 ? static_cast<size_t>(spec.precision) : SIZE_MAX;
    size_t length = 0;
    auto unit = [&](size_t i) -> char16_t {
        if (wide || fromNull)
            return static_cast<const char16_t*>(p)[i];
        return static_cast<unsigned char>(static_cast<const char*>(p)[i]);
    };
    const size_t known = fromNull ? SIZE_MAX : a.length;
    // The limits are tested before the unit is read, so an unterminated string is not read past
    // its precision or known length. A 0 inside a string of known length ends it too.
    while (length < limit && length < known && unit(length) != 0)
        ++length;
    PadField(sink, spec, length, [&] {
        for (size_t i = 0; i < length; ++i)
            sink.Put(static_cast<Ch>(unit(i)));
    });
}

template <class Ch> void PutChar(Sink<Ch>& sink, const Spec& spec, char16_t c)
{
    PadField(sink, spec, 1, [&] { sink.Put(static_cast<Ch>(c)); });
}

// Eight bytes are handled apart because a shift by 64 is undefined. For size 4 the mask is
// ffffffff.
uint64_t Truncate(uint64_t v, uint8_t size) { return size >= 8 ? v : v & ((uint64_t{1} << (8 * size)) - 1); }

int64_t SignExtend(uint64_t v, uint8_t size)
{
    if (size >= 8)
        return static_cast<int64_t>(v);
    // Moves the argument's sign bit to the top, then shifts back arithmetically to copy it down:
    // 0xff with size 1 is shifted by 56 and comes back as -1. size must be at least 1.
    const unsigned shift = 64 - 8 * size;
    return static_cast<int64_t>(v << shift) >> shift;
}

// Splits the number into prefix, zeros and digits, so that zeros can go between the sign and the
// digits. spec is a copy because "%p" sets its own precision.
template <class Ch> void PutInteger(Sink<Ch>& sink, Spec spec, const Arg& a)
{
    uint64_t bits = 0;
    uint8_t size = a.size;
    const bool isSigned = spec.type == 'd' || spec.type == 'i';
    switch (a.kind) {
    case Arg::Kind::Double:
        bits = IntegerBits(a.d, isSigned), size = 8;
        break;
    case Arg::Kind::Pointer:
        bits = reinterpret_cast<uintptr_t>(a.p), size = sizeof(void*);
        break;
    default:
        bits = a.u;
        break;
    }
    bool negative = false;
    uint64_t magnitude;
    int base = 10;
    if (isSigned) {
        const int64_t v = SignExtend(bits, size);
        negative = v < 0;
        // Negating as unsigned also works for INT64_MIN, whose magnitude 2^63 does not fit in
        // int64_t.
        magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    } else {
        magnitude = Truncate(bits, size);
        base = (spec.type == 'x' || spec.type == 'X' || spec.type == 'p') ? 16 : spec.type == 'o' ? 8 : 10;
    }

    // Octal is the longest case, with 22 digits for 64 bits. to_chars writes no terminator, so the
    // length comes from its end pointer.
    char digits[32];
    auto res = std::to_chars(digits, digits + sizeof digits, magnitude, base);
    size_t ndigits = static_cast<size_t>(res.ptr - digits);
    if (spec.type == 'X' || spec.type == 'p')
        for (size_t i = 0; i < ndigits; ++i)
            if (digits[i] >= 'a')
                digits[i] = static_cast<char>(digits[i] - 32);
    // Pointers show all their digits, 16 of them where a pointer has 8 bytes.
    if (spec.type == 'p' && spec.precision < 0)
        spec.precision = 2 * sizeof(void*);
    // Zero with precision 0 has no digits, though a sign or the octal "#" prefix is still written.
    if (spec.precision == 0 && magnitude == 0)
        ndigits = 0;

    // Zeros asked for by the precision: "%.5d" of 42 needs three and gives 00042.
    size_t zeros = spec.precision > 0 && static_cast<size_t>(spec.precision) > ndigits ? spec.precision - ndigits : 0;
    const char* prefix = "";
    if (negative)
        prefix = "-";
    else if (isSigned && spec.plus)
        prefix = "+";
    else if (isSigned && spec.space)
        prefix = " ";
    else if (spec.alt && magnitude != 0 && (spec.type == 'x' || spec.type == 'X'))
        prefix = spec.type == 'x' ? "0x" : "0X";
    else if (spec.alt && spec.type == 'o' && zeros == 0 && (ndigits == 0 || digits[0] != '0'))
        prefix = "0"; // "#" only makes sure that an octal number starts with a 0
    const size_t nprefix = std::strlen(prefix);

    // The "0" flag gives way to "-" and to a precision. For "%06d" of -42 the prefix and digits
    // take 3 units, so three zeros make -00042.
    if (spec.zero && !spec.left && spec.precision < 0 && spec.width > 0) {
        const size_t body = nprefix + ndigits;
        if (static_cast<size_t>(spec.width) > body)
            zeros = spec.width - body;
    }
    PadField(sink, spec, nprefix + zeros + ndigits, [&] {
        sink.PutAscii(prefix, nprefix);
        sink.Repeat('0', zeros);
        sink.PutAscii(digits, ndigits);
    });
}

// Every digit of a double's exact value lies within this many places after the point (2^-1074
// is the smallest step); any further place is a 0.
constexpr int kExactPlaces = 1074;

template <class Ch> void PutFloat(Sink<Ch>& sink, const Spec& spec, const Arg& a)
{
    double v = 0;
    switch (a.kind) {
    case Arg::Kind::Double:
        v = a.d;
        break;
    // An integer given to a floating conversion is converted by value, after its sign is restored
    // from its own size.
    case Arg::Kind::Signed:
        v = static_cast<double>(SignExtend(a.u, a.size));
        break;
    default:
        v = static_cast<double>(a.u);
        break;
    }
    const int precision = spec.precision >= 0 ? spec.precision : 6;
    // Holds to_chars to what text can take; the places asked for beyond that are added as zeros
    // when the field is written.
    const int exact = std::min(precision, kExactPlaces);
    std::chars_format form = std::chars_format::fixed;
    // Sets the letter to lower case. A double under "%s" matches none of the tests below and stays
    // in fixed form: 1.5 prints as 1.500000.
    const char lower = static_cast<char>(spec.type | 0x20);
    if (lower == 'e')
        form = std::chars_format::scientific;
    else if (lower == 'g')
        form = std::chars_format::general;

    // The longest text: a sign, 309 integer digits, the point, every exact place (or an exponent).
    char text[1 + 309 + 1 + kExactPlaces];
    char* begin = text;
    char* end = text;
    const bool finite = v == v && v != __builtin_inf() && v != -__builtin_inf();
    // NaN and infinity get fixed texts, so they do not depend on to_chars.
    if (v != v)
        end = std::strcpy(text, "nan") + 3;
    else if (!finite)
        end = std::strcpy(text, v < 0 ? "-inf" : "inf") + (v < 0 ? 4 : 3);
    else
        end = std::to_chars(text, text + sizeof text, v, form, lower == 'g' && exact == 0 ? 1 : exact).ptr;
    if (spec.type == 'E' || spec.type == 'G' || spec.type == 'F')
        for (char* p = text; p < end; ++p)
            if (*p >= 'a' && *p <= 'z')
                *p = static_cast<char>(*p - 32);
    // The places beyond the exact ones, before the exponent of "%e"; "%g" drops them anyway.
    const size_t places = finite && lower != 'g' ? static_cast<size_t>(precision - exact) : 0;
    // The extra zeros belong before the exponent: "%.1080e" has 1074 places from to_chars, then 6
    // zeros, then the exponent. For the other forms exponent equals end and the tail is empty.
    const char* exponent = lower == 'e' ? std::find_if(begin, end, [](char c) { return (c | 0x20) == 'e'; }) : end;

    // The minus is taken off the text so that zeros can follow it: "%08.2f" of -3.14159 has a body
    // of 4 and a sign of 1, so three zeros give -0003.14.
    const bool negative = *begin == '-';
    if (negative)
        ++begin;
    const char* sign = negative ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    const size_t nsign = std::strlen(sign);
    const size_t nbody = static_cast<size_t>(end - begin) + places;
    size_t zeros = 0;
    // Infinity and NaN are padded with blanks even under the "0" flag.
    if (spec.zero && !spec.left && finite && static_cast<size_t>(spec.width) > nsign + nbody)
        zeros = spec.width - nsign - nbody;
    PadField(sink, spec, nsign + zeros + nbody, [&] {
        sink.PutAscii(sign, nsign);
        sink.Repeat('0', zeros);
        sink.PutAscii(begin, static_cast<size_t>(exponent - begin));
        sink.Repeat('0', places);
        sink.PutAscii(exponent, static_cast<size_t>(end - exponent));
    });
}

template <class Ch> size_t FormatImpl(Ch* out, size_t capacity, const Ch* format, const Arg* args, size_t count)
{
    Sink<Ch> sink(out, capacity);
    if (!format)
        return sink.Finish();
    size_t next = 0;
    // Arguments are used strictly in order, those for "*" included. Past the end of the list this
    // gives null, so a missing width or precision counts as 0.
    auto take = [&]() -> const Arg* { return next < count ? &args[next++] : nullptr; };
    auto takeInt = [&]() -> int {
        const Arg* a = take();
        if (!a)
            return 0;
        // An integer gives the int that printf would read from it; a double its value, held.
        if (a->kind == Arg::Kind::Double)
            return ClampToInt(static_cast<int64_t>(IntegerBits(a->d, true)));
        return static_cast<int>(SignExtend(a->u, a->size));
    };

    for (const Ch* f = format; *f; ++f) {
        if (*f != '%') {
            sink.Put(*f);
            continue;
        }
        // start keeps the place of the "%", so that an unknown or unfinished conversion can be
        // copied out unchanged.
        const Ch* start = f++;
        Spec spec;
        // Flags may come in any order and repeat. In "%010d" the first 0 is a flag, and the width
        // starts at the 1.
        for (;; ++f) {
            if (*f == '-')
                spec.left = true;
            else if (*f == '+')
                spec.plus = true;
            else if (*f == ' ')
                spec.space = true;
            else if (*f == '0')
                spec.zero = true;
            else if (*f == '#')
                spec.alt = true;
            else
                break;
        }
        if (*f == '*') {
            spec.width = takeInt();
            // A negative "*" width means left-aligned: -8 becomes "-" with width 8. INT_MIN has no
            // positive int, so INT_MAX takes its place.
            if (spec.width < 0)
                spec.left = true, spec.width = spec.width == INT_MIN ? INT_MAX : -spec.width;
            ++f;
        } else {
            spec.width = ParseCount(f);
        }
        if (*f == '.') {
            ++f;
            if (*f == '*') {
                // A negative value is kept, and the Put functions treat it as no precision given.
                spec.precision = takeInt();
                ++f;
            } else {
                spec.precision = ParseCount(f);
            }
        }
        for (;;) {
            // Tested before the single "I", or "%I64d" would take 6 as its conversion letter. Each
            // character is read only once the one before it has matched, so the test stops at the
            // terminator.
            if (f[0] == 'I' && ((f[1] == '6' && f[2] == '4') || (f[1] == '3' && f[2] == '2')))
                f += 3;
            else if (*f == 'h' || *f == 'l' || *f == 'L' || *f == 'z' || *f == 'j' || *f == 't' || *f == 'w' ||
                     *f == 'I')
                ++f;
            else
                break;
        }
        spec.type = static_cast<char>(*f);
        if (*f == 0) { // a lone "%" at the end is shown as it stands
            for (const Ch* p = start; p < f; ++p)
                sink.Put(*p);
            break;
        }
        if (*f == '%') {
            sink.Put('%');
            continue;
        }
        const Arg* a = nullptr;
        switch (spec.type) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'p':
        case 'c':
        case 'C':
        case 's':
        case 'S':
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            a = take();
            break;
        // No argument is taken here, so the next valid conversion still gets the one due to it.
        default: // not a conversion: shown as it stands
            for (const Ch* p = start; p <= f; ++p)
                sink.Put(*p);
            continue;
        }
        // With the arguments used up, the conversion prints nothing, not even its padding.
        if (!a)
            continue;
        // The kind decides first, so a string under "%d" prints as a string, and a number under
        // "%s" is never followed as an address.
        switch (a->kind) {
        case Arg::Kind::Wide:
        case Arg::Kind::Narrow:
            PutString(sink, spec, *a);
            break;
        case Arg::Kind::Char:
            // A character under a numeric conversion shows its code: u'A' with "%d" prints 65.
            if (spec.type == 'c' || spec.type == 'C' || spec.type == 's' || spec.type == 'S')
                PutChar(sink, spec, static_cast<char16_t>(a->u));
            else
                PutInteger(sink, spec, *a);
            break;
        default:
            if (spec.type == 'c' || spec.type == 'C')
                PutChar(sink, spec, static_cast<char16_t>(a->u));
            else if (spec.type == 'f' || spec.type == 'F' || spec.type == 'e' || spec.type == 'E' || spec.type == 'g' ||
                     spec.type == 'G' || (a->kind == Arg::Kind::Double && (spec.type == 's' || spec.type == 'S')))
                PutFloat(sink, spec, *a);
            else {
                // A number under "%s" gets the integer conversion that suits its kind, so an
                // unsigned value above INT64_MAX does not turn negative.
                if (spec.type == 's' || spec.type == 'S')
                    spec.type = a->kind == Arg::Kind::Unsigned ? 'u' : 'd';
                PutInteger(sink, spec, *a);
            }
            break;
        }
    }
    return sink.Finish();
}

} // namespace

size_t Format(char16_t* out, size_t capacity, const char16_t* format, const Arg* args, size_t count)
{
    return FormatImpl(out, capacity, format, args, count);
}

size_t Format(char* out, size_t capacity, const char* format, const Arg* args, size_t count)
{
    return FormatImpl(out, capacity, format, args, count);
}

} // namespace format_detail
