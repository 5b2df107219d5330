/*
 * Compresses a picture through libjpeg into a byte vector. Build checks the picture and allocates
 * one zeroed state block, CompressGuarded runs the library on it, and the destination callbacks
 * move each filled 4096-byte buffer to the vector. Errors travel two ways: libjpeg's own by
 * longjmp back into CompressGuarded, a failed vector growth by a flag read at the end. Build
 * releases the library's memory and the block on both outcomes.
 */
#include "tools/datakit/JpegWriter.h"

#include <cstddef>
#include <cstdio>
// libjpeg's headers need FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

namespace {

constexpr size_t kChunk = 4096;

struct Destination {
    jpeg_destination_mgr pub; // first, so the library's pointer is also ours
    std::vector<uint8_t>* out;
    JOCTET buffer[kChunk];
    bool failed;
};

// The library's manager must stay the first member, because ErrorExit casts the pointer libjpeg
// holds back to this type to reach the jump buffer.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// All that must outlast a longjmp lives in this block instead of in locals. It is obtained with
// calloc and released with free, so no member may need a constructor or destructor.
struct CompressState {
    jpeg_compress_struct cinfo;
    ErrorManager error;
    Destination destination;
    const Picture* picture;
    const JpegWriterOptions* options;
    jpeg_scan_info scans[MAX_COMPONENTS];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

// Keeps libjpeg from printing its messages to stderr.
void OutputMessage(j_common_ptr) {}

// Called from inside libjpeg's C code, which an exception must not unwind through, so a failed
// allocation becomes a return value.
bool Append(std::vector<uint8_t>* out, const JOCTET* data, size_t size) noexcept
{
    try {
        out->insert(out->end(), data, data + size);
        return true;
    } catch (...) {
        return false;
    }
}

Destination* DestinationOf(j_compress_ptr cinfo) { return reinterpret_cast<Destination*>(cinfo->dest); }

void InitDestination(j_compress_ptr cinfo)
{
    Destination* d = DestinationOf(cinfo);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kChunk;
}

// libjpeg calls this when the buffer is full and expects all of it to be taken, whatever
// free_in_buffer says. A failed append is only noted: returning FALSE would ask the library to
// suspend, so compression runs on and the result is rejected at the end.
boolean EmptyBuffer(j_compress_ptr cinfo)
{
    Destination* d = DestinationOf(cinfo);
    if (!Append(d->out, d->buffer, kChunk))
        d->failed = true;
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kChunk;
    return TRUE;
}

// Flushes the last, partly filled buffer: with 4000 bytes still free, 96 are appended.
void TermDestination(j_compress_ptr cinfo)
{
    Destination* d = DestinationOf(cinfo);
    if (!Append(d->out, d->buffer, kChunk - d->pub.free_in_buffer))
        d->failed = true;
}

// libjpeg reports errors by longjmp to here: this frame holds nothing with a destructor.
bool CompressGuarded(CompressState* s)
{
    s->cinfo.err = jpeg_std_error(&s->error.pub);
    s->error.pub.error_exit = ErrorExit;
    s->error.pub.output_message = OutputMessage;
    // The error manager and jump target have to be in place before jpeg_create_compress, since
    // that call can already report an error.
    if (setjmp(s->error.jump))
        return false;
    jpeg_create_compress(&s->cinfo);
    s->destination.pub.init_destination = InitDestination;
    s->destination.pub.empty_output_buffer = EmptyBuffer;
    s->destination.pub.term_destination = TermDestination;
    s->cinfo.dest = &s->destination.pub;

    const Picture& picture = *s->picture;
    s->cinfo.image_width = picture.width;
    s->cinfo.image_height = picture.height;
    s->cinfo.input_components = static_cast<int>(picture.channels);
    s->cinfo.in_color_space = picture.channels == 1 ? JCS_GRAYSCALE : picture.channels == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on in_color_space and overwrite sampling and scan settings, so this
    // comes after the colour space and before every option below.
    jpeg_set_defaults(&s->cinfo);
    jpeg_set_quality(&s->cinfo, s->options->quality, TRUE);
    // Factors of 1 for every component keep colour at full resolution; the defaults for RGB input
    // halve it in both directions.
    if (s->options->fullChroma)
        for (int i = 0; i < s->cinfo.num_components; ++i)
            s->cinfo.comp_info[i].h_samp_factor = s->cinfo.comp_info[i].v_samp_factor = 1;
    if (s->options->progressive)
        jpeg_simple_progression(&s->cinfo);
    // Placed after the progressive step, so when both options are set this script replaces the
    // progressive one.
    if (s->options->scanPerComponent) {
        for (int i = 0; i < s->cinfo.num_components; ++i) {
            s->scans[i] = jpeg_scan_info{};
            s->scans[i].comps_in_scan = 1;
            s->scans[i].component_index[0] = i;
            // Ss, Ah and Al stay zero from the line that clears the scan, so each scan carries
            // coefficients 0 to 63 of one component at full precision, which is a sequential scan.
            s->scans[i].Se = 63;
        }
        s->cinfo.scan_info = s->scans;
        s->cinfo.num_scans = s->cinfo.num_components;
    }
    jpeg_start_compress(&s->cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(picture.width) * picture.channels;
    while (s->cinfo.next_scanline < s->cinfo.image_height) {
        // libjpeg's row type is not const, but compression only reads the samples. The library
        // advances next_scanline itself, which moves the row and ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(picture.pixels.data() + s->cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&s->cinfo, &row, 1);
    }
    jpeg_finish_compress(&s->cinfo);
    return !s->destination.failed;
}

} // namespace

bool JpegWriter::Build(const Picture& picture, const JpegWriterOptions& options, std::vector<uint8_t>& out,
                       std::string& error)
{
    out.clear();
    const bool channelsFit = picture.channels == 1 || picture.channels == 3 || (picture.channels == 4 && options.cmyk);
    // 65500 is libjpeg's own limit on a side. Four channels pass only with the cmyk option, which
    // has no effect on 1 or 3.
    if (!picture.IsWhole() || !channelsFit || picture.width > 65500 || picture.height > 65500) {
        error = "a JPEG picture has 1 or 3 channels (4 for CMYK) and sides of 1 to 65500";
        return false;
    }
    // Zeroed memory matters twice: the failed flag starts false, and jpeg_destroy_compress finds a
    // null memory manager and does nothing if creation failed early.
    auto* state = static_cast<CompressState*>(std::calloc(1, sizeof(CompressState)));
    if (!state) {
        error = "out of memory";
        return false;
    }
    state->destination.out = &out;
    state->picture = &picture;
    state->options = &options;
    const bool built = CompressGuarded(state);
    jpeg_destroy_compress(&state->cinfo);
    std::free(state);
    if (!built) {
        // Buffers flushed before the error would otherwise remain as a truncated JPEG.
        out.clear();
        error = "libjpeg could not compress the picture";
    }
    return built;
}
