/*
 * Draws text as textured quads, using one rectangle per character and a header that scales them.
 * Create or CreateFromFont makes the mesh and the tables; a bitmap, TrueType or glyph-file loader
 * then supplies the texture, rectangles and header. DrawText measures and aligns the text, then
 * alternates FillBatch, which writes quads and moves m_pCursor on, with DrawBatch, which renders
 * them, until m_pCursor is null. Measuring, wrapping and filling all take widths from Advance, so
 * a change there affects the three together.
 */
#include "ui/text/VorelFont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "core/Format.h"
#include "core/LittleEndian.h"
#include "core/Log.h"
#include "core/PakEntryStream.h"
#include "core/ParameterReader.h"
#include "core/Stream.h"
#include "core/StreamFields.h"
#include "core/WideString.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/media/3DTextureRaw.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectIndex.h"
#include "engine/render/3DObjectInterleaved.h"
#include "engine/render/3DTexture.h"
#include "ui/text/GlyphRaster.h"

namespace {

// Only the auto-load helpers' lines are written; the bitmap loaders' stay off.
constexpr bool kLogBitmapFont = false;

constexpr uint16_t kGlyphVersion = 2;
// Entry i of a TrueType list or a glyph file belongs to code 32 + i. Codes below 32 have no entry.
constexpr uint32_t kGlyphFirstCode = 32;
// What follows the version in a glyph file: the rectangles, then one header.
constexpr size_t kGlyphBodyBytes = FONT_GLYPHS_PER_PAGE * GLYPH_RECT_BYTES + GLYPH_HEADER_BYTES;

// The codes a TrueType font is rasterised for: 32 to 287, those from 256 on dropped afterwards.
std::vector<uint32_t> TrueTypeCodes()
{
    std::vector<uint32_t> codes(FONT_GLYPHS_PER_PAGE);
    for (uint32_t i = 0; i < FONT_GLYPHS_PER_PAGE; ++i)
        codes[i] = kGlyphFirstCode + i;
    return codes;
}

// The bitmap font's key of each code; null for the codes without one. "/" is a comment start in
// settings texts, so code 47 always gets the default cell.
const char16_t* BitmapFontKey(uint32_t code)
{
    static const char16_t* const kPunctuation[] = {u"SPACE", u"!", u"\"", u"#", u"$",       nullptr, u"&",     u"'",
                                                   u"(",     u")", u"*",  u"+", u"VIRGULE", u"-",    u"POINT", u"/"};
    static const char16_t* const kSymbols[] = {u"2POINTS", u"POINT_VIRG", u"<", u"EGAL", u">", u"?", u"AROBAZ"};
    static const char16_t* const kDigits[] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"};
    static const char16_t* const kCapitals[] = {u"MAJ_A", u"MAJ_B", u"MAJ_C", u"MAJ_D", u"MAJ_E", u"MAJ_F", u"MAJ_G",
                                                u"MAJ_H", u"MAJ_I", u"MAJ_J", u"MAJ_K", u"MAJ_L", u"MAJ_M", u"MAJ_N",
                                                u"MAJ_O", u"MAJ_P", u"MAJ_Q", u"MAJ_R", u"MAJ_S", u"MAJ_T", u"MAJ_U",
                                                u"MAJ_V", u"MAJ_W", u"MAJ_X", u"MAJ_Y", u"MAJ_Z"};
    static const char16_t* const kSmall[] = {u"MIN_a", u"MIN_b", u"MIN_c", u"MIN_d", u"MIN_e", u"MIN_f", u"MIN_g",
                                             u"MIN_h", u"MIN_i", u"MIN_j", u"MIN_k", u"MIN_l", u"MIN_m", u"MIN_n",
                                             u"MIN_o", u"MIN_p", u"MIN_q", u"MIN_r", u"MIN_s", u"MIN_t", u"MIN_u",
                                             u"MIN_v", u"MIN_w", u"MIN_x", u"MIN_y", u"MIN_z"};
    // Each range indexes its own table from its first code: 44 gives kPunctuation[12], VIRGULE.
    // The null at index 5 is '%' (37); the key POURCENT belongs to code 137.
    if (code >= 32 && code <= 47)
        return kPunctuation[code - 32];
    if (code >= 48 && code <= 57)
        return kDigits[code - 48];
    if (code >= 58 && code <= 64)
        return kSymbols[code - 58];
    if (code >= 65 && code <= 90)
        return kCapitals[code - 65];
    if (code >= 97 && code <= 122)
        return kSmall[code - 97];
    switch (code) {
    case 91:
        return u"CROCHET_OPEN";
    case 92:
        return u"\\";
    case 93:
        return u"CROCHET_CLOSE";
    case 95:
        return u"_";
    case 123: // the opening brace has no key of its own
    case 125:
        return u"}";
    case 137:
        return u"POURCENT";
    default:
        return nullptr;
    }
}

// A decimal number as the C runtime's wide conversion reads it: blanks, a sign, digits. The
// value saturates; the end is where the digits stopped.
int32_t ParseDecimal(const char16_t* text, const char16_t** end)
{
    while (*text == u' ' || (*text >= u'\t' && *text <= u'\r'))
        ++text;
    bool negative = false;
    if (*text == u'+' || *text == u'-')
        negative = *text++ == u'-';
    int64_t value = 0;
    // Capping at each digit keeps the 64-bit value from overflowing. The cap is one above
    // INT32_MAX so that "-2147483648" still comes out as INT32_MIN; a positive value is cut to
    // INT32_MAX below. Text without digits gives 0.
    for (; *text >= u'0' && *text <= u'9'; ++text)
        value = std::min<int64_t>(value * 10 + (*text - u'0'), int64_t{INT32_MAX} + 1);
    if (end)
        *end = text;
    value = negative ? -value : value;
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, value)));
}

int32_t ClampGrid(int16_t value) { return value < 1 ? 1 : value > 256 ? 256 : value; }

// The NUL is in no list, so the end of a text never forbids a break in WrapGlyphs.
bool InList(const char16_t* list, char16_t c)
{
    if (!list || c == 0)
        return false;
    for (; *list; ++list)
        if (*list == c)
            return true;
    return false;
}

// The quad of one glyph at the pen, w wide and sizeY high, with the margins of FONT_CHAR_OFFSETS
// and the axes of FONT_AXES_SWAPPED (h being the virtual height).
void EmitQuad(CVertexWriter& writer, uint32_t first, const CVector3& pen, float w, const GlyphRect& rect, uint32_t code,
              uint32_t flags, uint32_t vertexColor, float sizeY, const void* extra, uint32_t stride, float h)
{
    float ox = 0.0f, oy = 0.0f;
    if ((flags & FONT_CHAR_OFFSETS) && extra) {
        // Codes beyond the caller's table have no margins.
        const auto* offsets = static_cast<const FontCharOffsets*>(extra);
        if (offsets->pTable && code < offsets->nRows) {
            // A row starts with two floats, the x and y margins. They are copied with memcpy
            // because the caller's stride need not keep rows aligned.
            const uint8_t* row = static_cast<const uint8_t*>(offsets->pTable) + size_t{code} * stride;
            std::memcpy(&ox, row, sizeof(float));
            std::memcpy(&oy, row + sizeof(float), sizeof(float));
        }
    }
    // Corners a left-top, b right-top, c left-bottom, d right-bottom.
    const float x0 = pen.x, x1 = pen.x + w, y0 = pen.y, y1 = pen.y + sizeY;
    float a[2], b[2], c[2], d[2];
    // With h = 480, pen (100, 20), w = 10, sizeY = 16 and no margins, a is (20, 380), b (20, 370),
    // c (36, 380) and d (36, 370). The texture corners stay with a to d, so the glyph turns with
    // its quad. HitTestText applies the inverse mapping, and the two have to change together.
    if (flags & FONT_AXES_SWAPPED) {
        // (x, y) goes to (y, H - x); the margins then go along the display's axes.
        a[0] = b[0] = y0 - ox;
        c[0] = d[0] = y1 + ox;
        a[1] = c[1] = h - x0 + oy;
        b[1] = d[1] = h - x1 - oy;
    } else {
        a[0] = c[0] = x0 - ox;
        b[0] = d[0] = x1 + ox;
        a[1] = b[1] = y0 - oy;
        c[1] = d[1] = y1 + oy;
    }
    writer.SetQuad(first, a, b, c, d, vertexColor, rect.u0, rect.v0, rect.u1, rect.v1);
}

} // namespace

// ---- construction and tables ----

CVorelFont::~CVorelFont() { FreeTables(); }

C3DEngine* CVorelFont::Engine() const
{
    return m_pWorldData && m_pWorldData->m_pWorld ? m_pWorldData->m_pWorld->m_p3DEngine : nullptr;
}

float CVorelFont::VirtualHeight() const
{
    return m_pWorldData ? static_cast<float>(m_pWorldData->m_wVirtualHeight) : 0.0f;
}

// The null pointers make repeated calls harmless, as when the destructor follows Release, and the
// zero count makes SetGlyphRect ignore writes until new tables exist.
void CVorelFont::FreeTables()
{
    delete[] m_pGlyphRects;
    delete[] m_pHeader;
    m_pGlyphRects = nullptr;
    m_pHeader = nullptr;
    m_nGlyphRects = 0;
}

// Records the error in the world data and returns the same code, so callers can return the call
// itself.
RESULT CVorelFont::OutOfMemory()
{
    if (m_pWorldData)
        m_pWorldData->m_nLastError = ERR_OUT_OF_MEMORY;
    return ERR_OUT_OF_MEMORY;
}

// The order u0, v0, u1, v1 is the one MakeGlyphFileFromTTF writes.
GlyphRect CVorelFont::ReadGlyphRect(const uint8_t* p)
{
    return {ReadLEFloat(p), ReadLEFloat(p + 4), ReadLEFloat(p + 8), ReadLEFloat(p + 12)};
}

// Twelve bytes: the pixel size, three reserved bytes, then the two texture sides as floats at
// offsets 4 and 8.
GlyphHeader CVorelFont::ReadGlyphHeader(const uint8_t* p)
{
    GlyphHeader header{};
    header.nPixelSize = p[0];
    std::memcpy(header.reserved, p + 1, 3);
    header.fTextureWidth = ReadLEFloat(p + 4);
    header.fTextureHeight = ReadLEFloat(p + 8);
    return header;
}

// Turns the rectangle's width back into texture pixels and scales it by sizeX over the font's
// pixel size. A glyph 32 pixels wide in a 1024-pixel texture, with pixel size 32 and sizeX 16,
// advances 16. A negative sizeX gives a negative advance, which reversed text relies on.
float CVorelFont::Advance(const GlyphRect& rect, const GlyphHeader& header, float sizeX)
{
    // Create leaves the header zeroed, so before a loader has run the widths are 0 instead of a
    // division by zero.
    if (header.nPixelSize == 0)
        return 0.0f;
    return (rect.u1 - rect.u0) * header.fTextureWidth / static_cast<float>(header.nPixelSize) * sizeX;
}

// Codes beyond the page are dropped here, which lets the loaders pass the codes 256 to 287 of
// their list without a check.
void CVorelFont::SetGlyphRect(uint32_t code, const GlyphRect& rect)
{
    if (m_pGlyphRects && code < FONT_GLYPHS_PER_PAGE && code < m_nGlyphRects)
        m_pGlyphRects[code] = rect;
}

// ---- the mesh ----

RESULT CVorelFont::MakeMesh(uint32_t createFlags, uint32_t renderFlags)
{
    C3DEngine* engine = Engine();
    m_pObject = engine ? engine->CreateObject(createFlags, renderFlags) : nullptr;
    return m_pObject ? 0 : ERR_FAILED;
}

RESULT CVorelFont::BuildGroups(uint32_t groups)
{
    // A character is a quad of two triangles, with six vertices and six indices. With m_nMaxChars
    // = 100, two groups take 600 each and 1200 in total. The product is 64-bit so that it can be
    // compared with the 32-bit limit.
    const uint64_t perGroup = uint64_t{m_nMaxChars} * 6;
    const uint64_t total = perGroup * groups;
    if (!m_pObject || total > UINT32_MAX)
        return ERR_FAILED;
    if (m_pObject->Create(groups, static_cast<uint32_t>(total), static_cast<uint32_t>(total)) < 0 ||
        m_pObject->Lock() < 0)
        return ERR_FAILED;
    // Group g owns the stretch that starts at perGroup * g; FillGroups computes the same start as
    // its region.
    for (uint32_t g = 0; g < groups; ++g)
        m_pObject->SetIndexRange(static_cast<uint32_t>(perGroup * g), static_cast<uint32_t>(perGroup));
    return m_pObject->Finalize(false) < 0 ? ERR_FAILED : 0;
}

void CVorelFont::DestroyMesh()
{
    if (m_pObject && m_pObject->m_p3DEngine)
        m_pObject->m_p3DEngine->DestroyObject(m_pObject);
    m_pObject = nullptr;
}

// When several flags are set, NONE wins over CCW and CCW over CW. With none of them the mode stays
// as it was.
void CVorelFont::SetCullMode(uint32_t flags)
{
    if (flags & FONT_CREATE_CULL_NONE)
        m_nCullMode = 0;
    else if (flags & FONT_CREATE_CULL_CCW)
        m_nCullMode = 2;
    else if (flags & FONT_CREATE_CULL_CW)
        m_nCullMode = 1;
}

RESULT CVorelFont::ShareTextures(CVorelFont* font)
{
    C3DEngine* engine = m_pObject->m_p3DEngine;
    // The smaller group count bounds the loop, so a mesh with fewer groups than the source takes
    // just the textures it has room for.
    const uint32_t groups = std::min(m_pObject->m_nGroups, font->m_pObject ? font->m_pObject->m_nGroups : 0u);
    for (uint32_t g = 0; g < groups; ++g) {
        C3DTexture* texture = font->GetTexture(static_cast<int32_t>(g));
        if (!texture)
            continue;
        // The new mesh owns the reference it takes, so each font gives up only its own.
        if (!engine || !engine->AddRefTexture(texture))
            return ERR_FAILED;
        m_pObject->AdoptGroupTexture(texture, static_cast<int32_t>(g), 0);
    }
    return 0;
}

RESULT CVorelFont::Create(uint32_t flags, uint32_t maxChars)
{
    // A batch of no characters would never get through a text.
    if (maxChars == 0)
        return ERR_FAILED;
    m_nMaxChars = maxChars;
    // The screen format wins when both flags are given. With neither, createFlags is 0 and the
    // call fails with ERR_INVALID_OBJECT.
    const uint32_t createFlags = (flags & FONT_CREATE_SCREEN) ? FONT_MESH_SCREEN
                                 : (flags & FONT_CREATE_LIT)  ? FONT_MESH_LIT
                                                              : 0;
    if (!createFlags || MakeMesh(createFlags, FONT_RENDER_FLAGS) < 0) {
        if (m_pWorldData)
            m_pWorldData->m_nLastError = ERR_INVALID_OBJECT;
        return ERR_INVALID_OBJECT;
    }
    SetCullMode(flags);
    if (BuildGroups(1) < 0)
        return ERR_FAILED;
    // The mesh is built before the old tables go. The new ones are zeroed, so a code that no
    // loader fills has an empty rectangle and no width.
    FreeTables();
    m_pGlyphRects = new GlyphRect[FONT_GLYPHS_PER_PAGE]();
    m_pHeader = new GlyphHeader[1]();
    m_nGlyphRects = FONT_GLYPHS_PER_PAGE;
    return 0;
}

// Makes a font that looks like another but has its own mesh, batch size and table copies, so the
// two can hold different texts. The source needs its mesh and tables already. Only the first page
// of rectangles and the first header are copied, to match the single group built here.
RESULT CVorelFont::CreateFromFont(CVorelFont* font, uint32_t maxChars)
{
    if (!font || !font->m_pObject || !font->m_pGlyphRects || !font->m_pHeader || maxChars == 0)
        return ERR_FAILED;
    m_nMaxChars = maxChars;
    if (MakeMesh(font->m_pObject->m_dwCreateFlags, font->m_pObject->m_dwRenderFlags) < 0)
        return ERR_FAILED;
    m_nCullMode = font->m_nCullMode;
    if (BuildGroups(1) < 0)
        return ERR_FAILED;
    FreeTables();
    m_pGlyphRects = new GlyphRect[FONT_GLYPHS_PER_PAGE];
    std::copy(font->m_pGlyphRects, font->m_pGlyphRects + FONT_GLYPHS_PER_PAGE, m_pGlyphRects);
    m_pHeader = new GlyphHeader[1]{font->m_pHeader[0]};
    m_nGlyphRects = FONT_GLYPHS_PER_PAGE;
    // Comes last because the textures are attached to the mesh groups that BuildGroups has made.
    return ShareTextures(font);
}

RESULT CVorelFont::Release()
{
    // Both pointers refer to the caller's text, so they are dropped and not freed.
    m_pText = nullptr;
    m_pCursor = nullptr;
    DestroyMesh();
    FreeTables();
    return 0;
}

C3DTexture* CVorelFont::GetTexture(int32_t group) { return m_pObject ? m_pObject->GetGroupTexture(group, 0) : nullptr; }

// ---- layout ----

CVector3* CVorelFont::MeasureText(CVector3* out, const char16_t* text, float sizeX, float sizeY)
{
    // Measured with absolute sizes so that the widest line can be found by max; the signs are put
    // back on the result at the end.
    const float absX = std::fabs(sizeX), absY = std::fabs(sizeY);
    // The height starts at one line: "a\nb" at sizeY 10 gives 20, and an empty text gives width 0
    // and height 10.
    float line = 0.0f, widest = 0.0f, height = absY;
    for (const char16_t* c = text; c && *c; ++c) {
        if (*c == u'\n') {
            line = 0.0f;
            height += absY;
        } else if (const GlyphRect* rect = *c == u'\r' ? nullptr : Glyph(*c)) {
            // Each page has its own header, found by the high byte of the code: 0x0141 uses
            // m_pHeader[1].
            line += Advance(*rect, m_pHeader[*c >> 8], absX);
            widest = std::max(widest, line);
        }
    }
    *out = CVector3(sizeX < 0.0f ? -widest : widest, sizeY < 0.0f ? -height : height, 0.0f);
    return out;
}

CVector3* CVorelFont::AlignText(CVector3* out, const CVector3* position, uint32_t flags, const CVector3* extent)
{
    // A copy, so out may be the same vector as position.
    CVector3 p = *position;
    if (flags & FONT_ALIGN_MASK) {
        // Alignment to the screen is skipped for lit meshes; for them, centring on the position
        // still works.
        const bool lit = m_pObject && ObjectFormat(m_pObject->m_dwCreateFlags) == OBJECT_FORMAT_LIT;
        float w = m_pWorldData ? m_pWorldData->m_wVirtualWidth : 0.0f;
        float h = m_pWorldData ? m_pWorldData->m_wVirtualHeight : 0.0f;
        // With swapped axes a line runs along the screen's height, so the two limits change
        // places.
        if (flags & FONT_AXES_SWAPPED)
            std::swap(w, h);
        // The first matching flag decides. For a virtual width of 640, an extent of 100 and p.x =
        // 0, centring on the position gives -50, centring on the screen 270, and right alignment
        // 540.
        if (flags & FONT_CENTER_X)
            p.x -= extent->x / 2.0f;
        else if (!lit && (flags & FONT_CENTER_SCREEN_X))
            p.x += (w - extent->x) / 2.0f;
        else if (!lit && (flags & FONT_ALIGN_RIGHT))
            p.x += w - extent->x;
        if (flags & FONT_CENTER_Y)
            p.y -= extent->y / 2.0f;
        else if (!lit && (flags & FONT_CENTER_SCREEN_Y))
            p.y += (h - extent->y) / 2.0f;
    }
    *out = p;
    return out;
}

bool CVorelFont::HitTestText(const char16_t*, const CVector3* extent, uint32_t flags, const CVector3* position,
                             const CVector3* point, float virtualHeight)
{
    // The tall form widens the target by three quarters of the text height above and below: an
    // extent of 20 adds 15 on both sides.
    const float m = (flags & FONT_HIT_TALL) ? 0.75f * extent->y : 0.0f;
    // The point is in display coordinates, so it is turned back into text axes first: text y is
    // point->x and text x is virtualHeight - point->y. The comparisons are strict, so a point on
    // the edge misses.
    if (flags & FONT_AXES_SWAPPED) {
        const float y = virtualHeight - point->y;
        return position->y - m < point->x && point->x < position->y + extent->y + m && position->x < y &&
               y < position->x + extent->x;
    }
    return position->x < point->x && point->x < position->x + extent->x && position->y - m < point->y &&
           point->y < position->y + extent->y + m;
}

// Raises each nonzero colour byte to 255 and leaves zero bytes and the alpha alone: 0xFF204000
// becomes 0xFFFFFF00.
uint32_t CVorelFont::Highlight(uint32_t color)
{
    for (int shift = 0; shift < 24; shift += 8)
        if ((color >> shift) & 0xFF)
            color |= 0xFFu << shift;
    return color;
}

// Repeats the measuring and aligning that DrawText does, for callers that give FillGroups a hit
// point directly.
bool CVorelFont::IsHit(const char16_t* text, uint32_t flags, const CVector3* pen, const CVector3* hitPoint, float sizeX,
                       float sizeY)
{
    CVector3 extent, position;
    MeasureText(&extent, text, sizeX, sizeY);
    AlignText(&position, pen, flags, &extent);
    return HitTestText(text, &extent, flags, &position, hitPoint, VirtualHeight());
}

// The single-page form: with byPage false, widths use header 0 for any code.
uint32_t CVorelFont::WrapText(float sizeX, float, const char16_t* source, char16_t* destination, size_t capacity,
                              float maxWidth, char16_t breakChar, const char16_t* noBreakAfter,
                              const char16_t* noBreakBefore, bool keepTrailingBreak)
{
    return WrapGlyphs(sizeX, source, destination, capacity, maxWidth, breakChar, noBreakAfter, noBreakBefore,
                      keepTrailingBreak, false);
}

// Copies characters while they fit and remembers the last place where a break is allowed. When a
// character would overflow the line, both indexes go back to that place, a line feed replaces the
// break character, and the text after it is placed again on the new line. With unit widths and
// maxWidth 4, "aa bb" overflows at the last b, goes back to the space and becomes "aa\nbb". The
// return value is the length without the NUL.
uint32_t CVorelFont::WrapGlyphs(float sizeX, const char16_t* source, char16_t* destination, size_t capacity,
                                float maxWidth, char16_t breakChar, const char16_t* noBreakAfter,
                                const char16_t* noBreakBefore, bool keepTrailingBreak, bool byPage)
{
    if (!destination || capacity == 0)
        return 0;
    size_t out = 0;
    float width = 0.0f;
    bool lineEmpty = true; // nothing placed on the current line yet
    bool hasBreak = false;
    size_t breakSource = 0, breakDestination = 0;
    size_t i = 0;
    // Stopping at out + 1 keeps one unit free for the closing NUL.
    while (source && source[i] && out + 1 < capacity) {
        const char16_t c = source[i];
        if (c == u'\n') {
            destination[out++] = c;
            ++i;
            width = 0.0f;
            lineEmpty = true;
            hasBreak = false;
            continue;
        }
        if (byPage && c >= m_nGlyphRects) {
            ++i; // a page the font does not have: neither measured nor copied
            continue;
        }
        if (c == breakChar) {
            // A break character at the very end of the text is dropped unless the caller wants it
            // kept.
            if (!keepTrailingBreak && source[i + 1] == 0)
                break;
            // A break counts only if the next character may start a line and the previous one may
            // end it. It is recorded before the width test, so a break character that overflows
            // the line itself turns into the line feed.
            if (!InList(noBreakBefore, source[i + 1]) && !(i > 0 && InList(noBreakAfter, source[i - 1]))) {
                hasBreak = true;
                breakSource = i;
                breakDestination = out;
            }
        }
        const GlyphRect* rect = Glyph(c);
        // A code without a glyph has no width but is still copied.
        const float advance = rect ? Advance(*rect, m_pHeader[byPage ? c >> 8 : 0], sizeX) : 0.0f;
        if (width + advance <= maxWidth || lineEmpty) {
            // A character wider than the line stands alone on it rather than never being placed.
            width += advance;
            lineEmpty = false;
            destination[out++] = c;
            ++i;
            continue;
        }
        if (hasBreak) {
            // The remembered break character becomes the line break.
            out = breakDestination;
            // Continues behind the break character, so each rewind moves past one more of them and
            // the loop ends. Since the line feed takes the break character's place, this branch
            // needs no extra room.
            i = breakSource + 1;
        } else if (out + 2 >= capacity) {
            break; // no room for the line break and this character
        }
        // Without a remembered break the line feed goes in before the current character. The index
        // i has not moved, so that character is tried again on the empty line, where it is
        // accepted whatever its width.
        destination[out++] = u'\n';
        width = 0.0f;
        lineEmpty = true;
        hasBreak = false;
    }
    destination[out] = 0;
    return static_cast<uint32_t>(out);
}

// ---- drawing ----

CVector3* CVorelFont::DrawText(CVector3* out, const char16_t* text, const CVector3* position, uint32_t flags,
                               uint32_t color, float sizeX, float sizeY, const CVector3* hitPoint, const void* extra,
                               uint32_t stride)
{
    static const char16_t kEmpty[] = u"";
    if (!text)
        text = kEmpty;
    CVector3 pen = *position;
    float hit = 0.0f;
    CVector3 extent;
    // Without alignment flags the position is used as it is: no measuring unless there is a hit
    // point, and neither highlighting nor reversing.
    if (flags & FONT_ALIGN_MASK) {
        MeasureText(&extent, text, sizeX, sizeY);
        AlignText(&pen, position, flags, &extent);
        if (hitPoint && HitTestText(text, &extent, flags, &pen, hitPoint, VirtualHeight())) {
            hit = 1.0f;
            if (flags & FONT_HIT_HIGHLIGHT)
                color = Highlight(color);
        }
        // The extent was measured with the original sizes. The pen moves to the opposite corner
        // and both sizes change sign, so glyphs and lines run backwards over the same area.
        if (flags & FONT_REVERSED) {
            pen.x += extent.x;
            pen.y += extent.y;
            sizeX = -sizeX;
            sizeY = -sizeY;
        }
    } else if (hitPoint) {
        MeasureText(&extent, text, sizeX, sizeY);
        hit = HitTestText(text, &extent, 0, &pen, hitPoint, VirtualHeight()) ? 1.0f : 0.0f;
    }
    // Puts the start of the line on a half unit, 10.7 becoming 10.5. Line feeds return to this
    // same x, also in later batches.
    pen.x = std::floor(pen.x) + 0.5f;
    const float lineStartX = pen.x;
    m_pCursor = text;
    if (m_pObject) {
        m_pObject->OnChanged();
        m_pObject->SetColor(color);
    }
    // An empty text still passes once, because m_pCursor starts non-null and FillGroups sets it to
    // null at the end of the text.
    while (m_pCursor) {
        m_pText = text;
        // The pen serves as both input and output, so the next batch goes on where this one
        // stopped. The vertices are white because the colour was set on the mesh above, and the
        // hit point is null because the hit was already tested on the whole text.
        FillBatch(&pen, m_pCursor, lineStartX, &pen, flags, 0xFFFFFFFFu, sizeX, sizeY, nullptr, extra, stride);
        DrawBatch(flags, extra, stride);
    }
    *out = CVector3(pen.x, pen.y, hit);
    return out;
}

// The single-group form. Codes from 256 on belong to group 1 or higher, so FillGroups passes over
// them.
CVector3* CVorelFont::FillBatch(CVector3* out, const char16_t* text, float lineStartX, CVector3* pen, uint32_t flags,
                                uint32_t vertexColor, float sizeX, float sizeY, const CVector3* hitPoint,
                                const void* extra, uint32_t stride)
{
    uint32_t count = 0;
    return FillGroups(out, text, lineStartX, pen, flags, vertexColor, sizeX, sizeY, hitPoint, extra, stride, &count, 1);
}

CVector3* CVorelFont::FillGroups(CVector3* out, const char16_t* text, float lineStartX, CVector3* pen, uint32_t flags,
                                 uint32_t vertexColor, float sizeX, float sizeY, const CVector3* hitPoint,
                                 const void* extra, uint32_t stride, uint32_t* counts, uint32_t groups)
{
    static const char16_t kEmpty[] = u"";
    if (!text)
        text = kEmpty;
    uint32_t n = 0;
    // Looks at most one unit past the batch size, which is enough to tell whether more text
    // follows.
    while (n <= m_nMaxChars && text[n])
        ++n;
    float lineAdvance = sizeY;
    // When text remains, the batch is cut and the returned pen stays on its line. After the last
    // batch the pen is returned one line lower, ready for text below.
    if (n > m_nMaxChars) {
        n = m_nMaxChars;
        lineAdvance = 0.0f;
    }
    for (uint32_t g = 0; g < groups; ++g)
        counts[g] = 0;
    // Without a mesh the loop still moves the pen, the counts and m_pCursor, so the call works as
    // a layout run.
    const bool drawing = m_pObject != nullptr;
    if (drawing) {
        // A vertex colour with zero alpha switches RENDER_ALPHA off for this mesh, and any other
        // alpha switches it on.
        if (vertexColor >> 24)
            m_pObject->m_dwRenderFlags |= RENDER_ALPHA;
        else
            m_pObject->m_dwRenderFlags &= ~RENDER_ALPHA;
        if (hitPoint && (flags & FONT_HIT_HIGHLIGHT) && IsHit(text, flags, pen, hitPoint, sizeX, sizeY))
            vertexColor = Highlight(vertexColor);
        m_pObject->Lock();
    }
    std::optional<CVertexWriter> writer;
    if (drawing)
        writer.emplace(m_pObject);
    // Every group has its own stretch of m_nMaxChars * 6 vertices. With m_nMaxChars = 100 the
    // third glyph of group 2 starts at 2 * 600 + 12 = 1212. As n is at most m_nMaxChars, a group
    // cannot run into the next one.
    const uint32_t region = m_nMaxChars * 6;
    const float h = VirtualHeight();
    for (uint32_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c == u'\n') {
            pen->x = lineStartX;
            pen->y += sizeY;
            continue;
        }
        const GlyphRect* rect = c == u'\r' ? nullptr : Glyph(c);
        const uint32_t group = static_cast<uint32_t>(c) >> 8;
        // Carriage returns, codes without a glyph and pages beyond groups take no quad and no
        // width, though they count towards the batch size.
        if (!rect || group >= groups)
            continue;
        const float w = Advance(*rect, m_pHeader[group], sizeX);
        if (drawing)
            EmitQuad(*writer, group * region + counts[group], *pen, w, *rect, c, flags, vertexColor, sizeY, extra,
                     stride, h);
        counts[group] += 6;
        pen->x += w;
    }
    if (drawing) {
        // Gives each group the part of its stretch that was filled. Six vertices make two
        // triangles, hence count / 3. A group with no glyphs gets 0, which replaces its count from
        // the previous batch.
        for (uint32_t g = 0; g < groups && g < m_pObject->m_nGroups; ++g) {
            const auto base = static_cast<int32_t>(g * region);
            const auto count = static_cast<int32_t>(counts[g]);
            m_pObject->SetGroup(static_cast<int32_t>(g), base, count, base, count, count / 3, PRIMITIVE_TRIANGLE_LIST,
                                m_nCullMode, static_cast<int32_t>(g));
        }
        m_pObject->Finalize(true);
    }
    // Tells the caller where the next batch begins; null ends the loop in DrawText.
    m_pCursor = text[n] ? text + n : nullptr;
    *out = CVector3(pen->x, pen->y + lineAdvance, 0.0f);
    return out;
}

// Starts from the identity so that nothing is left over from an earlier draw. The flags decide how
// extra is read: as one float angle, as a whole matrix, or in EmitQuad as FontCharOffsets.
// Rotation wins over a matrix when both flags are set.
void CVorelFont::SetBatchMatrix(uint32_t flags, const void* extra)
{
    CMathHelper* math = m_pWorldData->m_pMathHelper;
    CMatrix4* matrix = m_pObject->m_pMatrix;
    math->MatrixIdentity(matrix);
    if ((flags & FONT_ROTATE_Z) && extra) {
        float angle;
        std::memcpy(&angle, extra, sizeof(angle));
        math->MatrixRotateZInPlace(matrix, angle);
    } else if ((flags & FONT_MATRIX) && extra) {
        std::memcpy(matrix->m, extra, sizeof(matrix->m));
    }
}

RESULT CVorelFont::DrawBatch(uint32_t flags, const void* extra, uint32_t)
{
    m_pText = nullptr;
    if (!m_pObject)
        return ERR_FAILED;
    m_pObject->ResetMatrixPointer();
    // The shadow is the same batch drawn first, so the text covers it. It keeps the alpha, turns
    // the colour black and is shifted by 2 along both text axes; with swapped axes a step of (2,
    // 2) becomes (2, -2) on the display.
    if (flags & FONT_SHADOW) {
        SetBatchMatrix(flags, extra);
        m_pWorldData->m_pMathHelper->MatrixTranslate(m_pObject->m_pMatrix, 2.0f,
                                                     (flags & FONT_AXES_SWAPPED) ? -2.0f : 2.0f, 0.0f);
        const uint32_t color = m_pObject->m_color;
        m_pObject->SetColor(color & 0xFF000000u);
        m_pObject->Render();
        // The text's own colour has to be back before the second Render, and it is what the next
        // batch reads as m_color.
        m_pObject->SetColor(color);
    }
    // Set again because the shadow pass moved the matrix.
    SetBatchMatrix(flags, extra);
    m_pObject->Render();
    return 0;
}

// ---- bitmap fonts ----

RESULT CVorelFont::ReadBitmapFont(const CParameterReader* settings, RESULT loaded, const char16_t* logFormat,
                                  const char16_t* source)
{
    // The three bitmap loaders pass in the result of their texture load, so a failed load, a
    // missing mesh and missing tables are handled in this one place.
    if (loaded < 0 || !m_pObject || !m_pGlyphRects || !m_pHeader) {
        Log(m_pWorldData ? m_pWorldData->m_szLogPath : nullptr, kLogBitmapFont, logFormat, source ? source : u"");
        return ERR_FAILED;
    }
    // The grid is meaningful from 1 to 256 cells; other values would divide by zero.
    const int32_t columns = ClampGrid(settings ? settings->GetShort(u"FONT", u"NB_COL", 16) : int16_t{16});
    const int32_t rows = ClampGrid(settings ? settings->GetShort(u"FONT", u"NB_ROW", 16) : int16_t{16});
    // The integer division gives the number of cells along a side: a setting of 16 gives 16, so a
    // cell is 1/16 of the texture wide, and a setting of 8 gives 32. The clamp keeps the quotient
    // at 1 or more.
    const float cu = 1.0f / static_cast<float>(256 / columns);
    const float cv = 1.0f / static_cast<float>(256 / rows);
    for (uint32_t code = 0; code < FONT_GLYPHS_PER_PAGE; ++code) {
        const char16_t* key = BitmapFontKey(code);
        // The rectangle of a code without a key stays as it was.
        if (!key)
            continue;
        // Cells are written "column.row", counted from 1, and the default is the first cell.
        char16_t value[MAX_PATH_CHARS] = u"1.1";
        if (settings)
            settings->GetString(u"FONT", key, u"1.1", value, MAX_PATH_CHARS);
        const char16_t* dot = value;
        while (*dot && *dot != u'.')
            ++dot;
        // A value without a dot means no glyph: the rectangle is empty and takes no width.
        if (!*dot) {
            m_pGlyphRects[code] = GlyphRect{};
            continue;
        }
        // "3.2" in a grid of 16 by 16 gives column 3 and row 2, so u runs from 2/16 to 3/16 and v
        // from 1/16 to 2/16. ParseDecimal stops at the dot, so the first call reads the column
        // alone.
        const auto col = static_cast<float>(ParseDecimal(value, nullptr));
        const auto row = static_cast<float>(ParseDecimal(dot + 1, nullptr));
        m_pGlyphRects[code] = {(col - 1.0f) * cu, (row - 1.0f) * cv, col * cu, row * cv};
    }
    // A cell advances its own width at a size of one cell height.
    const C3DTexture* texture = GetTexture(0);
    const float width = texture ? texture->m_wWidth : 0.0f;
    const float height = texture ? texture->m_wHeight : 0.0f;
    // A texture 256 high with cv = 1/16 gives a cell of 16. Without a texture the size is 0 and
    // Advance returns 0.
    const float cell = std::floor(height * cv + 0.5f);
    m_pHeader[0] = GlyphHeader{};
    // The pixel size is stored in one byte, so taller cells are held at 255.
    m_pHeader[0].nPixelSize = static_cast<uint8_t>(std::clamp(cell, 0.0f, 255.0f));
    m_pHeader[0].fTextureWidth = width;
    m_pHeader[0].fTextureHeight = height;
    return 0;
}

// A missing mesh is passed on as a failed load, so it takes the same path as a texture that cannot
// be made.
RESULT CVorelFont::MakeTextureFromAddress(const CParameterReader* settings, const char16_t* name, const void* address,
                                          uint32_t size)
{
    const RESULT loaded =
        m_pObject ? m_pObject->MakeTextureFromAddress(FONT_TEXTURE_KIND, FONT_TEXTURE_FLAGS, address, size, 0, name)
                  : ERR_FAILED;
    return ReadBitmapFont(settings, loaded, u"# CVorelFont::MakeTextureFromAddress failed! (\"%s\")\n", name);
}

RESULT CVorelFont::LoadTextureFromPacker(const CParameterReader* settings, PackerFile* packerEntry)
{
    const RESULT loaded = m_pObject && packerEntry
                              ? m_pObject->LoadTextureFromPacker(FONT_TEXTURE_KIND, FONT_TEXTURE_FLAGS, packerEntry, 0)
                              : ERR_FAILED;
    return ReadBitmapFont(settings, loaded, u"# CVorelFont::LoadTextureFromPacker failed! (\"%s\")\n",
                          packerEntry ? packerEntry->m_szEntryName : nullptr);
}

RESULT CVorelFont::LoadTextureFromFile(const CParameterReader* settings, const char16_t* path)
{
    const RESULT loaded =
        m_pObject ? m_pObject->LoadTextureFromFile(FONT_TEXTURE_KIND, FONT_TEXTURE_FLAGS, path, 0) : ERR_FAILED;
    return ReadBitmapFont(settings, loaded, u"# CVorelFont::LoadTextureFromFile failed! (\"%s\")\n", path);
}

// ---- TrueType ----

RESULT CVorelFont::TakeTrueType(CGlyphRaster& raster, RESULT opened, uint8_t pixelSize, uint8_t spacing)
{
    const std::vector<uint32_t> codes = TrueTypeCodes();
    // Checked before Rasterize runs, so a face that failed to open or a font without mesh or
    // tables costs no layout work.
    if (opened < 0 || !m_pObject || !m_pGlyphRects || !m_pHeader ||
        raster.Rasterize(codes.data(), codes.size(), pixelSize, spacing) < 0)
        return ERR_FAILED;
    C3DEngine* engine = m_pObject->m_p3DEngine;
    C3DTexture* texture = engine ? engine->CreateTexture(FONT_TEXTURE_KIND, FONT_TEXTURE_FLAGS) : nullptr;
    if (!texture)
        return ERR_FAILED;
    // The narrowing casts fit: the width is 1024 and Rasterize refuses heights above 32768.
    const RESULT created =
        texture->Create(static_cast<uint16_t>(CGlyphRaster::kWidth), static_cast<uint16_t>(raster.m_nHeight), 8,
                        raster.m_aCoverage.data(), nullptr);
    if (created < 0) {
        engine->DestroyTexture(texture);
        return created;
    }
    // The texture, the rectangles and the header are taken together, so a failure leaves the
    // font as it was.
    if (m_pObject->AdoptGroupTexture(texture, 0, 0) < 0) {
        engine->DestroyTexture(texture);
        return ERR_FAILED;
    }
    // The codes and m_aRects share one order, so index i pairs them.
    for (size_t i = 0; i < codes.size(); ++i)
        SetGlyphRect(codes[i], raster.m_aRects[i]);
    m_pHeader[0] = GlyphHeader{};
    // Together with the rectangles this sets the widths: an advance of 12 with spacing 2 at pixel
    // size 28 covers 14 pixels, so the pen moves by half of sizeX.
    m_pHeader[0].nPixelSize = pixelSize;
    m_pHeader[0].fTextureWidth = static_cast<float>(CGlyphRaster::kWidth);
    m_pHeader[0].fTextureHeight = static_cast<float>(raster.m_nHeight);
    return 0;
}

// The raster lives no longer than this call, so the caller may free the font's bytes once it
// returns.
RESULT CVorelFont::MakeFontTTFFromAddress(const char16_t*, const void* address, uint32_t size, uint8_t pixelSize,
                                          uint8_t spacing)
{
    CGlyphRaster raster;
    const RESULT opened = raster.OpenMemory(address, size);
    return TakeTrueType(raster, opened, pixelSize, spacing);
}

RESULT CVorelFont::LoadFontTTFFromPacker(PackerFile* packerEntry, uint8_t pixelSize, uint8_t spacing)
{
    if (!packerEntry)
        return ERR_FAILED;
    std::vector<uint8_t> face;
    CPakEntryStream stream(STREAM_READ, packerEntry);
    if (stream.Open() < 0)
        return ERR_FAILED;
    face.resize(packerEntry->m_dwEntrySize);
    // The read result is kept until after Close, so the stream is closed on failure too. An empty
    // entry counts as a failure.
    const bool read = !face.empty() && stream.Read(face.data(), 1, face.size());
    stream.Close();
    if (!read)
        return ERR_FAILED;
    // The vector face has to outlive this call, as the raster inside works on its bytes.
    return MakeFontTTFFromAddress(packerEntry->m_szEntryName, face.data(), static_cast<uint32_t>(face.size()),
                                  pixelSize, spacing);
}

RESULT CVorelFont::LoadFontTTFFromFile(const char16_t* path, uint8_t pixelSize, uint8_t spacing)
{
    CGlyphRaster raster;
    const RESULT opened = raster.OpenFile(path);
    return TakeTrueType(raster, opened, pixelSize, spacing);
}

// Rasterises a font file and writes two files beside it, without touching this font's mesh or
// tables. They are the rectangle table that ReadGlyphFile reads and the picture that goes with it.
// If the picture cannot be written, the table stays on disk.
RESULT CVorelFont::MakeGlyphFileFromTTF(const char16_t* path, uint8_t pixelSize, uint8_t spacing)
{
    CGlyphRaster raster;
    const std::vector<uint32_t> codes = TrueTypeCodes();
    if (raster.OpenFile(path) < 0 || raster.Rasterize(codes.data(), codes.size(), pixelSize, spacing) < 0)
        return ERR_FAILED;
    const int32_t width = CGlyphRaster::kWidth, height = raster.m_nHeight;

    char16_t name[MAX_PATH_CHARS];
    // A path "a.ttf" with height 512, pixel size 32 and spacing 2 gives
    // "a.ttf.1024x512.32.2.glyph".
    FormatString(name, u"%s.%dx%d.%d.%d.glyph", path, width, height, int32_t{pixelSize}, int32_t{spacing});
    std::vector<uint8_t> file;
    // The order has to match ReadGlyphFile and ReadGlyphTable: the version, the rectangles in code
    // order, then the header with its three reserved bytes as zeros.
    AppendLE16(file, kGlyphVersion);
    for (const GlyphRect& rect : raster.m_aRects) {
        AppendLEFloat(file, rect.u0);
        AppendLEFloat(file, rect.v0);
        AppendLEFloat(file, rect.u1);
        AppendLEFloat(file, rect.v1);
    }
    AppendLE8(file, pixelSize);
    file.insert(file.end(), 3, 0);
    AppendLEFloat(file, static_cast<float>(width));
    AppendLEFloat(file, static_cast<float>(height));
    CDiskFileStream table(STREAM_WRITE, name);
    if (table.Open() < 0)
        return ERR_FAILED;
    const bool written = table.Write(file.data(), 1, file.size());
    // Close runs whether or not the write succeeded, and a failure of either one fails the call.
    if (table.Close() < 0 || !written)
        return ERR_FAILED;

    // R G B 255 and alpha = coverage; both buffers run bottom-up.
    const size_t pixels = size_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height);
    auto* rgba = static_cast<uint8_t*>(std::malloc(pixels * 4));
    if (!rgba)
        return OutOfMemory();
    for (size_t i = 0; i < pixels; ++i) {
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 255;
        rgba[4 * i + 3] = raster.m_aCoverage[i];
    }
    C3DTextureRaw picture(m_pWorldData);
    // The buffer is handed to picture and not freed here; the Release below follows the save
    // whatever its result.
    picture.Attach(static_cast<uint16_t>(width), static_cast<uint16_t>(height), 32, rgba);
    FormatString(name, u"%s.%dx%d.%d.%d.png", path, width, height, int32_t{pixelSize}, int32_t{spacing});
    const RESULT saved = picture.SaveTextureToFile(name);
    picture.Release();
    return saved < 0 ? ERR_FAILED : 0;
}

// ---- glyph tables ----

RESULT CVorelFont::ReadGlyphTable(CStream* stream)
{
    uint8_t body[kGlyphBodyBytes];
    // The whole body is read before anything is stored, so a short file leaves the tables as they
    // were.
    if (!stream || !m_pGlyphRects || !m_pHeader || !stream->Read(body, 1, sizeof(body)))
        return ERR_FAILED;
    const GlyphHeader header = ReadGlyphHeader(body + FONT_GLYPHS_PER_PAGE * GLYPH_RECT_BYTES);
    // A pixel size of 0 would divide every advance by zero; the generator never writes one.
    if (header.nPixelSize == 0)
        return ERR_FAILED;
    // Entry 33 goes to code 65. The last 32 entries stand for codes 256 to 287, which SetGlyphRect
    // drops.
    for (uint32_t i = 0; i < FONT_GLYPHS_PER_PAGE; ++i)
        SetGlyphRect(kGlyphFirstCode + i, ReadGlyphRect(body + i * GLYPH_RECT_BYTES));
    m_pHeader[0] = header;
    return 0;
}

// Takes ownership of the stream: it is deleted here whether opening or reading worked or not, so
// callers pass a new one and do not keep it. A null stream means that the nothrow new failed.
// Failures of the read function all become ERR_FAILED.
RESULT CVorelFont::ReadSource(CStream* stream, const std::function<RESULT(CStream*)>& read)
{
    if (!stream)
        return OutOfMemory();
    RESULT result = ERR_FAILED;
    if (stream->Open() >= 0) {
        result = read(stream) < 0 ? ERR_FAILED : 0;
        stream->Close();
    }
    delete stream;
    return result;
}

// The version is read separately, so a file of another version is refused before its body is
// touched.
RESULT CVorelFont::ReadGlyphFile(CStream* stream)
{
    uint16_t version = 0;
    if (!ReadField(stream, version) || version != kGlyphVersion)
        return ERR_FAILED;
    return ReadGlyphTable(stream);
}

// A null address is given size 0, whatever size the caller passed.
RESULT CVorelFont::MakeGlyphTableFromAddress(const void* address, uint32_t size)
{
    return ReadSource(new (std::nothrow) CMemoryStream(STREAM_READ, address, address ? size : 0),
                      [this](CStream* stream) { return ReadGlyphFile(stream); });
}

RESULT CVorelFont::LoadGlyphTableFromPacker(PackerFile* packerEntry)
{
    if (!packerEntry)
        return ERR_FAILED;
    return ReadSource(new (std::nothrow) CPakEntryStream(STREAM_READ, packerEntry),
                      [this](CStream* stream) { return ReadGlyphFile(stream); });
}

RESULT CVorelFont::LoadGlyphTableFromFile(const char16_t* path)
{
    if (!path)
        return ERR_FAILED;
    return ReadSource(new (std::nothrow) CDiskFileStream(STREAM_READ, path),
                      [this](CStream* stream) { return ReadGlyphFile(stream); });
}

RESULT CVorelFont::MakeGlyphTextureFromAddress(const void* address, uint32_t size)
{
    if (!m_pObject ||
        m_pObject->MakeTextureFromAddress(FONT_TEXTURE_KIND, FONT_TEXTURE_FLAGS, address, size, 0, nullptr) < 0)
        return ERR_FAILED;
    return 0;
}

RESULT CVorelFont::LoadGlyphTextureFromPacker(PackerFile* packerEntry)
{
    // No entry counts as success and keeps the present texture, unlike LoadGlyphTableFromPacker,
    // which refuses a null entry.
    if (!packerEntry)
        return 0;
    if (!m_pObject || m_pObject->LoadTextureFromPacker(FONT_TEXTURE_KIND, FONT_TEXTURE_FLAGS, packerEntry, 0) < 0)
        return ERR_FAILED;
    return 0;
}

RESULT CVorelFont::LoadGlyphTextureFromFile(const char16_t* path)
{
    if (!m_pObject || m_pObject->LoadTextureFromFile(FONT_TEXTURE_KIND, FONT_TEXTURE_FLAGS, path, 0) < 0)
        return ERR_FAILED;
    return 0;
}

// The texture comes first. If the table then fails, the call fails with the new texture already
// loaded and the old rectangles still in place, so the font has to be loaded again before use.
RESULT CVorelFont::MakeFontGlyphFromAddress(const void* textureAddress, uint32_t textureSize, const void* tableAddress,
                                            uint32_t tableSize)
{
    if (MakeGlyphTextureFromAddress(textureAddress, textureSize) < 0)
        return ERR_FAILED;
    return MakeGlyphTableFromAddress(tableAddress, tableSize) < 0 ? ERR_FAILED : 0;
}

// Either entry may be null, in which case its half is skipped; this allows replacing the texture
// or the table alone.
RESULT CVorelFont::LoadFontGlyphFromPacker(PackerFile* textureEntry, PackerFile* tableEntry)
{
    if (textureEntry && LoadGlyphTextureFromPacker(textureEntry) < 0)
        return ERR_FAILED;
    if (tableEntry && LoadGlyphTableFromPacker(tableEntry) < 0)
        return ERR_FAILED;
    return 0;
}

// Here both halves are required: a null tablePath fails, but only after the texture has been
// loaded.
RESULT CVorelFont::LoadFontGlyphFromFile(const char16_t* texturePath, const char16_t* tablePath)
{
    if (LoadGlyphTextureFromFile(texturePath) < 0)
        return ERR_FAILED;
    return LoadGlyphTableFromFile(tablePath) < 0 ? ERR_FAILED : 0;
}
