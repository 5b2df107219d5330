/*
 * Checks the rules that turn Direct3D 8 state numbers into what a draw uses, by calling them
 * directly without a device. Vertex formats become byte offsets, odd filter, cull and depth values
 * become usable ones, and the texture stages become a short list that ends at the first disabled
 * stage. The value checks decide what a setter stores, including the fallback for a value they
 * refuse. The last test binds those checks to the tables the setters' fast path reads, so a rule
 * changed on one side alone fails there.
 */
#include "platform/d3d8/D3D8StateTable.h"

#include <gtest/gtest.h>

namespace {

TEST(D3D8StateTableTest, VertexFormatLayouts)
{
    struct Case {
        DWORD fvf;
        bool ok;
        uint32_t stride;
        // Byte offsets from the start of the vertex, -1 for an element the format does not have.
        int32_t rhw, normal, diffuse, specular, tex0, tex1;
    };
    // Elements follow each other without gaps. 0x142 is a position, a diffuse colour and one
    // texture set: 12 + 4 + 8 = 24, with the colour at 12 and the set at 16. 0x044 has a
    // four-float position, so rhw is its last float at 12, the colour comes at 16 and the stride
    // is 20. The zeros in the refused rows are fillers that are not compared.
    const Case cases[] = {
        {0x142, true, 24, -1, -1, 12, -1, 16, -1},
        {0x1D2, true, 40, -1, 12, 24, 28, 32, -1},
        {0x2D2, true, 48, -1, 12, 24, 28, 32, 40},
        {0x3D2, true, 56, -1, 12, 24, 28, 32, 40}, // three sets: not the 48 bytes it is sometimes taken for
        {0x042, true, 16, -1, -1, 12, -1, -1, -1},
        {0x002, true, 12, -1, -1, -1, -1, -1, -1},
        {0x044, true, 20, 12, -1, 16, -1, -1, -1},
        {0x000, false, 0, 0, 0, 0, 0, 0, 0},
        {0x054, false, 0, 0, 0, 0, 0, 0, 0},   // lit pre-transformed vertices
        {0x006, false, 0, 0, 0, 0, 0, 0, 0},   // blend weights
        {0x902, false, 0, 0, 0, 0, 0, 0, 0},   // nine sets
        {0x10142, false, 0, 0, 0, 0, 0, 0, 0}, // texture-coordinate sizes
    };
    for (const Case& c : cases) {
        D3D8VertexLayout layout{};
        // Ends the test on a mismatch, since the offsets below mean nothing if the format was
        // judged wrongly.
        ASSERT_EQ(DescribeVertexFormat(c.fvf, &layout), c.ok) << std::hex << c.fvf;
        if (!c.ok) {
            continue;
        }
        EXPECT_EQ(layout.stride, c.stride) << std::hex << c.fvf;
        EXPECT_EQ(layout.rhw, c.rhw);
        EXPECT_EQ(layout.normal, c.normal);
        EXPECT_EQ(layout.diffuse, c.diffuse);
        EXPECT_EQ(layout.specular, c.specular);
        EXPECT_EQ(layout.texCoord[0], c.tex0);
        EXPECT_EQ(layout.texCoord[1], c.tex1);
    }
}

TEST(D3D8StateTableTest, EffectiveValuesForDrawing)
{
    // 0 and 9 lie outside the D3DCULL values and draw both faces instead of failing.
    EXPECT_EQ(EffectiveCullMode(0), D3DCULL_NONE);
    EXPECT_EQ(EffectiveCullMode(D3DCULL_CW), D3DCULL_CW);
    EXPECT_EQ(EffectiveCullMode(D3DCULL_CCW), D3DCULL_CCW);
    EXPECT_EQ(EffectiveCullMode(9), D3DCULL_NONE);
    // Anisotropic filtering with a maximum of 1 is no more than linear, so the limit decides along
    // with the filter.
    EXPECT_EQ(EffectiveTextureFilter(D3DTEXF_ANISOTROPIC, 1), D3DTEXF_LINEAR);
    EXPECT_EQ(EffectiveTextureFilter(D3DTEXF_ANISOTROPIC, 4), D3DTEXF_ANISOTROPIC);
    // NONE means point sampling within a level, but between levels it is kept, because there it
    // turns mipmapping off.
    EXPECT_EQ(EffectiveTextureFilter(D3DTEXF_NONE, 1), D3DTEXF_POINT);
    EXPECT_EQ(EffectiveMipFilter(D3DTEXF_ANISOTROPIC), D3DTEXF_LINEAR);
    EXPECT_EQ(EffectiveMipFilter(D3DTEXF_NONE), D3DTEXF_NONE);
    EXPECT_EQ(ClampViewportDepth(20000.0f), 1.0f);
    EXPECT_EQ(ClampViewportDepth(-3.0f), 0.0f);
    EXPECT_EQ(ClampViewportDepth(0.25f), 0.25f);
    struct Count {
        DWORD type;
        uint64_t primitives;
        uint64_t vertices;
    };
    // Lists multiply and strips and fans add: 2 separate triangles take 2 * 3 = 6 vertices, 2 in a
    // strip 2 + 2 = 4, 3 in a fan 3 + 2 = 5. Type 7 is past the last primitive type and gives 0.
    for (const Count& c : {Count{D3DPT_POINTLIST, 5, 5}, Count{D3DPT_LINELIST, 2, 4}, Count{D3DPT_LINESTRIP, 2, 3},
                           Count{D3DPT_TRIANGLELIST, 2, 6}, Count{D3DPT_TRIANGLESTRIP, 2, 4},
                           Count{D3DPT_TRIANGLEFAN, 3, 5}, Count{7, 1, 0}, Count{D3DPT_TRIANGLELIST, 0, 0}}) {
        EXPECT_EQ(VerticesForPrimitives(c.type, c.primitives), c.vertices) << c.type;
    }
}

// Follows one set of states through three changes, so each part builds on the values the part
// before it left.
TEST(D3D8StateTableTest, StageCascade)
{
    D3D8StageStates states = DefaultStageStates();
    std::array<bool, kD3D8StageCount> bound{};
    bound[0] = true;

    // Defaults: one stage, MODULATE(TEXTURE, CURRENT) with CURRENT read as DIFFUSE in stage 0.
    D3D8StageCascade cascade = ResolveStageCascade(states, bound);
    // Stage 1 is disabled by default, which ends the cascade after stage 0.
    ASSERT_EQ(cascade.count, 1u);
    EXPECT_EQ(cascade.stages[0].colorOp, D3DTOP_MODULATE);
    // The index is the argument number: 0 for the third argument that only some operations read, 1
    // and 2 for the usual pair.
    EXPECT_EQ(cascade.stages[0].colorArg[1], D3DTA_TEXTURE);
    EXPECT_EQ(cascade.stages[0].colorArg[2], D3DTA_DIFFUSE);
    EXPECT_EQ(cascade.stages[0].alphaOp, D3DTOP_SELECTARG1);
    EXPECT_TRUE(cascade.stages[0].textureBound);

    // Stage 1 enabled with its alpha disabled: SELECTARG1(CURRENT), and CURRENT keeps its meaning there.
    states[0][D3DTSS_COLORARG2] = D3DTA_CURRENT | D3DTA_COMPLEMENT;
    // MULTIPLYADD reads argument 0, so a CURRENT there has to be resolved as well.
    states[1][D3DTSS_COLOROP] = D3DTOP_MULTIPLYADD;
    states[1][D3DTSS_COLORARG0] = D3DTA_CURRENT;
    states[1][D3DTSS_ALPHAOP] = D3DTOP_DISABLE;
    states[3][D3DTSS_COLOROP] = D3DTOP_MODULATE; // after a disabled stage 2: never reached
    cascade = ResolveStageCascade(states, bound);
    ASSERT_EQ(cascade.count, 2u);
    // Only the selector is replaced in stage 0; the complement bit beside it stays.
    EXPECT_EQ(cascade.stages[0].colorArg[2], D3DTA_DIFFUSE | D3DTA_COMPLEMENT);
    // From stage 1 on CURRENT is the result of the stage before, so it must not turn into DIFFUSE.
    EXPECT_EQ(cascade.stages[1].colorArg[0], D3DTA_CURRENT);
    // A stage with colour on and alpha off still needs an alpha, and takes the one that came in.
    EXPECT_EQ(cascade.stages[1].alphaOp, D3DTOP_SELECTARG1);
    EXPECT_EQ(cascade.stages[1].alphaArg[1], D3DTA_CURRENT);
    EXPECT_FALSE(cascade.stages[1].textureBound);

    // Stage 1 is still enabled, yet nothing is left: the count stops at the first disabled stage,
    // wherever it is.
    states[0][D3DTSS_COLOROP] = D3DTOP_DISABLE;
    EXPECT_EQ(ResolveStageCascade(states, bound).count, 0u);
}

// Colour and alpha are judged apart, and by the arguments their operation really reads. Where one
// reads a texture that is not bound, the operation becomes SELECTARG1 of CURRENT.
TEST(D3D8StateTableTest, AStageReadingAMissingTexturePassesTheCurrentColourOn)
{
    D3D8StageStates states = DefaultStageStates();
    std::array<bool, kD3D8StageCount> bound{};
    // Stages 0 and 2 stay without a texture, so stage 1 between them shows that a bound one is
    // left alone.
    bound[1] = true;
    // Stage 0: MODULATE(TEXTURE, DIFFUSE) in colour, TFACTOR in alpha. Stage 1: a texture is there.
    states[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    states[0][D3DTSS_ALPHAARG1] = D3DTA_TFACTOR;
    states[1][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    // Stage 2: LERP by the texture in arg0 only; its alpha picks arg2, so arg1's TEXTURE is not read.
    states[2][D3DTSS_COLOROP] = D3DTOP_LERP;
    states[2][D3DTSS_COLORARG0] = D3DTA_TEXTURE;
    states[2][D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
    // SELECTARG2 makes the TEXTURE set in argument 1 below harmless, as it is not read.
    states[2][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
    states[2][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    const D3D8StageCascade cascade = ResolveStageCascade(states, bound);
    ASSERT_EQ(cascade.count, 3u);
    EXPECT_EQ(cascade.stages[0].colorOp, D3DTOP_SELECTARG1);
    EXPECT_EQ(cascade.stages[0].colorArg[1], D3DTA_DIFFUSE); // CURRENT, which stage 0 reads as DIFFUSE
    // Unchanged while the colour of the same stage was replaced, because TFACTOR needs no texture.
    EXPECT_EQ(cascade.stages[0].alphaOp, D3DTOP_SELECTARG1);
    EXPECT_EQ(cascade.stages[0].alphaArg[1], D3DTA_TFACTOR);
    EXPECT_EQ(cascade.stages[1].colorOp, D3DTOP_MODULATE);
    EXPECT_EQ(cascade.stages[1].colorArg[1], D3DTA_TEXTURE);
    // LERP reads its texture through argument 0 alone, so the test for a missing texture has to
    // look there too.
    EXPECT_EQ(cascade.stages[2].colorOp, D3DTOP_SELECTARG1);
    EXPECT_EQ(cascade.stages[2].colorArg[1], D3DTA_CURRENT);
    EXPECT_EQ(cascade.stages[2].alphaOp, D3DTOP_SELECTARG2);
}

TEST(D3D8StateTableTest, ValueChecks)
{
    struct Case {
        DWORD state;
        DWORD value;
        D3D8StateCheck check;
        // What the setter would keep. For a refused value this is a valid fallback, such as
        // D3DBLEND_ONE for a source blend of 0.
        DWORD stored;
    };
    // Accepted does not mean unchanged: cull mode 0 is accepted but stored as D3DCULL_NONE. Cull
    // mode 4, just past the last valid one, is refused and falls back to D3DCULL_CCW.
    const Case cases[] = {
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, D3D8StateCheck::Accepted, D3DBLEND_SRCALPHA},
        {D3DRS_SRCBLEND, 0, D3D8StateCheck::UnknownValue, D3DBLEND_ONE},
        {D3DRS_ZFUNC, 9, D3D8StateCheck::UnknownValue, D3DCMP_LESSEQUAL},
        {D3DRS_CULLMODE, 0, D3D8StateCheck::Accepted, D3DCULL_NONE},
        {D3DRS_CULLMODE, 4, D3D8StateCheck::UnknownValue, D3DCULL_CCW},
        {D3DRS_ALPHAREF, 0xFF70, D3D8StateCheck::Accepted, 0xFF70}, // kept whole; the low byte is compared
        {D3DRS_TEXTUREFACTOR, 0x12345678u, D3D8StateCheck::Accepted, 0x12345678u},
        {D3DRS_LIGHTING, 2, D3D8StateCheck::UnknownValue, 1},
        {D3DRS_COLORWRITEENABLE, 0, D3D8StateCheck::Accepted, 0},
        {1, 0, D3D8StateCheck::UnknownState, 0},
        {300, 0, D3D8StateCheck::UnknownState, 0},
    };
    for (const Case& c : cases) {
        // A value no row expects, so a check that leaves the output unwritten fails, also for an
        // unknown state, where 0 is due.
        DWORD stored = 0xDEAD;
        EXPECT_EQ(CheckRenderState(c.state, c.value, &stored), c.check) << c.state << " " << c.value;
        EXPECT_EQ(stored, c.stored) << c.state << " " << c.value;
    }
    DWORD stored = 0;
    const DWORD complement = D3DTA_DIFFUSE | D3DTA_COMPLEMENT;
    EXPECT_EQ(CheckStageState(0, D3DTSS_COLORARG1, complement, &stored), D3D8StateCheck::Accepted);
    // 6 is one past the last argument selector, D3DTA_TEMP, and falls back to TEXTURE.
    EXPECT_EQ(CheckStageState(1, D3DTSS_COLORARG1, 0x6, &stored), D3D8StateCheck::UnknownValue);
    EXPECT_EQ(stored, D3DTA_TEXTURE);
    // 27 is one past D3DTOP_LERP. The fallback in stage 1 is DISABLE, so a bad operation there
    // ends the cascade.
    EXPECT_EQ(CheckStageState(1, D3DTSS_COLOROP, 27, &stored), D3D8StateCheck::UnknownValue);
    EXPECT_EQ(stored, D3DTOP_DISABLE);
    EXPECT_EQ(CheckStageState(0, 7, 0, &stored), D3D8StateCheck::UnknownState);
    // Stages run from 0 to 7, so 8 is refused by its stage although its type and value are good.
    EXPECT_EQ(CheckStageState(8, D3DTSS_COLOROP, 1, &stored), D3D8StateCheck::UnknownState);
}

TEST(D3D8StateTableTest, TheSettersFastPathStoresExactlyWhatTheChecksAcceptUnchanged)
{
    // Around every bound of every rule, and the argument modifiers.
    const DWORD values[] = {0,    1,    2,    3,   4,   5,           6,           7,           8,          9,
                            12,   13,   14,   15,  16,  17,          25,          26,          27,         0x30,
                            0x35, 0x36, 0x40, 255, 256, 0x3F800000u, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (DWORD state = 0; state < kD3D8RenderStateCount; ++state)
        for (DWORD value : values) {
            DWORD stored = 0;
            // Both halves count. Cull mode 0 is accepted but stored as another value, so the fast
            // path must not take it, or the raw 0 would be kept.
            const bool asIs = CheckRenderState(state, value, &stored) == D3D8StateCheck::Accepted && stored == value;
            EXPECT_EQ(D3D8StoresAsIs(kD3D8RenderStatesStoredAsIs[state], value), asIs) << state << " " << value;
        }
    for (DWORD type = 0; type < kD3D8StageStateCount; ++type)
        for (DWORD value : values) {
            DWORD stored = 0;
            // The fast path table is indexed by type alone, with no stage, so one stage is enough
            // to compare it with.
            const bool asIs = CheckStageState(1, type, value, &stored) == D3D8StateCheck::Accepted && stored == value;
            EXPECT_EQ(D3D8StoresAsIs(kD3D8StageStatesStoredAsIs[type], value), asIs) << type << " " << value;
        }
}

} // namespace
