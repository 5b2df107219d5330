/*
 * Decodes TGA data with 24 or 32 bits per pixel, plain or run-length packed, into one tightly
 * packed block of pixels. DecodeTGA matches the start of the header against two fixed patterns,
 * checks the size, then reads the pixels directly or through ReadRunLength and reorders the colour
 * bytes in place. The output record is written only on success; each failure leaves it untouched
 * and frees the block if there was one.
 */
#include <cstdlib>
#include <cstring>

#include "core/LittleEndian.h"
#include "engine/media/3DTextureRaw.h"
#include "engine/media/PictureDecoders.h"
#include "engine/media/PictureSource.h"

namespace {

// No image ID, no colour map, origin (0, 0); only the image type differs.
constexpr uint8_t kUncompressed[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kRunLength[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// TGA stores blue first, so bytes 0 and 2 change places; a fourth byte, present at 32 bits, stays
// where it is.
void SwapRedAndBlue(uint8_t* pixels, size_t count, size_t pixelBytes)
{
    for (size_t i = 0; i < count; ++i, pixels += pixelBytes) {
        const uint8_t blue = pixels[0];
        pixels[0] = pixels[2];
        pixels[2] = blue;
    }
}

bool ReadRunLength(CPictureSource& source, uint8_t* pixels, size_t pixelCount, size_t pixelBytes)
{
    size_t filled = 0;
    uint8_t* at = pixels;
    while (filled < pixelCount) {
        uint8_t packet;
        if (!source.Read(&packet, 1))
            return false;
        // Values from 128 up repeat one stored pixel, lower ones announce literal pixels: 130
        // means 3 copies, 2 means 3 separate pixels. The count is therefore 1 to 128, never 0, and
        // the loop always advances.
        const size_t count = packet >= 128 ? packet - 127u : packet + 1u;
        // Comparing with the room left, rather than adding first, cannot overflow; a packet that
        // would run past the last pixel fails the whole picture.
        if (count > pixelCount - filled)
            return false;
        if (packet >= 128) {
            if (!source.Read(at, pixelBytes))
                return false;
            for (size_t i = 1; i < count; ++i)
                std::memcpy(at + i * pixelBytes, at, pixelBytes);
        } else if (!source.Read(at, count * pixelBytes)) {
            return false;
        }
        at += count * pixelBytes;
        filled += count;
    }
    return true;
}

} // namespace

RESULT DecodeTGA(CPictureSource& source, DecodedPicture* out)
{
    uint8_t header[18];
    if (!source.Read(header, sizeof(header)))
        return ERR_FAILED;
    const bool runLength = std::memcmp(header, kRunLength, 12) == 0;
    if (!runLength && std::memcmp(header, kUncompressed, 12) != 0)
        return ERR_FAILED;
    const uint32_t width = ReadLE16(header + 12);
    const uint32_t height = ReadLE16(header + 14);
    const uint32_t bpp = header[16];
    size_t bytes = 0;
    if ((bpp != 24 && bpp != 32) || !PictureByteSize(width, height, bpp, &bytes))
        return ERR_FAILED;
    const size_t pixelBytes = bpp / 8;
    const size_t pixelCount = static_cast<size_t>(width) * height;
    // Data shorter than the header asks for is refused before the pixels are allocated: a
    // packet fills at most 128 pixels and takes at least one pixel and its count byte.
    const uint64_t leastData = runLength ? (pixelCount + 127) / 128 * (pixelBytes + 1) : bytes;
    // For example, 200 run-length pixels at 24 bits need at least 2 packets of 4 bytes, so 8 bytes
    // must be left.
    if (source.Left() < leastData)
        return ERR_FAILED;

    auto* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (!pixels)
        return ERR_OUT_OF_MEMORY;
    const bool read = runLength ? ReadRunLength(source, pixels, pixelCount, pixelBytes) : source.Read(pixels, bytes);
    if (!read) {
        std::free(pixels);
        return ERR_FAILED;
    }
    SwapRedAndBlue(pixels, pixelCount, pixelBytes);
    // Ownership of the block passes to the caller here; it came from malloc, so free is its
    // counterpart.
    out->pixels = pixels;
    out->width = width;
    out->height = height;
    out->bpp = static_cast<uint8_t>(bpp);
    return ERR_OK;
}
