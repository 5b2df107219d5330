/*
 * Turns a bottom-up picture into a PNG file held in a byte vector. EncodePNG checks the size,
 * builds a table of row pointers from the top row down and creates the libpng structures, then
 * WriteGuarded runs the library. Output arrives through WriteToVector, and an error jumps back
 * into WriteGuarded, so EncodePNG frees everything on either path.
 */
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <new>

#include "engine/media/3DTextureRaw.h"
#include "engine/media/PictureDecoders.h"

namespace {

// Owned by EncodePNG, outside the frame that longjmp returns to, so the pointers are still valid
// for cleanup after an error.
struct PngWriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t>* out = nullptr;
    png_bytep* rows = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    int colorType = 0;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnPngWarning(png_structp, png_const_charp) {}

// Turns an allocation failure into false, since an exception must not travel through libpng's C
// frames. The caller raises png_error only after this has returned, so the longjmp skips no
// handler or destructor.
bool Append(std::vector<uint8_t>* out, const uint8_t* data, size_t length) noexcept
{
    try {
        out->insert(out->end(), data, data + length);
        return true;
    } catch (...) {
        return false;
    }
}

void WriteToVector(png_structp png, png_bytep data, size_t length)
{
    if (!Append(static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png)), data, length))
        png_error(png, "out of memory");
}

// Given explicitly because libpng would replace a null flush callback with its own, which treats
// the io pointer as a FILE.
void FlushNothing(png_structp) {}

// libpng reports errors by longjmp to here: this frame holds nothing with a destructor.
RESULT WriteGuarded(PngWriteState* s)
{
    if (setjmp(png_jmpbuf(s->png)))
        return ERR_FAILED;
    png_set_write_fn(s->png, s->out, WriteToVector, FlushNothing);
    png_set_IHDR(s->png, s->info, s->width, s->height, 8, s->colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s->png, s->info);
    png_write_image(s->png, s->rows);
    png_write_end(s->png, nullptr);
    return ERR_OK;
}

int ColorTypeOf(uint8_t bpp)
{
    switch (bpp) {
    case 8:
        return PNG_COLOR_TYPE_GRAY;
    case 16:
        return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 24:
        return PNG_COLOR_TYPE_RGB;
    default:
        // Only 32 gets here, as PictureByteSize has already refused other depths.
        return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

} // namespace

RESULT EncodePNG(uint32_t width, uint32_t height, uint8_t bpp, const uint8_t* pixels, std::vector<uint8_t>* out)
{
    size_t bytes = 0;
    if (!pixels || !out || !PictureByteSize(width, height, bpp, &bytes))
        return ERR_FAILED;
    const size_t rowBytes = static_cast<size_t>(width) * (bpp / 8);

    PngWriteState state;
    state.out = out;
    state.width = width;
    state.height = height;
    state.colorType = ColorTypeOf(bpp);
    state.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!state.rows)
        return ERR_OUT_OF_MEMORY;
    // The file's top row is the picture's top row, which is the last row in memory.
    for (uint32_t k = 0; k < height; ++k)
        state.rows[k] = BottomUpRow(const_cast<uint8_t*>(pixels), rowBytes, height, k);

    RESULT result = ERR_FAILED;
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (state.png) {
        state.info = png_create_info_struct(state.png);
        if (state.info)
            result = WriteGuarded(&state);
        png_destroy_write_struct(&state.png, state.info ? &state.info : nullptr);
    }
    std::free(state.rows);
    // An error can strike after some chunks were appended, so the partial file is dropped.
    if (Failed(result))
        out->clear();
    return result;
}
