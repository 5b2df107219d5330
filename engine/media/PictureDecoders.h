// The picture decoders behind C3DTextureRaw. Each delivers the bottom-up layout of
// C3DTextureRaw in a malloc buffer, and on failure leaves no buffer behind.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Result.h"

class CPictureSource;

struct DecodedPicture {
    uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bpp = 0;
};

// ERR_FAILED for bad or truncated data, ERR_OUT_OF_MEMORY when the pixels cannot be allocated.
RESULT DecodeTGA(CPictureSource& source, DecodedPicture* out);
RESULT DecodePNG(CPictureSource& source, DecodedPicture* out);
RESULT DecodeJPEG(CPictureSource& source, DecodedPicture* out);
RESULT DecodeRAW(CPictureSource& source, DecodedPicture* out);

// The PNG file of a bottom-up picture, its top row (the last in memory) first.
RESULT EncodePNG(uint32_t width, uint32_t height, uint8_t bpp, const uint8_t* pixels, std::vector<uint8_t>* out);
