// The options file and the switch file: names, layout constants, and the text fields the
// options file stores.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Result.h"
#include "core/Stream.h"

inline constexpr const char16_t* OPTIONS_FILE_NAME = u"options.sav";
inline constexpr uint16_t OPTIONS_VERSION = 12;
inline constexpr uint8_t OPTIONS_MARKER = 2;
inline constexpr uint8_t OPTIONS_BRIGHTNESS = 127; // what every written file holds
inline constexpr uint8_t PROFILE_NAME_MARKER = 2;
inline constexpr size_t PROFILE_NAME_UNITS = 32; // stored; a full name has no terminator
inline constexpr size_t LOGIN_UNITS = 12;
inline constexpr size_t EMAIL_UNITS = 30;
inline constexpr uint8_t NO_PROFILE_SLOT = 3;
// The save file of the score password, sealed for the current user; never of another name.
inline constexpr const char16_t* PASSWORD_FILE_NAME = u"password.sealed";
// Far more than a sealed password of LOGIN_UNITS needs; a larger file is not read.
inline constexpr uint64_t PASSWORD_FILE_LIMIT = 4096;

inline constexpr const char16_t* SWITCH_FILE_NAME = u"prefetch.params";
inline constexpr uint8_t SWITCH_FILE_VERSION = 2;

// A marker 2, then 32 units into destination (33 units, always terminated): 0, or ERR_FAILED
// with destination unchanged when the stream ends first or the marker is another.
RESULT ReadProfileName(char16_t* destination, CStream* stream);
// The marker 2, then the first 32 units of source, padded with zero units after its end.
RESULT WriteProfileName(const char16_t* source, CStream* stream);

// A field of units that holds its text with every bit inverted, up to the first zero unit:
// read into destination (units + 1, always terminated) and written from source, padded.
bool ReadInvertedText(CStream& stream, char16_t* destination, size_t units);
bool WriteInvertedText(CStream& stream, const char16_t* source, size_t units);
