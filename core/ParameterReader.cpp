/*
 * Gives the setters default bodies that ignore their arguments, so a concrete reader has to
 * implement only the pure virtual getters; the returned ERR_FAILED is the only sign a caller gets
 * that its value was not stored.
 */
#include "core/ParameterReader.h"

// The settings texts are read-only: every setter refuses and changes nothing.

RESULT CParameterReader::SetBool(const char16_t*, const char16_t*, bool) { return ERR_FAILED; }
RESULT CParameterReader::SetChar(const char16_t*, const char16_t*, int8_t) { return ERR_FAILED; }
RESULT CParameterReader::SetShort(const char16_t*, const char16_t*, int16_t) { return ERR_FAILED; }
RESULT CParameterReader::SetInt(const char16_t*, const char16_t*, int32_t) { return ERR_FAILED; }
RESULT CParameterReader::SetFloat(const char16_t*, const char16_t*, float) { return ERR_FAILED; }
RESULT CParameterReader::SetDouble(const char16_t*, const char16_t*, double) { return ERR_FAILED; }
RESULT CParameterReader::SetString(const char16_t*, const char16_t*, const char16_t*) { return ERR_FAILED; }
