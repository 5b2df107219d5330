/*
 * Draws meshes through the Direct3D 8 fixed-function pipeline from a vertex buffer, an index
 * object and a recorded state block. Create allocates the vertex buffer, Lock opens it for writing
 * and Finalize closes it again. States come in two layers: BuildRenderState records the mesh's
 * base settings, and SetDrawStates then writes those that follow the current world switches, so
 * the block has to be applied first. Render and RenderGroup run the whole sequence, Draw and
 * DrawGroup keep the caller's states and textures, and SetupGroup prepares a group for separate
 * DrawPrimitives calls. A lost device costs only the block, because system-memory vertices survive
 * a reset.
 */
#include "engine/d3d8/3DObjectDX81.h"

#include <cstring>
#include <new>

#include "engine/d3d8/3DEngineDX81.h"
#include "engine/d3d8/3DObjectIndexDX81.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DTexture.h"

namespace {

constexpr DWORD VERTEX_USAGE = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;

constexpr D3DMATRIX IDENTITY = {
    {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

DWORD Bool(bool on) { return on ? 1u : 0u; }

// A stored group cull mode as the device takes it; 0 is no culling, like NONE.
DWORD GroupCullMode(int32_t cullMode)
{
    // Modes 1 to 3 are already Direct3D's own numbers (1 NONE, 2 CW, 3 CCW) and pass unchanged;
    // anything else becomes NONE. DrawPrimitives uses a different numbering.
    return cullMode >= 1 && cullMode <= 3 ? static_cast<DWORD>(cullMode) : D3DCULL_NONE;
}

D3DMATERIAL8 ToD3DMaterial(const C3DMaterial& m)
{
    D3DMATERIAL8 out{};
    out.Diffuse = D3DCOLORVALUE{m.m_afDiffuse[0], m.m_afDiffuse[1], m.m_afDiffuse[2], m.m_afDiffuse[3]};
    out.Ambient = D3DCOLORVALUE{m.m_afAmbient[0], m.m_afAmbient[1], m.m_afAmbient[2], m.m_afAmbient[3]};
    out.Specular = D3DCOLORVALUE{m.m_afSpecular[0], m.m_afSpecular[1], m.m_afSpecular[2], m.m_afSpecular[3]};
    out.Emissive = D3DCOLORVALUE{m.m_afEmissive[0], m.m_afEmissive[1], m.m_afEmissive[2], m.m_afEmissive[3]};
    out.Power = m.m_fPower;
    return out;
}

// arg0 counts only for three-operand operations, so with MODULATE the result is arg1 times arg2.
void SetStageArgs(IDirect3DDevice8* device, DWORD stage, bool alpha, DWORD op, DWORD arg0, DWORD arg1, DWORD arg2)
{
    device->SetTextureStageState(stage, alpha ? D3DTSS_ALPHAOP : D3DTSS_COLOROP, op);
    device->SetTextureStageState(stage, alpha ? D3DTSS_ALPHAARG0 : D3DTSS_COLORARG0, arg0);
    device->SetTextureStageState(stage, alpha ? D3DTSS_ALPHAARG1 : D3DTSS_COLORARG1, arg1);
    device->SetTextureStageState(stage, alpha ? D3DTSS_ALPHAARG2 : D3DTSS_COLORARG2, arg2);
}

} // namespace

DWORD DX81PrimitiveType(int32_t primitiveType)
{
    // Indexed by the group primitive type: 0 gives a strip, 5 a point list. No Direct3D primitive
    // has the value 0, so callers can take it as the mark of an unknown type.
    constexpr DWORD TYPES[PRIMITIVE_TYPE_COUNT] = {D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLELIST, D3DPT_TRIANGLEFAN,
                                                   D3DPT_LINELIST,      D3DPT_LINESTRIP,    D3DPT_POINTLIST};
    return primitiveType >= 0 && primitiveType < PRIMITIVE_TYPE_COUNT ? TYPES[primitiveType] : 0;
}

C3DObjectDX81::~C3DObjectDX81()
{
    ReleaseVertexBuffer();
    DeleteStateBlock();
}

IDirect3DDevice8* C3DObjectDX81::Device() const { return DeviceDX81(m_pWorldData); }

// Outside a lock the result is null and *bytes is left untouched, so callers must test the pointer
// before using the size.
uint8_t* C3DObjectDX81::VertexRecords(size_t* bytes)
{
    if (!m_pLockedVertices || !m_pVertexBuffer)
        return nullptr;
    *bytes = m_pVertexBuffer->Length();
    return m_pLockedVertices;
}

void C3DObjectDX81::ReleaseVertexBuffer()
{
    if (m_pVertexBuffer) {
        if (m_pLockedVertices)
            m_pVertexBuffer->Unlock();
        m_pVertexBuffer->Release();
        m_pVertexBuffer = nullptr;
    }
    m_pLockedVertices = nullptr;
}

void C3DObjectDX81::DeleteStateBlock()
{
    // After the engine's unload the device is gone, and its blocks with it.
    if (m_hStateBlock)
        if (IDirect3DDevice8* device = Device())
            device->DeleteStateBlock(m_hStateBlock);
    m_hStateBlock = 0;
}

RESULT C3DObjectDX81::Init()
{
    const RESULT result = C3DObjectPrivate::Init();
    // Create passes this usage to the device, so Init has to run before Create.
    m_dwUsage = VERTEX_USAGE;
    return result;
}

RESULT C3DObjectDX81::Release()
{
    ReleaseVertexBuffer();
    DeleteStateBlock();
    return C3DObjectPrivate::Release();
}

void* C3DObjectDX81::GetVertexBuffer(uint8_t* stride)
{
    if (stride)
        *stride = m_layout.stride;
    return m_pVertexBuffer;
}

RESULT C3DObjectDX81::Create(uint32_t groupCount, uint32_t vertexCount, uint32_t indexCount)
{
    if (C3DObjectPrivate::Create(groupCount, vertexCount, indexCount) < 0)
        return ERR_FAILED;
    m_nStride = m_layout.stride;
    m_dwFVF = m_layoutFVF;
    ReleaseVertexBuffer();
    IDirect3DDevice8* device = Device();
    // The product is formed in 64 bits because the device takes a 32-bit length. With a 40-byte
    // stride, 1000 vertices need 40000 bytes, while 107374183 vertices would need 4294967320 and
    // are refused instead of wrapping to 24.
    const uint64_t length = uint64_t{vertexCount} * m_nStride;
    if (!device || length > 0xFFFFFFFFu)
        return ERR_FAILED;
    if (FAILED(device->CreateVertexBuffer(static_cast<UINT>(length), m_dwUsage, m_dwFVF, D3DPOOL_SYSTEMMEM,
                                          &m_pVertexBuffer))) {
        m_pVertexBuffer = nullptr;
        return ERR_FAILED;
    }
    return 0;
}

RESULT C3DObjectDX81::Lock()
{
    // The index object is locked along with the vertices, and Finalize unlocks both. Its lock
    // reports no result, so the return value speaks for the vertices alone.
    if (m_pCurrentObjectIndex)
        m_pCurrentObjectIndex->Lock();
    if (!m_pVertexBuffer)
        return ERR_FAILED;
    if (m_pLockedVertices)
        return 0;
    BYTE* data = nullptr;
    if (FAILED(m_pVertexBuffer->Lock(0, 0, &data, 0)))
        return ERR_FAILED;
    m_pLockedVertices = data;
    return 0;
}

RESULT C3DObjectDX81::Finalize(bool buildState)
{
    // The base class runs while the vertices are still mapped, because VertexRecords returns null
    // once the pointer is cleared below.
    C3DObjectPrivate::Finalize(buildState);
    if (m_pVertexBuffer && m_pLockedVertices)
        m_pVertexBuffer->Unlock();
    m_pLockedVertices = nullptr;
    if (m_pCurrentObjectIndex)
        m_pCurrentObjectIndex->Unlock(0);
    return 0;
}

// ---- recorded state

RESULT C3DObjectDX81::BuildRenderState()
{
    IDirect3DDevice8* device = Device();
    if (!device)
        return ERR_FAILED;
    const WorldData* wd = m_pWorldData;
    const uint32_t f = m_dwRenderFlags;
    // While a block is being recorded, the calls below do not reach the device until
    // ApplyRenderState applies the result. With an existing block, or when recording cannot start,
    // they change the device at once.
    const bool recording = m_hStateBlock == 0 && SUCCEEDED(device->BeginStateBlock());

    for (DWORD stage = 0; stage < 2; ++stage) {
        device->SetTexture(stage, nullptr);
        device->LightEnable(stage, 0);
        SetStageArgs(device, stage, false, D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_CURRENT, D3DTA_CURRENT);
        SetStageArgs(device, stage, true, D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_CURRENT, D3DTA_CURRENT);
        device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        device->SetTextureStageState(stage, D3DTSS_ADDRESSW, D3DTADDRESS_WRAP);
        device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
    }
    const bool objectColor = (f & RENDER_OBJECT_COLOR) != 0;
    // Stage 0 multiplies two sources. Object colour with a first texture gives factor times
    // texture, object colour alone gives factor times vertex diffuse, and without object colour it
    // is texture times diffuse.
    const DWORD arg1 = objectColor ? D3DTA_TFACTOR : D3DTA_TEXTURE;
    const DWORD arg2 = objectColor ? ((f & RENDER_TEXTURE0) ? D3DTA_TEXTURE : D3DTA_DIFFUSE) : D3DTA_DIFFUSE;
    SetStageArgs(device, 0, false, D3DTOP_MODULATE, D3DTA_CURRENT, arg1, arg2);
    SetStageArgs(device, 0, true, D3DTOP_MODULATE, D3DTA_CURRENT, arg1, arg2);

    const bool lights = (f & RENDER_LIGHTS) != 0;
    // A light is on only if the mesh flag and the world's own switch agree; fog, lighting and
    // specular below follow the same rule.
    device->LightEnable(0, lights && wd->m_aLights[0].m_bEnabled);
    device->LightEnable(1, lights && wd->m_aLights[1].m_bEnabled);
    device->LightEnable(2, 0);

    device->SetRenderState(D3DRS_FOGENABLE, Bool((f & RENDER_FOG) && wd->m_Fog[0].m_bEnabled));
    device->SetRenderState(D3DRS_LIGHTING, Bool((f & RENDER_LIGHTING) && wd->m_bLighting[0]));
    device->SetRenderState(D3DRS_SPECULARENABLE, Bool((f & RENDER_SPECULAR) && wd->m_bSpecular[0]));
    device->SetRenderState(D3DRS_ZENABLE, Bool(f & RENDER_ZTEST));
    device->SetRenderState(D3DRS_ZWRITEENABLE, Bool(f & RENDER_ZWRITE));
    device->SetRenderState(D3DRS_TEXTUREFACTOR, m_color);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // With reference 1 and GREATEREQUAL, the test drops only pixels whose alpha is 0 out of 255;
    // alpha 1 already passes.
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_CLIPPING, 1);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    device->SetRenderState(D3DRS_STENCILENABLE, 0);
    device->SetRenderState(D3DRS_VERTEXBLEND, 0);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 0);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, 0);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, 0);
    device->SetRenderState(D3DRS_AMBIENT, wd->m_dwAmbientColor);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
    device->SetRenderState(D3DRS_DITHERENABLE, 0);
    device->SetRenderState(D3DRS_LOCALVIEWER, 0);

    const bool material = (f & RENDER_MATERIAL) != 0;
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, material ? D3DMCS_COLOR1 : D3DMCS_COLOR2);
    device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
    device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, material ? D3DMCS_COLOR1 : D3DMCS_COLOR2);
    device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, material ? D3DMCS_MATERIAL : D3DMCS_COLOR2);
    device->SetRenderState(D3DRS_COLORVERTEX, 1);

    if (f & RENDER_ALPHA_TEST) {
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        device->SetRenderState(D3DRS_ALPHAREF, 1);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    }

    if (IsPoint()) {
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->SetRenderState(D3DRS_POINTSPRITEENABLE, 1);
        // This is a starting value that Render and RenderGroup replace with m_fPointSize after
        // applying the block. With point scaling off the size is in pixels, and the maximum below
        // cuts a size of 150 to 100.
        device->SetRenderState(D3DRS_POINTSIZE, FloatToStateBits(wd->m_fPointSpriteMaxSize));
        device->SetRenderState(D3DRS_POINTSIZE_MIN, FloatToStateBits(0.0f));
        device->SetRenderState(D3DRS_POINTSIZE_MAX, FloatToStateBits(100.0f));
        device->SetRenderState(D3DRS_POINTSCALEENABLE, 0);
        device->SetRenderState(D3DRS_POINTSCALE_A, FloatToStateBits(1.0f));
        device->SetRenderState(D3DRS_POINTSCALE_B, FloatToStateBits(0.0f));
        device->SetRenderState(D3DRS_POINTSCALE_C, FloatToStateBits(0.0f));
    }

    // A failed recording leaves the handle at 0, so the next ApplyRenderState tries again. An
    // existing block is refreshed instead: capturing reads back the states it holds, which the
    // calls above have just set on the device.
    if (recording) {
        DWORD token = 0;
        m_hStateBlock = SUCCEEDED(device->EndStateBlock(&token)) ? token : 0;
    } else if (m_hStateBlock) {
        device->CaptureStateBlock(m_hStateBlock);
    }
    return 0;
}

void C3DObjectDX81::ApplyRenderState()
{
    IDirect3DDevice8* device = Device();
    if (!device)
        return;
    if (!m_hStateBlock)
        BuildRenderState();
    if (m_hStateBlock)
        device->ApplyStateBlock(m_hStateBlock);
    // The block holds the object colour from the time it was recorded, so the current one is
    // written over it.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, m_color);
}

RESULT C3DObjectDX81::OnLostDevice()
{
    DeleteStateBlock();
    return 0;
}

// The handle is 0 after OnLostDevice, so this records a new block. Only a missing device counts as
// failure; a recording that fails is tried again by the next ApplyRenderState.
RESULT C3DObjectDX81::OnResetDevice() { return BuildRenderState() < 0 ? ERR_FAILED : 0; }

// ---- drawing

void C3DObjectDX81Screen::ApplyTransform()
{
    if (m_p3DEngine && m_p3DEngine->m_pView)
        m_p3DEngine->m_pView->Apply2D();
}

void C3DObjectDX81::SetDrawStates(IDirect3DDevice8* device, bool depthTest)
{
    const WorldData* wd = m_pWorldData;
    const uint32_t f = m_dwRenderFlags;
    if (depthTest)
        device->SetRenderState(D3DRS_ZENABLE, Bool(f & RENDER_ZTEST));
    // These are written again at draw time because the world switches can change after the block
    // was recorded; the block's own depth-write value also takes no account of m_bDepthWrite.
    device->SetRenderState(D3DRS_ZWRITEENABLE, Bool((f & RENDER_ZWRITE) && wd->m_bDepthWrite[0]));
    device->SetRenderState(D3DRS_FOGENABLE, Bool((f & RENDER_FOG) && wd->m_Fog[0].m_bEnabled));
    // Blending and the alpha test go together. With the recorded reference of 1, fully transparent
    // pixels are rejected and so leave the depth buffer untouched too.
    const DWORD alpha = Bool((f & RENDER_ALPHA) && wd->m_bAlpha[0]);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, alpha);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, alpha);
    device->SetRenderState(D3DRS_SPECULARENABLE, Bool((f & RENDER_SPECULAR) && wd->m_bSpecular[0]));
    device->SetRenderState(D3DRS_FILLMODE,
                           ((f & RENDER_WIREFRAME) || wd->m_bWireframe) ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
}

void C3DObjectDX81::SetStream(IDirect3DDevice8* device)
{
    ApplyTransform();
    // A mesh without a matrix gets the identity; otherwise the world transform of the mesh drawn
    // before it would still apply. It is set after ApplyTransform so that this value is the one in
    // force.
    const D3DMATRIX* world = &IDENTITY;
    D3DMATRIX current;
    if (m_pMatrix) {
        std::memcpy(current.m, m_pMatrix->m, sizeof current.m);
        world = &current;
    }
    device->SetTransform(D3DTS_WORLD, world);
    device->SetStreamSource(0, m_pVertexBuffer, m_nStride);
    // In Direct3D 8 an FVF code passed here selects fixed-function vertex processing, and pixel
    // shader 0 leaves the pixels to the texture stages.
    device->SetVertexShader(m_dwFVF);
    device->SetPixelShader(0);
}

void C3DObjectDX81::SetGroupStages(IDirect3DDevice8* device, int32_t group, bool objectColor)
{
    const uint32_t f = m_dwRenderFlags;
    // Unbinding first keeps the previous group's texture from showing on a group that has none.
    device->SetTexture(0, nullptr);
    if ((f & RENDER_MATERIAL) && m_pMaterials && group >= 0 && static_cast<uint32_t>(group) < m_nGroups) {
        const D3DMATERIAL8 material = ToD3DMaterial(m_pMaterials[group]);
        device->SetMaterial(&material);
    }
    C3DTexture** stage0 = TextureEntry(group, 0);
    // The fallback below serves groups with no usable first texture, and only when the caller
    // wants it: RenderStep does, SetupGroup does not. A vertex channel of 0.5 and an object
    // channel of 0.5 then give 0.25.
    if ((f & RENDER_TEXTURE0) && stage0 && *stage0) {
        (*stage0)->Apply(f, 0);
    } else if (objectColor && (f & RENDER_OBJECT_COLOR)) {
        // Vertex colour times object colour.
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        SetStageArgs(device, 0, true, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTA_TFACTOR);
        SetStageArgs(device, 0, false, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTA_TFACTOR);
    }
    C3DTexture** stage1 = TextureEntry(group, 1);
    if ((f & RENDER_TEXTURE1) && stage1 && *stage1)
        (*stage1)->Apply(f, 1);
}

void C3DObjectDX81::DrawRecord(IDirect3DDevice8* device, const C3DGroupRecord& record)
{
    device->SetRenderState(D3DRS_CULLMODE, GroupCullMode(record.m_nCullMode));
    // This call draws nothing: it binds the index buffer together with the group's base vertex, so
    // it has to come before DrawIndexedPrimitive, which takes no base vertex of its own.
    m_pCurrentObjectIndex->DrawGroup(&record);
    if (record.m_nPrimitiveCount <= 0 || record.m_nStartIndex < 0)
        return;
    if (IsPoint()) {
        // The start index serves as the first vertex, and the base vertex is not added.
        device->DrawPrimitive(D3DPT_POINTLIST, static_cast<UINT>(record.m_nStartIndex),
                              static_cast<UINT>(record.m_nPrimitiveCount));
        return;
    }
    const DWORD type = DX81PrimitiveType(record.m_nPrimitiveType);
    if (type == 0 || record.m_nVertexCount < 0)
        return;
    device->DrawIndexedPrimitive(type, 0, static_cast<UINT>(record.m_nVertexCount),
                                 static_cast<UINT>(record.m_nStartIndex), static_cast<UINT>(record.m_nPrimitiveCount));
}

void C3DObjectDX81::RenderStep(IDirect3DDevice8* device, int32_t position)
{
    const C3DGroupRecord* at = m_pCurrentObjectIndex->GetGroupRecord(position);
    // The record at the position supplies only the draw order; the record it names supplies the
    // index range, and its number selects material and textures. If position 0 has draw order 2,
    // the first step draws group 2.
    const C3DGroupRecord* record = at ? m_pCurrentObjectIndex->GetGroupRecord(at->m_nDrawOrder) : nullptr;
    if (!record)
        return;
    SetGroupStages(device, at->m_nDrawOrder, true);
    DrawRecord(device, *record);
}

void C3DObjectDX81::Render()
{
    IDirect3DDevice8* device = Device();
    if (!device || !m_pVertexBuffer || !m_pCurrentObjectIndex)
        return;
    // The block has to come before SetDrawStates and the point size, since it contains its own
    // values for both and would overwrite them.
    if (m_dwRenderFlags & RENDER_STATE_BLOCK)
        ApplyRenderState();
    SetDrawStates(device, true);
    if (IsPoint())
        device->SetRenderState(D3DRS_POINTSIZE, FloatToStateBits(m_fPointSize));
    SetStream(device);
    for (uint32_t i = 0; i < m_nGroups; ++i)
        RenderStep(device, static_cast<int32_t>(i));
}

void C3DObjectDX81::RenderGroup(int32_t group)
{
    IDirect3DDevice8* device = Device();
    if (!device || !m_pVertexBuffer || !m_pCurrentObjectIndex || !m_pCurrentObjectIndex->GetGroupRecord(group))
        return;
    if (m_dwRenderFlags & RENDER_STATE_BLOCK)
        ApplyRenderState();
    // The depth test stays as the block or the caller left it. The group number is a drawing
    // position, as in Render.
    SetDrawStates(device, false);
    if (IsPoint())
        device->SetRenderState(D3DRS_POINTSIZE, FloatToStateBits(m_fPointSize));
    SetStream(device);
    RenderStep(device, group);
}

void C3DObjectDX81::Draw()
{
    IDirect3DDevice8* device = Device();
    if (!device || !m_pVertexBuffer || !m_pCurrentObjectIndex)
        return;
    // No block, material or texture is applied: the mesh is drawn in the caller's states, apart
    // from transforms, stream, shaders, cull mode and index buffer.
    SetStream(device);
    for (uint32_t i = 0; i < m_nGroups; ++i) {
        const C3DGroupRecord* at = m_pCurrentObjectIndex->GetGroupRecord(static_cast<int32_t>(i));
        const C3DGroupRecord* record = at ? m_pCurrentObjectIndex->GetGroupRecord(at->m_nDrawOrder) : nullptr;
        if (record)
            DrawRecord(device, *record);
    }
}

void C3DObjectDX81::DrawGroup(int32_t group)
{
    IDirect3DDevice8* device = Device();
    const C3DGroupRecord* at = m_pCurrentObjectIndex ? m_pCurrentObjectIndex->GetGroupRecord(group) : nullptr;
    const C3DGroupRecord* record = at ? m_pCurrentObjectIndex->GetGroupRecord(at->m_nDrawOrder) : nullptr;
    if (!device || !m_pVertexBuffer || !record)
        return;
    // As in Draw, the caller's states stay in force, and the group drawn is the one named by the
    // draw order.
    SetStream(device);
    DrawRecord(device, *record);
}

void C3DObjectDX81::SetupGroup(int32_t group)
{
    IDirect3DDevice8* device = Device();
    const C3DGroupRecord* at = m_pCurrentObjectIndex ? m_pCurrentObjectIndex->GetGroupRecord(group) : nullptr;
    const C3DGroupRecord* record = at ? m_pCurrentObjectIndex->GetGroupRecord(at->m_nDrawOrder) : nullptr;
    if (!device || !m_pVertexBuffer || !record)
        return;
    if (m_dwRenderFlags & RENDER_STATE_BLOCK)
        ApplyRenderState();
    SetDrawStates(device, false);
    SetStream(device);
    SetGroupStages(device, at->m_nDrawOrder, false);
    m_pCurrentObjectIndex->DrawGroup(record);
}

void C3DObjectDX81::DrawPrimitives(int32_t, int32_t start, int32_t count, int32_t primitiveType, int32_t cullMode)
{
    IDirect3DDevice8* device = Device();
    // Neither the vertex stream nor its format is bound here, so a call such as SetupGroup has to
    // come first. start counts vertices and count counts primitives: a triangle list with start 6
    // and count 2 reads vertices 6 to 11.
    if (!device || start < 0 || count <= 0)
        return;
    // This numbering differs from the stored group modes: here 0 is NONE and 1 is CCW, while a
    // stored 1 is NONE and a stored 3 is CCW. Values out of range cull CCW.
    constexpr DWORD CULLS[CULL_MODE_COUNT] = {D3DCULL_NONE, D3DCULL_CCW, D3DCULL_CW, D3DCULL_CCW};
    const DWORD primitive = primitiveType == -1 ? D3DPT_POINTLIST : DX81PrimitiveType(primitiveType);
    const DWORD cull = cullMode >= 0 && cullMode < CULL_MODE_COUNT ? CULLS[cullMode] : D3DCULL_CCW;
    if (primitive == 0)
        return;
    if (IsPoint())
        device->SetRenderState(D3DRS_POINTSIZE, FloatToStateBits(m_fPointSize));
    device->SetRenderState(D3DRS_TEXTUREFACTOR, m_color);
    device->SetRenderState(D3DRS_CULLMODE, cull);
    device->DrawPrimitive(primitive, static_cast<UINT>(start), static_cast<UINT>(count));
}
