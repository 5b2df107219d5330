// The font core on the recording renderer with the fixed-width test font: every glyph advances
// size x, so the expected geometry is plain arithmetic on the sizes.
#include "ui/text/VorelFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/Stream.h"
#include "engine/render/3DObject.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/TestFont.h"

namespace {

// The expected coordinates build on these two sizes: a glyph moves the pen 16 along the line and a
// line feed moves it 20 down, so "AB" measures 32 by 20. Because they differ, a mix-up of width
// and height changes the results.
constexpr float kSizeX = 16.0f;
constexpr float kSizeY = 20.0f;

// The four corners of a quad as FillBatch places them: left-top, right-top, left-bottom,
// right-bottom of the glyph box, after any mirroring or axis swap.
struct Quad {
    float x[4], y[4];
    // Selects the glyph rectangle from which ExpectQuads takes the texture coordinates.
    uint32_t code;
};

// Left may exceed right and top may exceed bottom: the reversed text passes 132.5, 120, 116.5,
// 100, so its first corner is the lower right one on the display. Swapped axes do not fit this
// form, since x then changes between corners 0 and 2 instead of 0 and 1; those cases list their
// corners directly.
Quad Box(float left, float top, float right, float bottom, char16_t code)
{
    return {{left, right, left, right}, {top, top, bottom, bottom}, code};
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // half-made font.
        ASSERT_EQ(MakeTestFont(m_font), 0);
        // The cast relies on the recording engine making its meshes as CRecordingObject, which
        // lets the tests read back the vertices written.
        m_mesh = static_cast<CRecordingObject*>(m_font.m_pObject);
    }
    // This also runs after a test that has released m_font itself, so a second Release must be
    // harmless.
    void TearDown() override { m_font.Release(); }

    // The records are cleared before the call, so m_draws holds the batches of this text alone and
    // tests can index them from 0. The mesh is not cleared and keeps the vertices of the last
    // batch. The result carries the pen in x and y and the outcome of the hit test in z.
    CVector3 Draw(const std::u16string& text, CVector3 at, uint32_t flags, uint32_t color = 0xFFFFFFFFu,
                  const CVector3* hit = nullptr, const void* extra = nullptr, uint32_t stride = 0)
    {
        CVector3 end;
        m_engine.m_draws.clear();
        m_font.DrawText(&end, text.c_str(), &at, flags, color, kSizeX, kSizeY, hit, extra, stride);
        return end;
    }

    // The vertices of the last batch against the quads, in the order of the six vertices.
    void ExpectQuads(const std::vector<Quad>& quads, uint32_t first = 0)
    {
        // Two triangles share the edge between corners 1 and 2: 0, 1, 2 and then 2, 1, 3.
        static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
        for (size_t q = 0; q < quads.size(); ++q) {
            // Texture coordinates belong to the corner and not to its place on the display, so a
            // mirrored or turned quad must take its glyph image along.
            const GlyphRect r = TestFontRect(quads[q].code);
            const float u[4] = {r.u0, r.u1, r.u0, r.u1}, v[4] = {r.v0, r.v0, r.v1, r.v1};
            for (int k = 0; k < 6; ++k) {
                SCOPED_TRACE("quad " + std::to_string(q) + " vertex " + std::to_string(k));
                // The argument first counts vertices, not quads, so the second quad starts at
                // first + 6. Vertices after the listed quads are not compared.
                const auto& vertex = m_mesh->m_aVertices[first + q * 6 + k];
                const int c = kOrder[k];
                EXPECT_FLOAT_EQ(vertex.position.x, quads[q].x[c]);
                EXPECT_FLOAT_EQ(vertex.position.y, quads[q].y[c]);
                EXPECT_FLOAT_EQ(vertex.position.z, 0.0f);
                EXPECT_FLOAT_EQ(vertex.uv0[0], u[c]);
                EXPECT_FLOAT_EQ(vertex.uv0[1], v[c]);
                EXPECT_EQ(vertex.diffuse, 0xFFFFFFFFu);
            }
        }
    }

    // Members are built in this order and destroyed in reverse. The font takes the world's data,
    // so it must come after the world and go before it.
    CRecordingWorld m_world;
    CRecordingEngine& m_engine = m_world.Engine();
    CVorelFont m_font{m_world.Data()};
    CRecordingObject* m_mesh = nullptr;
};

TEST_F(FontTest, DrawTextPlacesOneQuadPerGlyphAndEndsOneLineBelow)
{
    // Margins for codes 0 to 65 only: 'A' (65) is the last row of the table, 'B' is beyond it.
    std::vector<float> margins(66 * 2, 0.0f);
    // A code has a pair of floats, x margin then y margin. 'A' grows by 1 to the left and right
    // and by 2 at the top and bottom: 10.5 to 26.5 becomes 9.5 to 27.5. The pen ignores margins,
    // so 'B' still starts at 26.5.
    margins[65 * 2] = 1.0f;
    margins[65 * 2 + 1] = 2.0f;
    const FontCharOffsets offsets{margins.data(), 66};
    // With swapped axes the pen's x is measured back from this height and its y becomes the
    // display's x: x 10.5 lands at y 757.5, x 26.5 at y 741.5.
    const float h = 768.0f;
    struct Case {
        const char* name;
        std::u16string text;
        // The starting x is rounded down and moved by a half: 10 gives 10.5 and 3.7 gives 3.5.
        // Centring comes first and uses the widest line, so "AB\nABCD" at 100 starts at 100 - 64 /
        // 2 = 68, then 68.5.
        CVector3 at;
        uint32_t flags;
        const void* extra;
        // These are compared from the start of the mesh; the centred case lists only three of its
        // six quads.
        std::vector<Quad> quads;
        // The end stays in text coordinates even with swapped axes. Reversed text runs from 132.5,
        // 120 back to 100.5, 100, so its end is the near corner.
        CVector3 end;
    };
    // clang-format off
    const Case cases[] = {
        {"two glyphs, x snapped", u"AB", {10.0f, 20.0f, 0.0f}, 0, nullptr,
         {Box(10.5f, 20, 26.5f, 40, u'A'), Box(26.5f, 20, 42.5f, 40, u'B')}, {42.5f, 40.0f, 0.0f}},
        {"carriage return adds nothing", u"A\r\nB", {0.0f, 0.0f, 0.0f}, 0, nullptr,
         {Box(0.5f, 0, 16.5f, 20, u'A'), Box(0.5f, 20, 16.5f, 40, u'B')}, {16.5f, 40.0f, 0.0f}},
        {"empty text", u"", {3.7f, 5.0f, 0.0f}, 0, nullptr, {}, {3.5f, 25.0f, 0.0f}},
        {"centred block, lines start at the same x", u"AB\nABCD", {100.0f, 0.0f, 0.0f}, FONT_CENTER_X, nullptr,
         {Box(68.5f, 0, 84.5f, 20, u'A'), Box(84.5f, 0, 100.5f, 20, u'B'), Box(68.5f, 20, 84.5f, 40, u'A')},
         {132.5f, 40.0f, 0.0f}},
        {"reversed from the far corner", u"AB", {100.0f, 100.0f, 0.0f}, FONT_REVERSED, nullptr,
         {Box(132.5f, 120, 116.5f, 100, u'A'), Box(116.5f, 120, 100.5f, 100, u'B')}, {100.5f, 100.0f, 0.0f}},
        {"axes swapped", u"A", {10.0f, 20.0f, 0.0f}, FONT_AXES_SWAPPED, nullptr,
         {{{20, 20, 40, 40}, {h - 10.5f, h - 26.5f, h - 10.5f, h - 26.5f}, u'A'}}, {26.5f, 40.0f, 0.0f}},
        {"margins within the table only", u"AB", {10.0f, 20.0f, 0.0f}, FONT_CHAR_OFFSETS, &offsets,
         {Box(9.5f, 18, 27.5f, 42, u'A'), Box(26.5f, 20, 42.5f, 40, u'B')}, {42.5f, 40.0f, 0.0f}},
        {"margins along the display's axes", u"A", {10.0f, 20.0f, 0.0f}, FONT_CHAR_OFFSETS | FONT_AXES_SWAPPED,
         &offsets, {{{19, 19, 41, 41}, {h - 10.5f + 2, h - 26.5f - 2, h - 10.5f + 2, h - 26.5f - 2}, u'A'}},
         {26.5f, 40.0f, 0.0f}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 8 is the size in bytes of one margin pair; cases without margins pass it along with
        // a null extra.
        const CVector3 end = Draw(c.text, c.at, c.flags, 0xFFFFFFFFu, nullptr, c.extra, 8);
        EXPECT_FLOAT_EQ(end.x, c.end.x);
        EXPECT_FLOAT_EQ(end.y, c.end.y);
        EXPECT_FLOAT_EQ(end.z, 0.0f);
        // Empty text must also produce its one draw, with 0 primitives.
        ASSERT_EQ(m_engine.m_draws.size(), 1u);
        int32_t glyphs = 0;
        for (char16_t ch : c.text)
            glyphs += ch != u'\n' && ch != u'\r';
        EXPECT_EQ(m_engine.m_draws[0].record.m_nPrimitiveCount, 2 * glyphs);
        EXPECT_EQ(m_engine.m_draws[0].record.m_nVertexCount, 6 * glyphs);
        EXPECT_EQ(m_engine.m_draws[0].record.m_nPrimitiveType, PRIMITIVE_TRIANGLE_LIST);
        EXPECT_EQ(m_engine.m_draws[0].record.m_nCullMode, 1);
        ExpectQuads(c.quads);
        // The working pointers of a draw must not outlive the call, since the caller's text may be
        // gone by the next one.
        EXPECT_EQ(m_font.m_pCursor, nullptr);
        EXPECT_EQ(m_font.m_pText, nullptr);
    }
}

TEST_F(FontTest, LongTextsTakeOneBatchPer1024CharactersAndCarryThePen)
{
    // 1500 characters fill one batch of 1024 and leave 476 for the second.
    const std::u16string text(1500, u'A');
    const CVector3 end = Draw(text, {0.0f, 0.0f, 0.0f}, 0);
    ASSERT_EQ(m_engine.m_draws.size(), 2u);
    EXPECT_EQ(m_engine.m_draws[0].record.m_nPrimitiveCount, 2 * 1024);
    EXPECT_EQ(m_engine.m_draws[1].record.m_nPrimitiveCount, 2 * 476);
    // The mesh holds the second batch: it starts where the first stopped, on the same line.
    ExpectQuads({Box(0.5f + 1024 * kSizeX, 0, 0.5f + 1025 * kSizeX, kSizeY, u'A')});
    // The half is added once for the whole text, not once per batch: the pen ends at 24000.5.
    EXPECT_FLOAT_EQ(end.x, 0.5f + 1500 * kSizeX);
    EXPECT_FLOAT_EQ(end.y, kSizeY);
}

TEST_F(FontTest, ShadowDrawsABlackCopyTwoUnitsOffFirst)
{
    for (const uint32_t flags : {FONT_SHADOW, FONT_SHADOW | FONT_AXES_SWAPPED}) {
        SCOPED_TRACE(flags);
        Draw(u"AB", {10.0f, 20.0f, 0.0f}, flags, 0x80336699u);
        ASSERT_EQ(m_engine.m_draws.size(), 2u);
        // The shadow keeps the alpha 0x80 of the text and drops its colour channels to 0.
        EXPECT_EQ(m_engine.m_draws[0].color, 0x80000000u);
        EXPECT_FLOAT_EQ(m_engine.m_draws[0].matrix.m[12], 2.0f);
        // With swapped axes the vertical offset changes its sign.
        EXPECT_FLOAT_EQ(m_engine.m_draws[0].matrix.m[13], (flags & FONT_AXES_SWAPPED) ? -2.0f : 2.0f);
        EXPECT_EQ(m_engine.m_draws[1].color, 0x80336699u);
        // The offset must be taken back before the text itself is drawn, or it would cover its own
        // shadow exactly.
        EXPECT_FLOAT_EQ(m_engine.m_draws[1].matrix.m[12], 0.0f);
        EXPECT_FLOAT_EQ(m_engine.m_draws[1].matrix.m[13], 0.0f);
        EXPECT_EQ(m_mesh->m_color, 0x80336699u);
    }
}

TEST_F(FontTest, RotationAndMatrixComeFromExtra)
{
    // A quarter turn has cosine 0 and sine 1. The comparison allows a tolerance because the float
    // is not exactly half of pi, and the absolute value leaves the direction of the turn open.
    const float angle = 1.5707964f;
    Draw(u"A", {0.0f, 0.0f, 0.0f}, FONT_ROTATE_Z, 0xFFFFFFFFu, nullptr, &angle);
    ASSERT_EQ(m_engine.m_draws.size(), 1u);
    EXPECT_NEAR(m_engine.m_draws[0].matrix.m[0], 0.0f, 1e-6);
    EXPECT_NEAR(std::fabs(m_engine.m_draws[0].matrix.m[1]), 1.0f, 1e-6);

    // Sixteen different values make a transposed or shifted element show up.
    CMatrix4 matrix{};
    for (int i = 0; i < 16; ++i)
        matrix.m[i] = static_cast<float>(i + 1);
    Draw(u"A", {0.0f, 0.0f, 0.0f}, FONT_MATRIX, 0xFFFFFFFFu, nullptr, &matrix);
    ASSERT_EQ(m_engine.m_draws.size(), 1u);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m_engine.m_draws[0].matrix.m[i], matrix.m[i]);
}

TEST_F(FontTest, MeasureTakesTheWidestLineAndTheSignsOfTheSizes)
{
    // A default rectangle counts as no glyph, so "AZB" stays as wide as "AB".
    m_font.SetGlyphRect(u'Z', GlyphRect{});
    struct Case {
        std::u16string text;
        float sx, sy;
        // The height counts lines, not glyphs: empty text is still one line of 20. Negative sizes
        // give a negative extent, -32 by -20 for "AB".
        CVector3 extent;
    };
    const Case cases[] = {
        {u"AB", 16, 20, {32, 20, 0}},      {u"AB\nABCD", 16, 20, {64, 40, 0}}, {u"A\r\nB", 16, 20, {16, 40, 0}},
        {u"", 16, 20, {0, 20, 0}},         {u"AB", -16, -20, {-32, -20, 0}},   {u"AZB", 16, 20, {32, 20, 0}},
        {u"A\x0100", 16, 20, {16, 20, 0}}, // codes beyond the table have no glyph
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        CVector3 extent;
        m_font.MeasureText(&extent, c.text.c_str(), c.sx, c.sy);
        EXPECT_FLOAT_EQ(extent.x, c.extent.x);
        EXPECT_FLOAT_EQ(extent.y, c.extent.y);
        EXPECT_FLOAT_EQ(extent.z, 0.0f);
    }
}

TEST_F(FontTest, AlignTextFollowsTheFlagsAgainstTheVirtualScreen)
{
    // The virtual screen is 1024 by 768, and the position is added as an offset: centred x is
    // (1024 - 64) / 2 + 10 = 490, right-aligned x is 1024 - 64 + 10 = 970. Swapped axes exchange
    // the two screen sizes, so centred x becomes (768 - 64) / 2 + 10 = 362.
    const CVector3 extent(64, 40, 0), at(10, 20, 7);
    struct Case {
        // When several horizontal flags are set, centring on the position wins over centring on
        // the screen, and that wins over right alignment.
        uint32_t flags;
        float x, y;
    };
    const Case cases[] = {
        {0, 10, 20},
        {FONT_CENTER_X, -22, 20},
        {FONT_CENTER_Y, 10, 0},
        {FONT_CENTER_SCREEN_X, 490, 20},
        {FONT_CENTER_SCREEN_Y, 10, 384},
        {FONT_ALIGN_RIGHT, 970, 20},
        {FONT_CENTER_X | FONT_CENTER_SCREEN_X | FONT_ALIGN_RIGHT, -22, 20},
        {FONT_CENTER_SCREEN_X | FONT_ALIGN_RIGHT, 490, 20},
        {FONT_CENTER_SCREEN_X | FONT_AXES_SWAPPED, 362, 20},
        {FONT_CENTER_SCREEN_Y | FONT_AXES_SWAPPED, 10, 512},
        {FONT_ALIGN_RIGHT | FONT_AXES_SWAPPED, 714, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CVector3 out;
        m_font.AlignText(&out, &at, c.flags, &extent);
        EXPECT_FLOAT_EQ(out.x, c.x);
        EXPECT_FLOAT_EQ(out.y, c.y);
        EXPECT_FLOAT_EQ(out.z, 7.0f);
    }

    // A lit font centres on the position only.
    CVorelFont lit(m_world.Data());
    ASSERT_EQ(MakeTestFont(lit, FONT_CREATE_LIT), 0);
    CVector3 out;
    // The three screen flags together must leave the position as it was.
    lit.AlignText(&out, &at, FONT_CENTER_SCREEN_X | FONT_CENTER_SCREEN_Y | FONT_ALIGN_RIGHT, &extent);
    EXPECT_FLOAT_EQ(out.x, 10.0f);
    EXPECT_FLOAT_EQ(out.y, 20.0f);
    lit.AlignText(&out, &at, FONT_CENTER_X | FONT_CENTER_Y, &extent);
    EXPECT_FLOAT_EQ(out.x, -22.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    lit.Release();
}

TEST_F(FontTest, HitTestIsStrictAndTallHitsReachThreeQuartersOfTheHeight)
{
    // The box spans 10 to 42 and 20 to 40, and a point on an edge misses. A tall hit adds 15,
    // three quarters of 20, above and below, so y must lie strictly between 5 and 55.
    const CVector3 extent(32, 20, 0), at(10, 20, 0);
    struct Case {
        float px, py;
        uint32_t flags;
        bool hit;
    };
    const Case cases[] = {
        {20, 30, 0, true},
        {10, 30, 0, false},
        {42, 30, 0, false},
        {20, 20, 0, false},
        {20, 40, 0, false},
        {20, 6, FONT_HIT_TALL, true},
        {20, 5, FONT_HIT_TALL, false},
        {20, 54, FONT_HIT_TALL, true},
        {20, 55, FONT_HIT_TALL, false},
        {30, 768 - 20, FONT_AXES_SWAPPED, true},
        {30, 768 - 10, FONT_AXES_SWAPPED, false},
        {19, 768 - 20, FONT_AXES_SWAPPED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.px) + "," + std::to_string(c.py));
        const CVector3 point(c.px, c.py, 0);
        // With swapped axes the point is turned back into text coordinates before the comparison:
        // display point 30, 748 becomes x = 768 - 748 = 20 and y = 30, which is inside.
        EXPECT_EQ(m_font.HitTestText(u"AB", &extent, c.flags, &at, &point, 768.0f), c.hit);
    }
}

TEST_F(FontTest, AHitSetsTheEndPointsFlagAndHighlightSaturatesTheColour)
{
    const CVector3 on(20, 30, 0), off(200, 30, 0);
    // Red 0x10 and green 0x20 both rise to 0xFF, while blue 0 and alpha 0x80 stay as they are.
    CVector3 end = Draw(u"AB", {10, 20, 0}, FONT_HIT_HIGHLIGHT, 0x80102000u, &on);
    EXPECT_FLOAT_EQ(end.z, 1.0f);
    EXPECT_EQ(m_engine.m_draws[0].color, 0x80FFFF00u);
    end = Draw(u"AB", {10, 20, 0}, FONT_HIT_HIGHLIGHT, 0x80102000u, &off);
    EXPECT_FLOAT_EQ(end.z, 0.0f);
    EXPECT_EQ(m_engine.m_draws[0].color, 0x80102000u);
    // Without layout flags the text is still hit-tested, but never highlighted.
    end = Draw(u"AB", {10, 20, 0}, 0, 0x80102000u, &on);
    EXPECT_FLOAT_EQ(end.z, 1.0f);
    EXPECT_EQ(m_engine.m_draws[0].color, 0x80102000u);
}

TEST_F(FontTest, WrapBreaksAtTheLastAllowedBreakAndAlwaysTerminates)
{
    const char16_t kNoBreakAfter[] = u"\u00AB";
    const char16_t kNoBreakBefore[] = u"!?:;,.\"')]}\u00BB";
    struct Case {
        const char* name;
        std::u16string source;
        // A line may fill the maximum exactly: 64 holds four characters of 16, and 90 holds five,
        // since a sixth would need 96.
        float maxWidth;
        bool keepTrailing;
        // The capacity includes the terminator, so 6 leaves room for five characters and 1 for
        // none.
        size_t capacity;
        // A break at a space replaces that space. Where no space may be used, a line feed is
        // inserted between two characters, as in "abcd\nef".
        std::u16string expected;
    };
    const Case cases[] = {
        {"break at the last space", u"aaa bbb", 64, true, 64, u"aaa\nbbb"},
        {"the last space before the overflow", u"aa bb cc", 90, true, 64, u"aa bb\ncc"},
        {"no break before '!'", u"aa !bbbb", 64, true, 64, u"aa !\nbbbb"},
        {"no break after the guillemet", u"aa\u00AB bbbb", 64, true, 64, u"aa\u00AB \nbbbb"},
        {"a trailing space dropped", u"ab ", 100, false, 64, u"ab"},
        {"a trailing space kept", u"ab ", 100, true, 64, u"ab "},
        {"a line feed starts a new line", u"aaa\naaaa", 64, true, 64, u"aaa\naaaa"},
        {"a word wider than the line", u"abcdef", 64, true, 64, u"abcd\nef"},
        // Regressions: a character wider than the line stands alone on it.
        {"every character too wide", u"abc", 10, true, 64, u"a\nb\nc"},
        {"a maximum of 0", u"ab cd", 0, true, 64, u"a\nb\nc\nd"},
        {"a negative maximum", u"ab", -5, true, 64, u"a\nb"},
        {"cut at the capacity", u"aaaa bbbb", 1000, true, 6, u"aaaa "},
        {"inserted breaks count against the capacity", u"abcdef", 0, true, 6, u"a\nb\nc"},
        {"a capacity of 1", u"abc", 100, true, 1, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four extra characters and the '#' filling make a write beyond the capacity visible.
        std::u16string out(c.capacity + 4, u'#');
        const uint32_t written = m_font.WrapText(kSizeX, kSizeY, c.source.c_str(), out.data(), c.capacity, c.maxWidth,
                                                 u' ', kNoBreakAfter, kNoBreakBefore, c.keepTrailing);
        // The count includes inserted line feeds but not the terminator.
        EXPECT_EQ(written, c.expected.size());
        // Without a terminator the '#' filling would end up in the comparison and fail it.
        EXPECT_EQ(out.substr(0, out.find(u'\0')), c.expected);
        EXPECT_EQ(out[c.capacity], u'#'); // nothing written past the capacity
    }
}

TEST_F(FontTest, PixelSizeZeroGivesNoAdvanceInsteadOfInfiniteVertices)
{
    // The advance divides by the pixel size, so 0 needs its own handling: the width becomes 0 and
    // both glyphs stay at the starting x of 10.5.
    m_font.m_pHeader[0].nPixelSize = 0;
    CVector3 extent;
    m_font.MeasureText(&extent, u"AB", kSizeX, kSizeY);
    EXPECT_FLOAT_EQ(extent.x, 0.0f);
    const CVector3 end = Draw(u"AB", {10, 20, 0}, 0);
    EXPECT_FLOAT_EQ(end.x, 10.5f);
    // Two glyphs of six vertices each.
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(std::isfinite(m_mesh->m_aVertices[i].position.x));
}

TEST_F(FontTest, ReadGlyphTableStoresCodes32OnAndIsTakenWholeOrNotAtAll)
{
    // 256 records then the header: record i belongs to code 32 + i; an empty first record leaves
    // the space without a glyph.
    std::vector<uint8_t> body(256 * 16 + 12, 0);
    auto putFloat = [&](size_t offset, float value) { std::memcpy(&body[offset], &value, 4); };
    putFloat((65 - 32) * 16 + 8, 0.5f); // 'A': U1 = 0.5
    body[256 * 16] = 32;
    putFloat(256 * 16 + 4, 1024.0f);
    putFloat(256 * 16 + 8, 64.0f);
    CMemoryStream stream(STREAM_READ, body.data(), body.size());
    ASSERT_EQ(stream.Open(), 0);
    ASSERT_EQ(m_font.ReadGlyphTable(&stream), 0);
    EXPECT_FLOAT_EQ(m_font.m_pGlyphRects[u'A'].u1, 0.5f);
    EXPECT_TRUE(m_font.m_pGlyphRects[u' '].IsEmpty());
    EXPECT_EQ(m_font.m_pGlyphRects[0].u1, TestFontRect(0).u1); // codes below 32 are not in the file
    EXPECT_EQ(m_font.m_pHeader[0].nPixelSize, 32);
    CVector3 extent;
    m_font.MeasureText(&extent, u" A", 30.0f, 30.0f);
    // The space adds nothing, so this is 'A' alone: 512 texels at a pixel size of 32 give 16,
    // times the size 30 gives 480.
    EXPECT_FLOAT_EQ(extent.x, 0.5f * 1024.0f / 32.0f * 30.0f);

    // Only the last byte of the header is lacking, so all glyph records could still be read. The
    // 0.25 set beforehand would turn into 0.5 if they were stored before the failure was noticed.
    CMemoryStream shortStream(STREAM_READ, body.data(), body.size() - 1);
    ASSERT_EQ(shortStream.Open(), 0);
    m_font.m_pGlyphRects[u'A'].u1 = 0.25f;
    EXPECT_EQ(m_font.ReadGlyphTable(&shortStream), ERR_FAILED);
    EXPECT_FLOAT_EQ(m_font.m_pGlyphRects[u'A'].u1, 0.25f);
}

TEST(FontLifecycleTest, CreateMakesTheMeshAndRefusesAFontWithoutFormat)
{
    CRecordingWorld world;
    struct Case {
        uint32_t flags;
        RESULT result;
        uint32_t createFlags;
        int32_t cull;
    };
    // The screen format wins over the lit one, and no culling wins over counter-clockwise. A
    // culling flag alone names no format, so creation fails.
    const Case cases[] = {
        {FONT_CREATE_SCREEN, 0, FONT_MESH_SCREEN, 1},
        {FONT_CREATE_LIT | FONT_CREATE_CULL_CCW, 0, FONT_MESH_LIT, 2},
        {FONT_CREATE_SCREEN | FONT_CREATE_LIT | FONT_CREATE_CULL_NONE | FONT_CREATE_CULL_CCW, 0, FONT_MESH_SCREEN, 0},
        {FONT_CREATE_CULL_CW, ERR_INVALID_OBJECT, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The world is shared by the cases, so an error left by an earlier one must not count for
        // this one.
        world.Data()->m_nLastError = 0;
        CVorelFont font(world.Data());
        EXPECT_EQ(font.Create(c.flags, 16), c.result);
        EXPECT_EQ(font.m_nCullMode, c.cull);
        if (c.result < 0) {
            EXPECT_EQ(world.Data()->m_nLastError, ERR_INVALID_OBJECT);
            EXPECT_EQ(font.m_pObject, nullptr);
            EXPECT_EQ(font.m_pGlyphRects, nullptr);
            continue;
        }
        ASSERT_NE(font.m_pObject, nullptr);
        EXPECT_EQ(font.m_pObject->m_dwCreateFlags & 0xFFFF, c.createFlags & 0xFFFF);
        EXPECT_EQ(font.m_pObject->m_dwRenderFlags, FONT_RENDER_FLAGS);
        // 16 characters take six vertices each, and the indices simply count up, so index 95
        // refers to vertex 95.
        EXPECT_EQ(font.m_pObject->m_nVertices, 96u);
        EXPECT_EQ(font.m_pObject->GetIndex(95), 95u);
        EXPECT_NE(font.m_pGlyphRects, nullptr);
        EXPECT_EQ(font.Release(), 0);
        // A first position of 0 means an empty list: Release took the mesh out of the engine.
        EXPECT_EQ(world.Engine().m_plistObjects.GetFirst(), 0u);
    }
}

TEST_F(FontTest, CreateFromFontSharesTheGlyphsWithAReferenceOfItsOwn)
{
    C3DTexture* texture = m_font.GetTexture(0);
    CVorelFont copy(m_world.Data());
    ASSERT_EQ(copy.CreateFromFont(&m_font, 8), 0);
    EXPECT_EQ(copy.GetTexture(0), texture);
    // One reference for each of the two fonts.
    EXPECT_EQ(m_engine.GetTextureRefCount(texture), 2u);
    EXPECT_EQ(copy.m_pObject->m_dwCreateFlags & OBJECT_FORMAT_MASK, OBJECT_FORMAT_SCREEN);
    EXPECT_EQ(copy.m_pObject->m_nVertices, 48u);
    EXPECT_EQ(copy.m_pHeader[0].nPixelSize, TEST_FONT_PIXEL_SIZE);
    // The source goes first, so the copy can draw only if its own reference keeps the texture
    // alive.
    m_font.Release();
    CVector3 end, at(0, 0, 0);
    m_engine.m_draws.clear();
    copy.DrawText(&end, u"AB", &at, 0, 0xFFFFFFFFu, kSizeX, kSizeY, nullptr, nullptr, 0);
    ASSERT_EQ(m_engine.m_draws.size(), 1u);
    EXPECT_EQ(m_engine.m_draws[0].textures[0], texture);
    EXPECT_EQ(copy.Release(), 0);
    // Each font gave up its own reference once: nothing is left to report as a leak.
    EXPECT_EQ(m_engine.m_plistTextures.GetFirst(), 0u);
    EXPECT_EQ(m_engine.m_plistObjects.GetFirst(), 0u);
}

TEST_F(FontTest, NoCharactersPerBatchAreRefusedAndTheFontDrawsOn)
{
    const C3DObject* mesh = m_font.m_pObject;
    const GlyphRect* rects = m_font.m_pGlyphRects;
    // The refusal must come before anything is freed: mesh, tables and batch size stay as they
    // were, and the next draw works.
    EXPECT_EQ(m_font.Create(FONT_CREATE_SCREEN, 0), ERR_FAILED);
    EXPECT_EQ(m_font.m_pObject, mesh);
    EXPECT_EQ(m_font.m_pGlyphRects, rects);
    EXPECT_EQ(m_font.m_nMaxChars, 1024u);
    Draw(u"AB", CVector3(0, 0, 0), 0);
    EXPECT_EQ(m_engine.m_draws.size(), 1u);

    CVorelFont copy(m_world.Data());
    EXPECT_EQ(copy.CreateFromFont(&m_font, 0), ERR_FAILED);
    EXPECT_EQ(copy.m_pObject, nullptr);
    EXPECT_EQ(copy.m_nMaxChars, 1024u);
}

TEST(FontLifecycleTest, AFontWithoutMeshOrTablesDrawsMeasuresAndWrapsNothing)
{
    CRecordingWorld world;
    CVorelFont font(world.Data());
    CVector3 end, extent, at(10, 20, 0);
    // Without glyphs the width is 0, so centring moves nothing and x is only snapped to 10.5.
    // Lines still count: two of them move y from 20 to 60.
    font.DrawText(&end, u"AB\nC", &at, FONT_CENTER_X | FONT_SHADOW, 0xFFFFFFFFu, 16, 20, &at, nullptr, 0);
    EXPECT_FLOAT_EQ(end.x, 10.5f);
    EXPECT_FLOAT_EQ(end.y, 60.0f);
    font.MeasureText(&extent, u"AB", 16, 20);
    EXPECT_FLOAT_EQ(extent.x, 0.0f);
    char16_t out[8];
    // No character has a width here, so all three fit into a maximum of 1. Both lists of forbidden
    // breaks may be null.
    EXPECT_EQ(font.WrapText(16, 20, u"a b", out, 8, 1, u' ', nullptr, nullptr, true), 3u);
    EXPECT_EQ(font.GetTexture(0), nullptr);
    EXPECT_TRUE(world.Engine().m_draws.empty());
    EXPECT_EQ(font.Release(), 0);
}

} // namespace
