/*
 * Reads the ".charset" data of a multi-page font, keeps it in tables owned by the object, and
 * hands those tables to the base font's layout code. Create makes an empty mesh, one of the
 * loaders wraps its source in a stream for ReadCharset, and LoadTexturesCharset comes last because
 * it binds to groups that ReadCharset builds. CreateFromFont reaches the same state by copying
 * another font. The page count ties everything together: the page tables, headers, batch counters
 * and mesh groups are all sized by it and have to be replaced together.
 */
#include "ui/text/VorelFontCharset.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "core/LittleEndian.h"
#include "core/PakEntryStream.h"
#include "core/Stream.h"
#include "core/StreamFields.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"

namespace {

// A ".charset" parsed whole before anything of the font changes.
struct CharsetFile {
    int32_t textures = 0;
    // Entry p of masks, reserved, codes and headers describes page p; rects is one flat run,
    // FONT_GLYPHS_PER_PAGE entries for each page.
    std::vector<int32_t> masks, reserved;
    std::vector<std::vector<char16_t>> codes;
    std::vector<GlyphRect> rects;
    std::vector<GlyphHeader> headers;
};

// A size of zero succeeds without touching the stream, so a page with an empty code table can
// still be read.
bool ReadBytes(CStream* stream, uint8_t* out, size_t size) { return size == 0 || stream->Read(out, 1, size); }

} // namespace

CVorelFontCharset::~CVorelFontCharset() { FreePages(); }

void CVorelFontCharset::FreePages()
{
    // The code arrays belong to the pages, so they go before the page array that holds their
    // pointers.
    for (int32_t p = 0; m_pPages && p < m_nPages; ++p)
        delete[] m_pPages[p].codes;
    delete[] m_pPages;
    delete[] m_pPageCounts;
    // Clearing the pointers and counts makes a repeated call harmless: Release runs this, and the
    // destructor runs it again.
    m_pPages = nullptr;
    m_pPageCounts = nullptr;
    m_nPages = 0;
    m_nTextures = 0;
}

RESULT CVorelFontCharset::Create(uint32_t flags, uint32_t maxChars)
{
    // A batch of no characters would never get through a text.
    if (maxChars == 0)
        return ERR_FAILED;
    m_nMaxChars = maxChars;
    // The screen flag wins when both are set; with neither, the result is 0 and the test below
    // fails before MakeMesh is called.
    const uint32_t createFlags = (flags & FONT_CREATE_SCREEN) ? FONT_MESH_SCREEN
                                 : (flags & FONT_CREATE_LIT)  ? FONT_MESH_LIT
                                                              : 0;
    if (!createFlags || MakeMesh(createFlags, FONT_RENDER_FLAGS) < 0) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_INVALID_OBJECT;
        return ERR_INVALID_OBJECT;
    }
    SetCullMode(flags);
    return 0;
}

RESULT CVorelFontCharset::Release()
{
    // The page tables are freed even if the base release reports an error, and that result still
    // reaches the caller.
    const RESULT result = CVorelFont::Release();
    FreePages();
    return result;
}

RESULT CVorelFontCharset::CreateFromFont(CVorelFont* font, uint32_t maxChars)
{
    // The cast also gives null for a null font. The source needs a mesh because its creation and
    // render flags are reused for this one.
    auto* other = dynamic_cast<CVorelFontCharset*>(font);
    if (!other || !other->m_pObject || maxChars == 0)
        return ERR_FAILED;
    m_nMaxChars = maxChars;
    if (MakeMesh(other->m_pObject->m_dwCreateFlags, other->m_pObject->m_dwRenderFlags) < 0)
        return ERR_FAILED;
    m_nCullMode = other->m_nCullMode;
    // Both calls must come before the new counts are stored, since FreePages sets the page and
    // texture counts to zero.
    FreeTables();
    FreePages();
    const int32_t pages = other->m_nPages;
    m_nTextures = other->m_nTextures;
    if (pages > 0) {
        m_pPages = new CharsetPage[static_cast<size_t>(pages)];
        m_nPages = pages;
        for (int32_t p = 0; p < pages; ++p) {
            const CharsetPage& from = other->m_pPages[p];
            // This also copies the source's codes pointer, so the next line has to replace it, or
            // both fonts would delete the same array.
            m_pPages[p] = from;
            // At least one zeroed element is allocated, so codes is not null even for a page whose
            // count is 0.
            m_pPages[p].codes = new char16_t[static_cast<size_t>(std::max(from.count, 1))]();
            std::copy(from.codes, from.codes + from.count, m_pPages[p].codes);
        }
        const size_t rects = size_t{other->m_nGlyphRects};
        m_pGlyphRects = new GlyphRect[rects];
        std::copy(other->m_pGlyphRects, other->m_pGlyphRects + rects, m_pGlyphRects);
        m_nGlyphRects = other->m_nGlyphRects;
        m_pHeader = new GlyphHeader[static_cast<size_t>(pages)];
        std::copy(other->m_pHeader, other->m_pHeader + pages, m_pHeader);
        // The counters belong to the batch being filled, so they start at zero and are not copied.
        m_pPageCounts = new uint32_t[static_cast<size_t>(pages)]();
    }
    // Groups follow this font's own batch size, not the source's: with maxChars 100, group 2
    // starts at vertex 2 x 100 x 6 = 1200.
    if (BuildGroups(static_cast<uint32_t>(std::max(pages, 0))) < 0)
        return ERR_FAILED;
    return ShareTextures(other);
}

RESULT CVorelFontCharset::ReadCharset(CStream* stream)
{
    if (!stream)
        return ERR_FAILED;
    uint16_t version = 0;
    if (!ReadField(stream, version) || version != CHARSET_VERSION)
        return ERR_FAILED;
    CharsetFile file;
    int32_t pages = 0;
    // Both counts are checked before any buffer is sized from them. A file needs at least one page
    // but may declare no textures, and the two counts may differ.
    if (!ReadField(stream, pages) || !ReadField(stream, file.textures) || pages < 1 || pages > CHARSET_MAX_PAGES ||
        file.textures < 0 || file.textures > CHARSET_MAX_TEXTURES)
        return ERR_FAILED;
    const auto count = static_cast<size_t>(pages);
    file.masks.resize(count);
    file.reserved.resize(count);
    file.codes.resize(count);
    for (size_t p = 0; p < count; ++p) {
        int32_t n = 0;
        if (!ReadField(stream, file.masks[p]) || !ReadField(stream, file.reserved[p]) || !ReadField(stream, n) ||
            n < 0 || n > CHARSET_MAX_CODES)
            return ERR_FAILED;
        // Codes take two bytes each: n = 3 reads 6 bytes, and code 2 comes from bytes 4 and 5.
        std::vector<uint8_t> bytes(static_cast<size_t>(n) * 2);
        if (!ReadBytes(stream, bytes.data(), bytes.size()))
            return ERR_FAILED;
        file.codes[p].resize(static_cast<size_t>(n));
        for (size_t i = 0; i < file.codes[p].size(); ++i)
            file.codes[p][i] = static_cast<char16_t>(ReadLE16(bytes.data() + 2 * i));
    }
    // The rectangles of all pages follow the last code table as one block, with a full set for
    // each page even if its code table is shorter.
    std::vector<uint8_t> bytes(count * FONT_GLYPHS_PER_PAGE * GLYPH_RECT_BYTES);
    if (!ReadBytes(stream, bytes.data(), bytes.size()))
        return ERR_FAILED;
    file.rects.resize(count * FONT_GLYPHS_PER_PAGE);
    for (size_t i = 0; i < file.rects.size(); ++i)
        file.rects[i] = ReadGlyphRect(bytes.data() + i * GLYPH_RECT_BYTES);
    bytes.resize(count * GLYPH_HEADER_BYTES);
    if (!ReadBytes(stream, bytes.data(), bytes.size()))
        return ERR_FAILED;
    file.headers.resize(count);
    for (size_t p = 0; p < count; ++p)
        file.headers[p] = ReadGlyphHeader(bytes.data() + p * GLYPH_HEADER_BYTES);

    // The mesh is rebuilt before the tables change, so groups and tables always agree.
    if (!m_pObject || m_pObject->Release() < 0 || BuildGroups(static_cast<uint32_t>(pages)) < 0)
        return ERR_FAILED;
    FreeTables();
    FreePages();
    m_nPages = pages;
    m_nTextures = file.textures;
    m_pPages = new CharsetPage[count];
    for (size_t p = 0; p < count; ++p) {
        CharsetPage& page = m_pPages[p];
        page.mask = file.masks[p];
        page.reserved = file.reserved[p];
        page.count = static_cast<int32_t>(file.codes[p].size());
        page.codes = new char16_t[std::max<size_t>(file.codes[p].size(), 1)]();
        std::copy(file.codes[p].begin(), file.codes[p].end(), page.codes);
    }
    m_pGlyphRects = new GlyphRect[file.rects.size()];
    std::copy(file.rects.begin(), file.rects.end(), m_pGlyphRects);
    m_nGlyphRects = static_cast<uint32_t>(file.rects.size());
    m_pHeader = new GlyphHeader[count];
    std::copy(file.headers.begin(), file.headers.end(), m_pHeader);
    m_pPageCounts = new uint32_t[count]();
    return 0;
}

RESULT CVorelFontCharset::MakeFontCharsetFromAddress(const void* address, uint32_t size)
{
    // A null address is given length 0, whatever size the caller passed.
    return ReadSource(new (std::nothrow) CMemoryStream(STREAM_READ, address, address ? size : 0),
                      [this](CStream* stream) { return ReadCharset(stream); });
}

RESULT CVorelFontCharset::LoadFontCharsetFromPacker(PackerFile* packerEntry)
{
    if (!packerEntry)
        return ERR_FAILED;
    return ReadSource(new (std::nothrow) CPakEntryStream(STREAM_READ, packerEntry),
                      [this](CStream* stream) { return ReadCharset(stream); });
}

RESULT CVorelFontCharset::LoadFontCharsetFromFile(const char16_t* path)
{
    if (!path)
        return ERR_FAILED;
    return ReadSource(new (std::nothrow) CDiskFileStream(STREAM_READ, path),
                      [this](CStream* stream) { return ReadCharset(stream); });
}

RESULT CVorelFontCharset::LoadTexturesCharset(C3DTexture** textures, int32_t count)
{
    // Groups exist only for the pages the file has, whatever texture count it declares.
    if (count < 0 || count > std::min(m_nTextures, m_nPages) || (count > 0 && !textures) || !m_pObject)
        return ERR_FAILED;
    for (int32_t i = 0; i < count; ++i)
        m_pObject->AdoptGroupTexture(textures[i], i, 0);
    return 0;
}

void CVorelFontCharset::Reserved(uintptr_t) {}

void CVorelFontCharset::ConvertIndexedToUnicode(char16_t* text)
{
    for (char16_t* c = text; c && *c; ++c) {
        // Code 0x0241 means page 2, index 65: with 100 codes on that page it becomes codes[65],
        // with only 40 it stays as it is. Converted text must not be passed again, as its
        // characters would be taken for indexed codes.
        const int32_t page = *c >> 8, index = *c & 0xFF;
        if (page < m_nPages && index < m_pPages[page].count)
            *c = m_pPages[page].codes[index];
    }
}

CVector3* CVorelFontCharset::FillBatch(CVector3* out, const char16_t* text, float lineStartX, CVector3* pen,
                                       uint32_t flags, uint32_t vertexColor, float sizeX, float sizeY,
                                       const CVector3* hitPoint, const void* extra, uint32_t stride)
{
    // Before a charset is read there are no counters, so the page count passed on is 0.
    return FillGroups(out, text, lineStartX, pen, flags, vertexColor, sizeX, sizeY, hitPoint, extra, stride,
                      m_pPageCounts, m_pPageCounts ? static_cast<uint32_t>(m_nPages) : 0);
}

CVector3* CVorelFontCharset::MeasureText(CVector3* out, const char16_t* text, float sizeX, float sizeY)
{
    // The base measure already takes each code's page header; codes beyond the pages add nothing.
    return CVorelFont::MeasureText(out, text, sizeX, sizeY);
}

CVector3* CVorelFontCharset::AlignText(CVector3* out, const CVector3* position, uint32_t flags, const CVector3* extent)
{
    return CVorelFont::AlignText(out, position, flags, extent);
}

uint32_t CVorelFontCharset::WrapTextCharset(float sizeX, float, const char16_t* source, char16_t* destination,
                                            size_t capacity, float maxWidth, char16_t breakChar,
                                            const char16_t* noBreakAfter, const char16_t* noBreakBefore)
{
    // Lines are limited by width alone, so the second size parameter is unnamed and unused.
    return WrapGlyphs(sizeX, source, destination, capacity, maxWidth, breakChar, noBreakAfter, noBreakBefore, false,
                      true);
}
