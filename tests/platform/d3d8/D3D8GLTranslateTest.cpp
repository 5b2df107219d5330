// The Direct3D 8 to GL tables, without a context.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d8/D3D8GLTranslate.h"
#include "platform/d3d8/D3D8Log.h"

namespace {

// The sink installed in SetUp is a lambda without captures, so the lines it gathers need static
// storage. The vector therefore outlives each test, and whoever counts its lines must clear it
// first.
std::vector<std::string>& Logged()
{
    static std::vector<std::string> lines;
    return lines;
}

// Gives each test an empty log and a fresh log-once memory. The memory belongs to the process, not
// to the test, so without the reset a value already reported by one test would stay silent in the
// next, and a count of one line would depend on the order the tests run in.
class D3D8GLTranslateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetD3D8LogOnce();
        Logged().clear();
        // The line is copied into the vector, so the tests can still read it after the translator
        // that logged it has returned.
        SetD3D8LogSink([](const std::string& line) { Logged().push_back(line); });
    }
    void TearDown() override
    {
        // The sink is taken out before the once memory is cleared, so nothing logged after this
        // test lands in the vector, and later tests in the same process can again see first-time
        // messages.
        SetD3D8LogSink(nullptr);
        ResetD3D8LogOnce();
    }
};

// Row vector times matrix.
std::array<float, 4> Transform(const std::array<float, 4>& v, const D3DMATRIX& m)
{
    // The braces zero the four sums, which the loop below adds to.
    std::array<float, 4> out{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // Column c of the matrix gives output c, so row 3 is the translation for a point with
            // w = 1, and column 3 gives the new w. The tests below build and read their matrices
            // by this layout.
            out[c] += v[r] * m.m[r][c];
        }
    }
    return out;
}

TEST_F(D3D8GLTranslateTest, BlendFactorsAndEquations)
{
    struct Case {
        DWORD source, destination;
        uint32_t glSource, glDestination;
    };
    const Case cases[] = {
        {D3DBLEND_ONE, D3DBLEND_ZERO, GL_ONE, GL_ZERO},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, GL_DST_COLOR, GL_ZERO},
        {3, 4, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
        {7, 8, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
        {10, 11, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE},
        // The BOTH modes set the two factors, whatever the destination says.
        {12, D3DBLEND_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << "/" << c.destination);
        // Both factors go in together because a BOTH mode in the source decides the destination as
        // well: source 12 with destination ONE must come back as SRC_ALPHA and
        // ONE_MINUS_SRC_ALPHA, which a lookup of each factor alone could not give.
        const D3D8GLBlend blend = D3D8GLBlendFactors(c.source, c.destination);
        EXPECT_EQ(blend.source, c.glSource);
        EXPECT_EQ(blend.destination, c.glDestination);
    }
    const std::pair<DWORD, uint32_t> equations[] = {{D3DBLENDOP_ADD, GL_FUNC_ADD},
                                                    {2, GL_FUNC_SUBTRACT},
                                                    {3, GL_FUNC_REVERSE_SUBTRACT},
                                                    {4, GL_MIN},
                                                    {D3DBLENDOP_MAX, GL_MAX}};
    for (const auto& [op, gl] : equations) {
        EXPECT_EQ(D3D8GLBlendEquation(op), gl) << op;
    }
    // Unknown values are logged when they fall back to a default, so an empty log shows that the
    // values above were found in the tables and did not just happen to match a default.
    EXPECT_TRUE(Logged().empty());
}

TEST_F(D3D8GLTranslateTest, ABackBufferWithoutAlphaBlendsAsIfItsAlphaWereOne)
{
    EXPECT_TRUE(D3D8GLFormatHasAlpha(D3DFMT_A8R8G8B8));
    EXPECT_TRUE(D3D8GLFormatHasAlpha(D3DFMT_A1R5G5B5));
    EXPECT_FALSE(D3D8GLFormatHasAlpha(D3DFMT_X8R8G8B8));
    EXPECT_FALSE(D3D8GLFormatHasAlpha(D3DFMT_R5G6B5));
    struct Case {
        DWORD source, destination;
        uint32_t glSource, glDestination;
    };
    // With destination alpha fixed at 1, DST_ALPHA becomes ONE and ONE_MINUS_DST_ALPHA becomes
    // ZERO. Factors that read the destination's colour or the source's alpha do not depend on it
    // and must pass through as they are.
    const Case cases[] = {
        {7, 8, GL_ONE, GL_ZERO},                                                          // DESTALPHA, INVDESTALPHA
        {11, 7, GL_ZERO, GL_ONE},                                                         // SRCALPHASAT: min(As, 1 - 1)
        {8, D3DBLEND_SRCALPHA, GL_ZERO, GL_SRC_ALPHA},                                    // the other factor kept
        {D3DBLEND_DESTCOLOR, D3DBLEND_INVSRCALPHA, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA}, // untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << "/" << c.destination);
        // The substitution works on GL factors, so it runs after the translation, which has by
        // then already resolved the BOTH modes into a plain pair.
        const D3D8GLBlend blend = D3D8GLWithOpaqueDestination(D3D8GLBlendFactors(c.source, c.destination));
        EXPECT_EQ(blend.source, c.glSource);
        EXPECT_EQ(blend.destination, c.glDestination);
    }
}

TEST_F(D3D8GLTranslateTest, FogComesFromTheDepthOrTheSpecularAlpha)
{
    D3DMATRIX orthographic{};
    orthographic.m[0][0] = orthographic.m[1][1] = orthographic.m[2][2] = orthographic.m[3][3] = 1.0f;
    // This is a translation in x. It lies in row 3, not in column 3, so w stays 1 for a point and
    // the matrix is still orthographic; the fog choice must not take an entry here for
    // perspective.
    orthographic.m[3][0] = -1.0f;
    D3DMATRIX perspective{};
    perspective.m[0][0] = perspective.m[1][1] = 1.0f;
    perspective.m[2][2] = 1.0f;
    perspective.m[2][3] = 1.0f; // w = eye z
    // With m[3][3] left at 0, a point at eye z = 5 gets clip z = 5 - 1 = 4 and w = 5.
    perspective.m[3][2] = -1.0f;
    using Source = D3D8GLFogSource;
    struct Case {
        const char* name;
        bool enable;
        DWORD table, vertex;
        bool pretransformed;
        const D3DMATRIX* projection;
        Source source;
    };
    // The rows pin an order of choice. The enable flag comes first, then a table mode, which beats
    // a vertex mode, then the vertex mode, and with neither mode the factor comes from the
    // specular alpha. The projection matters to table fog: perspective gives eye distance and
    // orthographic gives projected z. Vertex fog on untransformed vertices uses eye distance even
    // under the orthographic matrix, while pre-transformed vertices carry their factor in the
    // specular alpha.
    const Case cases[] = {
        {"fog off", false, D3DFOG_LINEAR, D3DFOG_LINEAR, false, &perspective, Source::None},
        {"table, perspective", true, D3DFOG_LINEAR, D3DFOG_NONE, false, &perspective, Source::EyeDistance},
        {"table, orthographic", true, D3DFOG_LINEAR, D3DFOG_NONE, false, &orthographic, Source::ProjectedZ},
        {"table (EXP) wins over vertex", true, 2, D3DFOG_LINEAR, false, &perspective, Source::EyeDistance},
        {"table, pre-transformed", true, D3DFOG_LINEAR, D3DFOG_NONE, true, &orthographic, Source::ProjectedZ},
        {"vertex", true, D3DFOG_NONE, D3DFOG_LINEAR, false, &orthographic, Source::EyeDistance},
        {"vertex, pre-transformed", true, D3DFOG_NONE, D3DFOG_LINEAR, true, &perspective, Source::SpecularAlpha},
        {"both modes off", true, D3DFOG_NONE, D3DFOG_NONE, false, &perspective, Source::SpecularAlpha},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(D3D8GLFogSourceOf(c.enable, c.table, c.vertex, c.pretransformed, *c.projection), c.source) << c.name;
    }
}

TEST_F(D3D8GLTranslateTest, CompareFunctionsAndStencilOps)
{
    // The entries stand in the order of the D3DCMP values, which run from 1 to 8 without a gap,
    // hence the d3d - 1 below. Moving an entry would pair it with the wrong function.
    const uint32_t compares[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    for (DWORD d3d = D3DCMP_NEVER; d3d <= D3DCMP_ALWAYS; ++d3d) {
        EXPECT_EQ(D3D8GLCompareFunc(d3d), compares[d3d - 1]) << d3d;
    }
    // Direct3D's saturating ops are GL's plain INCR / DECR; its INCR / DECR wrap.
    const std::pair<DWORD, uint32_t> ops[] = {{D3DSTENCILOP_KEEP, GL_KEEP},
                                              {2, GL_ZERO},
                                              {3, GL_REPLACE},
                                              {4, GL_INCR},
                                              {D3DSTENCILOP_DECRSAT, GL_DECR},
                                              {6, GL_INVERT},
                                              {D3DSTENCILOP_INCR, GL_INCR_WRAP},
                                              {D3DSTENCILOP_DECR, GL_DECR_WRAP}};
    for (const auto& [op, gl] : ops) {
        EXPECT_EQ(D3D8GLStencilOp(op), gl) << op;
    }
    // None of the valid comparisons or stencil operations may have gone through the logging
    // fallback.
    EXPECT_TRUE(Logged().empty());
}

TEST_F(D3D8GLTranslateTest, UnknownValuesTakeASafeDefaultAndAreLoggedOnce)
{
    struct Case {
        const char* name;
        // The single-value translators share this signature, so one table can drive them all
        // through a plain function pointer.
        uint32_t (*translate)(DWORD);
        DWORD unknown;
        uint32_t safe;
    };
    // Each default keeps drawing close to normal: a factor of ONE, an added blend, a comparison
    // that passes, a stencil left as it was, filled polygons and repeated textures. The value 0
    // for compare lies just below the valid range, where an unchecked index of d3d - 1 would wrap
    // round.
    const Case cases[] = {
        {"blend factor", &D3D8GLBlendFactor, 40, GL_ONE}, {"blend op", &D3D8GLBlendEquation, 9, GL_FUNC_ADD},
        {"compare", &D3D8GLCompareFunc, 0, GL_ALWAYS},    {"stencil op", &D3D8GLStencilOp, 9, GL_KEEP},
        {"fill mode", &D3D8GLFillMode, 7, GL_FILL},       {"address", &D3D8GLAddressMode, 5, GL_REPEAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so the count below belongs to this translator alone.
        Logged().clear();
        EXPECT_EQ(c.translate(c.unknown), c.safe);
        // The second call must give the same default while adding no line: a draw loop repeats a
        // bad state many times, and the log may not grow with it.
        EXPECT_EQ(c.translate(c.unknown), c.safe);
        EXPECT_EQ(Logged().size(), 1u);
    }
    // An unknown primitive type has no logical mode to fall back on, so it yields zero vertices
    // and a draw made from it covers nothing.
    EXPECT_EQ(D3D8GLPrimitiveOf(7, 3).vertexCount, 0u);
    EXPECT_FALSE(D3D8GLTextureFormatOf(D3DFMT_D24S8).supported);
}

TEST_F(D3D8GLTranslateTest, PrimitivesGiveModeAndVertexCount)
{
    struct Case {
        DWORD type;
        UINT count;
        uint32_t mode;
        uint32_t vertices;
    };
    // Lists multiply and strips add: 3 lines need 3 * 2 = 6 vertices but a strip of 3 needs 3 + 1
    // = 4, and 2 triangles need 2 * 3 = 6 but a strip of 2 needs 2 + 2 = 4. A fan counts like a
    // triangle strip, so 4 triangles take 6.
    const Case cases[] = {
        {D3DPT_POINTLIST, 5, GL_POINTS, 5},
        {D3DPT_LINELIST, 3, GL_LINES, 6},
        {D3DPT_LINESTRIP, 3, GL_LINE_STRIP, 4},
        {D3DPT_TRIANGLELIST, 2, GL_TRIANGLES, 6},
        {D3DPT_TRIANGLESTRIP, 2, GL_TRIANGLE_STRIP, 4},
        {D3DPT_TRIANGLEFAN, 4, GL_TRIANGLE_FAN, 6},
    };
    for (const Case& c : cases) {
        const D3D8GLPrimitive p = D3D8GLPrimitiveOf(c.type, c.count);
        EXPECT_EQ(p.mode, c.mode) << c.type;
        EXPECT_EQ(p.vertexCount, c.vertices) << c.type;
    }
}

TEST_F(D3D8GLTranslateTest, CullModesAgainstGLFaces)
{
    // The FBO holds the picture upright, so a triangle clockwise on screen is clockwise to GL:
    // a back face under glFrontFace(GL_CCW).
    struct Case {
        DWORD mode;
        bool enabled;
        uint32_t face;
    };
    // Zero is not a D3DCULL value, yet it must turn culling off just as D3DCULL_NONE does. The
    // Direct3D modes name the winding that is removed, so CW removes GL's back faces and CCW its
    // front faces.
    const Case cases[] = {
        {0, false, 0}, {D3DCULL_NONE, false, 0}, {D3DCULL_CW, true, GL_BACK}, {D3DCULL_CCW, true, GL_FRONT}};
    for (const Case& c : cases) {
        const D3D8GLCull cull = D3D8GLCullOf(c.mode);
        EXPECT_EQ(cull.enabled, c.enabled) << c.mode;
        // The face has no meaning while culling is off, so its value is left unchecked there.
        if (c.enabled) {
            EXPECT_EQ(cull.face, c.face) << c.mode;
        }
    }
}

TEST_F(D3D8GLTranslateTest, SamplerValues)
{
    const std::pair<DWORD, uint32_t> address[] = {{D3DTADDRESS_WRAP, GL_REPEAT},
                                                  {D3DTADDRESS_MIRROR, GL_MIRRORED_REPEAT},
                                                  {D3DTADDRESS_CLAMP, GL_CLAMP_TO_EDGE},
                                                  {D3DTADDRESS_BORDER, GL_CLAMP_TO_BORDER}};
    for (const auto& [d3d, gl] : address) {
        EXPECT_EQ(D3D8GLAddressMode(d3d), gl) << d3d;
    }
    struct Filter {
        DWORD filter;
        DWORD anisotropy;
        uint32_t gl;
    };
    // Anisotropic filtering with a maximum of 1 is no more than linear, and NONE, which is no real
    // magnification filter, falls to nearest. The anisotropy is 1 in each row, so larger values
    // are not covered here.
    const Filter filters[] = {{D3DTEXF_POINT, 1, GL_NEAREST},
                              {D3DTEXF_LINEAR, 1, GL_LINEAR},
                              {D3DTEXF_ANISOTROPIC, 1, GL_LINEAR},
                              {D3DTEXF_NONE, 1, GL_NEAREST}};
    for (const Filter& f : filters) {
        EXPECT_EQ(D3D8GLMagFilter(f.filter, f.anisotropy), f.gl) << f.filter;
        // One level only: a mipmapping minification filter would leave the texture incomplete.
        EXPECT_EQ(D3D8GLMinFilter(f.filter, f.anisotropy), f.gl) << f.filter;
    }
}

TEST_F(D3D8GLTranslateTest, TextureFormatsUploadAsTheyLieInMemory)
{
    struct Case {
        D3DFORMAT format;
        // The name format is taken by the Direct3D format above, so format2 holds GL's pixel
        // format, the one that goes with type to describe the memory being uploaded.
        uint32_t internalFormat, format2, type, bytes;
    };
    // Direct3D names channels from the high bit down, in little-endian words. A8R8G8B8 thus lies
    // in memory as the bytes B, G, R, A, which is GL_BGRA by bytes. In A1R5G5B5 blue fills bits 0
    // to 4 and alpha is bit 15; the REV types put the first component in the low bits, so GL_BGRA
    // fits again. R5G6B5 has red on top and needs no REV.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4},
        {D3DFMT_X8R8G8B8, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4}, // alpha reads 1
        {D3DFMT_R5G6B5, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
        {D3DFMT_A1R5G5B5, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2},
        {D3DFMT_A4R4G4B4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2},
        {D3DFMT_A8L8, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2}, // bytes L, A
        {D3DFMT_L8, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
        {D3DFMT_A8, GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const D3D8GLTextureFormat f = D3D8GLTextureFormatOf(c.format);
        EXPECT_TRUE(f.supported);
        EXPECT_EQ(f.internalFormat, c.internalFormat);
        EXPECT_EQ(f.format, c.format2);
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.bytesPerTexel, c.bytes);
    }
}

TEST_F(D3D8GLTranslateTest, PretransformedPixelsLandHalfAPixelOnInClipSpace)
{
    // A viewport at (100, 50) of 200 x 100: its top-left pixel edge maps to NDC (-1, 1), moved by
    // half a pixel right and down, less the row bias both ways; w divides out.
    const D3DVIEWPORT8 viewport{100, 50, 200, 100, 0.0f, 1.0f};
    for (bool fixup : {false, true}) {
        SCOPED_TRACE(fixup ? "depth fix-up" : "clip control");
        const D3DMATRIX m = D3D8GLPretransformedProjection(viewport, fixup);
        // Pre-transformed positions are already divided by w. The input below is multiplied by w,
        // so both values must land on the same point after the division by clip w; a matrix whose
        // translation ignored w would pass at 1 and miss at 4.
        for (float w : {1.0f, 4.0f}) {
            auto clip = Transform({100.0f * w, 50.0f * w, 0.0f * w, w}, m);
            // Clip space is 2 units wide over 200 pixels, so half a pixel is 0.5 * 2 / 200 = 1 /
            // 200. The row bias, given in pixels, takes off 2 * bias / 200, leaving a shift of 0.5
            // - bias pixels. The y line does the same over 100 pixels, with the sign turned
            // because clip y points up.
            EXPECT_NEAR(clip[0] / clip[3], -1.0f + (1.0f - 2.0f * kD3D8GLRowBias) / 200.0f, 1e-5f);
            EXPECT_NEAR(clip[1] / clip[3], 1.0f - (1.0f - 2.0f * kD3D8GLRowBias) / 100.0f, 1e-5f);
            // The near depth 0 lands on GL's near plane: -1 when the fix-up stretches the range to
            // [-w, w], 0 when clip control keeps it at [0, w]. The far depth 1 gives 1 either way.
            EXPECT_NEAR(clip[2] / clip[3], fixup ? -1.0f : 0.0f, 1e-5f);
            // The opposite corner, 100 + 200 and 50 + 100, must be moved by the same amount as the
            // first, which shows that the shift is constant and the scale exact.
            clip = Transform({300.0f * w, 150.0f * w, 1.0f * w, w}, m);
            EXPECT_NEAR(clip[0] / clip[3], 1.0f + (1.0f - 2.0f * kD3D8GLRowBias) / 200.0f, 1e-5f);
            EXPECT_NEAR(clip[1] / clip[3], -1.0f - (1.0f - 2.0f * kD3D8GLRowBias) / 100.0f, 1e-5f);
            EXPECT_NEAR(clip[2] / clip[3], 1.0f, 1e-5f);
        }
    }
}

TEST_F(D3D8GLTranslateTest, TheDepthFixupKeepsDirect3DsClipVolume)
{
    // The renderer's 2D projection: -2 / (far - near) in z, no translation, for -1000..1000. Under
    // Direct3D's rule, z in [0, w], a quad at z = -10 is inside and one at z = +10 outside; both
    // ways of getting that rule must agree.
    D3DMATRIX ortho{};
    ortho.m[0][0] = 2.0f / 640.0f;
    ortho.m[1][1] = -2.0f / 480.0f;
    // Clip z is -z / 1000 with w = 1, so z = -10 gives 0.01 and z = +10 gives -0.01. Read by GL's
    // own [-w, w] rule without a fix-up, both would be inside, and the quad Direct3D clips away
    // would show.
    ortho.m[2][2] = -2.0f / 2000.0f;
    ortho.m[3][3] = 1.0f;
    struct Case {
        float z;
        bool inside;
    };
    // The values at -999 and -1001 stand either side of the far plane, with clip z 0.999 and
    // 1.001. Zero lies exactly on the near plane, which counts as inside, so the fixed-up depth
    // must not fall even slightly below -w.
    const Case cases[] = {{-10.0f, true}, {10.0f, false}, {-999.0f, true}, {-1001.0f, false}, {0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        for (bool fixup : {false, true}) {
            // Vectors multiply from the left, so the fix-up stands second and acts on the
            // projection's output. Swapped, it would change eye-space positions instead.
            const D3DMATRIX m = D3D8GLMultiply(ortho, D3D8GLClipFixup(640, 480, fixup));
            const auto clip = Transform({0.0f, 0.0f, c.z, 1.0f}, m);
            // GL's test: [0, w] with clip control, [-w, w] without.
            const bool inside =
                fixup ? (clip[2] >= -clip[3] && clip[2] <= clip[3]) : (clip[2] >= 0.0f && clip[2] <= clip[3]);
            EXPECT_EQ(inside, c.inside) << (fixup ? "fix-up" : "clip control");
        }
    }
}

TEST_F(D3D8GLTranslateTest, TextureTransformsMoveTwoDimensionalCoordinatesAsDirect3DDoes)
{
    // Direct3D: (u, v, 1, 0) x M, so a 2D scroll is in the third row. GL: (u, v, 0, 1).
    D3DMATRIX scroll{};
    // Direct3D gives u = 0.25 * 2 + 0.5 = 1 and v = 0.5 * 1 + 0.25 = 0.75. GL's vector has 0 in
    // third place and 1 in fourth, so the scroll must reach the fourth row of the converted
    // matrix; passed on unchanged, the matrix would give u = 0.5 + 100.
    scroll.m[0][0] = 2.0f;
    scroll.m[1][1] = 1.0f;
    scroll.m[2][0] = 0.5f;
    scroll.m[2][1] = 0.25f;
    scroll.m[3][0] = 100.0f; // Direct3D never reads this row for 2D coordinates
    const auto moved = Transform({0.25f, 0.5f, 0.0f, 1.0f}, D3D8GLTextureMatrix(scroll, D3DTTFF_COUNT2));
    EXPECT_FLOAT_EQ(moved[0], 1.0f);
    EXPECT_FLOAT_EQ(moved[1], 0.75f);
    // With the transform disabled the matrix stored for the stage must have no effect, so the same
    // scroll leaves the coordinates as they were.
    const auto kept = Transform({0.25f, 0.5f, 0.0f, 1.0f}, D3D8GLTextureMatrix(scroll, D3DTTFF_DISABLE));
    EXPECT_FLOAT_EQ(kept[0], 0.25f);
    EXPECT_FLOAT_EQ(kept[1], 0.5f);
}

TEST_F(D3D8GLTranslateTest, RectanglesAreCountedFromTheBottom)
{
    EXPECT_EQ(D3D8GLFlipRect(10, 0, 20, 30, 100), (std::array<int32_t, 4>{10, 70, 20, 30}));
    EXPECT_EQ(D3D8GLFlipRect(0, 70, 5, 30, 100), (std::array<int32_t, 4>{0, 0, 5, 30}));
}

D3D8StageCascade Cascade(std::initializer_list<D3D8StageSetup> stages)
{
    // The braces zero the count and the unused stages. The count doubles as the write index, so
    // the stages keep the order of the list, which must fit the array; the longest list here has
    // eight.
    D3D8StageCascade cascade{};
    for (const D3D8StageSetup& s : stages) {
        cascade.stages[cascade.count++] = s;
    }
    return cascade;
}

TEST_F(D3D8GLTranslateTest, CombinerKeysShareProgramsOnlyWhenThePictureIsTheSame)
{
    const D3D8StageSetup modulate{D3DTOP_MODULATE,
                                  {0, D3DTA_TEXTURE, D3DTA_DIFFUSE},
                                  D3DTOP_MODULATE,
                                  {0, D3DTA_TEXTURE, D3DTA_DIFFUSE},
                                  0,
                                  true};
    D3D8StageSetup modulateOtherArg0 = modulate;
    modulateOtherArg0.colorArg[0] = D3DTA_TFACTOR; // MODULATE never reads arg0
    // Both second arguments name the texture although SELECTARG1 does not read them. The check
    // further down that this stage samples nothing thus depends on the operation and not merely on
    // the arguments.
    D3D8StageSetup tfactor{D3DTOP_SELECTARG1,
                           {0, D3DTA_TFACTOR, D3DTA_TEXTURE},
                           D3DTOP_SELECTARG1,
                           {0, D3DTA_DIFFUSE, D3DTA_TEXTURE},
                           0,
                           true};
    D3D8StageSetup tfactorOtherArg2 = tfactor;
    tfactorOtherArg2.colorArg[2] = D3DTA_SPECULAR; // SELECTARG1 never reads arg2
    D3D8StageSetup complement = modulate;
    // The complement flag inverts the diffuse colour. It is a modifier bit on the same source, so
    // a key that kept the source alone would wrongly share a program between two different
    // pictures.
    complement.colorArg[2] = D3DTA_DIFFUSE | D3DTA_COMPLEMENT;

    const auto key = [](std::initializer_list<D3D8StageSetup> stages, bool specular = false,
                        D3D8GLFogSource fog = D3D8GLFogSource::None) {
        // The defaults mean no specular and no fog, so each comparison below names just the part
        // of the key that it varies.
        return D3D8GLMakeCombinerKey(Cascade(stages), specular, fog);
    };
    EXPECT_EQ(key({modulate}), key({modulateOtherArg0}));
    EXPECT_EQ(key({tfactor}), key({tfactorOtherArg2}));
    EXPECT_FALSE(key({modulate}) == key({complement}));
    EXPECT_FALSE(key({modulate}) == key({tfactor}));
    EXPECT_FALSE(key({modulate}) == key({modulate, tfactor}));
    EXPECT_FALSE(key({modulate}) == key({modulate}, true));
    const D3D8GLFogSource fogs[] = {D3D8GLFogSource::None, D3D8GLFogSource::EyeDistance, D3D8GLFogSource::ProjectedZ,
                                    D3D8GLFogSource::SpecularAlpha};
    // Each source is compared with each other and with itself: 16 pairs, of which the 4 equal ones
    // must share a key. Fog thus has to be stored whole, not as an on/off bit.
    for (D3D8GLFogSource a : fogs) {
        for (D3D8GLFogSource b : fogs) {
            EXPECT_EQ(key({modulate}, false, a) == key({modulate}, false, b), a == b);
        }
        EXPECT_FALSE(key({modulate}, false, a) == key({modulate}, true, a));
    }

    // Only stages that read their texture sample it.
    EXPECT_EQ(D3D8GLSampledStages(key({tfactor})), 0u);
    // Bit N stands for stage N: the sampling stage gives 1 when it comes first and 2 when it comes
    // second.
    EXPECT_EQ(D3D8GLSampledStages(key({modulate, tfactor})), 1u);
    EXPECT_EQ(D3D8GLSampledStages(key({tfactor, modulate})), 2u);
    D3D8StageSetup blendTexture = tfactor;
    blendTexture.colorOp = 13; // BLENDTEXTUREALPHA reads the texture's alpha
    EXPECT_EQ(D3D8GLSampledStages(key({blendTexture})), 1u);
}

// The factor rides the last unit's coordinates when no stage samples that unit and GL has its
// coordinate set; otherwise the program reads it from its uniform.
TEST_F(D3D8GLTranslateTest, TheFactorTakesTheLastCoordinateSetOnlyWhereItIsFree)
{
    // The factor is read by both the colour and the alpha operation, so the generated source must
    // define it in each case below, whichever way it arrives.
    const D3D8StageSetup modulate{D3DTOP_MODULATE,
                                  {0, D3DTA_TEXTURE, D3DTA_TFACTOR},
                                  D3DTOP_SELECTARG1,
                                  {0, D3DTA_TFACTOR, D3DTA_DIFFUSE},
                                  0,
                                  true};
    const D3D8GLCombinerKey first = D3D8GLMakeCombinerKey(Cascade({modulate}), false, D3D8GLFogSource::None);
    // Eight texture stages occupy unit 7 as well, so the factor has no free coordinates left even
    // when GL offers all eight sets.
    const D3D8GLCombinerKey all =
        D3D8GLMakeCombinerKey(Cascade({modulate, modulate, modulate, modulate, modulate, modulate, modulate, modulate}),
                              false, D3D8GLFogSource::None);
    struct Case {
        const char* name;
        // A reference, so the two keys above must outlive the table.
        const D3D8GLCombinerKey& key;
        uint32_t coordinateSets;
        bool fromCoordinates;
    };
    const Case cases[] = {
        {"stage 0 alone, eight sets", first, 8, true},
        {"stage 0 alone, seven sets", first, 7, false},
        {"stage 0 alone, four sets", first, 4, false},
        {"eight sampling stages, eight sets", all, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool fromCoordinates = D3D8GLFactorFromCoordinates(c.key, c.coordinateSets);
        EXPECT_EQ(fromCoordinates, c.fromCoordinates);
        // The choice is made once and handed to the generator, so the program and the code that
        // supplies the factor can follow the same answer. Exactly one of the two assignments may
        // appear in the source.
        const std::string source = D3D8GLCombinerSource(c.key, fromCoordinates);
        EXPECT_EQ(source.find("tfactor = gl_TexCoord[7]") != std::string::npos, c.fromCoordinates);
        EXPECT_EQ(source.find("tfactor = u_tfactor") != std::string::npos, !c.fromCoordinates);
    }
}

TEST_F(D3D8GLTranslateTest, ColorMaterialFollowsTheSourceTheVertexHas)
{
    struct Case {
        const char* name;
        DWORD diffuse, ambient, emissive, specular;
        bool colorVertex, hasDiffuse, hasSpecular;
        uint32_t mode;
        bool fromSpecular;
    };
    // GL's colour material follows one vertex colour for one mode. When all four sources ask for
    // the second colour, ambient and diffuse win over emission and specular. Mode 0 means that the
    // material's constants serve throughout: it comes back when the colour asked for is missing
    // from the vertex, or when colorVertex is off even though both colours are there.
    const Case cases[] = {
        {"defaults", D3DMCS_COLOR1, D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_COLOR2, true, true, false, GL_DIFFUSE,
         false},
        {"diffuse and ambient", D3DMCS_COLOR1, D3DMCS_COLOR1, D3DMCS_MATERIAL, D3DMCS_COLOR2, true, true, false,
         GL_AMBIENT_AND_DIFFUSE, false},
        {"all from the specular colour", D3DMCS_COLOR2, D3DMCS_COLOR2, D3DMCS_COLOR2, D3DMCS_COLOR2, true, true, true,
         GL_AMBIENT_AND_DIFFUSE, true},
        {"a missing colour takes the material", D3DMCS_COLOR2, D3DMCS_COLOR2, D3DMCS_COLOR2, D3DMCS_COLOR2, true, true,
         false, 0, false},
        {"no colour vertex", D3DMCS_COLOR1, D3DMCS_COLOR1, D3DMCS_MATERIAL, D3DMCS_COLOR2, false, true, true, 0, false},
        {"emissive only", D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_COLOR1, D3DMCS_MATERIAL, true, true, false,
         GL_EMISSION, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const D3D8GLColorMaterialSetup setup = D3D8GLColorMaterial(c.diffuse, c.ambient, c.emissive, c.specular,
                                                                   c.colorVertex, c.hasDiffuse, c.hasSpecular);
        EXPECT_EQ(setup.mode, c.mode);
        // With mode 0 no vertex colour is tracked, so which one was named does not matter and is
        // not checked.
        if (c.mode != 0) {
            EXPECT_EQ(setup.fromSpecular, c.fromSpecular);
        }
    }
}

} // namespace
