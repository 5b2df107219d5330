// Writes the program's INI-like settings texts: 8-bit lines, "[NAME]" section headers and
// "KEY = value" lines, every line ended so that the reader sees the last one too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SettingsTextStyle {
    bool crlf = true;           // CR LF line ends, else LF
    bool byteOrderMark = false; // EF BB BF before the first line
    // The layout of the compiled-in texts: a rule line of slashes at the top and above every
    // section, the header underlined with dashes, blank lines around the keys.
    bool decorated = false;
};

class SettingsTextWriter {
public:
    explicit SettingsTextWriter(SettingsTextStyle style = {});

    // Each returns false and writes nothing when the line could not be read back as given;
    // Error() then says why.
    bool Section(std::string_view name);
    bool Key(std::string_view key, std::string_view value);
    // A "// text" line, which the reader never takes for a key.
    bool Comment(std::string_view text);
    void BlankLine();

    const std::string& Text() const { return m_text; }
    std::vector<uint8_t> Bytes() const { return {m_text.begin(), m_text.end()}; }
    const std::string& Error() const { return m_error; }

    // Why a name, key or value cannot be written; empty when it can.
    static std::string CheckSectionName(std::string_view name);
    static std::string CheckKey(std::string_view key);
    static std::string CheckValue(std::string_view value);

    // Longest line the reader keeps whole, in bytes without the line end.
    static constexpr size_t kMaxLine = 4094;

private:
    void Line(std::string_view text);
    bool Fail(std::string message);

    SettingsTextStyle m_style;
    std::string m_text;
    std::string m_error;
    bool m_bInSection = false;
};
