/*
 * Writes a fixed-size glyph table and supplies the rectangle and header records that CharsetWriter
 * also uses, so a change to either record changes both formats. Build checks the count before it
 * clears the output.
 */
#include "tools/datakit/GlyphWriter.h"

#include "core/LittleEndian.h"

void GlyphWriter::AppendRect(std::vector<uint8_t>& out, const GlyphRect& rect)
{
    AppendLEFloat(out, rect.u0);
    AppendLEFloat(out, rect.v0);
    AppendLEFloat(out, rect.u1);
    AppendLEFloat(out, rect.v1);
}

void GlyphWriter::AppendHeader(std::vector<uint8_t>& out, const GlyphHeader& header)
{
    AppendLE8(out, header.nPixelSize);
    out.insert(out.end(), 3, 0);
    AppendLEFloat(out, header.fTextureWidth);
    AppendLEFloat(out, header.fTextureHeight);
}

bool GlyphWriter::Build(const std::vector<GlyphRect>& rects, const GlyphHeader& header, std::vector<uint8_t>& out,
                        std::string& error)
{
    if (rects.size() > kRecords) {
        error = "a glyph table holds 256 rectangles";
        return false;
    }
    out.clear();
    AppendLE16(out, kVersion);
    // Padding to 256 keeps the header at a fixed offset: 2 + 256 * 16 = 4098, and 12 more bytes
    // make the 4110 of kFileBytes.
    for (size_t i = 0; i < kRecords; ++i)
        AppendRect(out, i < rects.size() ? rects[i] : GlyphRect{});
    AppendHeader(out, header);
    return true;
}
