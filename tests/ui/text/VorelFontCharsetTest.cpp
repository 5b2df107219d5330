// The charset font on the recording renderer: ".charset" files made by the datakit writer, the
// quads grouped by page, the code tables back to Unicode, and files that are not whole.
#include "ui/text/VorelFontCharset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/TestFont.h"
#include "tools/datakit/CharsetBuilder.h"
#include "tools/datakit/CharsetWriter.h"

namespace {

// Page p: mask 1 << p, codes 0x100 x p + i for i below 10 + p, the test font's cells, and a
// header of pixel size 16 + p on a texture 256 wide.
std::vector<CharsetWriterPage> Pages(int32_t count)
{
    // The pages differ in mask, reserved value, number of codes and pixel size, so a reader that
    // mixes them up is caught. Entry i of page p holds 0x400 + 0x100 * p + i: entry 10 of page 1
    // is 0x50A.
    std::vector<CharsetWriterPage> pages(static_cast<size_t>(count));
    for (int32_t p = 0; p < count; ++p) {
        CharsetWriterPage& page = pages[static_cast<size_t>(p)];
        page.mask = 1 << p;
        page.reserved = 100 + p;
        for (int32_t i = 0; i < 10 + p; ++i)
            page.codes.push_back(static_cast<char16_t>(0x400 + 0x100 * p + i));
        // A page has 256 rectangles however few codes it lists, so 'A' (0x41) can be drawn from
        // page 0 although that lists 10 codes.
        for (uint32_t c = 0; c < 256; ++c)
            page.rects.push_back(c == 0 || c == 10 || c == 13 ? GlyphRect{} : TestFontRect(c));
        page.header.nPixelSize = static_cast<uint8_t>(16 + p);
        page.header.fTextureWidth = 256.0f;
        page.header.fTextureHeight = 256.0f;
    }
    return pages;
}

std::vector<uint8_t> CharsetFile(int32_t pages, int32_t textures)
{
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(CharsetWriter::Build(Pages(pages), textures, file, error)) << error;
    return file;
}

class CharsetTest : public ::testing::Test {
protected:
    // Room for 32 characters gives each page's group 32 * 6 = 192 vertices, the step behind the
    // vertex and index numbers in the tests.
    void SetUp() override { ASSERT_EQ(m_font.Create(FONT_CREATE_SCREEN, 32), 0); }
    void TearDown() override
    {
        // The engine's lists must be empty once the font is released, so a test has to destroy the
        // textures that no font took and release the fonts it made itself.
        m_font.Release();
        EXPECT_EQ(m_engine.m_plistTextures.GetFirst(), 0u);
        EXPECT_EQ(m_engine.m_plistObjects.GetFirst(), 0u);
    }

    RESULT Read(const std::vector<uint8_t>& file)
    {
        return m_font.MakeFontCharsetFromAddress(file.data(), static_cast<uint32_t>(file.size()));
    }

    CRecordingObject* Mesh() { return static_cast<CRecordingObject*>(m_font.m_pObject); }

    // The primitive count each group was drawn with by the last DrawText.
    std::vector<int32_t> Drawn(const std::u16string& text)
    {
        // Older draws are dropped first, so the result covers this call alone: one entry per
        // recorded draw, counting two triangles for each quad.
        m_engine.m_draws.clear();
        CVector3 end, at(0, 0, 0);
        m_font.DrawText(&end, text.c_str(), &at, 0, 0xFFFFFFFFu, 16, 16, nullptr, nullptr, 0);
        std::vector<int32_t> primitives;
        for (const RecordedDraw& draw : m_engine.m_draws)
            primitives.push_back(draw.record.m_nPrimitiveCount);
        return primitives;
    }

    // The caller owns the texture until LoadTexturesCharset accepts it; from then on releasing the
    // font gives it up.
    C3DTexture* PageTexture(uint16_t side)
    {
        C3DTexture* texture = m_engine.CreateTexture(FONT_TEXTURE_KIND, FONT_TEXTURE_FLAGS);
        // side is widened first: uint16_t operands are multiplied as int, and 65535 * 65535 would
        // overflow it.
        const std::vector<uint8_t> pixels(size_t{side} * side, 255);
        EXPECT_EQ(texture->Create(side, side, 8, pixels.data(), nullptr), 0);
        return texture;
    }

    // Members are destroyed in reverse order, so the font goes before the world it was built on.
    // The world must stay first.
    CRecordingWorld m_world;
    CRecordingEngine& m_engine = m_world.Engine();
    CVorelFontCharset m_font{m_world.Data()};
};

TEST_F(CharsetTest, CharsetWriterFollowsTheFileLayout)
{
    const std::vector<uint8_t> file = CharsetFile(2, 2);
    // Version, P, T, then page 0 (12 + 2 x 10 bytes) and page 1 (12 + 2 x 11 bytes).
    ASSERT_EQ(file.size(), 2u + 4 + 4 + (12 + 20) + (12 + 22) + 2 * 4096 + 2 * 12);
    EXPECT_EQ(ReadLE16(file.data()), 6u);
    EXPECT_EQ(ReadLE32(file.data() + 2), 2u);
    EXPECT_EQ(ReadLE32(file.data() + 6), 2u);
    EXPECT_EQ(ReadLE32(file.data() + 10), 1u);   // page 0 mask
    EXPECT_EQ(ReadLE32(file.data() + 14), 100u); // reserved
    EXPECT_EQ(ReadLE32(file.data() + 18), 10u);  // count
    EXPECT_EQ(ReadLE16(file.data() + 22), 0x400u);
    // Page 1's record starts at 10 + 32 = 42, and its count follows the 4-byte mask and the 4-byte
    // reserved value.
    EXPECT_EQ(ReadLE32(file.data() + 42 + 8), 11u); // page 1 count
    const size_t rects = 42 + 34;
    // A rectangle is four floats, 16 bytes, and a page has 256 of them, so glyph 0x41 of page 1 is
    // number 0x141 in the block that starts at 76.
    EXPECT_FLOAT_EQ(ReadLEFloat(file.data() + rects + (256 + 0x41) * 16), TestFontRect(0x41).u0);
    const size_t headers = rects + 2 * 4096;
    // Headers are 12 bytes apart. The pixel size is the first byte, and the texture width is a
    // float 4 bytes in.
    EXPECT_EQ(file[headers], 16u);
    EXPECT_EQ(file[headers + 12], 17u);
    EXPECT_FLOAT_EQ(ReadLEFloat(file.data() + headers + 12 + 4), 256.0f);
}

TEST_F(CharsetTest, ReadingRebuildsTheTablesAndOneGroupPerPage)
{
    ASSERT_EQ(Read(CharsetFile(3, 3)), 0);
    ASSERT_EQ(m_font.m_nPages, 3);
    EXPECT_EQ(m_font.m_nTextures, 3);
    for (int32_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(m_font.m_pPages[p].mask, 1 << p);
        EXPECT_EQ(m_font.m_pPages[p].reserved, 100 + p);
        ASSERT_EQ(m_font.m_pPages[p].count, 10 + p);
        EXPECT_EQ(m_font.m_pPages[p].codes[9], 0x400 + 0x100 * p + 9);
        EXPECT_EQ(m_font.m_pHeader[p].nPixelSize, 16 + p);
    }
    EXPECT_EQ(m_font.m_nGlyphRects, 3u * 256);
    EXPECT_FLOAT_EQ(m_font.m_pGlyphRects[0x141].u0, TestFontRect(0x41).u0);
    EXPECT_FLOAT_EQ(m_font.m_pGlyphRects[0x141].v1, TestFontRect(0x41).v1);
    ASSERT_EQ(Mesh()->m_nGroups, 3u);
    EXPECT_EQ(Mesh()->m_nVertices, 3u * 32 * 6);
    // Each group's indices run from 0 at its own base.
    EXPECT_EQ(Mesh()->GetIndex(32 * 6), 0u);
    // 2 * 192 + 5 = 389 is the sixth index of group 2. Its value is 5 and not 389, because the
    // group's base vertex is added when drawing.
    EXPECT_EQ(Mesh()->GetIndex(2 * 32 * 6 + 5), 5u);
}

TEST_F(CharsetTest, QuadsGoToTheGroupOfTheirPageMeasuredWithItsHeader)
{
    ASSERT_EQ(Read(CharsetFile(3, 3)), 0);
    // Pages 0 and 2 only, and a code on page 5, which the font does not have.
    const std::u16string text =
        u"AB\x0241\x0541"
        u"C";
    // The high byte of a code picks the page. A, B and C make three quads on page 0, so six
    // triangles; page 1 is still drawn, with none, and page 2 gets one quad. The literal is split
    // before C, which would otherwise be read as a digit of the hex escape.
    EXPECT_EQ(Drawn(text), (std::vector<int32_t>{6, 0, 2}));
    // Page 2's quad sits at the start of its region, after page 0's "AB" on the pen.
    const auto& vertex = Mesh()->m_aVertices[2 * 32 * 6];
    // A and B advance the pen by 16 each, since page 0's pixel size equals the drawing size and
    // its scale is 1.
    EXPECT_FLOAT_EQ(vertex.position.x, 0.5f + 32.0f);
    // Page 2 has a pixel size of 18, so its 16-pixel cell shrinks to 16 * 16 / 18, about 14.22.
    EXPECT_FLOAT_EQ(Mesh()->m_aVertices[2 * 32 * 6 + 1].position.x, 0.5f + 32.0f + 16.0f * 16 / 18);
    // 'C' follows on page 0 after the page-2 glyph; the page-5 code adds nothing.
    EXPECT_FLOAT_EQ(Mesh()->m_aVertices[12].position.x, 0.5f + 32.0f + 16.0f * 16 / 18);
    int32_t group[8];
    Mesh()->GetGroupRecord(2, group);
    EXPECT_EQ(group[1], 2 * 32 * 6); // base vertex
    EXPECT_EQ(group[3], 2 * 32 * 6); // start index

    CVector3 extent;
    m_font.MeasureText(&extent, text.c_str(), 16, 16);
    // Three glyphs of 16 and one of about 14.22. The page-5 code adds no width, and the 0.5 of the
    // drawn corners is not part of the extent.
    EXPECT_FLOAT_EQ(extent.x, 48.0f + 16.0f * 16 / 18);

    char16_t out[16];
    const uint32_t written = m_font.WrapTextCharset(16, 16, u"A\x0541 B ", out, 16, 1000, u' ', nullptr, nullptr);
    EXPECT_EQ(std::u16string(out, written), u"A B");
    // The base wrap measures everything with page 0's header and keeps every code.
    EXPECT_EQ(m_font.WrapText(16, 16, u"\x0241\x0241\x0241", out, 16, 40, u' ', nullptr, nullptr, true), 4u);
    // Each glyph counts 16: two make 32 and fit into 40, a third would make 48, so the line breaks
    // although the text has no space.
    EXPECT_EQ(std::u16string(out), u"\x0241\x0241\n\x0241");
}

TEST_F(CharsetTest, ConvertIndexedToUnicodeStaysWithinEachPagesTable)
{
    ASSERT_EQ(Read(CharsetFile(2, 2)), 0);
    struct Case {
        char16_t in, out;
    };
    // The high byte is the page and the low byte the entry: 0x010A is entry 10 of page 1, which
    // holds 0x50A. A code without an entry stays as it is.
    const Case cases[] = {
        {0x0009, 0x0409},                   // index count - 1 on page 0
        {0x000A, 0x000A},                   // index = count
        {0x010A, 0x050A},                   // page 1 has 11 codes
        {0x010B, 0x010B}, {0x0200, 0x0200}, // beyond the pages
        {0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.in));
        char16_t text[] = {c.in, 0};
        m_font.ConvertIndexedToUnicode(text);
        EXPECT_EQ(text[0], c.out);
    }
}

TEST_F(CharsetTest, BadFilesAreRefusedAndTheOldFontDrawsOn)
{
    ASSERT_EQ(Read(CharsetFile(2, 2)), 0);
    C3DTexture* pages[2] = {PageTexture(16), PageTexture(16)};
    ASSERT_EQ(m_font.LoadTexturesCharset(pages, 2), 0);
    const std::vector<int32_t> before = Drawn(u"A\x0141");
    ASSERT_EQ(before, (std::vector<int32_t>{2, 2}));

    // Three pages against the two already loaded, so a file taken over in part would show in
    // m_nPages.
    const std::vector<uint8_t> good = CharsetFile(3, 3);
    // Offset 2 is the page count, 6 the texture count and 18 the code count of page 0, which comes
    // after the 10 bytes of file header, the mask and the reserved value.
    auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> file = good;
        WriteLE32(file.data() + offset, value);
        return file;
    };
    std::vector<uint8_t> version5 = good;
    WriteLE16(version5.data(), 5);
    // The last 36 bytes are headers with 3 * 4096 bytes of rectangles before them, so cutting 4000
    // ends among the rectangles, and 30 bytes keep 4 of page 0's 10 codes. Values from 0x80000000
    // up are negative as int32_t: 0xFFFFFFFE is -2.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"version 5", version5},
        {"truncated in the rectangles", std::vector<uint8_t>(good.begin(), good.end() - 4000)},
        {"truncated in the headers", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"truncated in a code table", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"no pages", patched(2, 0)},
        {"257 pages", patched(2, 257)},
        {"negative pages", patched(2, 0x80000000u)},
        {"negative textures", patched(6, 0xFFFFFFFFu)},
        {"257 textures", patched(6, 257)},
        {"257 codes", patched(18, 257)},
        {"negative codes", patched(18, 0xFFFFFFFEu)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A file has to prove whole before the old tables, mesh and textures are given up, or a
        // late failure would leave the font half replaced.
        EXPECT_EQ(Read(c.file), ERR_FAILED);
        EXPECT_EQ(m_font.m_nPages, 2);
        EXPECT_EQ(m_font.m_pPages[1].count, 11);
        EXPECT_EQ(m_font.GetTexture(1), pages[1]);
        EXPECT_EQ(Drawn(u"A\x0141"), before);
    }
    // A good file replaces everything; the textures must then be set again.
    ASSERT_EQ(Read(good), 0);
    EXPECT_EQ(m_font.m_nPages, 3);
    EXPECT_EQ(m_font.GetTexture(0), nullptr);
    EXPECT_EQ(m_engine.m_plistTextures.GetFirst(), 0u); // the old pages were given up
}

TEST_F(CharsetTest, LoadTexturesCharsetTakesAtMostOnePerPageAndTexture)
{
    ASSERT_EQ(Read(CharsetFile(3, 3)), 0);
    std::vector<C3DTexture*> textures = {PageTexture(16), PageTexture(16), PageTexture(16), PageTexture(16)};
    // Too many textures or a negative number are refused as a whole: none is set, not even the
    // three that would fit.
    EXPECT_EQ(m_font.LoadTexturesCharset(textures.data(), 4), ERR_FAILED);
    EXPECT_EQ(m_font.LoadTexturesCharset(textures.data(), -1), ERR_FAILED);
    for (int32_t g = 0; g < 3; ++g)
        EXPECT_EQ(m_font.GetTexture(g), nullptr);
    EXPECT_EQ(m_font.LoadTexturesCharset(textures.data(), 2), 0);
    EXPECT_EQ(m_font.GetTexture(0), textures[0]);
    EXPECT_EQ(m_font.GetTexture(1), textures[1]);
    EXPECT_EQ(m_font.GetTexture(2), nullptr);
    // The font did not take these two, so they are still the test's to destroy.
    m_engine.DestroyTexture(textures[2]);
    m_engine.DestroyTexture(textures[3]);

    // A file that declares more textures than pages still has groups for its pages only.
    CVorelFontCharset wide(m_world.Data());
    ASSERT_EQ(wide.Create(FONT_CREATE_SCREEN, 8), 0);
    // Two pages but four textures: the three offered below are within the texture count and are
    // refused because of the page count.
    const std::vector<uint8_t> file = CharsetFile(2, 4);
    ASSERT_EQ(wide.MakeFontCharsetFromAddress(file.data(), static_cast<uint32_t>(file.size())), 0);
    C3DTexture* three[3] = {PageTexture(16), PageTexture(16), PageTexture(16)};
    EXPECT_EQ(wide.LoadTexturesCharset(three, 3), ERR_FAILED);
    for (C3DTexture* texture : three)
        m_engine.DestroyTexture(texture);
    wide.Release();
}

// Create alone gives no pages, so each call meets an empty font: nothing drawn, zero width, no
// characters out, even a single texture refused and the text left unconverted.
TEST_F(CharsetTest, AFontCreatedButNotReadDrawsAndMeasuresNothing)
{
    EXPECT_TRUE(Drawn(u"AB\x0141").empty());
    CVector3 extent;
    m_font.MeasureText(&extent, u"AB", 16, 16);
    EXPECT_FLOAT_EQ(extent.x, 0.0f);
    char16_t out[8];
    EXPECT_EQ(m_font.WrapTextCharset(16, 16, u"AB", out, 8, 100, u' ', nullptr, nullptr), 0u);
    C3DTexture* texture = PageTexture(16);
    EXPECT_EQ(m_font.LoadTexturesCharset(&texture, 1), ERR_FAILED);
    m_engine.DestroyTexture(texture);
    char16_t text[] = u"\x0101";
    m_font.ConvertIndexedToUnicode(text);
    EXPECT_EQ(text[0], 0x0101);
}

TEST_F(CharsetTest, CreateFromFontCopiesDeeplyAndTakesItsOwnTextureReferences)
{
    ASSERT_EQ(Read(CharsetFile(2, 2)), 0);
    C3DTexture* pages[2] = {PageTexture(16), PageTexture(16)};
    ASSERT_EQ(m_font.LoadTexturesCharset(pages, 2), 0);
    CVorelFontCharset copy(m_world.Data());
    // The copy has its own batch size, 8 where the source has 32, so its mesh holds 2 * 8 * 6 = 96
    // vertices.
    ASSERT_EQ(copy.CreateFromFont(&m_font, 8), 0);
    EXPECT_EQ(copy.m_nPages, 2);
    // Different pointers with equal contents: a shared table would dangle once the source is
    // released.
    EXPECT_NE(copy.m_pPages[1].codes, m_font.m_pPages[1].codes);
    EXPECT_EQ(copy.m_pPages[1].codes[10], m_font.m_pPages[1].codes[10]);
    EXPECT_EQ(copy.GetTexture(1), pages[1]);
    // One reference for each font; releasing the source drops it to 1 and the copy keeps its
    // texture.
    EXPECT_EQ(m_engine.GetTextureRefCount(pages[1]), 2u);
    EXPECT_EQ(copy.m_pObject->m_nVertices, 2u * 8 * 6);
    m_font.Release(); // the copy draws on with its own references
    EXPECT_EQ(m_engine.GetTextureRefCount(pages[1]), 1u);
    copy.Release();
    CVorelFont plain(m_world.Data());
    ASSERT_EQ(plain.Create(FONT_CREATE_SCREEN, 8), 0);
    EXPECT_EQ(copy.CreateFromFont(&plain, 8), ERR_FAILED);
    plain.Release();
}

TEST_F(CharsetTest, NoCharactersPerBatchAreRefusedAndTheFontDrawsOn)
{
    ASSERT_EQ(Read(CharsetFile(2, 2)), 0);
    const C3DObject* mesh = m_font.m_pObject;
    EXPECT_EQ(m_font.Create(FONT_CREATE_SCREEN, 0), ERR_FAILED);
    // The refusal has to come before the old mesh is given up: same pointer, same limit of 32, and
    // the font still draws.
    EXPECT_EQ(m_font.m_pObject, mesh);
    EXPECT_EQ(m_font.m_nMaxChars, 32u);
    EXPECT_FALSE(Drawn(u"AB").empty());

    CVorelFontCharset copy(m_world.Data());
    EXPECT_EQ(copy.CreateFromFont(&m_font, 0), ERR_FAILED);
    EXPECT_EQ(copy.m_pObject, nullptr);
    EXPECT_EQ(copy.m_nPages, 0);
}

TEST(CharsetBuilderTest, PagesRasterisedFromDejaVuReadBackAsAFont)
{
    const char* ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(ttf))
        GTEST_SKIP() << "needs fonts-dejavu-core";
    std::vector<CharsetPageCodes> pages(2);
    pages[0].mask = 0x1F;
    for (char16_t c = 0; c < 256; ++c)
        pages[0].codes.push_back(c);
    pages[0].blank = {0, 10, 13};
    pages[1].mask = 2;
    // 0x410 to 0x44F are 64 codes, entries 0 to 0x3F of page 1.
    for (char16_t c = 0x410; c < 0x450; ++c)
        pages[1].codes.push_back(c);
    CharsetBuild built;
    std::string error;
    ASSERT_TRUE(CharsetBuilder::Build(ttf, 30, 3, pages, built, error)) << error;
    ASSERT_EQ(built.pages.size(), 2u);
    ASSERT_EQ(built.heights.size(), 2u);

    CRecordingWorld world;
    CVorelFontCharset font(world.Data());
    ASSERT_EQ(font.Create(FONT_CREATE_SCREEN, 64), 0);
    ASSERT_EQ(font.MakeFontCharsetFromAddress(built.charset.data(), static_cast<uint32_t>(built.charset.size())), 0);
    EXPECT_EQ(font.m_nPages, 2);
    EXPECT_EQ(font.m_nTextures, 2);
    EXPECT_EQ(font.m_pPages[0].mask, 0x1F);
    EXPECT_EQ(font.m_pPages[1].count, 0x40);
    for (uint32_t blank : {0u, 10u, 13u})
        EXPECT_TRUE(font.m_pGlyphRects[blank].IsEmpty());
    EXPECT_FALSE(font.m_pGlyphRects[u'A'].IsEmpty());
    EXPECT_FALSE(font.m_pGlyphRects[0x100 + 0x3F].IsEmpty());
    EXPECT_TRUE(font.m_pGlyphRects[0x100 + 0x40].IsEmpty()); // beyond page 1's codes
    for (int32_t p = 0; p < 2; ++p) {
        EXPECT_EQ(font.m_pHeader[p].nPixelSize, 30u);
        EXPECT_FLOAT_EQ(font.m_pHeader[p].fTextureWidth, 1024.0f);
        // The pages share a width of 1024, but each has its own height, reported in built.heights.
        EXPECT_FLOAT_EQ(font.m_pHeader[p].fTextureHeight, static_cast<float>(built.heights[p]));
    }

    // The page pictures decode as 1024 x H RGBA and are taken by the font.
    std::vector<C3DTexture*> textures;
    for (size_t p = 0; p < 2; ++p) {
        C3DTexture* texture = world.Engine().CreateTexture(FONT_TEXTURE_KIND, FONT_TEXTURE_FLAGS);
        ASSERT_EQ(texture->MakeTextureFromAddress(built.pages[p].data(), static_cast<uint32_t>(built.pages[p].size()),
                                                  u"page.png"),
                  0);
        EXPECT_EQ(texture->m_wWidth, 1024u);
        EXPECT_EQ(texture->m_wHeight, built.heights[p]);
        EXPECT_EQ(texture->m_nBpp, 32u);
        textures.push_back(texture);
    }
    // From here the font owns the page textures, so its release below has to empty the engine's
    // list.
    ASSERT_EQ(font.LoadTexturesCharset(textures.data(), 2), 0);
    font.Release();
    EXPECT_EQ(world.Engine().m_plistTextures.GetFirst(), 0u);

    std::vector<CharsetPageCodes> bad = pages;
    // Page 1 has entries 0 to 0x3F, so 0x40 is the first value past them and the build must fail.
    bad[1].blank = {0x40};
    EXPECT_FALSE(CharsetBuilder::Build(ttf, 30, 3, bad, built, error));
    EXPECT_FALSE(CharsetBuilder::Build(ttf, 0, 3, pages, built, error));
    EXPECT_FALSE(CharsetBuilder::Build("/nonexistent.ttf", 30, 3, pages, built, error));
}

} // namespace
