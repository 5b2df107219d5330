/*
 * Checks the TGA, RAW, PNG and JPEG writers by the bytes they build in memory. Small pictures come
 * from FromPixels or Picture::Make, with rows counted from the top, and go through a Build
 * function. Simple results are compared whole with typed bytes. Where the compressed data is not
 * compared, the tests walk the structure instead: PacketCounts steps through TGA packets,
 * ChunkTypes through PNG chunks, and the JPEG test counts markers. One test gathers the pictures
 * and options that each format must refuse.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/support/PictureGoldens.h"
#include "tools/datakit/JpegWriter.h"
#include "tools/datakit/PngWriter.h"
#include "tools/datakit/RawWriter.h"
#include "tools/datakit/TgaWriter.h"

namespace {

// Pixels listed from the top row down.
Picture FromPixels(uint32_t width, uint32_t height, uint32_t channels, std::vector<uint8_t> pixels)
{
    // Nothing here checks that pixels holds width x height x channels bytes, so the caller has to
    // list them all.
    Picture p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    p.pixels = std::move(pixels);
    return p;
}

TEST(TgaWriter, WritesTheTypedLayouts)
{
    const uint8_t R[] = {255, 0, 0}, G[] = {0, 255, 0}, B[] = {0, 0, 255}, W[] = {255, 255, 255};
    auto pixels = [](std::initializer_list<const uint8_t*> list) {
        std::vector<uint8_t> out;
        for (const uint8_t* p : list)
            out.insert(out.end(), p, p + 3);
        return out;
    };
    // 128 equal pixels of four channels are the most that one repeat packet can hold.
    std::vector<uint8_t> repeated;
    for (int i = 0; i < 128; ++i)
        repeated.insert(repeated.end(), {0x11, 0x22, 0x33, 0x44});
    struct Case {
        const char* what;
        Picture picture;
        bool rle;
        // Only a reference is kept, so the golden bytes must outlive the table.
        const std::vector<uint8_t>& expected;
    } cases[] = {
        {"uncompressed", FromPixels(2, 2, 3, pixels({R, G, B, W})), false, golden::kTga2x2},
        {"run-length", FromPixels(2, 2, 3, pixels({R, G, B, B})), true, golden::kTgaRle2x2},
        {"one full repeat packet", FromPixels(128, 1, 4, repeated), true, golden::kTgaRle128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out;
        std::string error;
        ASSERT_TRUE(TgaWriter::Build(c.picture, c.rle, out, error)) << error;
        EXPECT_EQ(out, c.expected);
    }
}

// The count bytes of a run-length TGA of 24 bits, in file order.
std::vector<uint8_t> PacketCounts(const std::vector<uint8_t>& tga)
{
    std::vector<uint8_t> counts;
    // The packets start right after the 18 bytes of the header and run to the end of the file.
    // Anything written after them would be read as further counts.
    for (size_t at = 18; at < tga.size();) {
        const uint8_t c = tga[at];
        counts.push_back(c);
        // From 128 up the count byte means a repeat, followed by one pixel of 3 bytes. Below that
        // it means c + 1 literal pixels. So 0x82 repeats a pixel 3 times and takes 4 bytes, while
        // 0x01 holds 2 pixels and takes 7.
        at += 1 + (c >= 128 ? 3 : (c + 1u) * 3);
    }
    return counts;
}

TEST(TgaWriter, RunLengthPacketsStayWithinRowsAndTheirLimits)
{
    struct Case {
        const char* what;
        Picture picture;
        // A repeat of n pixels is written as 127 + n and n literals as n - 1, with n at most 128.
        // 200 equal pixels split into 128 and 72, giving 0xFF and 0xC7. The two rows of 3 must
        // give 0x82 twice and not 0x85, which would be one run of 6 across the row end.
        std::vector<uint8_t> counts;
    } cases[] = {
        // A A B C C C: a repeat of 2, one literal, a repeat of 3.
        {"mixed", FromPixels(6, 1, 3, {1, 1, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3}), {0x81, 0x00, 0x82}},
        {"130 distinct pixels",
         Picture::Make(130, 1, 3, [](uint32_t x, uint32_t, uint32_t) { return uint8_t(x); }),
         {0x7F, 0x01}},
        {"200 equal pixels",
         Picture::Make(200, 1, 3, [](uint32_t, uint32_t, uint32_t) { return uint8_t(9); }),
         {0xFF, 0xC7}},
        // Two rows of one colour: one packet per row, bottom row first.
        {"rows", Picture::Make(3, 2, 3, [](uint32_t, uint32_t, uint32_t) { return uint8_t(5); }), {0x82, 0x82}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out;
        std::string error;
        ASSERT_TRUE(TgaWriter::Build(c.picture, true, out, error)) << error;
        EXPECT_EQ(PacketCounts(out), c.counts);
    }
}

TEST(RawWriter, WritesTheBottomRowFirst)
{
    // Red holds the column and green the row, so each pixel in the file tells where it came from.
    const Picture p = Picture::Make(256, 256, 3, [](uint32_t x, uint32_t y, uint32_t c) {
        return static_cast<uint8_t>(c == 0 ? x : c == 1 ? y : 7);
    });
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(RawWriter::Build(p, out, error)) << error;
    ASSERT_EQ(out.size(), 196608u);
    // File offset 0 is the bottom-left pixel (x 0, y 255); the top row starts at 255 x 768.
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6), (std::vector<uint8_t>{0, 255, 7, 1, 255, 7}));
    const auto top = out.begin() + 255 * 768;
    EXPECT_EQ(std::vector<uint8_t>(top, top + 3), (std::vector<uint8_t>{0, 0, 7}));
}

// Reads four bytes with the highest first, as PNG stores its numbers. The casts come before the
// shifts so that a first byte of 0x80 or more does not run into the sign bit of an int.
uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The chunk types of a PNG file in order; fails the test on a bad CRC or a cut chunk.
std::vector<std::string> ChunkTypes(const std::vector<uint8_t>& png)
{
    std::vector<std::string> types;
    // The chunks follow the 8 bytes of the PNG signature. Each takes 12 bytes besides its data:
    // length, type and CRC, 4 each.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = BE32(&png[at]);
        // Leaving the loop here keeps at short of the file size, so the comparison after the loop
        // fails for a cut chunk.
        if (at + 12 + length > png.size())
            break;
        types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
        // The CRC covers the type and the data but not the length field.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, &png[at + 4], 4 + length));
        EXPECT_EQ(BE32(&png[at + 8 + length]), crc) << types.back();
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    return types;
}

TEST(PngWriter, WritesTheTypedHeaderAndWholeChunks)
{
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(PngWriter::Build(FromPixels(1, 1, 3, {1, 2, 3}), {}, out, error)) << error;
    ASSERT_GE(out.size(), golden::kPng1x1RgbHead.size());
    // 33 bytes are the signature, 8, and the whole IHDR chunk, 12 + 13.
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 33), golden::kPng1x1RgbHead);

    // The alpha values vary, so the palette needs a tRNS chunk. With 9 x 5 = 45 pixels the colours
    // fit into 256 entries.
    const Picture rgba =
        Picture::Make(9, 5, 4, [](uint32_t x, uint32_t y, uint32_t c) { return uint8_t(x * 40 + y + c); });
    PngWriterOptions options;
    options.palette = true;
    // So small a limit forces the compressed data into several IDAT chunks.
    options.idatChunkBytes = 10;
    ASSERT_TRUE(PngWriter::Build(rgba, options, out, error)) << error;
    const std::vector<std::string> types = ChunkTypes(out);
    // Six is the least possible here: IHDR, PLTE, tRNS, two IDAT and IEND.
    ASSERT_GE(types.size(), 6u);
    EXPECT_EQ(types[0], "IHDR");
    EXPECT_EQ(types[1], "PLTE");
    EXPECT_EQ(types[2], "tRNS");
    EXPECT_EQ(types[3], "IDAT");
    EXPECT_EQ(types[4], "IDAT");
    EXPECT_EQ(types.back(), "IEND");
    EXPECT_EQ(out[24], 8); // bit depth
    EXPECT_EQ(out[25], 3); // palette
}

TEST(PictureWriters, RefuseWhatTheirFormatCannotHold)
{
    std::vector<uint8_t> out;
    std::string error;
    const Picture grey = Picture::Make(4, 4, 1, [](uint32_t, uint32_t, uint32_t) { return uint8_t(0); });
    const Picture rgb = Picture::Make(4, 4, 3, [](uint32_t, uint32_t, uint32_t) { return uint8_t(0); });
    Picture torn = rgb;
    // One byte short, so the pixels no longer match the width, height and channels.
    torn.pixels.pop_back();
    PngWriterOptions lowDepthColour;
    lowDepthColour.bitDepth = 4;
    PngWriterOptions greyPalette;
    greyPalette.palette = true;
    // 17 different colours are one more than a palette of 4 bits can index.
    const Picture colourful = Picture::Make(17, 1, 3, [](uint32_t x, uint32_t, uint32_t) { return uint8_t(x); });
    PngWriterOptions smallPalette;
    smallPalette.palette = true;
    smallPalette.bitDepth = 4;

    EXPECT_FALSE(TgaWriter::Build(grey, false, out, error));
    EXPECT_FALSE(TgaWriter::Build(torn, false, out, error));
    // The same layout of three channels is accepted at 256 x 256 above, so the size is what fails
    // here.
    EXPECT_FALSE(RawWriter::Build(rgb, out, error));
    EXPECT_FALSE(PngWriter::Build(torn, {}, out, error));
    EXPECT_FALSE(PngWriter::Build(rgb, lowDepthColour, out, error));
    EXPECT_FALSE(PngWriter::Build(grey, greyPalette, out, error));
    EXPECT_FALSE(PngWriter::Build(colourful, smallPalette, out, error));
    EXPECT_FALSE(JpegWriter::Build(Picture::Make(4, 4, 4, [](uint32_t, uint32_t, uint32_t) { return uint8_t(0); }), {},
                                   out, error));
    EXPECT_TRUE(out.empty());
}

TEST(JpegWriter, WritesBaselineOrProgressiveFramesWithTheirScans)
{
    const Picture rgb =
        Picture::Make(16, 16, 3, [](uint32_t x, uint32_t y, uint32_t c) { return uint8_t(x * 9 + y + c); });
    struct Case {
        bool progressive, scanPerComponent;
        uint8_t frame;
        // A progressive file may divide its data in many ways, so its number of scans is only held
        // to a range. The baseline cases have exact counts, one scan for all components or one for
        // each of the three.
        size_t fewestScans, mostScans;
    } cases[] = {
        {false, false, 0xC0, 1, 1},
        {false, true, 0xC0, 3, 3},
        {true, false, 0xC2, 4, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.progressive << c.scanPerComponent);
        JpegWriterOptions options;
        options.progressive = c.progressive;
        options.scanPerComponent = c.scanPerComponent;
        std::vector<uint8_t> out;
        std::string error;
        ASSERT_TRUE(JpegWriter::Build(rgb, options, out, error)) << error;
        // Needed before the reads below, which take two bytes from each end.
        ASSERT_GE(out.size(), 4u);
        EXPECT_EQ(out[0], 0xFF);
        EXPECT_EQ(out[1], 0xD8);
        EXPECT_EQ(out[out.size() - 2], 0xFF);
        EXPECT_EQ(out.back(), 0xD9);
        // Entropy-coded data stuffs a 0 after every FF, so FF and a marker code is only ever a marker.
        bool found = false;
        size_t scans = 0;
        for (size_t i = 0; i + 1 < out.size(); ++i) {
            found = found || (out[i] == 0xFF && out[i + 1] == c.frame);
            // FF DA starts a scan, and the comparison adds 1 for each one found.
            scans += out[i] == 0xFF && out[i + 1] == 0xDA;
        }
        EXPECT_TRUE(found);
        EXPECT_GE(scans, c.fewestScans);
        EXPECT_LE(scans, c.mostScans);
    }
}

} // namespace
