/*
 * Reads a headerless 256 x 256 picture of 24 bits straight into a malloc buffer, which passes to
 * the caller on success.
 */
#include <cstdlib>

#include "engine/media/PictureDecoders.h"
#include "engine/media/PictureSource.h"

namespace {

constexpr uint32_t kRawSide = 256;
constexpr size_t kRawBytes = kRawSide * kRawSide * 3;

} // namespace

RESULT DecodeRAW(CPictureSource& source, DecodedPicture* out)
{
    // The size is the only format check: 256 * 256 * 3 = 196608 bytes exactly.
    if (source.Size() != kRawBytes)
        return ERR_FAILED;
    auto* pixels = static_cast<uint8_t*>(std::malloc(kRawBytes));
    if (!pixels)
        return ERR_OUT_OF_MEMORY;
    if (!source.Read(pixels, kRawBytes)) {
        std::free(pixels);
        return ERR_FAILED;
    }
    out->pixels = pixels;
    out->width = kRawSide;
    out->height = kRawSide;
    out->bpp = 24;
    return ERR_OK;
}
