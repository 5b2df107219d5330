#include <png.h>

#include <csetjmp>
#include <cstdlib>

#include "engine/media/3DTextureRaw.h"
#include "engine/media/PictureDecoders.h"
#include "engine/media/PictureSource.h"

namespace {

// Everything the guarded part changes lives here rather than in its frame, so that a longjmp
// back into it finds the values as they were last written.
struct PngReadState {
    CPictureSource* source = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bpp = 0;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromSource(png_structp png, png_bytep data, size_t length)
{
    auto* source = static_cast<CPictureSource*>(png_get_io_ptr(png));
    if (!source->Read(data, length))
        png_error(png, "the picture data ends early");
}

int ChannelsOf(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 0;
    }
}

// libpng reports errors by longjmp to here: this frame holds nothing with a destructor.
RESULT ReadGuarded(PngReadState* s)
{
    if (setjmp(png_jmpbuf(s->png)))
        return ERR_FAILED;

    png_structp png = s->png;
    png_infop info = s->info;
    png_set_read_fn(png, s->source, ReadFromSource);
    png_set_sig_bytes(png, 1);
    png_set_user_limits(png, PICTURE_MAX_SIDE, PICTURE_MAX_SIDE);
    // Only IHDR, PLTE, tRNS, IDAT and IEND make the pixels; every other chunk is skipped unread.
    // libpng only warns about a chunk longer than its limit, and some handlers (sPLT, iCCP,
    // the texts) would then allocate and clear a buffer of whatever length the file claims.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Checksums would stop nearly every mutated input before the decoder proper.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
#endif
    png_read_info(png, info);

    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    // Must come before the update, or libpng switches it on late with a warning.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &type, nullptr, nullptr, nullptr);
    const int channels = ChannelsOf(type);
    size_t bytes = 0;
    if (channels == 0 || depth != 8 || !PictureByteSize(width, height, channels * 8u, &bytes))
        return ERR_FAILED;
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    if (png_get_rowbytes(png, info) != rowBytes)
        return ERR_FAILED;

    s->pixels = static_cast<uint8_t*>(std::malloc(bytes));
    s->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!s->pixels || !s->rows)
        return ERR_OUT_OF_MEMORY;
    for (uint32_t k = 0; k < height; ++k)
        s->rows[k] = BottomUpRow(s->pixels, rowBytes, height, k);
    png_read_image(png, s->rows);
    png_read_end(png, nullptr);

    s->width = width;
    s->height = height;
    s->bpp = static_cast<uint8_t>(channels * 8);
    return ERR_OK;
}

} // namespace

RESULT DecodePNG(CPictureSource& source, DecodedPicture* out)
{
    // Only the first byte of the signature is checked here; libpng checks the others.
    png_byte first = 0;
    if (!source.Read(&first, 1) || png_sig_cmp(&first, 0, 1) != 0)
        return ERR_FAILED;

    PngReadState state;
    state.source = &source;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!state.png)
        return ERR_FAILED;
    state.info = png_create_info_struct(state.png);
    RESULT result = ERR_FAILED;
    if (state.info)
        result = ReadGuarded(&state);
    png_destroy_read_struct(&state.png, state.info ? &state.info : nullptr, nullptr);
    std::free(state.rows);
    if (Failed(result)) {
        std::free(state.pixels);
        return result;
    }
    out->pixels = state.pixels;
    out->width = state.width;
    out->height = state.height;
    out->bpp = state.bpp;
    return ERR_OK;
}
