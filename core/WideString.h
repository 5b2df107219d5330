// String helpers for the program's 16-bit text, 8-bit settings and archive names.
//
// Besides the framework's own helpers this holds the few C runtime string calls the program
// uses (lengths, bounded copies and appends), so that nothing reaches for wchar_t.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Result.h"

// Length of an 8-bit string in bytes.
size_t StrLenA(const char* text);
// Length of a 16-bit string in units.
size_t StrLenW(const char16_t* text);

// Copies src into dst, cutting it to fit capacity units with the terminator; returns dst.
char16_t* StrCopyW(char16_t* dst, size_t capacity, const char16_t* src);
// Appends src to the string in dst, cutting it to fit capacity units with the terminator.
char16_t* StrCatW(char16_t* dst, size_t capacity, const char16_t* src);
// Ordinal comparison: negative, 0 or positive.
int StrCmpW(const char16_t* a, const char16_t* b);

// Writes a 0 over the last occurrence of c; returns that position, or null when c is absent.
char16_t* TruncateAtLastChar(char16_t* text, char16_t c);

// The last "." of the path and what follows; an empty string when there is none or path is null.
const char16_t* GetFileExtension(const char16_t* path);
// What follows the last "\", else the last "/", else the whole path; null for null.
const char16_t* GetFileName(const char16_t* path);
char16_t* GetFileName(char16_t* path);

// 0 when both have the same length and match with ASCII letters compared without case.
RESULT CompareNoCase(const char16_t* a, const char16_t* b);

// Zeroes what held a secret before it is freed or reused, in a way the compiler keeps: so many
// bytes, a whole buffer of units or bytes, or every unit a string holds.
void WipeText(void* text, size_t bytes);
template <class Unit, size_t N> void WipeText(Unit (&text)[N]) { WipeText(static_cast<void*>(text), sizeof text); }
void WipeText(std::u16string& text);

// Inverts every bit of every unit in place; applying it twice restores the text.
void InvertChars(char16_t* text);
// Replaces every occurrence in place; returns how many were replaced.
int ReplaceChar(char16_t* text, char16_t from, char16_t to);
int CountChar(const char16_t* text, char16_t c);

// Keeps the low byte of every unit, then a 0.
void WideToNarrow(const char16_t* src, char* dst);
// Widens every byte as a signed value (0x80..0xFF become 0xFF80..0xFFFF), then a 0,
// so that WideToNarrow gives the same bytes back.
void NarrowToWide(const char* src, char16_t* dst);
