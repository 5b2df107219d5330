// Conversions between the program's UTF-16 text and the UTF-8 of Linux interfaces.
//
// Stands in for the code-page conversions of the Windows runtime. Paths keep their Windows form
// (UTF-16, backslashes) inside the program and are converted only at the file and folder calls.
#pragma once

#include <string>
#include <string_view>

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// A Windows-form path as the file system wants it: '\' becomes '/', and the units U+FF80..U+FFFF,
// which are 8-bit names widened with sign extension, become their original byte again.
std::string WidePathToNative(const char16_t* path);
