/*
 * Serialises the pages section by section rather than page by page: all page records first, then
 * all rectangles, then all headers. Every limit is checked before the output is cleared, so a
 * refused call leaves the caller's bytes as they were.
 */
#include "tools/datakit/CharsetWriter.h"

#include "core/LittleEndian.h"
#include "tools/datakit/GlyphWriter.h"

bool CharsetWriter::Build(const std::vector<CharsetWriterPage>& pages, int32_t textures, std::vector<uint8_t>& out,
                          std::string& error)
{
    if (pages.empty() || pages.size() > 256 || textures < 0 || textures > 256) {
        error = "a charset has 1 to 256 pages and 0 to 256 textures";
        return false;
    }
    for (const CharsetWriterPage& page : pages)
        if (page.codes.size() > 256 || page.rects.size() > 256) {
            error = "a charset page has at most 256 codes and 256 rectangles";
            return false;
        }
    out.clear();
    AppendLE16(out, kVersion);
    AppendLE32(out, static_cast<uint32_t>(pages.size()));
    AppendLE32(out, static_cast<uint32_t>(textures));
    for (const CharsetWriterPage& page : pages) {
        AppendLE32(out, static_cast<uint32_t>(page.mask));
        AppendLE32(out, static_cast<uint32_t>(page.reserved));
        AppendLE32(out, static_cast<uint32_t>(page.codes.size()));
        for (char16_t c : page.codes)
            AppendLE16(out, c);
    }
    // Rectangles have no stored count, so each page must fill 256 places of 16 bytes, 4096 in all.
    // One page with 3 codes gives 10 + 18 + 4096 + 12 = 4136 bytes.
    for (const CharsetWriterPage& page : pages)
        for (size_t i = 0; i < 256; ++i)
            GlyphWriter::AppendRect(out, i < page.rects.size() ? page.rects[i] : GlyphRect{});
    for (const CharsetWriterPage& page : pages)
        GlyphWriter::AppendHeader(out, page.header);
    return true;
}
