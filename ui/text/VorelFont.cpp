#include "ui/text/VorelFont.h"

CVorelFont::~CVorelFont() { FreeTables(); }

RESULT CVorelFont::CreateFromFont(CVorelFont*, uint32_t) { return ERR_FAILED; }
RESULT CVorelFont::Create(uint32_t, uint32_t) { return ERR_FAILED; }
RESULT CVorelFont::Release() { FreeTables(); return 0; }
CVector3* CVorelFont::DrawText(CVector3* out, const char16_t*, const CVector3* position, uint32_t, uint32_t, float,
                               float sizeY, const CVector3*, const void*, uint32_t)
{
    *out = CVector3(position->x, position->y + sizeY, 0.0f);
    return out;
}
CVector3* CVorelFont::FillBatch(CVector3* out, const char16_t*, float, CVector3* pen, uint32_t, uint32_t, float, float,
                                const CVector3*, const void*, uint32_t)
{
    *out = *pen;
    return out;
}
RESULT CVorelFont::DrawBatch(uint32_t, const void*, uint32_t) { return 0; }
RESULT CVorelFont::MakeTextureFromAddress(const CParameterReader*, const char16_t*, const void*, uint32_t)
{
    return ERR_FAILED;
}
RESULT CVorelFont::LoadTextureFromPacker(const CParameterReader*, PackerFile*) { return ERR_FAILED; }
RESULT CVorelFont::LoadTextureFromFile(const CParameterReader*, const char16_t*) { return ERR_FAILED; }
RESULT CVorelFont::MakeFontTTFFromAddress(const char16_t*, const void*, uint32_t, uint8_t, uint8_t)
{
    return ERR_FAILED;
}
RESULT CVorelFont::LoadFontTTFFromPacker(PackerFile*, uint8_t, uint8_t) { return ERR_FAILED; }
RESULT CVorelFont::LoadFontTTFFromFile(const char16_t*, uint8_t, uint8_t) { return ERR_FAILED; }
RESULT CVorelFont::MakeGlyphFileFromTTF(const char16_t*, uint8_t, uint8_t) { return ERR_FAILED; }
RESULT CVorelFont::MakeFontGlyphFromAddress(const void*, uint32_t, const void*, uint32_t) { return ERR_FAILED; }
RESULT CVorelFont::MakeGlyphTextureFromAddress(const void*, uint32_t) { return ERR_FAILED; }
RESULT CVorelFont::MakeGlyphTableFromAddress(const void*, uint32_t) { return ERR_FAILED; }
RESULT CVorelFont::LoadFontGlyphFromPacker(PackerFile*, PackerFile*) { return ERR_FAILED; }
RESULT CVorelFont::LoadGlyphTextureFromPacker(PackerFile*) { return ERR_FAILED; }
RESULT CVorelFont::LoadGlyphTableFromPacker(PackerFile*) { return ERR_FAILED; }
RESULT CVorelFont::LoadFontGlyphFromFile(const char16_t*, const char16_t*) { return ERR_FAILED; }
RESULT CVorelFont::LoadGlyphTextureFromFile(const char16_t*) { return ERR_FAILED; }
RESULT CVorelFont::LoadGlyphTableFromFile(const char16_t*) { return ERR_FAILED; }
CVector3* CVorelFont::MeasureText(CVector3* out, const char16_t*, float, float sizeY)
{
    *out = CVector3(0.0f, sizeY, 0.0f);
    return out;
}
CVector3* CVorelFont::AlignText(CVector3* out, const CVector3* position, uint32_t, const CVector3*)
{
    *out = *position;
    return out;
}
uint32_t CVorelFont::WrapText(float, float, const char16_t*, char16_t* destination, size_t capacity, float, char16_t,
                              const char16_t*, const char16_t*, bool)
{
    if (capacity)
        destination[0] = 0;
    return 0;
}
C3DTexture* CVorelFont::GetTexture(int32_t) { return nullptr; }
RESULT CVorelFont::ReadGlyphTable(CStream*) { return ERR_FAILED; }
bool CVorelFont::HitTestText(const char16_t*, const CVector3*, uint32_t, const CVector3*, const CVector3*, float)
{
    return false;
}
void CVorelFont::SetGlyphRect(uint32_t, const GlyphRect&) {}
float CVorelFont::Advance(const GlyphRect&, const GlyphHeader&, float) { return 0.0f; }
const GlyphRect* CVorelFont::Glyph(uint32_t) const { return nullptr; }
RESULT CVorelFont::MakeMesh(uint32_t, uint32_t, uint32_t) { return ERR_FAILED; }
void CVorelFont::SetBatchMatrix(uint32_t, const void*) {}
uint32_t CVorelFont::Highlight(uint32_t color) { return color; }
bool CVorelFont::HitText(const char16_t*, uint32_t, const CVector3*, const CVector3*, float, float, CVector3*)
{
    return false;
}
RESULT CVorelFont::AdoptTexture(C3DTexture*) { return ERR_FAILED; }
void CVorelFont::FreeTables()
{
    delete[] m_pGlyphRects;
    delete m_pHeader;
    m_pGlyphRects = nullptr;
    m_pHeader = nullptr;
    m_nGlyphRects = 0;
}
