// The TrueType rasteriser shared by the font's TrueType loaders, its glyph-file generator and the
// data builders: it lays out a list of characters of a face, rasterised through FreeType, on
// rows of cells in one 8-bit coverage picture 1024 pixels wide, and gives each character its
// rectangle in texture space.
//
// Layout: a cell is (advance + 10) pixels wide, rows are maxTop + maxBelow + 10 high (the largest
// bitmap top above the baseline and the largest depth below it over the list), the first cell of
// a row starts at x = 10 and the first baseline is at y = maxTop + 10. The picture height is the
// smallest power of two holding every row and a 10-pixel margin, at least 16. Cell widths and the
// cell height are 8-bit values of the layout: a face whose cells do not fit is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Result.h"
#include "ui/text/VorelFont.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

// Where one character went.
struct GlyphCell {
    int32_t x;        // left edge of the cell
    int32_t baseline; // from the picture's top
    int32_t advance;  // whole pixels
    int32_t width;    // advance + 10
};

class CGlyphRaster {
public:
    static constexpr int32_t kWidth = 1024;
    static constexpr int32_t kMargin = 10;

    CGlyphRaster() = default;
    ~CGlyphRaster();
    CGlyphRaster(const CGlyphRaster&) = delete;
    CGlyphRaster& operator=(const CGlyphRaster&) = delete;

    // Face 0 of a font file in memory; the block must outlive the raster (or the next Open).
    RESULT OpenMemory(const void* data, size_t size);
    // Face 0 of a font file; the path in the program's form (UTF-16, '\' separators allowed).
    RESULT OpenFile(const char16_t* path);
    void Close();

    // Lays out the count characters at pixel size p, each rectangle spacing pixels wider than the
    // glyph's advance. ERR_FAILED, with the results emptied, for no open face, a face that is not
    // scalable and horizontal, p = 0, a degenerate bounding box, a size FreeType refuses, or
    // cells beyond 8 bits.
    RESULT Rasterize(const uint32_t* codes, size_t count, uint8_t pixelSize, uint8_t spacing);

    int32_t m_nHeight = 0; // the picture height H
    int32_t m_nMaxTop = 0;
    int32_t m_nMaxBelow = 0;
    int32_t m_nRows = 0;
    std::vector<uint8_t> m_aCoverage; // kWidth x H, the bottom row first
    std::vector<GlyphRect> m_aRects;  // one per character, in list order
    std::vector<GlyphCell> m_aCells;  // one per character, in list order

private:
    bool ChooseSize(uint8_t pixelSize);
    // Loads the glyph of code (first pass: rendered at once), falling back on glyph 0, then on
    // an empty glyph; false for the empty glyph.
    bool LoadGlyph(uint32_t code, bool firstPass);
    void Blit(int32_t x, int32_t baseline);
    void Clear();

    FT_LibraryRec_* m_pLibrary = nullptr;
    FT_FaceRec_* m_pFace = nullptr;
};
