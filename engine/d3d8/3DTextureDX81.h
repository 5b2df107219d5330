// The Direct3D 8 texture: one managed level of exactly the picture's size (A8L8 for 8- and 16-bit
// pictures, X8R8G8B8 for 24, A8R8G8B8 for 32), applied to a stage with the blend, combiner,
// addressing and filter states its flags ask for.
#pragma once

#include <cstdint>

#include "engine/render/3DTexture.h"
#include "platform/d3d8/D3D8Resource.h"

// The texel format of a picture depth; D3DFMT_UNKNOWN for a depth no texture is made of.
D3DFORMAT DX81TextureFormat(uint8_t bpp);

class C3DTextureDX81 : public C3DTexture {
public:
    using C3DTexture::C3DTexture;
    ~C3DTextureDX81() override;

    RESULT Release() override;
    void Apply(uint32_t renderFlags, int32_t stage) override;
    void Bind(int32_t stage) override;
    // The back buffer as drawn so far, resampled into this texture; the arguments are not used.
    RESULT CopyFromScreen(bool subImage, bool screenSize, bool luminance, int32_t stage) override;
    // The texel under (u, v), coordinates clamped to the texture; 0 without a device texture.
    uint32_t GetPixel(float u, float v) override;
    // Pixels are rows bottom-up: R, G, B(, A) bytes, or 8-bit values, or 16-bit luminance-alpha
    // pairs. An 8-bit picture of a TEXTURE_ALPHA texture is coverage: white with that alpha.
    RESULT Create(uint16_t width, uint16_t height, uint8_t bpp, const uint8_t* pixels, const char16_t* name) override;

    IDirect3DTexture8* m_pTexture = nullptr;

private:
    void ReleaseTexture();
    bool IsCoverage() const { return m_nBpp == 8 && (m_dwFlags & TEXTURE_ALPHA); }
};
