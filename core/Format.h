// The one bounded formatter of the program, for 16-bit and 8-bit format strings.
//
// Formats have the meaning of the Windows wide printf: in a 16-bit format "%s" takes a 16-bit
// string and "%S" an 8-bit one (8-bit bytes are widened one to one). Arguments are typed, so a
// conversion always reads what was passed: a string given to "%S" or a number given to "%s" is
// still shown as what it is. Supported: flags "-+ 0#", width and precision (digits or "*"),
// the length prefixes h, hh, l, ll, I64, z (accepted and ignored), and d i u x X o c C s S f F
// e E g G p %. Output is always cut to the capacity and terminated, however wide a field or long
// a precision asks to be (a precision beyond a double's exact digits goes on with zeros); a
// double given to an integer conversion is cut towards zero and held to the 64-bit range; numbers
// ignore the locale.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace format_detail {

struct Arg {
    enum class Kind : uint8_t { Signed, Unsigned, Double, Wide, Narrow, Char, Pointer };
    Kind kind;
    uint8_t size = 8; // bytes of an integer argument, so that "%x" of -1 as an int is ffffffff
    union {
        int64_t i;
        uint64_t u;
        double d;
        const void* p;
    };
    size_t length = SIZE_MAX; // for strings: SIZE_MAX means terminated by 0
};

template <class T> Arg MakeArg(const T& v)
{
    using D = std::decay_t<T>;
    Arg a{};
    if constexpr (std::is_same_v<D, char16_t> || std::is_same_v<D, char32_t>) {
        a.kind = Arg::Kind::Char;
        a.u = static_cast<uint64_t>(v);
    } else if constexpr (std::is_same_v<D, bool>) {
        a.kind = Arg::Kind::Signed;
        a.size = 4;
        a.i = v ? 1 : 0;
    } else if constexpr (std::is_enum_v<D>) {
        return MakeArg(static_cast<std::underlying_type_t<D>>(v));
    } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
        a.kind = Arg::Kind::Signed;
        a.size = sizeof(D);
        a.i = static_cast<int64_t>(v);
    } else if constexpr (std::is_integral_v<D>) {
        a.kind = Arg::Kind::Unsigned;
        a.size = sizeof(D);
        a.u = static_cast<uint64_t>(v);
    } else if constexpr (std::is_floating_point_v<D>) {
        a.kind = Arg::Kind::Double;
        a.d = static_cast<double>(v);
    } else if constexpr (std::is_same_v<D, const char16_t*> || std::is_same_v<D, char16_t*>) {
        a.kind = Arg::Kind::Wide;
        a.p = v;
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*> ||
                         std::is_same_v<D, const unsigned char*> || std::is_same_v<D, unsigned char*>) {
        a.kind = Arg::Kind::Narrow;
        a.p = v;
    } else if constexpr (std::is_same_v<D, std::u16string> || std::is_same_v<D, std::u16string_view>) {
        a.kind = Arg::Kind::Wide;
        a.p = v.data();
        a.length = v.size();
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        a.kind = Arg::Kind::Narrow;
        a.p = v.data();
        a.length = v.size();
    } else if constexpr (std::is_pointer_v<D> || std::is_null_pointer_v<D>) {
        a.kind = Arg::Kind::Pointer;
        a.p = reinterpret_cast<const void*>(v);
    } else {
        static_assert(sizeof(D) == 0, "this type cannot be formatted");
    }
    return a;
}

size_t Format(char16_t* out, size_t capacity, const char16_t* format, const Arg* args, size_t count);
size_t Format(char* out, size_t capacity, const char* format, const Arg* args, size_t count);

} // namespace format_detail

// Formats into out (capacity units with the terminator); returns the number of units written.
template <class... Args>
size_t FormatString(char16_t* out, size_t capacity, const char16_t* format, const Args&... args)
{
    const format_detail::Arg list[sizeof...(Args) + 1] = {format_detail::MakeArg(args)..., {}};
    return format_detail::Format(out, capacity, format, list, sizeof...(Args));
}

template <class... Args> size_t FormatStringA(char* out, size_t capacity, const char* format, const Args&... args)
{
    const format_detail::Arg list[sizeof...(Args) + 1] = {format_detail::MakeArg(args)..., {}};
    return format_detail::Format(out, capacity, format, list, sizeof...(Args));
}

// Fixed buffers: the capacity is the array's. (A literal 0 after the buffer is a capacity.)
template <size_t N, class F, class... Args>
requires(!std::is_integral_v<F> && std::is_convertible_v<const F&, const char16_t*>) size_t
    FormatString(char16_t (&out)[N], const F& format, const Args&... args)
{
    return FormatString(out, N, static_cast<const char16_t*>(format), args...);
}

template <size_t N, class F, class... Args>
requires(!std::is_integral_v<F> && std::is_convertible_v<const F&, const char*>) size_t
    FormatStringA(char (&out)[N], const F& format, const Args&... args)
{
    return FormatStringA(out, N, static_cast<const char*>(format), args...);
}
