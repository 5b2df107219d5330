// Read-only access to the INI-like settings texts: typed getters by section, key and the
// caller's default. Every reader of the program refuses the setters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Result.h"

class CParameterReader {
public:
    virtual ~CParameterReader() = default;

    virtual bool GetBool(const char16_t* section, const char16_t* key, bool def) const = 0;
    virtual int8_t GetChar(const char16_t* section, const char16_t* key, int8_t def) const = 0;
    virtual int16_t GetShort(const char16_t* section, const char16_t* key, int16_t def) const = 0;
    virtual int32_t GetInt(const char16_t* section, const char16_t* key, int32_t def) const = 0;
    virtual float GetFloat(const char16_t* section, const char16_t* key, float def) const = 0;
    virtual double GetDouble(const char16_t* section, const char16_t* key, double def) const = 0;
    // Copies the value (0) or the default (ERR_FAILED) into out, cut to capacity units with the
    // terminator.
    virtual RESULT GetString(const char16_t* section, const char16_t* key, const char16_t* def, char16_t* out,
                             size_t capacity) const = 0;
    // out = prefix + value (0); when the key gives nothing usable, out = prefix + default
    // (ERR_FAILED), or out untouched when there is no usable default (ERR_FAILED).
    virtual RESULT GetPath(const char16_t* section, const char16_t* key, const char16_t* def, char16_t* out,
                           size_t capacity, const char16_t* prefix) const = 0;

    virtual RESULT SetBool(const char16_t* section, const char16_t* key, bool value);
    virtual RESULT SetChar(const char16_t* section, const char16_t* key, int8_t value);
    virtual RESULT SetShort(const char16_t* section, const char16_t* key, int16_t value);
    virtual RESULT SetInt(const char16_t* section, const char16_t* key, int32_t value);
    virtual RESULT SetFloat(const char16_t* section, const char16_t* key, float value);
    virtual RESULT SetDouble(const char16_t* section, const char16_t* key, double value);
    virtual RESULT SetString(const char16_t* section, const char16_t* key, const char16_t* value);
};
