// The text renderer every screen draws with: 256 glyph rectangles in texture space (one per
// character code below 256), a page header (pixel size and texture size) and one engine mesh
// whose group carries the glyph texture. A text is drawn by filling the mesh with one quad per
// visible character, up to m_nMaxChars per batch, and rendering it.
//
// The glyphs come from one of the loaders: a bitmap font (a picture of cells and a [FONT]
// settings text), a TrueType face rasterised at load, or a ".glyph" table with its picture.
// The font owns every texture it binds and gives each up once in Release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/MathHelper.h"
#include "core/PackerFile.h"
#include "core/Result.h"
#include "core/WorldObject.h"
#include "engine/render/3DTexture.h"
#include "engine/render/RenderConstants.h"

class C3DEngine;
class C3DObject;
class C3DTexture;
class CParameterReader;
class CGlyphRaster;
class CStream;

// Create flags.
inline constexpr uint32_t FONT_CREATE_SCREEN = 0x1; // screen-format mesh
inline constexpr uint32_t FONT_CREATE_LIT = 0x2;    // lit-format mesh, when 0x1 is clear
inline constexpr uint32_t FONT_CREATE_CULL_NONE = 0x4;
inline constexpr uint32_t FONT_CREATE_CULL_CW = 0x8;   // when 0x4 and 0x10 are clear
inline constexpr uint32_t FONT_CREATE_CULL_CCW = 0x10; // when 0x4 is clear

// DrawText flags (the low 16 bits).
inline constexpr uint32_t FONT_CENTER_X = 0x1;
inline constexpr uint32_t FONT_CENTER_Y = 0x2;
inline constexpr uint32_t FONT_CENTER_SCREEN_X = 0x4;
inline constexpr uint32_t FONT_CENTER_SCREEN_Y = 0x8;
inline constexpr uint32_t FONT_ALIGN_RIGHT = 0x10;
inline constexpr uint32_t FONT_AXES_SWAPPED = 0x20;
inline constexpr uint32_t FONT_REVERSED = 0x40;
inline constexpr uint32_t FONT_CHAR_OFFSETS = 0x80; // extra: a FontCharOffsets record
inline constexpr uint32_t FONT_SHADOW = 0x100;
inline constexpr uint32_t FONT_HIT_TALL = 0x200;
inline constexpr uint32_t FONT_HIT_HIGHLIGHT = 0x400;
inline constexpr uint32_t FONT_ROTATE_Z = 0x800; // extra: a float angle in radians
inline constexpr uint32_t FONT_MATRIX = 0x1000;  // extra: a CMatrix4
inline constexpr uint32_t FONT_ALIGN_MASK = 0xFFFF;

// The game state's default text flags.
inline constexpr uint32_t FONT_DEFAULT_FLAGS = FONT_CENTER_SCREEN_X | FONT_CENTER_SCREEN_Y;

// Mesh flags of both formats.
inline constexpr uint32_t FONT_MESH_SCREEN = 0x28010;
inline constexpr uint32_t FONT_MESH_LIT = 0x28002;
inline constexpr uint32_t FONT_RENDER_FLAGS = 0x20C29;
// Kind and flags of every glyph texture.
inline constexpr uint32_t FONT_TEXTURE_KIND = RESOURCE_SHARED;
inline constexpr uint32_t FONT_TEXTURE_FLAGS = TEXTURE_LINEAR_ALPHA;

inline constexpr uint32_t FONT_GLYPHS_PER_PAGE = 256;
inline constexpr uint32_t FONT_DEFAULT_MAX_CHARS = 1024;

// A glyph's rectangle in texture coordinates (0..1, v from the picture's top row). All four 0
// marks a code without a glyph.
struct GlyphRect {
    float u0, v0, u1, v1;

    bool IsEmpty() const { return u0 == 0.0f && v0 == 0.0f && u1 == 0.0f && v1 == 0.0f; }
};

// A page header; 12 bytes in files (uint8 pixel size, 3 reserved bytes, float32 width, float32
// height), always read and written field by field.
struct GlyphHeader {
    uint8_t nPixelSize;
    uint8_t reserved[3];
    float fTextureWidth;
    float fTextureHeight;
};
inline constexpr size_t GLYPH_HEADER_BYTES = 12;
inline constexpr size_t GLYPH_RECT_BYTES = 16;

// The margins table of FONT_CHAR_OFFSETS: row c (at pTable + c x stride bytes) holds two float32
// margins (ox, oy) for character code c. Codes from nRows on have no margins.
struct FontCharOffsets {
    const void* pTable;
    uint32_t nRows;
};

class CVorelFont : public CWorldObject {
public:
    explicit CVorelFont(WorldData* worldData) : CWorldObject(worldData) {}
    ~CVorelFont() override;
    CVorelFont(const CVorelFont&) = delete;
    CVorelFont& operator=(const CVorelFont&) = delete;

    // A font sharing another's glyphs: its own mesh with the other mesh's flags and cull mode, a
    // copy of the tables and one new reference of each of the other's group textures.
    // ERR_FAILED, the font unchanged, for 0 characters per batch.
    virtual RESULT CreateFromFont(CVorelFont* font, uint32_t maxChars);
    // The mesh (FONT_CREATE_SCREEN or FONT_CREATE_LIT) and zeroed tables: nothing draws until a
    // loader fills them. ERR_INVALID_OBJECT, also the world's last error, without a format bit;
    // ERR_FAILED, the font unchanged, for 0 characters per batch.
    virtual RESULT Create(uint32_t flags, uint32_t maxChars);
    // Destroys the mesh with the textures it owns and frees the tables; Create may follow.
    virtual RESULT Release();

    // Draws text at position, aligned by the low 16 flag bits, in batches of m_nMaxChars. Writes
    // (pen x, pen y, hit) to out and returns it: the pen after the last character, one line
    // below the last line, and 1.0 when hitPoint (may be null) was on the text. extra goes with
    // FONT_CHAR_OFFSETS, FONT_ROTATE_Z or FONT_MATRIX; stride is the margins table's row size.
    virtual CVector3* DrawText(CVector3* out, const char16_t* text, const CVector3* position, uint32_t flags,
                               uint32_t color, float sizeX, float sizeY, const CVector3* hitPoint, const void* extra,
                               uint32_t stride);
    // Fills the mesh with the quads of up to m_nMaxChars characters of text from pen (updated in
    // place; lines restart at lineStartX) and advances m_pCursor. Returns (pen x, pen y + line
    // advance, 0) in out; the line advance is 0 when the text did not fit in the batch.
    virtual CVector3* FillBatch(CVector3* out, const char16_t* text, float lineStartX, CVector3* pen, uint32_t flags,
                                uint32_t vertexColor, float sizeX, float sizeY, const CVector3* hitPoint,
                                const void* extra, uint32_t stride);
    // Renders the filled batch (a black copy two units off first with FONT_SHADOW).
    virtual RESULT DrawBatch(uint32_t flags, const void* extra, uint32_t stride);

    // Bitmap font: the picture into the mesh, the rectangles from [FONT] of settings.
    virtual RESULT MakeTextureFromAddress(const CParameterReader* settings, const char16_t* name, const void* address,
                                          uint32_t size);
    virtual RESULT LoadTextureFromPacker(const CParameterReader* settings, PackerFile* packerEntry);
    virtual RESULT LoadTextureFromFile(const CParameterReader* settings, const char16_t* path);

    // TrueType: the face rasterised into a 1024-pixel-wide alpha texture, the rectangles and the
    // header. A pixel size of 0 is refused.
    virtual RESULT MakeFontTTFFromAddress(const char16_t* name, const void* address, uint32_t size, uint8_t pixelSize,
                                          uint8_t spacing);
    // The whole entry read into memory, then MakeFontTTFFromAddress.
    virtual RESULT LoadFontTTFFromPacker(PackerFile* packerEntry, uint8_t pixelSize, uint8_t spacing);
    virtual RESULT LoadFontTTFFromFile(const char16_t* path, uint8_t pixelSize, uint8_t spacing);
    // Offline: rasterises the face at path as the loaders do and writes
    // "<path>.1024x<H>.<p>.<spacing>.glyph" and ".png" beside it; the font is not changed.
    virtual RESULT MakeGlyphFileFromTTF(const char16_t* path, uint8_t pixelSize, uint8_t spacing);

    // Glyph table (".glyph") and its picture. The two-part loaders load the texture, then the
    // table; either failing fails. A table is taken whole or not at all.
    virtual RESULT MakeFontGlyphFromAddress(const void* textureAddress, uint32_t textureSize, const void* tableAddress,
                                            uint32_t tableSize);
    virtual RESULT MakeGlyphTextureFromAddress(const void* address, uint32_t size);
    virtual RESULT MakeGlyphTableFromAddress(const void* address, uint32_t size);
    // Each part only when its entry is given; a texture that fails does not try the table.
    virtual RESULT LoadFontGlyphFromPacker(PackerFile* textureEntry, PackerFile* tableEntry);
    // A null entry loads nothing and succeeds.
    virtual RESULT LoadGlyphTextureFromPacker(PackerFile* packerEntry);
    virtual RESULT LoadGlyphTableFromPacker(PackerFile* packerEntry);
    virtual RESULT LoadFontGlyphFromFile(const char16_t* texturePath, const char16_t* tablePath);
    virtual RESULT LoadGlyphTextureFromFile(const char16_t* path);
    virtual RESULT LoadGlyphTableFromFile(const char16_t* path);

    // The block's extent (widest line x sign(sizeX), lines x sizeY, 0), written to out.
    virtual CVector3* MeasureText(CVector3* out, const char16_t* text, float sizeX, float sizeY);
    // The block's position for the alignment flags against the virtual screen, written to out.
    virtual CVector3* AlignText(CVector3* out, const CVector3* position, uint32_t flags, const CVector3* extent);
    // Copies source into destination (capacity units, terminator included) with line breaks so
    // that no line is wider than maxWidth, breaking at breakChar where the lists allow it. A
    // character wider than maxWidth stands alone on its line. Always terminates the destination
    // (when capacity > 0) and returns the number of units written before the terminator.
    virtual uint32_t WrapText(float sizeX, float sizeY, const char16_t* source, char16_t* destination, size_t capacity,
                              float maxWidth, char16_t breakChar, const char16_t* noBreakAfter,
                              const char16_t* noBreakBefore, bool keepTrailingBreak);
    // The stage-0 texture of a group of the text mesh; null when none.
    virtual C3DTexture* GetTexture(int32_t group);
    // The body of a ".glyph" after its version: 256 rectangles for codes 32 to 287 (those from
    // 256 dropped), then the header. ERR_FAILED on a short read or a pixel size of 0, and then
    // nothing is changed.
    virtual RESULT ReadGlyphTable(CStream* stream);

    // Whether point is strictly inside the text box at position (grown by 0.75 x the height
    // above and below with FONT_HIT_TALL; axes swapped with FONT_AXES_SWAPPED, virtualHeight
    // being the virtual screen's height).
    bool HitTestText(const char16_t* text, const CVector3* extent, uint32_t flags, const CVector3* position,
                     const CVector3* point, float virtualHeight);
    // Stores the rectangle of a code below 256; other codes are ignored.
    void SetGlyphRect(uint32_t code, const GlyphRect& rect);

    GlyphRect* m_pGlyphRects = nullptr;  // owned; indexed by character code
    uint32_t m_nGlyphRects = 0;          // entries of m_pGlyphRects; codes from here on have no glyph
    GlyphHeader* m_pHeader = nullptr;    // owned
    const char16_t* m_pText = nullptr;   // the text of the batch being drawn
    const char16_t* m_pCursor = nullptr; // next character to place; null once the text is consumed
    int32_t m_nCullMode = 1;
    uint32_t m_nMaxChars = FONT_DEFAULT_MAX_CHARS;
    C3DObject* m_pObject = nullptr;

protected:
    C3DEngine* Engine() const;
    float VirtualHeight() const;
    // The advance of a glyph for sizeX: (U1 - U0) x texture width / pixel size x sizeX; 0 with a
    // pixel size of 0.
    static float Advance(const GlyphRect& rect, const GlyphHeader& header, float sizeX);
    // The rectangle of a code; null when the code has no glyph in the table.
    const GlyphRect* Glyph(uint32_t code) const
    {
        if (code >= m_nGlyphRects || !m_pHeader || m_pGlyphRects[code].IsEmpty())
            return nullptr;
        return &m_pGlyphRects[code];
    }
    // The quads of up to m_nMaxChars characters, each in the group of its page (code div 256)
    // and measured with that page's header; counts[g] gathers the vertices of group g.
    CVector3* FillGroups(CVector3* out, const char16_t* text, float lineStartX, CVector3* pen, uint32_t flags,
                         uint32_t vertexColor, float sizeX, float sizeY, const CVector3* hitPoint, const void* extra,
                         uint32_t stride, uint32_t* counts, uint32_t groups);
    // WrapText's algorithm. byPage: each character measured with its page's header, those
    // beyond the table dropped; otherwise all measured with the first page's header.
    uint32_t WrapGlyphs(float sizeX, const char16_t* source, char16_t* destination, size_t capacity, float maxWidth,
                        char16_t breakChar, const char16_t* noBreakAfter, const char16_t* noBreakBefore,
                        bool keepTrailingBreak, bool byPage);
    // A mesh with these flags, kept in m_pObject; no groups yet.
    RESULT MakeMesh(uint32_t createFlags, uint32_t renderFlags);
    // groups groups of m_nMaxChars quads, their indices i = i from each group's base.
    RESULT BuildGroups(uint32_t groups);
    // One new reference of each group texture of font, adopted by the same group of this mesh.
    RESULT ShareTextures(CVorelFont* font);
    void SetCullMode(uint32_t flags);
    void DestroyMesh();
    void FreeTables();
    // ERR_OUT_OF_MEMORY, also stored as the world's last error.
    RESULT OutOfMemory();
    // Opens the stream over a font file's source, reads it with read, closes and deletes it:
    // ERR_OUT_OF_MEMORY when the stream could not be made (null), ERR_FAILED when it does not open
    // or read fails.
    RESULT ReadSource(CStream* stream, const std::function<RESULT(CStream*)>& read);
    static GlyphRect ReadGlyphRect(const uint8_t* p);
    static GlyphHeader ReadGlyphHeader(const uint8_t* p);

private:
    // Measures, aligns and hit-tests the text at pen as DrawText does; true on a hit.
    bool IsHit(const char16_t* text, uint32_t flags, const CVector3* pen, const CVector3* hitPoint, float sizeX,
               float sizeY);
    void SetBatchMatrix(uint32_t flags, const void* extra);
    static uint32_t Highlight(uint32_t color);
    // Bitmap font: the rectangles from [FONT] once the picture is in the mesh.
    RESULT ReadBitmapFont(const CParameterReader* settings, RESULT loaded, const char16_t* logFormat,
                          const char16_t* source);
    // TrueType: rasterises the open face and takes the texture, rectangles and header whole.
    RESULT TakeTrueType(CGlyphRaster& raster, RESULT opened, uint8_t pixelSize, uint8_t spacing);
    // The version check and the table.
    RESULT ReadGlyphFile(CStream* stream);
};
