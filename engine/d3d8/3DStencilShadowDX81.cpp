/*
 * Marks the pixels inside one caster's shadow volume, then darkens them. Init builds a
 * screen-sized quad that Render reuses for each caster: the side and cap triangles change the
 * stencil count with colour and depth writes off, and the quad is then drawn where the count is
 * not zero. The quad's corners are fixed in Init, so a change of the virtual screen size needs
 * another Init.
 */
#include "engine/d3d8/3DStencilShadowDX81.h"

#include <algorithm>
#include <cstring>

#include "core/WorldData.h"
#include "engine/d3d8/3DEngineDX81.h"

namespace {

constexpr DWORD QUAD_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
// Four position floats take 16 bytes and the colour 4, which is why WriteQuadVertex puts the
// colour at offset 16.
constexpr UINT QUAD_STRIDE = 20;
constexpr UINT POINT_STRIDE = 12;
static_assert(sizeof(CVector3) == POINT_STRIDE);

void WriteQuadVertex(uint8_t* at, float x, float y)
{
    const float position[4] = {x, y, 0.0f, 0.0f}; // rhw 0 stands for w = 1
    // Stage 0 takes its alpha from this opaque value. The black is not seen, because Render takes
    // the colour from the texture factor.
    const uint32_t colour = 0xFF000000u;
    std::memcpy(at, position, sizeof position);
    std::memcpy(at + 16, &colour, sizeof colour);
}

void DrawPoints(IDirect3DDevice8* device, const std::vector<CVector3>& points, int32_t count)
{
    // A negative count becomes 0 before the unsigned cast, and a count beyond the stored points is
    // cut to them. With a count of 8 over 7 points, n is 7, so two triangles are drawn and the odd
    // point is dropped.
    const size_t n = count <= 0 ? 0 : std::min(static_cast<size_t>(count), points.size());
    if (n >= 3)
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(n / 3), points.data(), POINT_STRIDE);
}

} // namespace

C3DStencilShadowDX81::~C3DStencilShadowDX81() { ReleaseQuad(); }

void C3DStencilShadowDX81::ReleaseQuad()
{
    if (m_pQuad) {
        m_pQuad->Release();
        m_pQuad = nullptr;
    }
}

RESULT C3DStencilShadowDX81::Init(int32_t casterCount, uint32_t shadowColor)
{
    if (C3DStencilShadow::Init(casterCount, shadowColor) < 0)
        return ERR_FAILED;
    // A repeated Init would otherwise leak the earlier quad.
    ReleaseQuad();
    IDirect3DDevice8* device = DeviceDX81(m_pWorldData);
    if (!device ||
        FAILED(device->CreateVertexBuffer(4 * QUAD_STRIDE, D3DUSAGE_WRITEONLY, QUAD_FVF, D3DPOOL_MANAGED, &m_pQuad))) {
        m_pQuad = nullptr;
        return ERR_FAILED;
    }
    BYTE* data = nullptr;
    if (FAILED(m_pQuad->Lock(0, 0, &data, 0)))
        return ERR_FAILED;
    const float w = m_pWorldData->m_wVirtualWidth;
    const float h = m_pWorldData->m_wVirtualHeight;
    // The strip runs bottom left, top left, bottom right, top right. Its first triangle is
    // clockwise on screen, so the quad survives the D3DCULL_CCW state it is drawn under.
    WriteQuadVertex(data, 0.0f, h);
    WriteQuadVertex(data + QUAD_STRIDE, 0.0f, 0.0f);
    WriteQuadVertex(data + 2 * QUAD_STRIDE, w, h);
    WriteQuadVertex(data + 3 * QUAD_STRIDE, w, 0.0f);
    m_pQuad->Unlock();
    return 0;
}

RESULT C3DStencilShadowDX81::Release()
{
    ReleaseQuad();
    return C3DStencilShadow::Release();
}

void C3DStencilShadowDX81::Render(int32_t i)
{
    IDirect3DDevice8* device = DeviceDX81(m_pWorldData);
    if (!device || !m_pCasters || i < 0 || i >= m_nCasters)
        return;
    const StencilCaster& caster = m_pCasters[i];
    if (caster.m_nSideCount <= 0)
        return;

    D3DMATRIX world;
    std::memcpy(world.m, m_matrix.m, sizeof world.m);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_COLORVERTEX, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRS_STENCILENABLE, 1);
    device->SetRenderState(D3DRS_ZENABLE, 1);
    // The volumes are tested against the scene's depth but write neither depth nor colour, so the
    // second pass and later casters still compare with the scene alone.
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
    device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);

    const DWORD passes[2] = {D3DSTENCILOP_INCR, D3DSTENCILOP_DECRSAT};
    const DWORD culls[2] = {D3DCULL_CCW, D3DCULL_CW};
    // The first pass adds 1 for front faces that pass the depth test, the second takes 1 off for
    // back faces that pass. A surface inside the volume hides the back face and keeps 1; a surface
    // beyond the volume gets 1 - 1 = 0. The adding pass must come first: DECRSAT stops at 0, so
    // the reverse order would leave 1 on surfaces beyond the volume.
    for (int pass = 0; pass < 2; ++pass) {
        device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILPASS, passes[pass]);
        device->SetRenderState(D3DRS_CULLMODE, culls[pass]);
        device->SetVertexShader(D3DFVF_XYZ);
        DrawPoints(device, caster.m_avSides, caster.m_nSideCount);
        if (caster.m_nCapCount > 0)
            DrawPoints(device, caster.m_avCaps, caster.m_nCapCount);
    }

    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, m_dwShadowColor);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // The frame is multiplied by the shadow colour.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    // The result is source times destination plus nothing: a shadow channel of 0x80 turns a frame
    // value of 200 into about 100.
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_STENCILREF, 0);
    // The reference 0 is compared with the stored count, so a count of 1 or more is darkened once,
    // however high it is.
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetVertexShader(QUAD_FVF);
    if (m_pQuad) {
        // DrawPrimitiveUP leaves stream 0 unset, so the quad has to be bound again after the
        // volumes are drawn.
        device->SetStreamSource(0, m_pQuad, QUAD_STRIDE);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }

    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRS_STENCILENABLE, 0);
    // Without this, later geometry that does not set the state itself would leave no depth behind.
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);

    // The volume's outline is drawn after the stencil test is off, so its lines show outside the
    // marked pixels too. The texture factor, until now the shadow colour, becomes white for them.
    if (m_bShowConstruct) {
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        device->SetVertexShader(D3DFVF_XYZ);
        DrawPoints(device, caster.m_avSides, caster.m_nSideCount);
        DrawPoints(device, caster.m_avCaps, caster.m_nCapCount);
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    }
}
