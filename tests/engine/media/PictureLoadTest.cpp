/*
 * Feeds TGA, PNG, JPEG and RAW pictures to the loader from memory, from an archive and from a file
 * on disk, and checks that good ones arrive whole and bad ones leave nothing behind. Writers turn
 * drawn pictures into file bytes, small helpers cut or patch those bytes, and the fixture's Load
 * picks the entry point by source. Drawn pictures run from the top while loaded ones keep the
 * bottom row first, so comparisons flip the rows. One m_picture serves all loads of a test, so a
 * successful load is released before the next, except where replacing it is the point.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "tests/engine/media/PictureFixtures.h"
#include "tests/support/PictureGoldens.h"
#include "tools/datakit/JpegWriter.h"
#include "tools/datakit/PngWriter.h"
#include "tools/datakit/RawWriter.h"
#include "tools/datakit/TgaWriter.h"

namespace {

// Must records a failure without stopping, so after a failed build the caller still gets whatever
// the writer left in out, and the test is marked as failed.
std::vector<uint8_t> Tga(const Picture& p, bool rle)
{
    std::vector<uint8_t> out;
    std::string error;
    Must(TgaWriter::Build(p, rle, out, error), error);
    return out;
}

std::vector<uint8_t> Png(const Picture& p, PngWriterOptions options = {})
{
    std::vector<uint8_t> out;
    std::string error;
    Must(PngWriter::Build(p, options, out, error), error);
    return out;
}

std::vector<uint8_t> Jpeg(const Picture& p, JpegWriterOptions options = {})
{
    std::vector<uint8_t> out;
    std::string error;
    Must(JpegWriter::Build(p, options, out, error), error);
    return out;
}

// Works on a copy, so one good file can serve many cases. keep must not exceed the size, or resize
// would append zeros instead of cutting.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep)
{
    bytes.resize(keep);
    return bytes;
}

// Offset of the last start-of-scan marker of a JPEG file (entropy-coded data never holds FF DA).
size_t LastScan(const std::vector<uint8_t>& jpeg)
{
    // Searches backwards because progressive files and files with a scan per component hold
    // several scans. Starting at size - 2 keeps i + 1 inside the data, so the file must have at
    // least 2 bytes.
    for (size_t i = jpeg.size() - 2; i > 2; --i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return i;
    ADD_FAILURE() << "no scan";
    return 0;
}

std::vector<uint8_t> Raw(const Picture& p)
{
    std::vector<uint8_t> out;
    std::string error;
    Must(RawWriter::Build(p, out, error), error);
    return out;
}

// Every pixel of the loaded picture against the picture as drawn: memory row r must hold the
// picture's row height - 1 - r, channel by channel.
void ExpectSamePicture(const C3DTextureRaw& loaded, const Picture& drawn, int tolerance)
{
    // The sizes are checked before any pixel is read, so the loops below stay inside the buffer. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(loaded.m_wWidth, drawn.width);
    ASSERT_EQ(loaded.m_wHeight, drawn.height);
    ASSERT_EQ(loaded.m_nBpp, drawn.channels * 8);
    ASSERT_NE(loaded.m_pPixels, nullptr);
    // Only the largest difference is kept and reported once, with its place, rather than one
    // failure for each byte.
    int worst = 0;
    uint32_t worstX = 0, worstRow = 0;
    for (uint32_t row = 0; row < drawn.height; ++row) {
        const uint8_t* memory = loaded.m_pPixels + static_cast<size_t>(row) * drawn.width * drawn.channels;
        for (uint32_t x = 0; x < drawn.width; ++x)
            for (uint32_t c = 0; c < drawn.channels; ++c) {
                // Both bytes are promoted to int before the subtraction, so the difference can be
                // negative and abs sees its true size.
                const int d = std::abs(memory[x * drawn.channels + c] - drawn.At(x, drawn.height - 1 - row)[c]);
                if (d > worst) {
                    worst = d;
                    worstX = x;
                    worstRow = row;
                }
            }
    }
    EXPECT_LE(worst, tolerance) << "at x " << worstX << ", memory row " << worstRow;
}

// One good file and the picture it must load as. The bytes are made by a function, so a file is
// built only when its case is reached.
struct FormatCase {
    const char* what;
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
    Picture expected; // what the loader must deliver, in the writers' top-down order
    int tolerance;
};

// The lambdas capture by value because the pictures and options here are gone by the time a test
// calls them. The file names mix upper and lower case so that the extension check is tried with
// both.
std::vector<FormatCase> FormatCases()
{
    const Picture rgb = QuadrantPicture(16, 16, 3);
    const Picture rgba = QuadrantPicture(16, 16, 4);
    const Picture grey = QuadrantPicture(16, 16, 1);
    const Picture greyAlpha = QuadrantPicture(16, 16, 2);
    // Black and white, for the 1-bit grey case.
    const Picture ink = Picture::Make(
        16, 16, 1, [&](uint32_t x, uint32_t y, uint32_t) -> uint8_t { return grey.At(x, y)[0] >= 128 ? 255 : 0; });
    // 256 x 256 RGB pixels make 196608 bytes, the RAW size the loader accepts; other cases below
    // refuse one byte less and one byte more.
    const Picture big = QuadrantPicture(256, 256, 3);
    PngWriterOptions palette;
    palette.palette = true;
    // The file holds 16 bits a channel, but the loader must deliver the same 8-bit picture as for
    // the plain file.
    PngWriterOptions deep;
    deep.bitDepth = 16;
    PngWriterOptions interlaced;
    interlaced.interlaced = true;
    interlaced.filter = -1;
    // One bit loses nothing here: the greys 0 and 85 fall below 128 and become 0, while 170 and
    // 255 become 255, leaving a black top half and a white bottom half.
    PngWriterOptions oneBit;
    oneBit.bitDepth = 1;
    PngWriterOptions filtered;
    filtered.filter = -1;
    // Tiny chunks spread the compressed data over many pieces, so the reader has to join it across
    // chunk borders.
    filtered.idatChunkBytes = 7;
    // JPEG is lossy even at quality 100, hence the tolerance of 8 for colour and 4 for grey. The
    // quadrants of a 16 x 16 picture are 8 x 8, the size of a JPEG block, so no full-resolution
    // block straddles an edge.
    JpegWriterOptions exact;
    exact.quality = 100;
    JpegWriterOptions progressive = exact;
    progressive.progressive = true;

    return {
        {"TGA 24 bits", "p.tga", [=] { return Tga(rgb, false); }, rgb, 0},
        {"TGA 32 bits", "p.TGA", [=] { return Tga(rgba, false); }, rgba, 0},
        {"TGA run-length", "p.tga", [=] { return Tga(rgba, true); }, rgba, 0},
        {"PNG RGB", "p.png", [=] { return Png(rgb); }, rgb, 0},
        {"PNG RGBA, every filter, many IDAT", "p.png", [=] { return Png(rgba, filtered); }, rgba, 0},
        {"PNG palette", "p.png", [=] { return Png(rgb, palette); }, rgb, 0},
        {"PNG palette with tRNS", "p.Png", [=] { return Png(rgba, palette); }, rgba, 0},
        {"PNG 16 bits", "p.png", [=] { return Png(rgba, deep); }, rgba, 0},
        {"PNG interlaced", "p.png", [=] { return Png(rgba, interlaced); }, rgba, 0},
        {"PNG grey", "p.png", [=] { return Png(grey); }, grey, 0},
        {"PNG grey 1 bit", "p.png", [=] { return Png(ink, oneBit); }, ink, 0},
        {"PNG grey and alpha", "p.png", [=] { return Png(greyAlpha); }, greyAlpha, 0},
        {"JPEG baseline", "p.jpg", [=] { return Jpeg(rgb, exact); }, rgb, 8},
        {"JPEG progressive", "p.JPG", [=] { return Jpeg(rgb, progressive); }, rgb, 8},
        {"JPEG grey", "p.jpg", [=] { return Jpeg(grey, exact); }, grey, 4},
        {"RAW", "p.raw", [=] { return Raw(big); }, big, 0},
    };
}

TEST_F(PictureTest, EveryFormatLoadsBottomUpInRgbOrderFromEverySource)
{
    for (const FormatCase& c : FormatCases()) {
        // Built once for each format, so the three sources decode identical bytes and a difference
        // between them points at the source.
        const std::vector<uint8_t> bytes = c.bytes();
        for (PictureSourceKind kind : kAllSources) {
            SCOPED_TRACE(std::string(c.what) + " from " + SourceName(kind));
            ASSERT_EQ(Load(kind, c.name, bytes), ERR_OK);
            ExpectSamePicture(m_picture, c.expected, c.tolerance);
            m_picture.Release();
        }
    }
}

TEST_F(PictureTest, TypedTgaFilesDecodeAsTheirLayoutSays)
{
    // The files come from fixed byte tables rather than from TgaWriter, so a mistake shared by
    // writer and loader would still show. In the first case the expected bytes read blue, white,
    // then red, green.
    struct Case {
        const char* what;
        const std::vector<uint8_t>* bytes;
        uint16_t width, height;
        uint8_t bpp;
        std::vector<uint8_t> pixels; // bottom row first
    } cases[] = {
        {"uncompressed", &golden::kTga2x2, 2, 2, 24, {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}},
        {"run-length", &golden::kTgaRle2x2, 2, 2, 24, {0, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255, 0}},
        {"one packet of 128", &golden::kTgaRle128, 128, 1, 32, {}},
    };
    cases[2].pixels.clear();
    // 128 pixels is the most one run-length packet can hold, so this case tests the top of the
    // count. All pixels are equal and make 128 * 4 = 512 bytes.
    for (int i = 0; i < 128; ++i)
        cases[2].pixels.insert(cases[2].pixels.end(), {0x11, 0x22, 0x33, 0x44});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Load(PictureSourceKind::Memory, "g.tga", *c.bytes), ERR_OK);
        EXPECT_EQ(m_picture.m_wWidth, c.width);
        EXPECT_EQ(m_picture.m_wHeight, c.height);
        EXPECT_EQ(m_picture.m_nBpp, c.bpp);
        EXPECT_EQ(std::vector<uint8_t>(m_picture.m_pPixels, m_picture.m_pPixels + c.pixels.size()), c.pixels);
        m_picture.Release();
    }
}

// An entry holding only the first part of a picture, with the rest of the picture right after
// it in the archive: a reader that goes past its entry would decode the whole picture.
TEST_F(PictureTest, ArchiveEntriesAreNotReadPastTheirEnd)
{
    const Picture rgb = QuadrantPicture(16, 16, 3);
    // A JPEG lacking one or two bytes still loads, because only its end marker is hurt, so its
    // tail is 3. One lost byte is enough to spoil the TGA and PNG files.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t tail; // bytes the entry lacks at the least: a JPEG may lack its end marker
    } cases[] = {
        {"cut.tga", Tga(rgb, false), 1},
        {"cut.tga", Tga(QuadrantPicture(16, 16, 4), true), 1},
        {"cut.png", Png(rgb), 1},
        {"cut.jpg", Jpeg(rgb), 3},
    };
    for (const Case& c : cases) {
        // Two cuts are tried: half the file, and the smallest loss that must be noticed.
        for (size_t cut : {c.bytes.size() / 2, c.bytes.size() - c.tail}) {
            SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(cut));
            std::vector<uint8_t> archive;
            // The entry is recorded with the cut length and the rest of the file follows at once,
            // so the two appends must stay in this order. The zeros after them give a reader that
            // overruns still more to read.
            PakWriter::AppendRawEntry(archive, c.name, c.bytes.data(), static_cast<uint32_t>(cut));
            archive.insert(archive.end(), c.bytes.begin() + static_cast<std::ptrdiff_t>(cut), c.bytes.end());
            archive.insert(archive.end(), 64, 0);
            // Each name has exactly 7 characters, which the name + 7 relies on; a longer or
            // shorter name needs another count.
            EXPECT_TRUE(Failed(LoadFromArchive(archive, std::u16string(c.name, c.name + 7))));
            ExpectEmpty();
        }
    }
    // The RAW size comes from the entry, not from what follows it.
    std::vector<uint8_t> raw = Raw(QuadrantPicture(256, 256, 3));
    std::vector<uint8_t> archive;
    // The entry is 196607 bytes and the last byte follows it directly, so a loader that measured
    // to the end of the archive would find the full 196608 and accept.
    PakWriter::AppendRawEntry(archive, "cut.raw", raw.data(), static_cast<uint32_t>(raw.size() - 1));
    archive.push_back(raw.back());
    EXPECT_TRUE(Failed(LoadFromArchive(archive, u"cut.raw")));
    ExpectEmpty();
}

// Overwrites four bytes in place, highest first as PNG stores its numbers: 17 becomes 0, 0, 0, 17.
// The bytes must already exist.
void PutBE32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Changes IHDR data bytes and puts a matching CRC behind them, so only the field is wrong.
std::vector<uint8_t> WithIhdr(std::vector<uint8_t> png, const std::function<void(uint8_t* data)>& change)
{
    // The data starts at 16, after the 8-byte signature, the 4-byte length and the 4-byte type. In
    // it bytes 0 to 3 are the width, 4 to 7 the height, 8 the bit depth and 9 the colour type.
    change(png.data() + 16);
    // The CRC covers the type and the 13 data bytes, 17 bytes from offset 12, and is stored right
    // behind them at 29. Without it the loader could refuse the file for its checksum and the
    // field would go untested.
    PutBE32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

// Offset of the first frame header (SOF0 or SOF2) of a JPEG file.
size_t FrameHeader(const std::vector<uint8_t>& jpeg)
{
    // Starts behind the two bytes of the start marker, and stops early enough that the size fields
    // up to i + 8 exist. It looks at bytes, not segments, so no earlier segment may hold FF C0 or
    // FF C2.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2))
            return i;
    ADD_FAILURE() << "no frame header";
    return 0;
}

std::vector<uint8_t> WithFrameSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height)
{
    // After the marker come two length bytes and one for the precision, so the height sits at 5
    // and 6 and the width at 7 and 8, high byte first. JPEG has no checksum to renew.
    const size_t at = FrameHeader(jpeg);
    jpeg[at + 5] = static_cast<uint8_t>(height >> 8);
    jpeg[at + 6] = static_cast<uint8_t>(height);
    jpeg[at + 7] = static_cast<uint8_t>(width >> 8);
    jpeg[at + 8] = static_cast<uint8_t>(width);
    return jpeg;
}

std::vector<uint8_t> Changed(std::vector<uint8_t> bytes, size_t at, uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

// Builds the 18 bytes of a TGA header: 12 up to the end of the origins, then width, height, depth
// and descriptor. Type 2 is uncompressed colour and type 10 its run-length form. The same layout
// explains the offsets patched in the cases below, such as 8 and 11 for the origins and 16 for the
// depth.
std::vector<uint8_t> TgaHeader(uint8_t type, uint16_t width, uint16_t height, uint8_t bpp)
{
    std::vector<uint8_t> h = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    AppendLE16(h, width);
    AppendLE16(h, height);
    h.push_back(bpp);
    h.push_back(0);
    return h;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(PictureTest, BadDataIsRefusedFromEverySource)
{
    const Picture rgb = QuadrantPicture(16, 16, 3);
    const std::vector<uint8_t> tga = Tga(rgb, false);
    const std::vector<uint8_t> rle = Tga(rgb, true);
    const std::vector<uint8_t> png = Png(rgb);
    const std::vector<uint8_t> jpeg = Jpeg(rgb);
    JpegWriterOptions subsampled;
    subsampled.fullChroma = false;
    const std::vector<uint8_t> jpeg420 = Jpeg(rgb, subsampled);
    JpegWriterOptions progressive;
    progressive.progressive = true;
    const std::vector<uint8_t> progressiveJpeg = Jpeg(rgb, progressive);
    JpegWriterOptions scanPerComponent;
    scanPerComponent.scanPerComponent = true;
    const std::vector<uint8_t> scansJpeg = Jpeg(rgb, scanPerComponent);
    // One 24-bit pixel. Behind a header of width or height 0 it makes sure that the size, not a
    // lack of data, is what is wrong.
    const std::vector<uint8_t> pixel = {1, 2, 3};
    std::vector<uint8_t> cmykPicture;
    {
        const Picture cmyk = QuadrantPicture(16, 16, 4);
        JpegWriterOptions options;
        options.cmyk = true;
        cmykPicture = Jpeg(cmyk, options);
    }
    // The two oversized files are complete and valid, so only the side limit can refuse them.
    // Sides exactly at the limit are accepted in a later test.
    const std::vector<uint8_t> wideJpeg = Jpeg(QuadrantPicture(PICTURE_MAX_SIDE + 1, 8, 3));
    const std::vector<uint8_t> widePng = Png(QuadrantPicture(PICTURE_MAX_SIDE + 1, 1, 3));

    // In a run-length packet the low 7 bits plus 1 give the count: 0x82 repeats 3 pixels and 0x02
    // brings 3 literal ones, each into a picture of 2. Cutting a PNG by 12 bytes removes the whole
    // IEND chunk, and cutting a JPEG by 3 takes the 2-byte end marker and one byte of scan data.
    struct Case {
        const char* what;
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"TGA with an image ID", "b.tga", Changed(tga, 0, 1)},
        {"TGA with a colour map", "b.tga", Changed(tga, 1, 1)},
        {"TGA colour-mapped", "b.tga", Changed(tga, 2, 1)},
        {"TGA grey", "b.tga", Changed(tga, 2, 3)},
        {"TGA with an x origin", "b.tga", Changed(tga, 8, 1)},
        {"TGA with a y origin", "b.tga", Changed(tga, 11, 1)},
        {"TGA of width 0", "b.tga", Concat(TgaHeader(2, 0, 1, 24), pixel)},
        {"TGA of height 0", "b.tga", Concat(TgaHeader(2, 1, 0, 24), pixel)},
        {"TGA too wide", "b.tga",
         Concat(TgaHeader(2, PICTURE_MAX_SIDE + 1, 1, 24), std::vector<uint8_t>(3 * (PICTURE_MAX_SIDE + 1)))},
        {"TGA of 16 bits", "b.tga", Changed(tga, 16, 16)},
        {"TGA of 8 bits", "b.tga", Changed(tga, 16, 8)},
        {"TGA header cut", "b.tga", Cut(tga, 17)},
        {"TGA pixels cut", "b.tga", Cut(tga, tga.size() - 1)},
        {"TGA huge with few bytes", "b.tga", Concat(TgaHeader(2, PICTURE_MAX_SIDE, PICTURE_MAX_SIDE, 32), pixel)},
        {"TGA run-length cut", "b.tga", Cut(rle, rle.size() - 1)},
        {"TGA repeat packet past the end", "b.tga", Concat(TgaHeader(10, 2, 1, 24), {0x82, 1, 2, 3})},
        {"TGA literal packet past the end", "b.tga",
         Concat(TgaHeader(10, 2, 1, 24), {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"TGA run-length huge with few bytes", "b.tga",
         Concat(TgaHeader(10, PICTURE_MAX_SIDE, PICTURE_MAX_SIDE, 24), {0xFF, 1, 2, 3})},
        {"PNG with a wrong first byte", "b.png", Changed(png, 0, 0x88)},
        {"PNG with a wrong signature", "b.png", Changed(png, 2, 'M')},
        {"PNG header cut", "b.png", Cut(png, 20)},
        {"PNG cut in half", "b.png", Cut(png, png.size() / 2)},
        {"PNG without IEND", "b.png", Cut(png, png.size() - 12)},
        {"PNG with a bad IHDR CRC", "b.png", Changed(png, 29, png[29] ^ 1)},
        {"PNG of width 0", "b.png", WithIhdr(png, [](uint8_t* d) { d[0] = d[1] = d[2] = d[3] = 0; })},
        {"PNG taller than its data", "b.png", WithIhdr(png, [](uint8_t* d) { d[7] = 17; })},
        {"PNG of bit depth 3", "b.png", WithIhdr(png, [](uint8_t* d) { d[8] = 3; })},
        {"PNG of colour type 5", "b.png", WithIhdr(png, [](uint8_t* d) { d[9] = 5; })},
        {"PNG too wide", "b.png", widePng},
        {"PNG empty", "b.png", {}},
        {"JPEG with a wrong magic", "b.jpg", Changed(jpeg, 1, 0xD9)},
        {"JPEG header cut", "b.jpg", Cut(jpeg, 30)},
        {"JPEG cut in the scan", "b.jpg", Cut(jpeg, jpeg.size() * 2 / 3)},
        // Without its last byte of scan data: the made-up end marker is needed in the last row of
        // blocks, just as when only the end marker is missing.
        {"JPEG cut in its last row", "b.jpg", Cut(jpeg, jpeg.size() - 3)},
        {"JPEG 4:2:0 cut in its last row", "b.jpg", Cut(jpeg420, jpeg420.size() - 3)},
        {"JPEG progressive cut in its last scan", "b.jpg", Cut(progressiveJpeg, progressiveJpeg.size() - 3)},
        {"JPEG progressive cut before its last scan", "b.jpg", Cut(progressiveJpeg, LastScan(progressiveJpeg))},
        {"JPEG cut before the scan of its last component", "b.jpg", Cut(scansJpeg, LastScan(scansJpeg))},
        {"JPEG of height 0", "b.jpg", WithFrameSize(jpeg, 16, 0)},
        {"JPEG of width 0", "b.jpg", WithFrameSize(jpeg, 0, 16)},
        {"JPEG too wide", "b.jpg", wideJpeg},
        {"JPEG in CMYK", "b.jpg", cmykPicture},
        {"JPEG of noise", "b.jpg", Concat({0xFF, 0xD8}, std::vector<uint8_t>(500, 0x37))},
        {"JPEG empty", "b.jpg", {}},
        {"RAW one byte short", "b.raw", std::vector<uint8_t>(196607, 7)},
        {"RAW one byte long", "b.raw", std::vector<uint8_t>(196609, 7)},
        {"RAW empty", "b.raw", {}},
        {"a .jpeg name", "b.jpeg", jpeg},
        {"a .bmp name", "b.bmp", tga},
        {"no extension", "tga", tga},
    };
    for (const Case& c : cases) {
        for (PictureSourceKind kind : kAllSources) {
            if (kind == PictureSourceKind::Archive && c.bytes.empty())
                continue; // an archive entry is never empty
            SCOPED_TRACE(std::string(c.what) + " from " + SourceName(kind));
            // Only failure is required, not a certain code, since the sources may report the same
            // fault differently. Nothing is released afterwards because a refused load must
            // already leave the picture empty.
            EXPECT_TRUE(Failed(Load(kind, c.name, c.bytes)));
            ExpectEmpty();
        }
    }
}

// The data source makes up an end marker where the data stops, so a picture that lacks only its
// end marker (or its last byte) is whole, whichever way its scans are laid out.
TEST_F(PictureTest, AJpegWithoutItsEndMarkerDecodesAsTheWholeFile)
{
    const Picture square = QuadrantPicture(16, 16, 3);
    // 4:2:0 codes units of 16 x 16 pixels, and 57 = 3 * 16 + 9, so the last row of units is only
    // partly filled. With 8 x 8 blocks, 57 = 7 * 8 + 1 leaves a single pixel row in the last one.
    const Picture tall = QuadrantPicture(48, 57, 3);
    JpegWriterOptions subsampled;
    subsampled.fullChroma = false;
    JpegWriterOptions progressive;
    progressive.progressive = true;
    JpegWriterOptions scanPerComponent;
    scanPerComponent.scanPerComponent = true;
    struct Case {
        const char* what;
        std::vector<uint8_t> jpeg;
    } cases[] = {
        {"baseline", Jpeg(square)},
        {"4:2:0", Jpeg(square, subsampled)},
        {"4:2:0 with a short last row", Jpeg(tall, subsampled)},
        {"progressive", Jpeg(tall, progressive)},
        {"a scan per component", Jpeg(tall, scanPerComponent)},
        {"grey", Jpeg(QuadrantPicture(16, 16, 1))},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Load(PictureSourceKind::Memory, "w.jpg", c.jpeg), ERR_OK) << c.what;
        // Copied out before Release, as the pixels belong to the picture. The product starts in
        // size_t so it is not worked out in int.
        const std::vector<uint8_t> whole(m_picture.m_pPixels, m_picture.m_pPixels + size_t{m_picture.m_wWidth} *
                                                                                        m_picture.m_wHeight *
                                                                                        (m_picture.m_nBpp / 8));
        m_picture.Release();
        // Less 2 bytes the end marker is gone altogether; less 1 byte a lone FF remains at the end
        // of the data.
        for (size_t missing : {2, 1}) {
            for (PictureSourceKind kind : kAllSources) {
                SCOPED_TRACE(std::string(c.what) + " less " + std::to_string(missing) + " from " + SourceName(kind));
                ASSERT_EQ(Load(kind, "c.jpg", Cut(c.jpeg, c.jpeg.size() - missing)), ERR_OK);
                // Compared without tolerance: both results come from the same decoder and the same
                // scan data, so even JPEG must agree to the byte.
                EXPECT_EQ(std::vector<uint8_t>(m_picture.m_pPixels, m_picture.m_pPixels + whole.size()), whole);
                m_picture.Release();
            }
        }
    }
}

TEST_F(PictureTest, SidesUpToTheLimitAreAccepted)
{
    // With a side of 1 the half is 0, so each pixel counts as lying in the lower or right half:
    // the line is blue then white, the column green then white.
    const Picture line = QuadrantPicture(PICTURE_MAX_SIDE, 1, 3);
    const Picture column = QuadrantPicture(1, PICTURE_MAX_SIDE, 3);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint16_t width, height;
    } cases[] = {
        {"w.tga", Tga(line, true), static_cast<uint16_t>(PICTURE_MAX_SIDE), 1},
        {"h.tga", Tga(column, false), 1, static_cast<uint16_t>(PICTURE_MAX_SIDE)},
        {"w.png", Png(line), static_cast<uint16_t>(PICTURE_MAX_SIDE), 1},
        {"h.jpg", Jpeg(QuadrantPicture(8, PICTURE_MAX_SIDE, 3)), 8, static_cast<uint16_t>(PICTURE_MAX_SIDE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No device limit is set in this test, so the full sides must arrive unshrunk. Only the
        // sizes are checked, and one source is enough as the limit concerns the picture itself.
        EXPECT_EQ(Load(PictureSourceKind::Memory, c.name, c.bytes), ERR_OK);
        EXPECT_EQ(m_picture.m_wWidth, c.width);
        EXPECT_EQ(m_picture.m_wHeight, c.height);
        m_picture.Release();
    }
}

TEST_F(PictureTest, AFailedLoadLeavesNoPicture)
{
    // A good picture is loaded first and not released, so the failing load has something to clear.
    ASSERT_EQ(Load(PictureSourceKind::Memory, "a.tga", golden::kTga2x2), ERR_OK);
    // 20 bytes keep the 18-byte header and 2 of the 12 pixel bytes, so the header reads well and
    // the load fails on the pixels. Unlike a refused Create, which keeps the old picture, a failed
    // load must drop it.
    EXPECT_TRUE(Failed(Load(PictureSourceKind::Memory, "a.tga", Cut(golden::kTga2x2, 20))));
    ExpectEmpty();
}

} // namespace
