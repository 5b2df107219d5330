/*
 * Collects a settings text in m_text, refusing names, keys and values that would not read back the
 * same. Section and Key run the static checks first and then end in Fail or in Line, so a refused
 * call changes only the error. A section has to come before the first key, and the error stays
 * until another failure replaces it.
 */
#include "tools/datakit/SettingsTextWriter.h"

namespace {

constexpr std::string_view kRule = "////////////////////////////////////////////////////////////////////////";

// NUL counts as a line end here, so the checks refuse it along with CR and LF.
bool IsLineEnd(char c) { return c == '\0' || c == '\n' || c == '\r'; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

} // namespace

SettingsTextWriter::SettingsTextWriter(SettingsTextStyle style) : m_style(style)
{
    // Added without Line, since the mark has to share the first line rather than have one of its
    // own.
    if (m_style.byteOrderMark)
        m_text += "\xEF\xBB\xBF";
    if (m_style.decorated)
        Line(kRule);
}

std::string SettingsTextWriter::CheckSectionName(std::string_view name)
{
    if (name.empty())
        return "empty section name";
    // The two extra bytes are the brackets, so the longest name is 4092 bytes.
    if (name.size() + 2 > kMaxLine)
        return "section name too long";
    for (char c : name) {
        // Blanks would be dropped by the reader and brackets would end the name early.
        if (IsLineEnd(c) || IsBlank(c) || c == '[' || c == ']')
            return "section name " + Quoted(name) + " holds a line end, a blank or a bracket";
    }
    return {};
}

std::string SettingsTextWriter::CheckKey(std::string_view key)
{
    if (key.empty())
        return "empty key";
    // Only a leading bracket matters: "a[1" passes.
    if (key[0] == '[')
        return "key " + Quoted(key) + " would read as a section header";
    for (char c : key) {
        // "/" and ";" before the "=" make a comment; blanks would be dropped by the reader.
        if (IsLineEnd(c) || IsBlank(c) || c == '=' || c == '/' || c == ';')
            return "key " + Quoted(key) + " holds a line end, a blank, \"=\", \"/\" or \";\"";
    }
    return {};
}

std::string SettingsTextWriter::CheckValue(std::string_view value)
{
    for (char c : value)
        if (IsLineEnd(c))
            return "value " + Quoted(value) + " holds a line end";
    // Only the first character is tested; an empty value and blanks further on are accepted.
    if (!value.empty() && IsBlank(value[0]))
        return "value " + Quoted(value) + " starts with a blank, which the reader drops";
    return {};
}

bool SettingsTextWriter::Section(std::string_view name)
{
    if (std::string reason = CheckSectionName(name); !reason.empty())
        return Fail(reason);
    const std::string header = "[" + std::string(name) + "]";
    if (m_style.decorated) {
        Line(kRule);
        Line("");
        Line(header);
        // The underline is as long as the header with its brackets: [GAME] gets six dashes.
        Line(std::string(header.size(), '-'));
        Line("");
    } else {
        Line(header);
    }
    // Stays set from here on, so later keys need no new section.
    m_bInSection = true;
    return true;
}

bool SettingsTextWriter::Key(std::string_view key, std::string_view value)
{
    if (!m_bInSection)
        return Fail("key " + Quoted(key) + " before any section");
    if (std::string reason = CheckKey(key); !reason.empty())
        return Fail(reason);
    if (std::string reason = CheckValue(value); !reason.empty())
        return Fail(reason);
    const std::string line = std::string(key) + " = " + std::string(value);
    // The length is tested on the joined line, as " = " takes three bytes too: a key of 4 bytes
    // leaves 4087 for the value.
    if (line.size() > kMaxLine)
        return Fail("line of key " + Quoted(key) + " too long");
    Line(line);
    if (m_style.decorated)
        Line("");
    return true;
}

bool SettingsTextWriter::Comment(std::string_view text)
{
    for (char c : text)
        if (IsLineEnd(c))
            return Fail("comment holds a line end");
    Line("// " + std::string(text));
    return true;
}

void SettingsTextWriter::BlankLine() { Line(""); }

void SettingsTextWriter::Line(std::string_view text)
{
    m_text += text;
    m_text += m_style.crlf ? "\r\n" : "\n";
}

// Returns false so that callers can record the message and leave in one statement.
bool SettingsTextWriter::Fail(std::string message)
{
    m_error = std::move(message);
    return false;
}
