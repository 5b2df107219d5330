// The multi-page font: the high byte of a 16-bit indexed code selects a page of 256 glyphs, the
// low byte the glyph on it. Every page has its rectangles, its header, its texture and its group
// in the text mesh, a code table back to Unicode and a language mask, so that only the pages
// the current language needs keep their textures.
//
// Group p owns the vertices and indices from p x m_nMaxChars x 6 on, m_nMaxChars quads long, so
// one batch fills every page in place and one render draws them in group order.
#pragma once

#include <cstdint>

#include "ui/text/VorelFont.h"

// The ".charset" file version.
inline constexpr uint16_t CHARSET_VERSION = 6;
// Bounds of the page count, the texture count and a page's code count in files.
inline constexpr int32_t CHARSET_MAX_PAGES = 256;
inline constexpr int32_t CHARSET_MAX_TEXTURES = 256;
inline constexpr int32_t CHARSET_MAX_CODES = 256;

struct CharsetPage {
    int32_t mask = 0;          // language charset mask (1 Latin, 2 Russian, 4 Japanese, 8 Chinese, 0x10 Korean)
    int32_t reserved = 0;      // read and kept
    char16_t* codes = nullptr; // owned: entry i is the Unicode character of glyph index i
    int32_t count = 0;
};

class CVorelFontCharset : public CVorelFont {
public:
    explicit CVorelFontCharset(WorldData* worldData) : CVorelFont(worldData) {}
    ~CVorelFontCharset() override;

    // A deep copy of another charset font (ERR_FAILED for another kind of font), with one new
    // reference of each of its page textures.
    RESULT CreateFromFont(CVorelFont* font, uint32_t maxChars) override;
    // The mesh only; the groups, rectangles and headers come from the ".charset" file. Until it is
    // read the font draws and measures nothing.
    RESULT Create(uint32_t flags, uint32_t maxChars) override;
    RESULT Release() override;
    // The quads grouped by page; a character on a page beyond the last is passed over.
    CVector3* FillBatch(CVector3* out, const char16_t* text, float lineStartX, CVector3* pen, uint32_t flags,
                        uint32_t vertexColor, float sizeX, float sizeY, const CVector3* hitPoint, const void* extra,
                        uint32_t stride) override;
    // Each character measured with its page's header.
    CVector3* MeasureText(CVector3* out, const char16_t* text, float sizeX, float sizeY) override;
    CVector3* AlignText(CVector3* out, const CVector3* position, uint32_t flags, const CVector3* extent) override;

    // WrapText with each character measured with its page's header; a character on a page beyond
    // the last is dropped, and a final break character always ends the output.
    virtual uint32_t WrapTextCharset(float sizeX, float sizeY, const char16_t* source, char16_t* destination,
                                     size_t capacity, float maxWidth, char16_t breakChar, const char16_t* noBreakAfter,
                                     const char16_t* noBreakBefore);
    virtual RESULT MakeFontCharsetFromAddress(const void* address, uint32_t size);
    virtual RESULT LoadFontCharsetFromPacker(PackerFile* packerEntry);
    virtual RESULT LoadFontCharsetFromFile(const char16_t* path);
    // Binds textures[i] to group i for i below count, taking over the reference each carries;
    // ERR_FAILED, with nothing bound or taken, when count is above the texture count or the page
    // count of the file.
    virtual RESULT LoadTexturesCharset(C3DTexture** textures, int32_t count);
    virtual void Reserved(uintptr_t value);
    // Replaces each indexed code whose page and index are within the tables by its Unicode
    // character, in place.
    virtual void ConvertIndexedToUnicode(char16_t* text);
    // Reads a whole ".charset" and rebuilds the mesh; the page textures must then be set again.
    // A file that is not whole and valid gives ERR_FAILED and leaves the font as it was.
    virtual RESULT ReadCharset(CStream* stream);

    CharsetPage* m_pPages = nullptr; // owned
    int32_t m_nPages = 0;
    int32_t m_nTextures = 0;
    uint32_t* m_pPageCounts = nullptr; // owned: per page, vertices written in the current batch

private:
    void FreePages();
};
