// Settings reader over an 8-bit text already in memory (the compiled-in texts).
//
// Every lookup scans the text from its first byte; nothing is parsed or cached ahead. Bytes are
// widened to 16 bits one to one (no code-page conversion). The text is not owned and must
// outlive the reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ParameterReader.h"

// Line buffer: at most PARAM_MAX_LINE_CHARS characters, the line end and a 0. The rest of a
// longer line is skipped up to its line end.
inline constexpr size_t PARAM_LINE_CHARS = 4096;
inline constexpr size_t PARAM_MAX_LINE_CHARS = PARAM_LINE_CHARS - 2;
// Longest part of a value handed to the floating-point conversion.
inline constexpr size_t PARAM_MAX_NUMBER_CHARS = 259;

class CMemoryParameterFile : public CParameterReader {
public:
    CMemoryParameterFile(const char* text, size_t size);

    bool GetBool(const char16_t* section, const char16_t* key, bool def) const override;
    int8_t GetChar(const char16_t* section, const char16_t* key, int8_t def) const override;
    int16_t GetShort(const char16_t* section, const char16_t* key, int16_t def) const override;
    int32_t GetInt(const char16_t* section, const char16_t* key, int32_t def) const override;
    float GetFloat(const char16_t* section, const char16_t* key, float def) const override;
    double GetDouble(const char16_t* section, const char16_t* key, double def) const override;
    RESULT GetString(const char16_t* section, const char16_t* key, const char16_t* def, char16_t* out,
                     size_t capacity) const override;
    RESULT GetPath(const char16_t* section, const char16_t* key, const char16_t* def, char16_t* out, size_t capacity,
                   const char16_t* prefix) const override;

    // True when the key stands in the first occurrence of the section, before the next header.
    // line then holds the key line and equals the index of its "=". value is not touched.
    virtual bool FindKey(const char* text, size_t size, const char16_t* section, const char16_t* key, char16_t* value,
                         size_t& equals, char16_t (&line)[PARAM_LINE_CHARS]) const;

    const char* GetText() const { return m_pText; }
    size_t GetSize() const { return m_nSize; }

protected:
    // Finds the key in this reader's text and copies its value (leading blanks dropped).
    bool FindValue(const char16_t* section, const char16_t* key, char16_t (&value)[PARAM_LINE_CHARS]) const;

    const char* m_pText;
    size_t m_nSize;
};

// A path given by a settings text stays below the folder it is joined to: false for an absolute
// path ("/", "\" or a drive "X:") and for any ".." component.
bool IsSafeRelativePath(const char16_t* path);
