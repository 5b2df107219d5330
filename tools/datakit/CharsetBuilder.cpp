/*
 * Reads the whole face into memory once, then takes the pages one by one through a single
 * rasteriser. After each Rasterize call the rectangles, height and coverage are read from the
 * rasteriser's members and copied into that page's record and picture before the next page starts.
 * The PNG and height go to the result at once, while the records are collected and handed to
 * CharsetWriter last. A failure part way therefore returns false with the pages finished so far
 * still in the result and the charset bytes not yet written.
 */
#include "tools/datakit/CharsetBuilder.h"

#include <fstream>
#include <iterator>

#include "tools/datakit/CharsetWriter.h"
#include "tools/datakit/Picture.h"
#include "tools/datakit/PngWriter.h"
#include "ui/text/GlyphRaster.h"

bool CharsetBuilder::Build(const std::string& ttfPath, uint8_t pixelSize, uint8_t spacing,
                           const std::vector<CharsetPageCodes>& pages, CharsetBuild& out, std::string& error)
{
    out = CharsetBuild{};
    if (pages.empty() || pages.size() > 256 || pixelSize == 0) {
        error = "a charset has 1 to 256 pages and a pixel size of 1 to 255";
        return false;
    }
    // A file that cannot be opened yields an empty vector, so the empty check below covers a
    // missing file as well as an empty one.
    std::ifstream in(ttfPath, std::ios::binary);
    const std::vector<uint8_t> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CGlyphRaster raster;
    if (face.empty() || raster.OpenMemory(face.data(), face.size()) < 0) {
        error = "cannot open the face " + ttfPath;
        return false;
    }
    std::vector<CharsetWriterPage> written(pages.size());
    for (size_t p = 0; p < pages.size(); ++p) {
        const CharsetPageCodes& page = pages[p];
        if (page.codes.size() > 256) {
            error = "page " + std::to_string(p) + " lists more than 256 codes";
            return false;
        }
        const std::vector<uint32_t> codes(page.codes.begin(), page.codes.end());
        if (raster.Rasterize(codes.data(), codes.size(), pixelSize, spacing) < 0) {
            error = "the face cannot be rasterised at this size";
            return false;
        }
        CharsetWriterPage& target = written[p];
        target.mask = page.mask;
        target.codes = page.codes;
        target.rects = raster.m_aRects;
        // Blanking comes after rasterising and clears only the rectangle: the code stays in the
        // table, so later glyph indices do not shift, and the picture keeps the pixels. A repeated
        // index does no harm.
        for (uint16_t index : page.blank) {
            if (index >= target.rects.size()) {
                error = "page " + std::to_string(p) + " blanks index " + std::to_string(index) + " beyond its codes";
                return false;
            }
            target.rects[index] = GlyphRect{};
        }
        const auto height = static_cast<uint32_t>(raster.m_nHeight);
        target.header.nPixelSize = pixelSize;
        target.header.fTextureWidth = static_cast<float>(CGlyphRaster::kWidth);
        target.header.fTextureHeight = static_cast<float>(height);

        // The coverage buffer runs bottom-up, the picture top-down.
        const std::vector<uint8_t>& coverage = raster.m_aCoverage;
        // With a height of 64, picture row 0 takes coverage row 63, so the alpha of pixel (5, 0)
        // is read at 63 * 1024 + 5 = 64517.
        const Picture picture = Picture::Make(CGlyphRaster::kWidth, height, 4, [&](uint32_t x, uint32_t y, uint32_t c) {
            return c < 3 ? uint8_t{255} : coverage[size_t{height - 1 - y} * CGlyphRaster::kWidth + x];
        });
        std::vector<uint8_t> png;
        if (!PngWriter::Build(picture, PngWriterOptions{}, png, error))
            return false;
        out.pages.push_back(std::move(png));
        out.heights.push_back(height);
    }
    return CharsetWriter::Build(written, static_cast<int32_t>(pages.size()), out.charset, error);
}
