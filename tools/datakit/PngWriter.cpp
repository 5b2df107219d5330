/*
 * Turns a Picture into the bytes of a PNG file held in memory. Build checks the input, Prepare
 * chooses the colour type and collects the palette, then each pass packs its rows with PackRow and
 * filters them into one scanline buffer. That buffer is compressed as a whole and wrapped in
 * chunks. Layout carries the choices of Prepare to the later steps, so Prepare must run before any
 * row is packed. On failure the output is left empty.
 */
#include "tools/datakit/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>

namespace {

// PNG integers are big-endian: 13, the length of IHDR, becomes 00 00 00 0D.
void AppendBE32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void AppendChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size)
{
    AppendBE32(out, static_cast<uint32_t>(size));
    // An index and not a pointer, because the inserts below may move the buffer.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size)
        out.insert(out.end(), data, data + size);
    // The CRC covers the type and the data but not the length, so it starts at typeAt and spans 4
    // + size bytes.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + typeAt, static_cast<uInt>(4 + size));
    AppendBE32(out, static_cast<uint32_t>(crc));
}

// Picks the neighbour nearest to a + b - c, where a is left, b above and c above left. For 10, 20
// and 12 the estimate is 18, the distances are 8, 2 and 6, and b wins. Ties go to a, then b, then
// c; a decoder repeats this choice, so the order must stay.
uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Appends the filter byte and the filtered row; prior is the unfiltered row above (zeros first).
void AppendFiltered(std::vector<uint8_t>& out, int filter, const std::vector<uint8_t>& row,
                    const std::vector<uint8_t>& prior, size_t pixelBytes)
{
    out.push_back(static_cast<uint8_t>(filter));
    for (size_t i = 0; i < row.size(); ++i) {
        // The left neighbour is the same byte of the previous pixel, and counts as 0 for the first
        // pixel. It is taken from the unfiltered row, which is what a decoder has rebuilt by then.
        const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
        const int b = prior[i];
        const int c = i >= pixelBytes ? prior[i - pixelBytes] : 0;
        int predictor = 0;
        switch (filter) {
        case 1:
            predictor = a;
            break;
        case 2:
            predictor = b;
            break;
        case 3:
            predictor = (a + b) / 2;
            break;
        case 4:
            predictor = Paeth(a, b, c);
            break;
        default:
            break;
        }
        // The cast keeps the difference modulo 256: 5 with predictor 250 is stored as 11, and a
        // decoder adding 250 gets 261, which is 5 again.
        out.push_back(static_cast<uint8_t>(row[i] - predictor));
    }
}

struct Layout {
    uint32_t colorType = 0;
    uint32_t samplesPerPixel = 0;
    uint32_t bitDepth = 0;
    std::vector<uint32_t> indices; // palette index of every pixel, for palette pictures
    std::vector<std::array<uint8_t, 4>> palette;
};

// Expects a picture that passed IsWhole: the pixel reads and the table lookup by channel count are
// not checked here.
bool Prepare(const Picture& picture, const PngWriterOptions& options, Layout& layout, std::string& error)
{
    const uint32_t depth = options.bitDepth;
    layout.bitDepth = depth;
    if (options.palette) {
        if (picture.channels < 3 || (depth != 1 && depth != 2 && depth != 4 && depth != 8)) {
            error = "a palette picture has 3 or 4 channels and a depth of 1, 2, 4 or 8";
            return false;
        }
        layout.colorType = 3;
        layout.samplesPerPixel = 1;
        // Alpha is part of the key, so one RGB colour with two alphas takes two palette entries.
        std::map<std::array<uint8_t, 4>, uint32_t> seen;
        for (uint32_t y = 0; y < picture.height; ++y) {
            for (uint32_t x = 0; x < picture.width; ++x) {
                const uint8_t* p = picture.At(x, y);
                const std::array<uint8_t, 4> colour = {p[0], p[1], p[2], picture.channels == 4 ? p[3] : uint8_t{255}};
                // The size of the palette is the index a new colour will get; a known colour keeps
                // its first one. Red, blue, red gives indices 0, 1, 0.
                auto [it, added] = seen.emplace(colour, static_cast<uint32_t>(layout.palette.size()));
                if (added)
                    layout.palette.push_back(colour);
                layout.indices.push_back(it->second);
            }
        }
        // A depth of 2 holds 1 << 2 = 4 colours, so a fifth is refused.
        if (layout.palette.size() > (1u << depth)) {
            error = "the picture has more colours than the palette depth holds";
            return false;
        }
        return true;
    }
    // Indexed by channel count: 1 is grey (0), 2 grey with alpha (4), 3 RGB (2) and 4 RGBA (6).
    // Slot 0 is a filler, since a whole picture has at least one channel.
    static const uint32_t kTypes[5] = {0, 0, 4, 2, 6};
    layout.colorType = kTypes[picture.channels];
    layout.samplesPerPixel = picture.channels;
    const bool lowDepthGrey = picture.channels == 1 && (depth == 1 || depth == 2 || depth == 4);
    if (depth != 8 && depth != 16 && !lowDepthGrey) {
        error = "depths below 8 are for grey and palette pictures; others take 8 or 16";
        return false;
    }
    return true;
}

// The unfiltered bytes of one row of the (sub)picture made of every xStep-th pixel from x0.
std::vector<uint8_t> PackRow(const Picture& picture, const Layout& layout, uint32_t y, uint32_t x0, uint32_t xStep)
{
    std::vector<uint8_t> row;
    uint32_t bits = 0, accumulator = 0;
    for (uint32_t x = x0; x < picture.width; x += xStep) {
        for (uint32_t s = 0; s < layout.samplesPerPixel; ++s) {
            // The indices cover the full picture, so x and y are full-picture positions in
            // interlaced passes too.
            const uint32_t value = layout.colorType == 3 ? layout.indices[static_cast<size_t>(y) * picture.width + x]
                                                         : picture.At(x, y)[s];
            if (layout.bitDepth == 16) {
                row.push_back(static_cast<uint8_t>(value)); // value x 257: both bytes are the value
                row.push_back(static_cast<uint8_t>(value));
            } else if (layout.bitDepth == 8) {
                row.push_back(static_cast<uint8_t>(value));
            } else {
                // Grey keeps its top bits, so 200 at depth 2 becomes 3. A palette index is already
                // in range and must not be shifted.
                const uint32_t sample = layout.colorType == 3 ? value : value >> (8 - layout.bitDepth);
                accumulator = (accumulator << layout.bitDepth) | sample;
                bits += layout.bitDepth;
                // Depths 1, 2 and 4 divide 8, so the count lands exactly on 8 and no sample is
                // split between bytes.
                if (bits == 8) {
                    row.push_back(static_cast<uint8_t>(accumulator));
                    bits = accumulator = 0;
                }
            }
        }
    }
    // Each row starts on a new byte, so a partial last one is padded with zero bits at the right:
    // samples 3, 0, 1 at depth 2 give 110001, stored as 0xC4.
    if (bits)
        row.push_back(static_cast<uint8_t>(accumulator << (8 - bits)));
    return row;
}

struct Pass {
    uint32_t x0, y0, xStep, yStep;
};

} // namespace

bool PngWriter::Build(const Picture& picture, const PngWriterOptions& options, std::vector<uint8_t>& out,
                      std::string& error)
{
    out.clear();
    if (!picture.IsWhole() || picture.width > 0x7FFFFFFF || picture.height > 0x7FFFFFFF) {
        error = "the picture is empty or its pixels do not match its size";
        return false;
    }
    if (options.filter < -1 || options.filter > 4) {
        error = "filters are 0 to 4, or -1 for all in turn";
        return false;
    }
    Layout layout;
    if (!Prepare(picture, options, layout, error))
        return false;
    // Distance to the previous pixel for the filters: 16-bit RGBA gives 8, while 1-bit grey gives
    // 0 and is raised to 1, the byte before.
    const size_t pixelBytes = std::max<size_t>(1, layout.samplesPerPixel * layout.bitDepth / 8);

    static const Pass kWhole[] = {{0, 0, 1, 1}};
    static const Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<uint8_t> scanlines;
    // Counts on across the passes, so with filter -1 even short passes get different filters. In
    // an 8 x 8 interlaced picture the first three passes have one row each and take filters 0, 1
    // and 2.
    uint32_t rowNumber = 0;
    for (const Pass& pass : options.interlaced ? std::vector<Pass>(std::begin(kAdam7), std::end(kAdam7))
                                               : std::vector<Pass>(std::begin(kWhole), std::end(kWhole))) {
        // A pass without pixels has no scanlines at all, not even filter bytes.
        if (pass.x0 >= picture.width || pass.y0 >= picture.height)
            continue;
        // Starts afresh for each pass, as rows of another pass differ in width and the first row
        // of a pass is filtered against zeros.
        std::vector<uint8_t> prior;
        for (uint32_t y = pass.y0; y < picture.height; y += pass.yStep) {
            const std::vector<uint8_t> row = PackRow(picture, layout, y, pass.x0, pass.xStep);
            if (prior.empty())
                prior.assign(row.size(), 0);
            const int filter = options.filter >= 0 ? options.filter : static_cast<int>(rowNumber++ % 5);
            AppendFiltered(scanlines, filter, row, prior, pixelBytes);
            // Keeps the unfiltered row, since the filters predict from original bytes.
            prior = row;
        }
    }

    // The upper bound goes in as the buffer size and compress2 replaces it with the real length,
    // to which the buffer is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(scanlines.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, scanlines.data(), static_cast<uLong>(scanlines.size()), 9) != Z_OK) {
        error = "zlib could not compress the scanlines";
        return false;
    }
    packed.resize(packedSize);

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.assign(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    AppendBE32(header, picture.width);
    AppendBE32(header, picture.height);
    header.push_back(static_cast<uint8_t>(layout.bitDepth));
    header.push_back(static_cast<uint8_t>(layout.colorType));
    header.push_back(0);
    header.push_back(0);
    header.push_back(options.interlaced ? 1 : 0);
    AppendChunk(out, "IHDR", header.data(), header.size());
    // PLTE has to precede tRNS, and both have to precede the first IDAT.
    if (layout.colorType == 3) {
        std::vector<uint8_t> plte, trns;
        for (const auto& colour : layout.palette) {
            plte.insert(plte.end(), colour.begin(), colour.begin() + 3);
            trns.push_back(colour[3]);
        }
        AppendChunk(out, "PLTE", plte.data(), plte.size());
        if (picture.channels == 4)
            AppendChunk(out, "tRNS", trns.data(), trns.size());
    }
    // With a chunk size of 4, a 10-byte stream is split into 4, 4 and 2. The pieces are one zlib
    // stream, so the cuts may fall anywhere.
    const size_t chunk = options.idatChunkBytes ? options.idatChunkBytes : packed.size();
    for (size_t at = 0; at < packed.size(); at += chunk)
        AppendChunk(out, "IDAT", packed.data() + at, std::min(chunk, packed.size() - at));
    AppendChunk(out, "IEND", nullptr, 0);
    return true;
}
