// The font's loaders: ".glyph" tables with their pictures, bitmap fonts from [FONT] settings and
// TrueType faces rasterised at load, the generator against the loader on DejaVu Sans.
#include "ui/text/VorelFont.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "core/MemoryParameterFile.h"
#include "core/PackerFile.h"
#include "core/WideString.h"
#include "engine/media/3DTextureRaw.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/GlyphWriter.h"
#include "tools/datakit/PakWriter.h"
#include "ui/text/GlyphRaster.h"

namespace {

// Tests that read this face belong to TrueTypeTest, which skips them where the file is not
// installed.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Reads the raw bytes, whitespace included. A file that cannot be opened gives an empty vector and
// no error, so callers notice it through their own size or load checks.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Widens char by char, one UTF-16 unit for each byte, which is correct for ASCII paths such as
// kDejaVu but not for UTF-8 text.
std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// Gives each test an empty created font on a recording world and engine. The font is declared
// last, so it is destroyed before the world whose data it was built on.
class FontSourcesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_font.Create(FONT_CREATE_SCREEN, 64), 0); }
    // Runs even when SetUp skipped the test, so Release must also cope with a font that was never
    // created. The lists belong to the shared engine, so another font or picture that a test
    // forgets to release makes the checks below fail as well.
    void TearDown() override
    {
        m_font.Release();
        // The font gave back every texture it held.
        EXPECT_EQ(m_engine.m_plistTextures.GetFirst(), 0u);
        EXPECT_EQ(m_engine.m_plistObjects.GetFirst(), 0u);
    }

    // A table whose record for code 32 + i is (i, i + 1, i + 2, i + 3) / 1024.
    static std::vector<uint8_t> GlyphFile(uint8_t pixelSize = 30)
    {
        // 256 records cover codes 32 to 287. Dividing by 1024, a power of two, keeps the values
        // exact in float, and a record's number can be read back from its first field.
        std::vector<GlyphRect> rects(256);
        for (size_t i = 0; i < rects.size(); ++i) {
            const float f = static_cast<float>(i) / 1024.0f;
            rects[i] = {f, f + 1.0f / 1024, f + 2.0f / 1024, f + 3.0f / 1024};
        }
        GlyphHeader header{};
        header.nPixelSize = pixelSize;
        header.fTextureWidth = 1024.0f;
        header.fTextureHeight = 256.0f;
        std::vector<uint8_t> file;
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failure the caller still gets whatever is in the vector.
        EXPECT_TRUE(GlyphWriter::Build(rects, header, file, error)) << error;
        return file;
    }

    CRecordingWorld m_world;
    CRecordingEngine& m_engine = m_world.Engine();
    CVorelFont m_font{m_world.Data()};
};

TEST_F(FontSourcesTest, GlyphWriterFollowsTheFileLayout)
{
    const std::vector<uint8_t> file = GlyphFile();
    // The size is 2 bytes of version, 256 records of 16 bytes and a header of 12: 2 + 4096 + 12 =
    // 4110.
    ASSERT_EQ(file.size(), 4110u);
    EXPECT_EQ(ReadLE16(file.data()), 2u);
    // Code 65 is record 33, at 2 + 33 x 16.
    EXPECT_FLOAT_EQ(ReadLEFloat(file.data() + 2 + 33 * 16), 33.0f / 1024);
    // Byte 12 of a record is its fourth float, v1, which for record 33 is (33 + 3) / 1024.
    EXPECT_FLOAT_EQ(ReadLEFloat(file.data() + 2 + 33 * 16 + 12), 36.0f / 1024);
    // The header starts at 2 + 4096 = 4098 with one byte of pixel size and three zero bytes. The
    // two floats after it, at 4102 and 4106, are not aligned to 4, so they are read through the
    // little-endian helper rather than a cast.
    EXPECT_EQ(file[4098], 30u);
    EXPECT_EQ(file[4099] | file[4100] | file[4101], 0);
    EXPECT_FLOAT_EQ(ReadLEFloat(file.data() + 4102), 1024.0f);
    EXPECT_FLOAT_EQ(ReadLEFloat(file.data() + 4106), 256.0f);
}

TEST_F(FontSourcesTest, GlyphTablesAreTakenWholeOrRefusedWithTheFontUnchanged)
{
    const std::vector<uint8_t> good = GlyphFile();
    ASSERT_EQ(m_font.MakeGlyphTableFromAddress(good.data(), static_cast<uint32_t>(good.size())), 0);
    EXPECT_FLOAT_EQ(m_font.m_pGlyphRects[u'A'].u0, 33.0f / 1024);
    EXPECT_FLOAT_EQ(m_font.m_pGlyphRects[u'A'].v1, 36.0f / 1024);
    EXPECT_FLOAT_EQ(m_font.m_pGlyphRects[255].u0, 223.0f / 1024); // records for 256 to 287 dropped
    // Records start at code 32, so lower codes have no source in the file and must stay empty.
    EXPECT_TRUE(m_font.m_pGlyphRects[31].IsEmpty());
    EXPECT_EQ(m_font.m_pHeader[0].nPixelSize, 30u);
    EXPECT_FLOAT_EQ(m_font.m_pHeader[0].fTextureHeight, 256.0f);

    std::vector<uint8_t> version1 = good;
    WriteLE16(version1.data(), 1);
    // Keeps the version and the records but cuts off the 12 header bytes, so the version check
    // passes and the length has to be what refuses it.
    const std::vector<uint8_t> bodyOnly(good.begin(), good.begin() + 2 + 4096);
    const std::vector<uint8_t> sizeZero = GlyphFile(0);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* file;
    };
    for (const Case& c :
         {Case{"version 1", &version1}, Case{"4096 bytes, no header", &bodyOnly}, Case{"pixel size 0", &sizeZero}}) {
        SCOPED_TRACE(c.name);
        // The refused files hold 33/1024 for this glyph, the value already loaded, so a partial
        // write would go unseen. The marker 0.75 makes it visible.
        m_font.m_pGlyphRects[u'A'].u0 = 0.75f;
        EXPECT_EQ(m_font.MakeGlyphTableFromAddress(c.file->data(), static_cast<uint32_t>(c.file->size())), ERR_FAILED);
        EXPECT_FLOAT_EQ(m_font.m_pGlyphRects[u'A'].u0, 0.75f);
        EXPECT_FLOAT_EQ(m_font.m_pGlyphRects[u'B'].u0, 34.0f / 1024);
        EXPECT_EQ(m_font.m_pHeader[0].nPixelSize, 30u);
    }
}

TEST_F(FontSourcesTest, GlyphFontLoadsFromFilesAndArchiveEntriesWithItsTexture)
{
    TempFolder folder;
    const std::vector<uint8_t> table = GlyphFile();
    m_engine.m_bFakePictures = true;
    // The fake is found by name alone, so this one entry serves both the archive load and the
    // later load by file name, although no such picture exists on disk.
    m_engine.m_fakePictures[u"fonts/times.png"] = {1024, 256, 32};
    PakWriter pak;
    pak.Add("fonts/times.glyph", table);
    pak.Add("fonts/times.png", std::vector<uint8_t>(16, 0));
    std::string error;
    ASSERT_TRUE(pak.WriteFile(folder.WindowsPath("main.pak"), error)) << error;
    std::FILE* archive = std::fopen((folder.Path() / "main.pak").c_str(), "rb");
    ASSERT_NE(archive, nullptr);
    // Both entries share one open FILE, so it must stay open until the second load is done and is
    // then closed once.
    PackerFile textureEntry{}, tableEntry{};
    textureEntry.m_pFile = tableEntry.m_pFile = archive;

    ASSERT_EQ(LookupEntry(u"fonts/times.png", &textureEntry), 0);
    // Texture and table can be loaded separately: a null table entry loads just the picture, and
    // the later call with a null texture entry loads just the table.
    ASSERT_EQ(m_font.LoadFontGlyphFromPacker(&textureEntry, nullptr), 0);
    ASSERT_NE(m_font.GetTexture(0), nullptr);
    EXPECT_EQ(m_font.GetTexture(0)->m_dwKind, FONT_TEXTURE_KIND);
    EXPECT_EQ(m_font.GetTexture(0)->m_dwFlags, FONT_TEXTURE_FLAGS);
    ASSERT_EQ(LookupEntry(u"fonts/times.glyph", &tableEntry), 0);
    ASSERT_EQ(m_font.LoadFontGlyphFromPacker(nullptr, &tableEntry), 0);
    EXPECT_FLOAT_EQ(m_font.m_pGlyphRects[u'A'].u0, 33.0f / 1024);
    std::fclose(archive);

    // From files, a missing texture stops before the table.
    {
        // The inner block closes the stream, so the table is on disk before it is loaded. Its
        // pixel size of 20 differs from the 30 already in the font, which shows below whether the
        // table was read.
        std::ofstream out(folder.Path() / "times.glyph", std::ios::binary);
        std::vector<uint8_t> other = GlyphFile(20);
        out.write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
    }
    const std::u16string tablePath = folder.WindowsPath("times.glyph");
    EXPECT_EQ(m_font.LoadFontGlyphFromFile(u"missing.png", tablePath.c_str()), ERR_FAILED);
    // Still 30: the missing picture ended the call before the valid table was applied.
    EXPECT_EQ(m_font.m_pHeader[0].nPixelSize, 30u);
    EXPECT_EQ(m_font.LoadFontGlyphFromFile(u"fonts/times.png", tablePath.c_str()), 0);
    EXPECT_EQ(m_font.m_pHeader[0].nPixelSize, 20u);
    EXPECT_EQ(m_font.LoadGlyphTableFromFile(u"missing.glyph"), ERR_FAILED);
}

TEST_F(FontSourcesTest, BitmapFontCellsComeFromTheFontSection)
{
    m_engine.m_bFakePictures = true;
    m_engine.m_fakePictures[u"font.png"] = {256, 512, 32};
    // A value is column.row, counted from 1. MAJ_A=2.5 is the second column and fifth row of a 16
    // by 16 grid, so u runs from 1/16 to 2/16 and v from 4/16 to 5/16. SPACE=16.16 is the last
    // cell and ends at exactly 1.
    const std::string text =
        "[FONT]\n"
        "NB_COL=16\n"
        "NB_ROW=16\n"
        "MAJ_A=2.5\n"
        "MAJ_B=7\n"
        "POURCENT=3.3\n"
        "/=5.5\n"
        "SPACE=16.16\n";
    CMemoryParameterFile settings(text.data(), text.size());
    ASSERT_EQ(m_font.LoadTextureFromFile(&settings, u"font.png"), 0);
    struct Case {
        uint32_t code;
        GlyphRect rect;
    };
    // One cell takes the same fraction in both directions even though the picture is 256 by 512,
    // because the grid divides each side into 16.
    const float c = 1.0f / 16;
    const Case cases[] = {
        {u'A', {0.0625f, 0.25f, 0.125f, 0.3125f}},
        {u'B', {0, 0, 0, 0}},                // no '.': no glyph
        {u'C', {0, 0, c, c}},                // missing key: cell 1.1
        {u'%', {0, 0, 0, 0}},                // the percent sign has no key
        {137, {2 * c, 2 * c, 3 * c, 3 * c}}, // "POURCENT"
        {u'/', {0, 0, c, c}},                // its key reads as a comment, so it keeps the default
        {u' ', {15 * c, 15 * c, 1, 1}},
        {u'{', {0, 0, c, c}}, // the opening brace is read under "}"
        {200, {0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        const GlyphRect& r = m_font.m_pGlyphRects[k.code];
        EXPECT_FLOAT_EQ(r.u0, k.rect.u0);
        EXPECT_FLOAT_EQ(r.v0, k.rect.v0);
        EXPECT_FLOAT_EQ(r.u1, k.rect.u1);
        EXPECT_FLOAT_EQ(r.v1, k.rect.v1);
    }
    // The header makes a cell advance its own width at a size of one cell height.
    EXPECT_EQ(m_font.m_pHeader[0].nPixelSize, 32u);
    EXPECT_FLOAT_EQ(m_font.m_pHeader[0].fTextureWidth, 256.0f);
    CVector3 extent;
    // At size 32, equal to the header's pixel size, the scale is 1, so "A" measures its cell: 1/16
    // of 256 pixels is 16.
    m_font.MeasureText(&extent, u"A", 32.0f, 32.0f);
    EXPECT_FLOAT_EQ(extent.x, 16.0f);
}

TEST_F(FontSourcesTest, BitmapFontGridIsClampedAndAFailedPictureIsNotLogged)
{
    m_engine.m_bFakePictures = true;
    m_engine.m_fakePictures[u"font.png"] = {256, 256, 32};
    struct Case {
        const char* settings;
        float cellWidth, cellHeight;
    };
    // The results fit a grid of 256 / NB whole cells, with the setting first held to 1 to 256. So
    // 0 and -3 become 1 and give 256 cells, 300 becomes 256 and gives a single cell, and 100 gives
    // 2 cells of one half. The last case leaves out NB_ROW and gets the default of 1/16.
    const Case cases[] = {
        {"[FONT]\nNB_COL=0\nNB_ROW=-3\nMAJ_A=1.1\n", 1.0f / 256, 1.0f / 256},
        {"[FONT]\nNB_COL=300\nNB_ROW=256\nMAJ_A=1.1\n", 1.0f, 1.0f},
        {"[FONT]\nNB_COL=100\nMAJ_A=1.1\n", 0.5f, 1.0f / 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const std::string text = c.settings;
        CMemoryParameterFile settings(text.data(), text.size());
        ASSERT_EQ(m_font.LoadTextureFromFile(&settings, u"font.png"), 0);
        // MAJ_A=1.1 puts the glyph in the first cell, whose far corner is the cell size itself.
        EXPECT_FLOAT_EQ(m_font.m_pGlyphRects[u'A'].u1, c.cellWidth);
        EXPECT_FLOAT_EQ(m_font.m_pGlyphRects[u'A'].v1, c.cellHeight);
    }
    // A real log path is set so that a logged line would create the file. Together with the
    // captured stderr this watches both outlets.
    TempFolder folder;
    StrCopyW(m_world.Data()->m_szLogPath, MAX_PATH_CHARS, folder.WindowsPath("game.log").c_str());
    const std::string text = "[FONT]\n";
    CMemoryParameterFile settings(text.data(), text.size());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(m_font.LoadTextureFromFile(&settings, u"missing.png"), ERR_FAILED);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "game.log"));
}

// Base for the tests that need a real TrueType face.
class TrueTypeTest : public FontSourcesTest {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before the font is created. The test body is then left out,
        // but the inherited TearDown still runs.
        if (!std::filesystem::exists(kDejaVu))
            GTEST_SKIP() << "needs fonts-dejavu-core";
        FontSourcesTest::SetUp();
    }
};

TEST_F(TrueTypeTest, TheRasterLayoutKeepsItsInvariants)
{
    const std::vector<uint8_t> face = ReadBytes(kDejaVu);
    CGlyphRaster raster;
    ASSERT_EQ(raster.OpenMemory(face.data(), face.size()), 0);
    // The same 256 codes, 32 to 287, that a glyph table stores. Cells and rectangles come back in
    // this order, so index i below belongs to code 32 + i.
    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c < 288; ++c)
        codes.push_back(c);
    ASSERT_EQ(raster.Rasterize(codes.data(), codes.size(), 30, 3), 0);
    // A row is the tallest part above the baseline plus the deepest part below it, measured over
    // the whole set, plus a gap of 10 pixels.
    const int32_t h = raster.m_nHeight, rowHeight = raster.m_nMaxTop + raster.m_nMaxBelow + 10;
    EXPECT_EQ(std::popcount(static_cast<uint32_t>(h)), 1);
    // With the power-of-two check, these two lines pin the height to the smallest power of two
    // that holds the rows and a margin of 10. If the rows needed 300 pixels, 512 would pass, while
    // 1024 would fail because its half is still enough.
    EXPECT_GE(h, raster.m_nRows * rowHeight + 10);
    EXPECT_LT(h / 2, raster.m_nRows * rowHeight + 10);
    EXPECT_GT(raster.m_nMaxTop, 15); // about 30 pixels of box above and below the baseline
    EXPECT_LT(raster.m_nMaxTop + raster.m_nMaxBelow, 60);
    // One coverage byte for each pixel of a picture 1024 wide.
    ASSERT_EQ(raster.m_aCoverage.size(), size_t{1024} * static_cast<size_t>(h));
    int32_t rows = 1;
    for (size_t i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(codes[i]);
        const GlyphCell& cell = raster.m_aCells[i];
        const GlyphRect& rect = raster.m_aRects[i];
        EXPECT_EQ(cell.width, cell.advance + 10);
        EXPECT_LE(cell.x + cell.width, 1024);
        // Cells in a row share a baseline, so a changed baseline marks the start of a new row. The
        // counter must end equal to m_nRows.
        const bool newRow = i > 0 && cell.baseline != raster.m_aCells[i - 1].baseline;
        rows += newRow;
        if (i == 0 || newRow) {
            EXPECT_EQ(cell.x, 10);
            // The first baseline lies one margin of 10 plus the tallest top below the picture's
            // edge, and each later row is a full row height further down.
            EXPECT_EQ(cell.baseline, raster.m_nMaxTop + 10 + (rows - 1) * rowHeight);
        } else {
            EXPECT_EQ(cell.x, raster.m_aCells[i - 1].x + raster.m_aCells[i - 1].width); // cells never overlap
        }
        EXPECT_FLOAT_EQ(rect.u0, cell.x / 1024.0f);
        // The drawn rectangle is the advance plus the 3 passed to Rasterize, while the cell
        // reserves the advance plus 10. That leaves 7 unused columns before the next cell.
        EXPECT_FLOAT_EQ(rect.u1 - rect.u0, (cell.advance + 3) / 1024.0f);
        EXPECT_FLOAT_EQ(rect.v0, static_cast<float>(cell.baseline - raster.m_nMaxTop) / h);
        // The rectangles all have full row height, whatever the letter, so glyphs drawn at the
        // same top line up on one baseline.
        EXPECT_FLOAT_EQ(rect.v1 - rect.v0, static_cast<float>(raster.m_nMaxTop + raster.m_nMaxBelow) / h);
    }
    EXPECT_EQ(rows, raster.m_nRows);
    EXPECT_GT(raster.m_aCells[u'W' - 32].advance, raster.m_aCells[u'i' - 32].advance);
}

TEST_F(TrueTypeTest, TheGeneratorWritesWhatTheLoaderBuilds)
{
    TempFolder folder;
    // The face is copied because the generator writes its two files next to the font, and the
    // system folder must not receive them.
    std::filesystem::copy_file(kDejaVu, folder.Path() / "sans.ttf");
    const std::u16string ttf = folder.WindowsPath("sans.ttf");
    ASSERT_EQ(m_font.LoadFontTTFFromFile(ttf.c_str(), 30, 3), 0);
    C3DTexture* texture = m_font.GetTexture(0);
    ASSERT_NE(texture, nullptr);
    const uint16_t h = texture->m_wHeight;
    EXPECT_EQ(texture->m_wWidth, 1024u);
    EXPECT_EQ(texture->m_nBpp, 8u);
    EXPECT_EQ(texture->m_dwFlags, FONT_TEXTURE_FLAGS);
    EXPECT_EQ(m_font.m_pHeader[0].nPixelSize, 30u);
    EXPECT_FLOAT_EQ(m_font.m_pHeader[0].fTextureWidth, 1024.0f);
    EXPECT_FLOAT_EQ(m_font.m_pHeader[0].fTextureHeight, h);

    CVorelFont generator(m_world.Data());
    ASSERT_EQ(generator.MakeGlyphFileFromTTF(ttf.c_str(), 30, 3), 0);
    EXPECT_EQ(generator.m_pObject, nullptr); // the generator changes nothing in the font
    // The output name joins the font's file name, the picture size, the pixel size and the extra
    // width. The height is decided while rasterising, so it is taken from the texture the loader
    // made.
    const std::string stem = "sans.ttf.1024x" + std::to_string(h) + ".30.3";
    const std::vector<uint8_t> table = ReadBytes(folder.Path() / (stem + ".glyph"));
    ASSERT_EQ(table.size(), 4110u);

    CVorelFont reread(m_world.Data());
    ASSERT_EQ(reread.Create(FONT_CREATE_SCREEN, 16), 0);
    ASSERT_EQ(reread.MakeGlyphTableFromAddress(table.data(), static_cast<uint32_t>(table.size())), 0);
    for (uint32_t code = 32; code < 256; ++code) {
        SCOPED_TRACE(code);
        // Compared bit for bit: the floats must survive writing and reading unchanged. The loop
        // starts at 32 because the file has no records for lower codes.
        EXPECT_EQ(std::memcmp(&reread.m_pGlyphRects[code], &m_font.m_pGlyphRects[code], sizeof(GlyphRect)), 0);
    }
    EXPECT_EQ(reread.m_pHeader[0].nPixelSize, 30u);
    EXPECT_FLOAT_EQ(reread.m_pHeader[0].fTextureHeight, h);
    // Released here, since TearDown releases just the fixture's own font and then expects the
    // engine's lists to be empty.
    reread.Release();

    // The picture: 1024 x H RGBA, white, alpha = the coverage the texture got.
    C3DTextureRaw picture(m_world.Data());
    const std::u16string png = folder.WindowsPath(stem + ".png");
    ASSERT_EQ(picture.LoadTextureFromFile(png.c_str()), 0);
    EXPECT_EQ(picture.m_wWidth, 1024u);
    EXPECT_EQ(picture.m_wHeight, h);
    // Fatal, because the loop below steps 4 bytes a pixel and would run past the pixels of a
    // picture with fewer.
    ASSERT_EQ(picture.m_nBpp, 32u);
    const auto* coverage = static_cast<CRecordingTexture*>(texture);
    size_t covered = 0;
    // Results are gathered in two flags so that a mismatch gives one failure and not one for each
    // of the 1024 x h pixels.
    bool white = true, same = true;
    for (size_t i = 0; i < size_t{1024} * h; ++i) {
        const uint8_t* p = picture.m_pPixels + 4 * i;
        white = white && p[0] == 255 && p[1] == 255 && p[2] == 255;
        same = same && p[3] == coverage->m_aPixels[i];
        covered += p[3] != 0;
    }
    EXPECT_TRUE(white);
    EXPECT_TRUE(same);
    // A blank picture matching a blank texture would pass the two checks above, so a minimum of
    // covered pixels is required too.
    EXPECT_GT(covered, 1000u);
    picture.Release();
}

TEST_F(TrueTypeTest, TrueTypeFromMemoryAndArchiveMatchesTheFileAndBadInputChangesNothing)
{
    ASSERT_EQ(m_font.LoadFontTTFFromFile(Wide(kDejaVu).c_str(), 24, 0), 0);
    // A copy, not a pointer, so that the later failed loads can be compared with what the font
    // held before them.
    std::vector<GlyphRect> fromFile(m_font.m_pGlyphRects, m_font.m_pGlyphRects + 256);

    TempFolder folder;
    PakWriter pak;
    pak.Add("fonts/times.ttf", ReadBytes(kDejaVu));
    std::string error;
    ASSERT_TRUE(pak.WriteFile(folder.WindowsPath("main.pak"), error)) << error;
    std::FILE* archive = std::fopen((folder.Path() / "main.pak").c_str(), "rb");
    ASSERT_NE(archive, nullptr);
    PackerFile entry{};
    entry.m_pFile = archive;
    ASSERT_EQ(LookupEntry(u"fonts/times.ttf", &entry), 0);
    CVorelFont packed(m_world.Data());
    ASSERT_EQ(packed.Create(FONT_CREATE_SCREEN, 16), 0);
    ASSERT_EQ(packed.LoadFontTTFFromPacker(&entry, 24, 0), 0);
    // The archive is closed only after the load, which reads the face through this handle.
    std::fclose(archive);
    EXPECT_EQ(std::memcmp(packed.m_pGlyphRects, fromFile.data(), 256 * sizeof(GlyphRect)), 0);
    packed.Release();

    // Size 0 was an endless search; it and broken faces are refused, the font as it was.
    const std::vector<uint8_t> face = ReadBytes(kDejaVu);
    const std::vector<uint8_t> garbage(4096, 0x5A);
    // Kept to check identity: a refused load must leave this very texture in place, not an equal
    // one built again.
    C3DTexture* texture = m_font.GetTexture(0);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* data;
        uint8_t size;
    };
    // Each case has one bad input: a valid face with size 0, then 4096 bytes that are no face with
    // a valid size.
    for (const Case& c : {Case{"size 0", &face, 0}, Case{"not a face", &garbage, 24}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            m_font.MakeFontTTFFromAddress(u"x.ttf", c.data->data(), static_cast<uint32_t>(c.data->size()), c.size, 3),
            ERR_FAILED);
        EXPECT_EQ(m_font.GetTexture(0), texture);
        EXPECT_EQ(std::memcmp(m_font.m_pGlyphRects, fromFile.data(), 256 * sizeof(GlyphRect)), 0);
        EXPECT_EQ(m_font.m_pHeader[0].nPixelSize, 24u);
    }
    EXPECT_EQ(m_font.LoadFontTTFFromFile(u"missing.ttf", 24, 0), ERR_FAILED);
    // The smallest size terminates too.
    EXPECT_EQ(m_font.MakeFontTTFFromAddress(u"x.ttf", face.data(), static_cast<uint32_t>(face.size()), 1, 0), 0);
    EXPECT_EQ(m_font.m_pHeader[0].nPixelSize, 1u);
    // After several loads into one font, the current texture has a single owner. TearDown then
    // shows that the replaced one was given back.
    EXPECT_EQ(m_engine.GetTextureRefCount(m_font.GetTexture(0)), 1u);
}

} // namespace
