/*
 * Builds a font without any asset file: glyph rectangles first, then the header, then a texture
 * handed to the font's object.
 */
#include "tests/support/TestFont.h"

#include <vector>

#include "core/World.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"

// Code 65 is column 1, row 4, giving {0.0625, 0.25, 0.125, 0.3125}. Rows wrap too, so code 256
// gets the cell of code 0.
GlyphRect TestFontRect(uint32_t code)
{
    const float cell = 1.0f / 16.0f;
    const auto column = static_cast<float>(code % 16), row = static_cast<float>((code / 16) % 16);
    return {column * cell, row * cell, (column + 1.0f) * cell, (row + 1.0f) * cell};
}

RESULT MakeTestFont(CVorelFont& font, uint32_t createFlags, uint32_t maxChars)
{
    if (font.Create(createFlags, maxChars) < 0)
        return ERR_FAILED;
    for (uint32_t code = 0; code < FONT_GLYPHS_PER_PAGE; ++code)
        font.SetGlyphRect(code, TestFontRect(code));
    font.m_pHeader[0] = GlyphHeader{};
    font.m_pHeader[0].nPixelSize = TEST_FONT_PIXEL_SIZE;
    font.m_pHeader[0].fTextureWidth = TEST_FONT_TEXTURE_SIDE;
    font.m_pHeader[0].fTextureHeight = TEST_FONT_TEXTURE_SIDE;

    // The font's object exists only once Create has succeeded, so the texture comes after it.
    C3DEngine* engine = font.m_pObject->m_p3DEngine;
    C3DTexture* texture = engine->CreateTexture(FONT_TEXTURE_KIND, FONT_TEXTURE_FLAGS);
    if (!texture)
        return ERR_FAILED;
    const std::vector<uint8_t> coverage(size_t{TEST_FONT_TEXTURE_SIDE} * TEST_FONT_TEXTURE_SIDE, 255);
    if (texture->Create(TEST_FONT_TEXTURE_SIDE, TEST_FONT_TEXTURE_SIDE, 8, coverage.data(), nullptr) < 0 ||
        font.m_pObject->AdoptGroupTexture(texture, 0, 0) < 0) {
        // Until AdoptGroupTexture succeeds the texture belongs to this function, so either failure
        // must destroy it here.
        engine->DestroyTexture(texture);
        return ERR_FAILED;
    }
    return 0;
}
