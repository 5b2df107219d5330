/*
 * Collects OBJ text as UTF-16 lines in memory and encodes them in one go. The constructor stores
 * the banner as the first line, each later call adds one line, and the file keeps the order of the
 * calls. Build is const, so the same lines can be encoded more than once.
 */
#include "tools/datakit/ObjWriter.h"

#include <charconv>

#include "core/LittleEndian.h"

namespace {

std::u16string Float(float value)
{
    char text[64];
    // to_chars gives the shortest text that reads back as the same float, such as 0.1, and ignores
    // the locale, so the decimal point is always a dot.
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    // to_chars adds no terminator; r.ptr marks the end of the text.
    return std::u16string(text, r.ptr);
}

std::u16string Integer(int64_t value)
{
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    return std::u16string(text, r.ptr);
}

} // namespace

ObjWriter::ObjWriter(std::u16string_view banner) { m_Lines.emplace_back(banner); }

void ObjWriter::Group(std::u16string_view name) { m_Lines.push_back(u"g " + std::u16string(name)); }

void ObjWriter::Position(float x, float y, float z)
{
    m_Lines.push_back(u"v " + Float(x) + u" " + Float(y) + u" " + Float(z));
}

void ObjWriter::TexCoord(float u, float v) { m_Lines.push_back(u"vt " + Float(u) + u" " + Float(v)); }

void ObjWriter::TexCoord(float u, float v, float w)
{
    m_Lines.push_back(u"vt " + Float(u) + u" " + Float(v) + u" " + Float(w));
}

void ObjWriter::UseMaterial(std::u16string_view name) { m_Lines.push_back(u"usemtl " + std::u16string(name)); }

void ObjWriter::Face(const std::vector<ObjCorner>& corners)
{
    std::u16string line = u"f";
    for (const ObjCorner& c : corners)
        line += u" " + Integer(c.position) + u"/" + Integer(c.texcoord);
    m_Lines.push_back(line);
}

void ObjWriter::Line(std::u16string_view text) { m_Lines.emplace_back(text); }

bool ObjWriter::Build(Encoding encoding, std::vector<uint8_t>& out, std::string& error) const
{
    out.clear();
    // Stored low byte first, the mark appears in the file as FF FE.
    if (encoding == Encoding::Utf16LEWithMark)
        AppendLE16(out, 0xFEFF);
    for (const std::u16string& line : m_Lines) {
        for (char16_t unit : line + u"\r\n") {
            if (encoding != Encoding::Bytes) {
                AppendLE16(out, unit);
            } else if (unit <= 0xFF) {
                out.push_back(static_cast<uint8_t>(unit));
            } else {
                // Units already encoded remain in the output when this fails.
                error = "a character above 0xFF in 8-bit OBJ text";
                return false;
            }
        }
    }
    return true;
}
