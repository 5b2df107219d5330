// The Direct3D 8 stencil shadow: its quad, and the state sequence of the two counting passes,
// the darkening and the construct lines.
#include <cstring>

#include "engine/d3d8/3DStencilShadowDX81.h"
#include "engine/render/3DObject.h"
#include "tests/engine/d3d8/EngineDX81Fixture.h"

namespace {

// Each draw that reaches the test back end is flattened into one of these records, holding the
// shape of the call together with the render states in force at that moment. RecordingBackend
// appends them to the list from Recorded(), and the second test compares that list with the
// sequence it expects. A state that a later draw or the end of the frame changes can still be
// checked this way.
struct RecordedDraw {
    DWORD type;
    UINT primitives;
    UINT stride;
    DWORD stencilPass, cull, colorWrite, fill, srcBlend, destBlend, stencilFunc;

    // Compares the members one by one, so a new field joins the comparison by itself. It must then
    // also be filled in Draw and in the expected records, because both are initialised by
    // position.
    bool operator==(const RecordedDraw&) const = default;
};

// The back end is made inside the factory and the tests hold no pointer to it, so its records go
// to this one list. The list outlives a test, so it has to be cleared before each sequence that is
// compared.
std::vector<RecordedDraw>& Recorded()
{
    static std::vector<RecordedDraw> draws;
    return draws;
}

class RecordingBackend : public D3D8NullBackend {
public:
    void Draw(const D3D8DrawCall& call, const D3D8DeviceState& state) override
    {
        D3D8NullBackend::Draw(call, state);
        const auto& rs = state.renderStates;
        // The values are copied here because the state object goes on changing after the call.
        // Their order must match the field order of RecordedDraw.
        Recorded().push_back({call.primitiveType, call.primitiveCount, call.stride, rs[D3DRS_STENCILPASS],
                              rs[D3DRS_CULLMODE], rs[D3DRS_COLORWRITEENABLE], rs[D3DRS_FILLMODE], rs[D3DRS_SRCBLEND],
                              rs[D3DRS_DESTBLEND], rs[D3DRS_STENCILFUNC]});
    }
};

class StencilShadowDX81Test : public EngineDX81Fixture {
protected:
    void SetUp() override
    {
        EngineDX81Fixture::SetUp();
        // The factory is replaced before LoadWindowed, so that the device made there draws through
        // the recorder.
        SetD3D8BackendFactory([] { return std::make_unique<RecordingBackend>(); });
        Recorded().clear();
        LoadWindowed();
        m_wd->m_aLights[0].m_bEnabled = 1;
        m_wd->m_aLights[0].m_afPosition[2] = -10.0f;
    }

    // An indexed quad of two triangles in the z = 0 plane, both facing a light on -z.
    C3DObject* MakeCaster()
    {
        C3DObject* quad = m_engine->CreateObject(OBJECT_FORMAT_LIT, 0);
        EXPECT_EQ(quad->Create(1, 4, 6), 0);
        quad->Lock();
        // Bit 0 of k gives x and bit 1 gives y, so vertices 0 to 3 are (0,0), (1,0), (0,1) and
        // (1,1).
        for (uint32_t k = 0; k < 4; ++k)
            quad->SetVertex(k, float(k & 1), float(k >> 1), 0, 0xFFFFFFFFu, 0, 0, 0, 0, -1, 0);
        // The diagonal is walked 1 to 2 by the first triangle and 2 to 1 by the second. This gives
        // both the same winding, so both face the light.
        const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
        for (uint32_t i = 0; i < 6; ++i)
            quad->SetIndex(i, indices[i]);
        quad->SetGroup(0, 0, 4, 0, 6, 2, PRIMITIVE_TRIANGLE_LIST, 1, -1);
        quad->Finalize(false);
        return quad;
    }

    CMatrix4 m_casterMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
};

TEST_F(StencilShadowDX81Test, TheQuadCoversTheVirtualSizePreTransformed)
{
    auto* shadow = static_cast<C3DStencilShadowDX81*>(m_engine->CreateStencilShadow(1, 0x80404040u));
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(shadow->m_pQuad, nullptr);
    D3DVERTEXBUFFER_DESC desc{};
    shadow->m_pQuad->GetDesc(&desc);
    // Four vertices of 20 bytes: four floats of position take 16, the colour takes 4. The colour
    // of the first vertex is therefore at offset 16 and the last vertex starts at 3 x 20 = 60.
    EXPECT_EQ(desc.Size, 80u);
    EXPECT_EQ(desc.FVF, D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    float first[4];
    uint32_t colour;
    std::memcpy(first, shadow->m_pQuad->Data(), sizeof first);
    std::memcpy(&colour, shadow->m_pQuad->Data() + 16, 4);
    EXPECT_FLOAT_EQ(first[1], float(kHeight));
    EXPECT_FLOAT_EQ(first[3], 0.0f);
    EXPECT_EQ(colour, 0xFF000000u);
    float last[2];
    std::memcpy(last, shadow->m_pQuad->Data() + 60, sizeof last);
    EXPECT_FLOAT_EQ(last[0], float(kWidth));
    EXPECT_FLOAT_EQ(last[1], 0.0f);
    EXPECT_EQ(m_engine->DestroyStencilShadow(shadow), 0);
}

TEST_F(StencilShadowDX81Test, RenderCountsTwiceThenDarkensTheMarkedPixels)
{
    // The second run adds the construct lines; the five draws before them must stay the same.
    for (const bool construct : {false, true}) {
        SCOPED_TRACE(construct);
        Recorded().clear();
        C3DObject* caster = MakeCaster();
        C3DStencilShadow* shadow = m_engine->CreateStencilShadow(2, 0x80404040u);
        ASSERT_NE(shadow, nullptr);
        shadow->m_bShowConstruct = construct ? 1 : 0;
        const CVector3 low(-100, -100, -100), high(100, 100, 100);
        shadow->SetCaster(0, caster, &m_casterMatrix, &low, &high);
        ASSERT_EQ(shadow->BuildVolume(0), 0);
        ASSERT_EQ(shadow->m_pCasters[0].m_nSideCount, 24);
        // 24 vertices are 8 triangles, which is the primitive count of each volume draw expected
        // below. Sides and caps have equal counts, so the comparison can't tell which of the two
        // is drawn first.
        ASSERT_EQ(shadow->m_pCasters[0].m_nCapCount, 24);

        ASSERT_EQ(m_engine->BeginRender(), 0);
        shadow->Render(1); // no caster: nothing
        EXPECT_TRUE(Recorded().empty());
        shadow->Render(0);
        m_engine->EndRender();

        // The volume has bare positions, hence 12 bytes a vertex. The colour write mask is 0, so
        // this pass touches no visible pixel and only counts in the stencil.
        const RecordedDraw incr{D3DPT_TRIANGLELIST,
                                8,
                                12,
                                D3DSTENCILOP_INCR,
                                D3DCULL_CCW,
                                0,
                                D3DFILL_SOLID,
                                D3DBLEND_SRCALPHA,
                                D3DBLEND_INVSRCALPHA,
                                D3DCMP_ALWAYS};
        // The second pass draws the same triangles with the other facing culled and counts down.
        // Pixels where the two counts cancel return to zero, and those left over are in shadow.
        RecordedDraw decr = incr;
        decr.stencilPass = D3DSTENCILOP_DECRSAT;
        decr.cull = D3DCULL_CW;
        // The 20 byte quad is drawn with all four colour channels open. DESTCOLOR with ZERO
        // multiplies the frame by the source: with 0x40 as the shadow's red, a red of 200 becomes
        // 200 x 64 / 255, about 50.
        const RecordedDraw darken{D3DPT_TRIANGLESTRIP,
                                  2,
                                  20,
                                  D3DSTENCILOP_KEEP,
                                  D3DCULL_CCW,
                                  15,
                                  D3DFILL_SOLID,
                                  D3DBLEND_DESTCOLOR,
                                  D3DBLEND_ZERO,
                                  D3DCMP_NOTEQUAL};
        std::vector<RecordedDraw> expected = {incr, incr, decr, decr, darken};
        if (construct) {
            // The lines come after the darkening, so the multiplication doesn't dim them. Culling
            // is off to show both facings. NOTEQUAL is only the recorded function; whether the
            // stencil test is enabled is not part of the record.
            RecordedDraw lines{D3DPT_TRIANGLELIST,
                               8,
                               12,
                               D3DSTENCILOP_KEEP,
                               D3DCULL_NONE,
                               15,
                               D3DFILL_WIREFRAME,
                               D3DBLEND_SRCALPHA,
                               D3DBLEND_INVSRCALPHA,
                               D3DCMP_NOTEQUAL};
            expected.push_back(lines);
            expected.push_back(lines);
        }
        EXPECT_TRUE(Recorded() == expected) << Recorded().size();
        // The frame is multiplied by the shadow colour, and the scene's states come back.
        EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), construct ? 0xFFFFFFFFu : 0x80404040u);
        // The stage passes the texture factor alone, so the black vertex colour of the quad has no
        // effect. The factor and this stage setup stay behind after the frame, unlike the states
        // checked below.
        EXPECT_EQ(StageState(0, D3DTSS_COLOROP), D3DTOP_SELECTARG1);
        EXPECT_EQ(StageState(0, D3DTSS_COLORARG1), D3DTA_TFACTOR);
        EXPECT_EQ(RenderState(D3DRS_STENCILENABLE), 0u);
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 0u);
        EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), 1u);
        EXPECT_EQ(RenderState(D3DRS_FILLMODE), D3DFILL_SOLID);
        // The shadow was given the caster's pointer, so it goes first.
        m_engine->DestroyStencilShadow(shadow);
        m_engine->DestroyObject(caster);
    }
}

} // namespace
