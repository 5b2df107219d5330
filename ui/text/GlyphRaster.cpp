/*
 * Lays out a list of character codes from one font face as rows of cells in a coverage picture,
 * using FreeType. An Open call has to come first; Rasterize then sets a size through ChooseSize
 * and walks the list twice. The first walk measures advances and extents, which fix the row height
 * and the picture height; the second loads the glyphs again and Blit copies them into the buffer.
 * Both walks break rows by the same rule, so the cells land in the rows that were counted.
 */
#include "ui/text/GlyphRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>

#include "platform/win32/WideChar.h"

namespace {

constexpr int32_t kMaxCell = 255; // cell widths and the cell height are 8-bit
constexpr int64_t kMaxFreeTypeSize = 0xFFFF;
constexpr int32_t kMaxHeight = 32768; // texture sides are 16-bit
// A row's first cell starts at x = 10, which leaves 1014 of the 1024 pixels for cells.
constexpr int32_t kRowSpace = CGlyphRaster::kWidth - CGlyphRaster::kMargin;

// Doubles from 16 until the used height fits: 300 gives 512. Above 32768 it stops at 65536, a
// value Rasterize refuses.
int32_t PictureHeight(int32_t used)
{
    if (used <= 16)
        return 16;
    int32_t height = 16;
    while (height < used && height <= kMaxHeight)
        height *= 2;
    return height;
}

} // namespace

CGlyphRaster::~CGlyphRaster() { Close(); }

// The face goes before the library, because FT_Done_FreeType also destroys the library's faces and
// would leave m_pFace dangling. The null pointers let the Open calls and the destructor repeat
// this call.
void CGlyphRaster::Close()
{
    if (m_pFace)
        FT_Done_Face(m_pFace);
    if (m_pLibrary)
        FT_Done_FreeType(m_pLibrary);
    m_pFace = nullptr;
    m_pLibrary = nullptr;
}

RESULT CGlyphRaster::OpenMemory(const void* data, size_t size)
{
    Close();
    if (!data || size == 0 || FT_Init_FreeType(&m_pLibrary) != 0) {
        m_pLibrary = nullptr;
        return ERR_FAILED;
    }
    if (FT_New_Memory_Face(m_pLibrary, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(size), 0, &m_pFace) !=
        0) {
        // With a null face, Close releases the library alone.
        m_pFace = nullptr;
        Close();
        return ERR_FAILED;
    }
    return 0;
}

RESULT CGlyphRaster::OpenFile(const char16_t* path)
{
    Close();
    if (!path || FT_Init_FreeType(&m_pLibrary) != 0) {
        m_pLibrary = nullptr;
        return ERR_FAILED;
    }
    const std::string native = WidePathToNative(path);
    if (FT_New_Face(m_pLibrary, native.c_str(), 0, &m_pFace) != 0) {
        m_pFace = nullptr;
        Close();
        return ERR_FAILED;
    }
    return 0;
}

void CGlyphRaster::Clear()
{
    m_nHeight = m_nMaxTop = m_nMaxBelow = m_nRows = 0;
    m_aCoverage.clear();
    m_aRects.clear();
    m_aCells.clear();
}

bool CGlyphRaster::ChooseSize(uint8_t pixelSize)
{
    const int64_t boxHeight = static_cast<int64_t>(m_pFace->bbox.yMax) - m_pFace->bbox.yMin;
    if (pixelSize == 0 || boxHeight <= 0)
        return false;
    // Scaled heights come in 1/64 pixel, so the target uses the same unit.
    const int64_t target = int64_t{pixelSize} * 64;
    // The estimate is then stepped, since sizes are whole numbers and scaling rounds. With
    // pixelSize 32, 1000 units per em and a box of 1200 it starts at 26 (height about 1997, target
    // 2048), goes up to 27 (about 2074) and back to 26. A height of -1 ends both loops and fails
    // the call.
    int64_t size = std::max<int64_t>(1, int64_t{pixelSize} * m_pFace->units_per_EM / boxHeight);
    // The scaled box height at the size just set; -1 when FreeType refuses the size.
    auto heightAt = [&](int64_t s) -> int64_t {
        if (s > kMaxFreeTypeSize ||
            FT_Set_Pixel_Sizes(m_pFace, static_cast<FT_UInt>(s), static_cast<FT_UInt>(s)) != 0 || !m_pFace->size)
            return -1;
        return FT_MulFix(static_cast<FT_Long>(boxHeight), m_pFace->size->metrics.y_scale);
    };
    int64_t height = heightAt(size);
    while (height >= 0 && height < target)
        height = heightAt(++size);
    // FreeType takes a size of 0 as 1, so the way down stops at 1.
    while (height > target && size > 1)
        height = heightAt(--size);
    return height >= 0;
}

// The result sits in the face's glyph slot, which the next load overwrites, so the caller has to
// use it before loading again.
bool CGlyphRaster::LoadGlyph(uint32_t code, bool firstPass)
{
    FT_Face face = m_pFace;
    auto load = [&](FT_UInt index) {
        if (firstPass)
            return FT_Load_Glyph(face, index, FT_LOAD_RENDER) == 0;
        return FT_Load_Glyph(face, index, 0) == 0 && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
    };
    const FT_UInt index = FT_Get_Char_Index(face, code);
    // A code the face lacks already has index 0, so glyph 0 is not tried twice.
    return load(index) || (index != 0 && load(0));
}

void CGlyphRaster::Blit(int32_t x, int32_t baseline)
{
    const FT_GlyphSlot glyph = m_pFace->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    // A glyph without pixels, such as a space, has no buffer and leaves its cell at zero coverage.
    if ((!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) || !bitmap.buffer)
        return;
    const int32_t rows = static_cast<int32_t>(bitmap.rows);
    const int32_t width = static_cast<int32_t>(bitmap.width);
    const int32_t pitch = bitmap.pitch;
    const int32_t height = m_nHeight;
    for (int32_t r = 0; r < rows; ++r) {
        // The buffer's rows run bottom to top. Bitmap row r lands on row y - top + r - 1 from the
        // picture's top: one pixel above the rectangle, whose top is y - maxTop. Files made this
        // way exist, so the placement stays as it is.
        const int32_t bufferRow = glyph->bitmap_top + height - r - baseline;
        if (bufferRow < 0 || bufferRow >= height)
            continue;
        // A negative pitch is read as rows stored last first, so row 0 comes from the end of the
        // buffer.
        const uint8_t* source = bitmap.buffer + (pitch >= 0 ? int64_t{r} * pitch : int64_t{rows - 1 - r} * -pitch);
        uint8_t* target = m_aCoverage.data() + int64_t{bufferRow} * kWidth;
        for (int32_t j = 0; j < width; ++j) {
            const int32_t column = glyph->bitmap_left + j + x;
            if (column < 0 || column >= kWidth)
                continue;
            // Mono pixels are packed with the leftmost in the top bit: j = 10 is bit 5 of byte 1,
            // and a set bit becomes 255.
            target[column] = mono ? ((source[j >> 3] >> (7 - (j & 7))) & 1) * 255 : source[j];
        }
    }
}

RESULT CGlyphRaster::Rasterize(const uint32_t* codes, size_t count, uint8_t pixelSize, uint8_t spacing)
{
    // The result members are filled after the last check, so clearing here is what leaves them
    // empty on failure.
    Clear();
    if (!m_pFace || (count && !codes))
        return ERR_FAILED;
    const FT_Long needed = FT_FACE_FLAG_SCALABLE | FT_FACE_FLAG_HORIZONTAL;
    if ((m_pFace->face_flags & needed) != needed || !ChooseSize(pixelSize))
        return ERR_FAILED;

    // First pass: the advances and the extent above and below the baseline, and the row count.
    std::vector<int32_t> advances(count, 0);
    int32_t maxTop = 0, maxBelow = 0, rows = 1, free = kRowSpace;
    for (size_t i = 0; i < count; ++i) {
        if (LoadGlyph(codes[i], true)) {
            const FT_GlyphSlot glyph = m_pFace->glyph;
            const int64_t advance = glyph->advance.x >> 6;
            const int64_t top = glyph->bitmap_top;
            const int64_t below = int64_t{glyph->bitmap.rows} - top;
            if (advance < 0 || advance + kMargin > kMaxCell || top > kMaxCell || below > kMaxCell)
                return ERR_FAILED;
            advances[i] = static_cast<int32_t>(advance);
            maxTop = std::max(maxTop, static_cast<int32_t>(top));
            maxBelow = std::max(maxBelow, static_cast<int32_t>(below));
            if (maxTop + maxBelow > kMaxCell)
                return ERR_FAILED;
        }
        // A glyph that did not load keeps advance 0 and still takes a cell of 10 pixels.
        const int32_t cell = advances[i] + kMargin;
        if (cell > free) {
            ++rows;
            free = kRowSpace;
        }
        free -= cell;
    }
    const int32_t rowHeight = maxTop + maxBelow + kMargin;
    // Three rows with maxTop 20 and maxBelow 5 need 3 * 35 + 10 = 115 pixels and get 128.
    const int32_t height = PictureHeight(rows * rowHeight + kMargin);
    if (height > kMaxHeight)
        return ERR_FAILED;
    m_nHeight = height;
    m_nMaxTop = maxTop;
    m_nMaxBelow = maxBelow;
    m_nRows = rows;
    m_aCoverage.assign(size_t{kWidth} * static_cast<size_t>(height), 0);
    m_aRects.resize(count);
    m_aCells.resize(count);

    // Second pass: each glyph rendered into its cell.
    const float width = static_cast<float>(kWidth);
    const float h = static_cast<float>(height);
    int32_t x = kMargin, baseline = maxTop + kMargin;
    for (size_t i = 0; i < count; ++i) {
        const int32_t cell = advances[i] + kMargin;
        // kWidth - x equals the first pass's free, so the rows break at the same characters.
        if (cell > kWidth - x) {
            baseline += rowHeight;
            x = kMargin;
        }
        const float v0 = static_cast<float>(baseline - maxTop) / h;
        // Spacing widens the rectangle but not the cell: x = 10, advance 20 and spacing 2 span
        // 10/1024 to 32/1024.
        m_aRects[i] = {static_cast<float>(x) / width, v0, static_cast<float>(x + advances[i] + spacing) / width,
                       v0 + static_cast<float>(maxTop + maxBelow) / h};
        m_aCells[i] = {x, baseline, advances[i], cell};
        if (LoadGlyph(codes[i], false))
            Blit(x, baseline);
        x += cell;
    }
    return 0;
}
