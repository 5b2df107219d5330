#include <cstddef>
#include <cstdio>
// libjpeg's headers need FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

#include "engine/media/3DTextureRaw.h"
#include "engine/media/PictureDecoders.h"
#include "engine/media/PictureSource.h"

namespace {

constexpr size_t kStreamChunk = 4096;
// Far beyond any real encoder's scan script, and it stops crafted files that would make
// thousands of passes over the whole picture.
constexpr int kMaxScans = 1000;
// libjpeg's own working memory (progressive coefficients above all), which the side limit
// alone does not bound.
constexpr long kMaxWorkingMemory = 1L << 30;

const JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

// The library's source manager first, so that its pointer is also a pointer to the whole.
struct JPEGSource {
    jpeg_source_mgr pub;
    CPictureSource* stream;
    int64_t endOffset;  // the data size of a stream; -1 for a memory block
    uint64_t delivered; // bytes handed to the library so far
    JOCTET* buffer;     // refill buffer of a stream, with room for a made-up end marker
    size_t length;
    boolean startOfFile;
    bool endFaked; // the data ran out and the library was given a made-up end marker
};

struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    bool dataShort; // a scan needed more bits than its data held, and the library made up zeros
};

struct JpegProgress {
    jpeg_progress_mgr pub;
    uint32_t scannedComponents; // bit i: component i has had a scan
};

// Everything the guarded part changes lives here, so a longjmp back finds it as last written.
struct JpegDecodeState {
    jpeg_decompress_struct cinfo;
    JpegErrorManager error;
    JpegProgress progress;
    JPEGSource source;
    uint8_t* pixels;
    uint32_t width;
    uint32_t height;
    uint8_t bpp;
};

JPEGSource* SourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<JPEGSource*>(cinfo->src); }

// The standard manager would end the process; this one returns to the decoder.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1); }

void OutputMessage(j_common_ptr) {}

// Warnings are only looked at, never shown.
void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER)
        reinterpret_cast<JpegErrorManager*>(cinfo->err)->dataShort = true;
}

// The library calls this at least once in every scan it reads.
void WatchScans(j_common_ptr common)
{
    if (!common->is_decompressor)
        return;
    auto* const cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->input_scan_number > kMaxScans)
        ERREXIT(cinfo, JERR_BAD_SCAN_SCRIPT);
    auto* progress = reinterpret_cast<JpegProgress*>(cinfo->progress);
    for (int i = 0; i < cinfo->comps_in_scan; ++i)
        progress->scannedComponents |= 1u << cinfo->cur_comp_info[i]->component_index;
}

void InitSource(j_decompress_ptr cinfo) { SourceOf(cinfo)->startOfFile = TRUE; }

void TermSource(j_decompress_ptr) {}

// Past the end of the data there is only a made-up end-of-image marker, so the library always
// stops. Where only the end marker was missing, the picture is whole (see CutShort).
void SupplyFakeEnd(j_decompress_ptr cinfo, JPEGSource* src)
{
    if (src->startOfFile)
        ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kFakeEndOfImage;
    src->pub.bytes_in_buffer = sizeof(kFakeEndOfImage);
    src->endFaked = true;
}

boolean FillFromStream(j_decompress_ptr cinfo)
{
    JPEGSource* src = SourceOf(cinfo);
    // Never beyond the end offset: an archive goes on with the next entry after it.
    const uint64_t left = static_cast<uint64_t>(src->endOffset) - src->delivered;
    const size_t want = left < kStreamChunk ? static_cast<size_t>(left) : kStreamChunk;
    const size_t got = want ? src->stream->ReadSome(src->buffer, want) : 0;
    if (got == 0) {
        SupplyFakeEnd(cinfo, src);
    } else {
        src->delivered += got;
        src->pub.next_input_byte = src->buffer;
        src->pub.bytes_in_buffer = got;
    }
    src->startOfFile = FALSE;
    return TRUE;
}

boolean FillFromMemory(j_decompress_ptr cinfo)
{
    JPEGSource* src = SourceOf(cinfo);
    if (src->startOfFile && src->stream->Size() > 0) {
        src->pub.next_input_byte = src->stream->Block();
        src->pub.bytes_in_buffer = static_cast<size_t>(src->stream->Size());
        src->delivered = src->stream->Size();
    } else {
        SupplyFakeEnd(cinfo, src);
    }
    src->startOfFile = FALSE;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count)
{
    JPEGSource* src = SourceOf(cinfo);
    if (count <= 0)
        return;
    while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
        count -= static_cast<long>(src->pub.bytes_in_buffer);
        src->pub.fill_input_buffer(cinfo);
        // Nothing is left to skip over: let the library find the made-up end marker.
        if (src->endFaked)
            return;
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void InstallSource(JpegDecodeState* s, CPictureSource* stream)
{
    JPEGSource& src = s->source;
    src.stream = stream;
    src.pub.init_source = InitSource;
    src.pub.skip_input_data = SkipInput;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = TermSource;
    src.pub.bytes_in_buffer = 0;
    src.pub.next_input_byte = nullptr;
    if (stream->IsMemory()) {
        src.pub.fill_input_buffer = FillFromMemory;
        src.endOffset = -1;
    } else {
        src.pub.fill_input_buffer = FillFromStream;
        src.endOffset = static_cast<int64_t>(stream->Size());
        src.length = kStreamChunk + 2;
        src.buffer = static_cast<JOCTET*>(
            s->cinfo.mem->alloc_small(reinterpret_cast<j_common_ptr>(&s->cinfo), JPOOL_PERMANENT, src.length));
    }
    s->cinfo.src = &src.pub;
}

// Whether the data ran out before the picture did. The made-up end marker alone does not tell:
// libjpeg reads ahead a whole row of blocks (a progressive picture: every scan) before it hands
// out a scanline, so the marker is needed just as early when only the real one is missing; and
// it fills whatever is missing, so every scanline arrives either way. The picture is whole when
// no scan ran out of bits inside its data and every scan it needed came: every component, and
// in a progressive picture every bit of every coefficient. Valid until jpeg_finish_decompress.
bool CutShort(const JpegDecodeState* s)
{
    if (!s->source.endFaked)
        return false;
    if (s->error.dataShort)
        return true;
    const jpeg_decompress_struct& cinfo = s->cinfo;
    if (cinfo.progressive_mode) {
        for (int c = 0; c < cinfo.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (cinfo.coef_bits[c][k] != 0)
                    return true;
        return false;
    }
    return s->progress.scannedComponents != (1u << cinfo.num_components) - 1;
}

// libjpeg reports errors by longjmp to here: this frame holds nothing with a destructor.
RESULT DecodeGuarded(JpegDecodeState* s, CPictureSource* stream)
{
    s->cinfo.err = jpeg_std_error(&s->error.pub);
    s->error.pub.error_exit = ErrorExit;
    s->error.pub.output_message = OutputMessage;
    s->error.pub.emit_message = EmitMessage;
    if (setjmp(s->error.jump))
        return ERR_FAILED;

    jpeg_create_decompress(&s->cinfo);
    s->cinfo.mem->max_memory_to_use = kMaxWorkingMemory;
    s->progress.pub.progress_monitor = WatchScans;
    s->cinfo.progress = &s->progress.pub;
    InstallSource(s, stream);

    // A memory block must hold an image; from a stream a tables-only file is refused below.
    if (jpeg_read_header(&s->cinfo, stream->IsMemory() ? TRUE : FALSE) != JPEG_HEADER_OK)
        return ERR_FAILED;
    WatchScans(reinterpret_cast<j_common_ptr>(&s->cinfo)); // the header ends with the first scan's
    size_t bytes = 0;
    if (!PictureByteSize(s->cinfo.image_width, s->cinfo.image_height, 8, &bytes))
        return ERR_FAILED;
    // Grey stays grey and colour becomes R G B; CMYK and YCCK would pass for R G B A.
    if (s->cinfo.out_color_space != JCS_GRAYSCALE && s->cinfo.out_color_space != JCS_RGB)
        return ERR_FAILED;
    jpeg_start_decompress(&s->cinfo);

    const uint32_t components = static_cast<uint32_t>(s->cinfo.output_components);
    const uint32_t width = s->cinfo.output_width;
    const uint32_t height = s->cinfo.output_height;
    if ((components != 1 && components != 3) || !PictureByteSize(width, height, components * 8, &bytes))
        return ERR_FAILED;
    // Not cleared: a success writes every row, and a failure frees the buffer unread.
    s->pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (!s->pixels)
        return ERR_OUT_OF_MEMORY;
    const size_t rowBytes = static_cast<size_t>(width) * components;
    while (s->cinfo.output_scanline < height) {
        if (CutShort(s))
            return ERR_FAILED;
        JSAMPROW row = BottomUpRow(s->pixels, rowBytes, height, s->cinfo.output_scanline);
        if (jpeg_read_scanlines(&s->cinfo, &row, 1) != 1)
            return ERR_FAILED;
    }
    // Every scan has been read by now: what is left before the end marker holds no picture data.
    if (CutShort(s))
        return ERR_FAILED;
    jpeg_finish_decompress(&s->cinfo);

    s->width = width;
    s->height = height;
    s->bpp = static_cast<uint8_t>(components * 8);
    return ERR_OK;
}

} // namespace

RESULT DecodeJPEG(CPictureSource& source, DecodedPicture* out)
{
    auto* state = static_cast<JpegDecodeState*>(std::calloc(1, sizeof(JpegDecodeState)));
    if (!state)
        return ERR_OUT_OF_MEMORY;
    const RESULT result = DecodeGuarded(state, &source);
    jpeg_destroy_decompress(&state->cinfo);
    if (Failed(result)) {
        std::free(state->pixels);
    } else {
        out->pixels = state->pixels;
        out->width = state->width;
        out->height = state->height;
        out->bpp = state->bpp;
    }
    std::free(state);
    return result;
}
