#include "ui/text/VorelFontCharset.h"

CVorelFontCharset::~CVorelFontCharset() {}
RESULT CVorelFontCharset::CreateFromFont(CVorelFont*, uint32_t) { return ERR_FAILED; }
RESULT CVorelFontCharset::Create(uint32_t, uint32_t) { return ERR_FAILED; }
RESULT CVorelFontCharset::Release() { return CVorelFont::Release(); }
CVector3* CVorelFontCharset::FillBatch(CVector3* out, const char16_t* text, float lineStartX, CVector3* pen,
                                       uint32_t flags, uint32_t vertexColor, float sizeX, float sizeY,
                                       const CVector3* hitPoint, const void* extra, uint32_t stride)
{
    return CVorelFont::FillBatch(out, text, lineStartX, pen, flags, vertexColor, sizeX, sizeY, hitPoint, extra,
                                 stride);
}
CVector3* CVorelFontCharset::MeasureText(CVector3* out, const char16_t* text, float sizeX, float sizeY)
{
    return CVorelFont::MeasureText(out, text, sizeX, sizeY);
}
CVector3* CVorelFontCharset::AlignText(CVector3* out, const CVector3* position, uint32_t flags,
                                       const CVector3* extent)
{
    return CVorelFont::AlignText(out, position, flags, extent);
}
uint32_t CVorelFontCharset::WrapTextCharset(float, float, const char16_t*, char16_t* destination, size_t capacity,
                                            float, char16_t, const char16_t*, const char16_t*)
{
    if (capacity)
        destination[0] = 0;
    return 0;
}
RESULT CVorelFontCharset::MakeFontCharsetFromAddress(const void*, uint32_t) { return ERR_FAILED; }
RESULT CVorelFontCharset::LoadFontCharsetFromPacker(PackerFile*) { return ERR_FAILED; }
RESULT CVorelFontCharset::LoadFontCharsetFromFile(const char16_t*) { return ERR_FAILED; }
RESULT CVorelFontCharset::LoadTexturesCharset(C3DTexture**, int32_t) { return ERR_FAILED; }
void CVorelFontCharset::Reserved(uintptr_t) {}
void CVorelFontCharset::ConvertIndexedToUnicode(char16_t*) {}
RESULT CVorelFontCharset::ReadCharset(CStream*) { return ERR_FAILED; }
