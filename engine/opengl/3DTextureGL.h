// The OpenGL texture: a GL texture name with its mipmaps built from the decoded picture, applied
// per texture unit with the blend and environment state its flags ask for.
#pragma once

#include <cstdint>

#include "engine/render/3DTexture.h"

class C3DTextureGL : public C3DTexture {
public:
    using C3DTexture::C3DTexture;
    ~C3DTextureGL() override;

    RESULT Release() override;
    void Apply(uint32_t renderFlags, int32_t stage) override;
    void Bind(int32_t stage) override;
    RESULT CopyFromScreen(bool subImage, bool screenSize, bool luminance, int32_t stage) override;
    // Pixels are rows bottom-up in R, G, B(, A) order, uploaded as they are. 8, 16, 24 and 32 bits.
    RESULT Create(uint16_t width, uint16_t height, uint8_t bpp, const uint8_t* pixels, const char16_t* name) override;

    uint32_t m_nTextureId = 0;

private:
    void DeleteName();
};
