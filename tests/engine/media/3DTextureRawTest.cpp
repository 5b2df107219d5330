/*
 * Checks what a C3DTextureRaw does with pixels it already holds or has just loaded: shrinking to
 * the device limits, the power-of-two gate, saving as PNG, and taking pixels by copy or by
 * adoption. The tests share the PictureTest fixture, whose world carries the limits and flags the
 * picture obeys and the last error it reports, so those fields are set before the call under test.
 * Expected pixels come from a formula, from bytes written out by hand or from a separate libpng
 * read. Memory holds the bottom row first while PNG files run from the top, so the comparison with
 * a file flips the rows.
 */
#include "engine/media/3DTextureRaw.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/WideString.h"
#include "tests/engine/media/PictureFixtures.h"
#include "tools/datakit/TgaWriter.h"

namespace {

// Every pixel of a fx x fy block of the target (bx, by) holds base + its index in the block, so
// the block's truncated mean is base + (fx fy - 1) / 2, and a pixel that went to the wrong
// block or channel changes it.
uint8_t Base(uint32_t bx, uint32_t by, uint32_t c) { return static_cast<uint8_t>(((bx * 7 + by) * 13 + c * 3) % 200); }

// Fills a picture with interleaved channels, channel fastest, then x, then y. With fx = fy = 2 the
// pixel at (3, 1) lies in block (1, 0) at index 1 + 1 * 2 = 3, so its channel 0 is 91 + 3 = 94.
// The largest blocks used are 4 x 4, so a value is at most 199 + 15 and does not wrap in a byte.
std::vector<uint8_t> BlockPixels(uint32_t width, uint32_t height, uint32_t channels, uint32_t fx, uint32_t fy)
{
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                pixels.push_back(static_cast<uint8_t>(Base(x / fx, y / fy, c) + (x % fx) + (y % fy) * fx));
    return pixels;
}

TEST_F(PictureTest, ResizeShrinksPowerOfTwoPicturesToTheDeviceByTruncatedBoxMeans)
{
    struct Case {
        uint16_t width, height;
        uint8_t bpp;
        uint32_t maxWidth, maxHeight;
        uint8_t shift;
        uint16_t expectWidth, expectHeight;
    } cases[] = {
        {8, 4, 24, 4, 4, 0, 4, 4},   // pairs side by side, as 2048 x 1024 on 1024 x 1024
        {16, 16, 32, 4, 4, 0, 4, 4}, // 4 x 4 blocks, as 4096 x 4096 on 1024 x 1024
        {4, 16, 8, 4, 4, 0, 4, 4},     {8, 8, 16, 1024, 1024, 1, 4, 4}, // the texture shift halves a side first
        {4, 4, 24, 8, 8, 0, 4, 4},                                      // fits already
        {12, 12, 24, 4, 4, 0, 12, 12},                                  // not a power of two: never shrunk
        {8, 8, 24, 6, 8, 0, 8, 8},                                      // nor on a device whose limit is not one
        {8, 8, 24, 0, 0, 0, 8, 8},                                      // no limit known
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " on " + std::to_string(c.maxWidth) +
                     "x" + std::to_string(c.maxHeight));
        m_world->m_dwMaxTextureWidth = c.maxWidth;
        m_world->m_dwMaxTextureHeight = c.maxHeight;
        m_world->m_nTextureShift = c.shift;
        const uint32_t channels = c.bpp / 8u;
        // The block size follows from the expected result: 16 x 16 down to 4 x 4 gives 4 x 4
        // blocks, 8 x 4 down to 4 x 4 gives 2 x 1. Cases that must not shrink give 1 x 1.
        const uint32_t fx = c.width / c.expectWidth, fy = c.height / c.expectHeight;
        const std::vector<uint8_t> source = BlockPixels(c.width, c.height, channels, fx, fy);
        // From the second case on the picture still holds the previous pixels, so Create must also
        // succeed on a filled picture.
        ASSERT_EQ(m_picture.Create(c.width, c.height, c.bpp, source.data()), ERR_OK);
        ASSERT_EQ(m_picture.Resize(u"t.png"), ERR_OK);
        ASSERT_EQ(m_picture.m_wWidth, c.expectWidth);
        ASSERT_EQ(m_picture.m_wHeight, c.expectHeight);
        EXPECT_EQ(m_picture.m_nBpp, c.bpp);
        // An unshrunk picture must come through Resize byte for byte, so the whole buffer is
        // compared at once.
        if (fx == 1 && fy == 1) {
            EXPECT_EQ(std::memcmp(m_picture.m_pPixels, source.data(), source.size()), 0);
            continue;
        }
        // Integer division truncates just as the box mean must: 2 pixels give 1 / 2 = 0, 4 give 3
        // / 2 = 1 and 16 give 15 / 2 = 7. A mean rounded to nearest would give 1, 2 and 8 and
        // fail.
        const uint32_t meanOfIndex = (fx * fy - 1) / 2;
        for (uint32_t y = 0; y < c.expectHeight; ++y)
            for (uint32_t x = 0; x < c.expectWidth; ++x)
                for (uint32_t ch = 0; ch < channels; ++ch)
                    ASSERT_EQ(m_picture.m_pPixels[(y * c.expectWidth + x) * channels + ch],
                              Base(x, y, ch) + meanOfIndex)
                        << "pixel " << x << ", " << y << " channel " << ch;
    }
}

TEST_F(PictureTest, LoadersShrinkToTheDevice)
{
    // 8 x 8 on a 4 x 2 limit makes blocks of 2 x 4, which lie wholly inside one 4 x 4 quadrant.
    // Each mean is therefore a pure quadrant colour and the expected bytes are exact.
    m_world->m_dwMaxTextureWidth = 4;
    m_world->m_dwMaxTextureHeight = 2;
    const Picture drawn = QuadrantPicture(8, 8, 3);
    std::vector<uint8_t> tga;
    std::string error;
    ASSERT_TRUE(TgaWriter::Build(drawn, false, tga, error)) << error;
    for (PictureSourceKind kind : kAllSources) {
        SCOPED_TRACE(SourceName(kind));
        ASSERT_EQ(Load(kind, "s.tga", tga), ERR_OK);
        EXPECT_EQ(m_picture.m_wWidth, 4);
        EXPECT_EQ(m_picture.m_wHeight, 2);
        // Bottom row first: blue then white, then red then green.
        const uint8_t expected[] = {0,   0, 255, 0,   0, 255, 255, 255, 255, 255, 255, 255,
                                    255, 0, 0,   255, 0, 0,   0,   255, 0,   0,   255, 0};
        EXPECT_EQ(std::memcmp(m_picture.m_pPixels, expected, sizeof(expected)), 0);
        // Emptied so that the next source cannot pass on pixels left by this one.
        m_picture.Release();
    }
}

TEST_F(PictureTest, ThePowerOfTwoGateRefusesOtherSidesWithTheSourcesCode)
{
    // Height 2 is a power of two, so in the 3 x 2 picture the width alone has to trip the gate.
    m_world->m_bPow2Textures = 1;
    std::vector<uint8_t> odd, even;
    std::string error;
    ASSERT_TRUE(TgaWriter::Build(QuadrantPicture(3, 2, 3), false, odd, error)) << error;
    ASSERT_TRUE(TgaWriter::Build(QuadrantPicture(4, 2, 3), false, even, error)) << error;
    // An archive entry answers with the same code as a file; only the memory source has its own.
    const struct {
        PictureSourceKind kind;
        RESULT code;
    } cases[] = {{PictureSourceKind::Memory, ERR_MEMORY_NOT_POW2},
                 {PictureSourceKind::Archive, ERR_FILE_NOT_POW2},
                 {PictureSourceKind::File, ERR_FILE_NOT_POW2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(SourceName(c.kind));
        // Cleared because archive and file share a code: without this the last case could pass on
        // the value left by the one before.
        m_world->m_nLastError = 0;
        EXPECT_EQ(Load(c.kind, "o.tga", odd), c.code);
        EXPECT_EQ(m_world->m_nLastError, c.code);
        ExpectEmpty();
        // 4 x 2 must pass, so the gate asks for power-of-two sides but not for a square, and an
        // earlier refusal does not stick.
        EXPECT_EQ(Load(c.kind, "e.tga", even), ERR_OK);
        m_picture.Release();
    }
}

// The rows of a PNG file from the top, decoded by libpng alone.
std::vector<uint8_t> TopDownRows(const std::string& path, uint32_t format, uint32_t* width, uint32_t* height)
{
    // The simplified reader of libpng needs the structure zeroed and its version set before the
    // first call.
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    // On failure the sizes stay as the caller set them. The caller starts them at 0, so its size
    // checks end the test before the empty rows are read.
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    // Set before PNG_IMAGE_SIZE, which works out the buffer size from the format; the finishing
    // call then converts to that layout.
    image.format = format;
    std::vector<uint8_t> rows(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without padding, which lets the caller step through them
    // by its own row size.
    if (!png_image_finish_read(&image, nullptr, rows.data(), 0, nullptr))
        return {};
    *width = image.width;
    *height = image.height;
    return rows;
}

TEST_F(PictureTest, SavedPngKeepsTheOrientationAndLoadsBackTheSame)
{
    const struct {
        uint8_t bpp;
        uint32_t format;
    } cases[] = {{8, PNG_FORMAT_GRAY}, {16, PNG_FORMAT_GA}, {24, PNG_FORMAT_RGB}, {32, PNG_FORMAT_RGBA}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bpp));
        // Unequal odd sides give rows of 5, 10, 15 and 20 bytes, so rows padded to 4 bytes would
        // show in the first three cases.
        const uint16_t width = 5, height = 3;
        const size_t rowBytes = width * c.bpp / 8u;
        std::vector<uint8_t> pixels(rowBytes * height);
        // 37 is odd, so the values of up to 60 bytes all differ and a swapped row, pixel or
        // channel cannot go unnoticed.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 37 + 11);
        ASSERT_EQ(m_picture.Create(width, height, c.bpp, pixels.data()), ERR_OK);
        const std::u16string path = m_folder.WindowsPath("saved.PNG");
        ASSERT_EQ(m_picture.SaveTextureToFile(path.c_str()), ERR_OK);

        uint32_t fileWidth = 0, fileHeight = 0;
        const std::vector<uint8_t> rows =
            TopDownRows((m_folder.Path() / "saved.PNG").string(), c.format, &fileWidth, &fileHeight);
        ASSERT_EQ(fileWidth, width);
        ASSERT_EQ(fileHeight, height);
        // File row 0 is the top, which is the last row in memory: with height 3, file row 0 must
        // match memory row 2.
        for (uint32_t k = 0; k < height; ++k)
            EXPECT_EQ(std::memcmp(rows.data() + k * rowBytes, pixels.data() + (height - 1 - k) * rowBytes, rowBytes), 0)
                << "file row " << k;

        // Released so that the comparison after loading can only see pixels read back from the
        // file.
        m_picture.Release();
        ASSERT_EQ(m_picture.LoadTextureFromFile(path.c_str()), ERR_OK);
        EXPECT_EQ(m_picture.m_nBpp, c.bpp);
        ASSERT_EQ(m_picture.m_wWidth, width);
        ASSERT_EQ(m_picture.m_wHeight, height);
        EXPECT_EQ(std::memcmp(m_picture.m_pPixels, pixels.data(), pixels.size()), 0);
        m_picture.Release();
    }
}

TEST_F(PictureTest, SavingIsRefusedForOtherFormatsAndUnwritablePaths)
{
    // Nothing has been created yet, so the picture has no pixels to save and the good extension
    // does not help.
    EXPECT_EQ(m_picture.SaveTextureToFile(m_folder.WindowsPath("empty.png").c_str()), ERR_FAILED);
    const uint8_t pixels[12] = {};
    ASSERT_EQ(m_picture.Create(2, 2, 24, pixels), ERR_OK);
    EXPECT_EQ(m_picture.SaveTextureToFile(m_folder.WindowsPath("a.jpg").c_str()), ERR_FAILED);
    // Only the end of the name decides: .png in the middle is not enough.
    EXPECT_EQ(m_picture.SaveTextureToFile(m_folder.WindowsPath("a.png.bak").c_str()), ERR_FAILED);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "a.jpg"));

    m_world->m_nLastError = 0;
    // The name is acceptable here and the folder does not exist, so the failure comes from
    // creating the file and gets its own code, also left in the world.
    EXPECT_EQ(m_picture.SaveTextureToFile(m_folder.WindowsPath("no folder\\a.png").c_str()), ERR_FILE_CREATE);
    EXPECT_EQ(m_world->m_nLastError, ERR_FILE_CREATE);
    // SavePNG takes sizes and pixels directly, so it can be given a depth of 12 bits, which Create
    // refuses. The refusal must not leave a file behind.
    EXPECT_EQ(m_picture.SavePNG(2, 2, 12, pixels, m_folder.WindowsPath("b.png").c_str()), ERR_FAILED);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "b.png"));
}

// The texture loaders put "Missing file: %s" into the last error text; the picture leaves that
// text to them and reports the code.
TEST_F(PictureTest, AMissingFileGivesTheOpenErrorAndLeavesTheTextToTheTextureLoader)
{
    // A known text is planted first, so any write to the error text would show.
    StrCopyW(m_world->m_szLastError, MAX_PATH_CHARS, u"earlier");
    EXPECT_EQ(m_picture.LoadTextureFromFile(m_folder.WindowsPath("missing.png").c_str()), ERR_FILE_OPEN);
    EXPECT_EQ(m_world->m_nLastError, ERR_FILE_OPEN);
    EXPECT_EQ(std::u16string(m_world->m_szLastError), u"earlier");
    ExpectEmpty();

    // An unknown extension is refused before anything is opened.
    m_world->m_nLastError = 0;
    EXPECT_EQ(m_picture.LoadTextureFromFile(m_folder.WindowsPath("missing.bmp").c_str()), ERR_FAILED);
    EXPECT_EQ(m_world->m_nLastError, 0);
}

TEST_F(PictureTest, CreateCopiesAndAttachAdopts)
{
    uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(m_picture.Create(1, 2, 24, pixels), ERR_OK);
    // The caller's buffer changes after Create; the picture must still show the old 1, which
    // proves it holds its own copy.
    pixels[0] = 9;
    EXPECT_EQ(m_picture.m_pPixels[0], 1);
    EXPECT_EQ(m_picture.Create(0, 2, 24, pixels), ERR_FAILED);
    EXPECT_EQ(m_picture.Create(2, 2, 12, pixels), ERR_FAILED);
    EXPECT_EQ(m_picture.m_wHeight, 2); // a refused Create keeps the picture

    // Attach takes the block over, so it comes from malloc and the test does not free it. 2 x 1
    // pixels of 32 bits need 8 bytes; they are left unset because only the pointer is compared.
    auto* adopted = static_cast<uint8_t*>(std::malloc(8));
    ASSERT_EQ(m_picture.Attach(2, 1, 32, adopted), ERR_OK);
    EXPECT_EQ(m_picture.m_pPixels, adopted);
    EXPECT_EQ(m_picture.Release(), ERR_OK);
    ExpectEmpty();
}

} // namespace
