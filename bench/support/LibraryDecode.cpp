/*
 * Decodes a PNG or JPEG held in memory into one malloc'd block of rows without padding between
 * them, or gives null when the library reports an error. Each public function owns the decoder
 * state and its cleanup, while a guarded helper makes the calls that can fail and is re-entered by
 * longjmp. Pointers needed after such a jump live in a state struct outside the helper, since a
 * helper's local changed after setjmp would have no dependable value.
 */
#include "bench/support/LibraryDecode.h"

#include <cstddef>
#include <cstdio>
// libjpeg's headers need FILE and size_t declared first.
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

struct MemoryCursor {
    const uint8_t* data;
    size_t size;
    size_t at;
};

void ReadMemory(png_structp png, png_bytep out, size_t length)
{
    auto* m = static_cast<MemoryCursor*>(png_get_io_ptr(png));
    // at never exceeds size, so the subtraction cannot wrap as at + length could. With size 100
    // and at 96, a request for 8 bytes fails because only 4 remain. png_error does not return.
    if (length > m->size - m->at)
        png_error(png, "short");
    std::memcpy(out, m->data + m->at, length);
    m->at += length;
}

struct PngFloorState {
    MemoryCursor cursor;
    png_structp png;
    png_infop info;
    uint8_t* pixels;
    png_bytep* rows;
};

// Holds nothing with a destructor, for libpng's longjmp.
bool PngFloorGuarded(PngFloorState* s)
{
    // Must be set before the first read, as any later png_error lands here. What was allocated by
    // then stays in the state for PngFloor to free.
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    png_set_read_fn(s->png, &s->cursor, ReadMemory);
    png_read_info(s->png, s->info);
    const png_uint_32 height = png_get_image_height(s->png, s->info);
    const size_t rowBytes = png_get_rowbytes(s->png, s->info);
    s->pixels = static_cast<uint8_t*>(std::malloc(rowBytes * height));
    s->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!s->pixels || !s->rows)
        return false;
    for (png_uint_32 y = 0; y < height; ++y)
        s->rows[y] = s->pixels + y * rowBytes;
    // Needs the whole row table at once, because an interlaced picture is gone over in several
    // passes.
    png_read_image(s->png, s->rows);
    png_read_end(s->png, nullptr);
    return true;
}

} // namespace

uint8_t* PngFloor(const std::vector<uint8_t>& file)
{
    PngFloorState s{{file.data(), file.size(), 0}, nullptr, nullptr, nullptr, nullptr};
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    s.info = s.png ? png_create_info_struct(s.png) : nullptr;
    const bool ok = s.info && PngFloorGuarded(&s);
    // Accepts pointers that are still null, so this also serves when creating either struct
    // failed.
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    std::free(s.rows);
    if (!ok) {
        std::free(s.pixels);
        return nullptr;
    }
    return s.pixels;
}

namespace {

struct JpegFloorError {
    // Must stay the first member: JpegFloorExit casts the library's pointer to it back to the
    // whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] void JpegFloorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegFloorError*>(cinfo->err)->jump, 1); }

struct JpegFloorState {
    jpeg_decompress_struct cinfo;
    JpegFloorError error;
    uint8_t* pixels;
};

bool JpegFloorGuarded(JpegFloorState* s, const std::vector<uint8_t>* file)
{
    // The error handler goes in before jpeg_create_decompress, which can itself report an error.
    s->cinfo.err = jpeg_std_error(&s->error.pub);
    s->error.pub.error_exit = JpegFloorExit;
    if (setjmp(s->error.jump))
        return false;
    jpeg_create_decompress(&s->cinfo);
    jpeg_mem_src(&s->cinfo, file->data(), static_cast<unsigned long>(file->size()));
    jpeg_read_header(&s->cinfo, TRUE);
    jpeg_start_decompress(&s->cinfo);
    const size_t rowBytes = static_cast<size_t>(s->cinfo.output_width) * s->cinfo.output_components;
    s->pixels = static_cast<uint8_t*>(std::malloc(rowBytes * s->cinfo.output_height));
    if (!s->pixels)
        return false;
    while (s->cinfo.output_scanline < s->cinfo.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out anew on
        // each pass.
        JSAMPROW row = s->pixels + s->cinfo.output_scanline * rowBytes;
        jpeg_read_scanlines(&s->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&s->cinfo);
    return true;
}

} // namespace

uint8_t* JpegFloor(const std::vector<uint8_t>& file)
{
    // Zeroed memory leaves pixels null and lets jpeg_destroy_decompress run even if creation
    // failed early.
    auto* s = static_cast<JpegFloorState*>(std::calloc(1, sizeof(JpegFloorState)));
    if (!s)
        return nullptr;
    const bool ok = JpegFloorGuarded(s, &file);
    jpeg_destroy_decompress(&s->cinfo);
    uint8_t* pixels = s->pixels;
    if (!ok) {
        std::free(pixels);
        pixels = nullptr;
    }
    std::free(s);
    return pixels;
}
