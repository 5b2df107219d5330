/*
 * Exercises the Direct3D 8 device layer on the null back end, from reference counts and state
 * defaults through state blocks, buffer locks and draw checks to shader handles, creation failures
 * and back-buffer pixels. A test makes its device with the fixture, drives it through the public
 * calls, and judges the outcome by return codes, getters, device->State(), the captured log or the
 * back end's counts and last draw. Resource tests also rely on the number Release returns, which
 * is the count left, so the order of the releases is part of what they check. Tests that release
 * the device or the factory themselves null the fixture's member straight after.
 */
#include "platform/d3d8/D3D8Device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/d3d8/D3DX8.h"
#include "tests/platform/d3d8/D3D8DeviceFixture.h"

namespace {

class D3D8DeviceTest : public D3D8DeviceFixture {};

// The fourth diagonal entry is scaled as well, so this is a recognisable value rather than a
// useful scaling; the tests find it again at m[0][0], where an identity matrix has 1.
D3DMATRIX Scale(float s)
{
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) {
        m.m[i][i] = s;
    }
    return m;
}

// The device's count stands at three here: the caller's reference, the texture's and the vertex
// buffer's. Releasing it first leaves 2, releasing the buffer leaves the texture as the last
// holder, and the texture's release frees the device and with it the factory the device held.
TEST_F(D3D8DeviceTest, ResourcesKeepTheDeviceAliveUntilTheLastIsReleased)
{
    IDirect3DDevice8* device = MakeDevice();
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DVertexBuffer8* vertices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_MANAGED, &vertices), D3D_OK);

    // The factory may go first: the device holds it.
    EXPECT_EQ(m_d3d->Release(), 1u);
    m_d3d = nullptr;
    // Unload order: the device before its resources; the count left is what "lost" reports.
    EXPECT_EQ(device->Release(), 2u);
    m_device = nullptr;
    // The texture still works after the caller gave up the device. Taking its level raises the
    // texture's count from 1 to 2, so releasing the level returns 1.
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(level->Release(), 1u); // counts on its texture
    EXPECT_EQ(vertices->Release(), 0u);
    // Read just before the last release, so the one extra forget belongs to the texture, whatever
    // the earlier releases counted.
    const uint32_t forgotten = D3D8NullBackend::SharedCounts().forgets;
    EXPECT_EQ(texture->Release(), 0u); // frees the device and the factory (ASan checks the rest)
    EXPECT_EQ(D3D8NullBackend::SharedCounts().forgets, forgotten + 1);
}

TEST_F(D3D8DeviceTest, ReleasingBoundResourcesUnbindsThem)
{
    IDirect3DDevice8* device = MakeDevice();
    IDirect3DTexture8* texture = nullptr;
    IDirect3DVertexBuffer8* vertices = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(device->CreateVertexBuffer(4 * 24, 0, 0x142, D3DPOOL_SYSTEMMEM, &vertices), D3D_OK);
    device->BeginStateBlock();
    // Recorded for stage 1 and not bound there yet, so the block is a second place that still
    // names the texture when it is released.
    device->SetTexture(1, texture);
    DWORD block = 0;
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, vertices, 24), D3D_OK);
    device->SetVertexShader(0x142);
    EXPECT_EQ(device->State().textures[0].id, texture->Id());

    // Both counts reach 0 although the texture is bound to stage 0 and recorded in the block and
    // the buffer feeds stream 0. Bindings and blocks hold no reference, so the device has to
    // forget a resource when it dies, or it would keep a dangling pointer.
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(vertices->Release(), 0u);
    EXPECT_EQ(device->State().textures[0].id, 0u);
    // The block stays valid after its texture is gone: it still applies, and stage 1 ends up with
    // no texture.
    ASSERT_EQ(device->ApplyStateBlock(block), D3D_OK);
    EXPECT_EQ(device->State().textures[1].id, 0u);
    device->BeginScene();
    // The scene is open and the vertex format is set, so the refusal comes from stream 0 having
    // lost its buffer.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    device->EndScene();

    // The unload order: the device goes first while a texture is still bound; the texture's
    // release then frees the device (LeakSanitizer checks that nothing is left).
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    device->SetTexture(0, texture);
    // The new texture holds the one reference that is left; its binding to stage 0 adds none.
    EXPECT_EQ(device->Release(), 1u);
    m_device = nullptr;
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(D3D8DeviceTest, CreationDefaultsAndReadBack)
{
    IDirect3DDevice8* device = MakeDevice();
    // Float states travel as their bit pattern: the 0x3F800000 expected for the point size is
    // 1.0f.
    struct Case {
        DWORD state;
        DWORD expected;
    };
    // clang-format off
    const Case cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},       {D3DRS_FILLMODE, D3DFILL_SOLID},     {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},  {D3DRS_CULLMODE, D3DCULL_CCW},       {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},  {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},  {D3DRS_LIGHTING, 1},
        {D3DRS_STENCILMASK, 0xFFFFFFFFu},  {D3DRS_COLORWRITEENABLE, 0xF},       {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_POINTSIZE, 0x3F800000u},    {D3DRS_LOCALVIEWER, 1},              {D3DRS_LASTPIXEL, 1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A junk start value, so a getter that succeeds without writing its result fails the
        // comparison.
        DWORD value = 0xDEAD;
        ASSERT_EQ(device->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.expected) << "state " << c.state;
    }
    DWORD value = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, D3DTOP_MODULATE);
    device->GetTextureStageState(0, D3DTSS_ALPHAARG1, &value);
    EXPECT_EQ(value, D3DTA_TEXTURE);
    // Stage 0 starts by modulating while stage 1 starts disabled, so a new device uses a single
    // texture stage.
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, D3DTOP_DISABLE);
    // A stage's default coordinate set is its own number, hence 3 for stage 3; a default of 0 for
    // each stage would fail here.
    device->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, 3u);
    D3DVIEWPORT8 viewport{};
    device->GetViewport(&viewport);
    // The viewport starts out covering the back buffer, which has the 64 x 32 size that Parameters
    // uses by default.
    EXPECT_EQ(viewport.Width, 64u);
    EXPECT_EQ(viewport.Height, 32u);
}

TEST_F(D3D8DeviceTest, UnknownStatesAndValuesAreLoggedOnceAndTakeTheDefault)
{
    IDirect3DDevice8* device = MakeDevice();
    for (int i = 0; i < 3; ++i) {
        // Three passes over three bad settings make nine calls but 3 log lines, one for each
        // setting. The calls still return D3D_OK, so a caller that ignores the log sees no
        // failure. Since the list was empty before MakeDevice, creating the device must not log
        // anything either.
        EXPECT_EQ(device->SetRenderState(250, 7), D3D_OK);
        EXPECT_EQ(device->SetRenderState(D3DRS_ALPHAFUNC, 99), D3D_OK);
        EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, 0x40), D3D_OK);
    }
    EXPECT_EQ(Logged().size(), 3u);
    DWORD value = 0;
    // The 7 written to the unknown state is not kept: reading it gives 0, while the known states
    // with bad values below read back as their creation defaults.
    device->GetRenderState(250, &value);
    EXPECT_EQ(value, 0u);
    device->GetRenderState(D3DRS_ALPHAFUNC, &value);
    EXPECT_EQ(value, D3DCMP_ALWAYS);
    device->GetTextureStageState(0, D3DTSS_COLORARG1, &value);
    EXPECT_EQ(value, D3DTA_TEXTURE);

    // Cull 0 is taken as no culling, without a warning; float states keep their bits.
    device->SetRenderState(D3DRS_CULLMODE, 0);
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, D3DCULL_NONE);
    // 12.5 has an exact binary form, and the bits are only carried through, so an exact comparison
    // is right.
    device->SetRenderState(D3DRS_FOGSTART, FloatToStateBits(12.5f));
    device->GetRenderState(D3DRS_FOGSTART, &value);
    EXPECT_EQ(StateBitsToFloat(value), 12.5f);
    EXPECT_EQ(Logged().size(), 3u);
}

TEST_F(D3D8DeviceTest, StateBlocksRecordApplyAndCapture)
{
    IDirect3DDevice8* device = MakeDevice();
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);

    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    // Recording does not nest. The refused call leaves the first recording running, and the
    // settings below still go into it.
    EXPECT_EQ(device->BeginStateBlock(), D3DERR_INVALIDCALL);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // Set twice while recording: the block keeps the later value.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // The same rule for textures: the later binding replaces the recorded null, so applying the
    // block binds the texture.
    device->SetTexture(0, nullptr);
    device->SetTexture(0, texture);
    const D3DMATRIX world = Scale(2.0f);
    device->SetTransform(D3DTS_WORLD, &world);
    device->LightEnable(1, 1);
    DWORD block = 0;
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    // 0 is never expected as a handle, so a variable that starts at 0 cannot be mistaken for a
    // block.
    EXPECT_NE(block, 0u);

    // Recording changed nothing on the device.
    DWORD value = 0;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 0u);
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, D3DTOP_DISABLE);
    // Setters called while recording go to the block alone: the texture slot is still empty and
    // the world is still the identity, with 1 and not 2 on its diagonal.
    EXPECT_EQ(device->State().textures[0].id, 0u);
    EXPECT_EQ(device->State().world.m[0][0], 1.0f);

    // Apply sets exactly the recorded states.
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    ASSERT_EQ(device->ApplyStateBlock(block), D3D_OK);
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 1u);
    device->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(value, D3DBLEND_SRCALPHA);
    device->GetRenderState(D3DRS_DESTBLEND, &value);
    EXPECT_EQ(value, D3DBLEND_ONE); // not recorded, left alone
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, D3DTOP_MODULATE);
    EXPECT_EQ(device->State().textures[0].id, texture->Id());
    EXPECT_EQ(device->State().world.m[0][0], 2.0f);
    BOOL enabled = 0;
    ASSERT_EQ(device->GetLightEnable(1, &enabled), D3D_OK);
    EXPECT_EQ(enabled, 1);

    // Capture refreshes only the recorded states.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    // The depth function is not part of the block. It is changed before the capture and again
    // after it, so a block that captured too much would bring back ALWAYS below in place of NEVER.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    // A capture can also take an empty slot: the recorded texture is replaced by none, and
    // applying the block then unbinds the one set again below.
    device->SetTexture(0, nullptr);
    ASSERT_EQ(device->CaptureStateBlock(block), D3D_OK);
    // Moves the state away from the captured value, so that finding D3DBLEND_ONE afterwards can
    // only come from the apply. SRCALPHA there would mean the capture had not replaced the
    // recorded value.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
    device->SetTexture(0, texture);
    ASSERT_EQ(device->ApplyStateBlock(block), D3D_OK);
    device->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(value, D3DBLEND_ONE);
    device->GetRenderState(D3DRS_ZFUNC, &value);
    EXPECT_EQ(value, D3DCMP_NEVER);
    EXPECT_EQ(device->State().textures[0].id, 0u);

    ASSERT_EQ(device->DeleteStateBlock(block), D3D_OK);
    EXPECT_EQ(device->ApplyStateBlock(block), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DeleteStateBlock(block), D3DERR_INVALIDCALL);
    // A block made after the deletion gets a handle of its own: the old one stays refused.
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    DWORD next = 0;
    ASSERT_EQ(device->EndStateBlock(&next), D3D_OK);
    // If the number were given out again at once, a caller still holding the old handle would
    // silently apply or overwrite the new block.
    EXPECT_NE(next, block);
    EXPECT_EQ(device->ApplyStateBlock(block), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CaptureStateBlock(block), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->ApplyStateBlock(next), D3D_OK);
    device->GetRenderState(D3DRS_ZFUNC, &value);
    EXPECT_EQ(value, D3DCMP_GREATER);
    EXPECT_EQ(device->DeleteStateBlock(next), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u); // neither the block nor a binding kept it
}

TEST_F(D3D8DeviceTest, ResetRestoresTheDefaultsAndKeepsResources)
{
    IDirect3DDevice8* device = MakeDevice();
    IDirect3DVertexBuffer8* vertices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_SYSTEMMEM, &vertices), D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
    // A marker byte, looked for again after the Reset to show that the buffer's contents came
    // through.
    data[5] = 0x5A;
    vertices->Unlock();
    device->SetStreamSource(0, vertices, 24);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    const D3DMATRIX view = Scale(3.0f);
    device->SetTransform(D3DTS_VIEW, &view);

    // A new window and a new size, 128 x 96 in place of 64 x 32, so that values left over from the
    // creation can be told from those of the Reset.
    D3DPRESENT_PARAMETERS p = Parameters(MakeWindow(kWindowedStyle), true, 128, 96);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    DWORD value = 0;
    device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, 1u);
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, D3DTOP_MODULATE);
    EXPECT_EQ(device->State().view.m[0][0], 1.0f);
    // The viewport is not merely restored to its first value but follows the new back buffer: 128
    // wide, not 64.
    EXPECT_EQ(device->State().viewport.Width, 128u);
    EXPECT_EQ(device->PresentParameters().hDeviceWindow, p.hDeviceWindow);
    // The parameters are optional, so their presence is asserted before the next line reads
    // through them.
    ASSERT_TRUE(D3D8LastPresentParameters().has_value());
    EXPECT_EQ(D3D8LastPresentParameters()->BackBufferHeight, 96u);
    ASSERT_EQ(vertices->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK), D3D_OK);
    EXPECT_EQ(data[5], 0x5A);
    vertices->Unlock();
    EXPECT_EQ(vertices->Release(), 0u);
}

TEST_F(D3D8DeviceTest, BufferLocksStayInsideTheBuffer)
{
    IDirect3DDevice8* device = MakeDevice();
    IDirect3DVertexBuffer8* dynamic = nullptr;
    IDirect3DIndexBuffer8* fixed = nullptr;
    const DWORD dynamicUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
    ASSERT_EQ(device->CreateVertexBuffer(100, dynamicUsage, 0x142, D3DPOOL_SYSTEMMEM, &dynamic), D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(100, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &fixed), D3D_OK);
    // One lock on a 100-byte buffer; at is the expected distance of the returned pointer from the
    // buffer's start. Size 0 means up to the end. 40 + 60 = 100 just fits and 40 + 61 does not,
    // and offset 100 is refused even with size 0. 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, so a
    // range check that simply adds the two would let it pass. Discarding is accepted on the
    // dynamic buffer alone, a read-only lock on the fixed one alone.
    struct Case {
        bool dynamic;
        UINT offset;
        UINT size;
        DWORD flags;
        bool ok;
        ptrdiff_t at;
    };
    // clang-format off
    const Case cases[] = {
        {true, 0, 0, 0, true, 0},        {true, 40, 0, 0, true, 40},   {true, 40, 60, 0, true, 40},
        {true, 40, 61, 0, false, 0},     {true, 100, 0, 0, false, 0},  {true, 101, 0, 0, false, 0},
        {true, 0xFFFFFFF0u, 0x20, 0, false, 0},                         {true, 0, 0, D3DLOCK_DISCARD, true, 0},
        {true, 0, 0, D3DLOCK_READONLY, false, 0},                       {true, 0, 0, 0x1, false, 0},
        {false, 0, 0, D3DLOCK_READONLY, true, 0},                       {false, 0, 0, D3DLOCK_DISCARD, false, 0},
        {false, 98, 2, 0, true, 98},
    };
    // clang-format on
    for (const Case& c : cases) {
        D3D8Buffer* buffer = c.dynamic ? static_cast<D3D8Buffer*>(dynamic) : fixed;
        // Not null on purpose: a refused lock has to set the pointer to null itself, so a caller
        // is not left with an old address.
        BYTE* data = reinterpret_cast<BYTE*>(1);
        const HRESULT hr =
            c.dynamic ? dynamic->Lock(c.offset, c.size, &data, c.flags) : fixed->Lock(c.offset, c.size, &data, c.flags);
        EXPECT_EQ(SUCCEEDED(hr), c.ok) << c.offset << " " << c.size << " " << c.flags;
        if (c.ok) {
            EXPECT_EQ(data - buffer->Data(), c.at);
            // Locks do not nest.
            BYTE* again = nullptr;
            EXPECT_EQ(c.dynamic ? dynamic->Lock(0, 0, &again, 0) : fixed->Lock(0, 0, &again, 0), D3DERR_INVALIDCALL);
            EXPECT_EQ(c.dynamic ? dynamic->Unlock() : fixed->Unlock(), D3D_OK);
        } else {
            EXPECT_EQ(data, nullptr);
        }
    }
    // Each accepted lock above was already undone, so this unlock has nothing to match and is
    // refused.
    EXPECT_EQ(dynamic->Unlock(), D3DERR_INVALIDCALL);
    dynamic->Release();
    fixed->Release();
}

TEST_F(D3D8DeviceTest, DrawsReadingOutsideTheirBuffersAreRefused)
{
    IDirect3DDevice8* device = MakeDevice();
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    // Room for exactly four vertices of 24 bytes, the stride set below, which is what a strip of
    // two triangles reads.
    ASSERT_EQ(device->CreateVertexBuffer(4 * 24, 0, 0x142, D3DPOOL_SYSTEMMEM, &vertices), D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &indices), D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    // Two triangles sharing the edge from 1 to 2. The highest index is 3, the last vertex of the
    // buffer.
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, quad, sizeof quad);
    indices->Unlock();
    device->SetStreamSource(0, vertices, 24);
    device->SetVertexShader(0x142);

    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL); // outside a scene
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // A strip of two triangles reads four vertices: from 0 those are 0 to 3, from 1 they are 1 to
    // 4, one too many. As a list, two triangles need six vertices, and 9 is no primitive type.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(9, 0, 1), D3DERR_INVALIDCALL);
    // The four refused draws never reached the back end; the one accepted strip is what it
    // counted.
    EXPECT_EQ(D3D8NullBackend::SharedCounts().draws, 1u);

    device->SetIndices(indices, 0);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(D3D8NullBackend::LastDraw().indexSize, 2u);
    // Starting at index 3, two triangles need the indices 3 to 8, but the buffer ends after 5.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2), D3DERR_INVALIDCALL);
    device->SetIndices(indices, 1); // index 3 + 1 is past the last vertex
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3D8NullBackend::SharedCounts().draws, 2u);

    // Drawing from user memory unsets stream 0.
    const float triangle[9] = {};
    device->SetVertexShader(D3DFVF_XYZ);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12), D3D_OK);
    // The format goes back to the one that drew before, so the refusal below is down to the
    // missing stream.
    device->SetVertexShader(0x142);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    device->EndScene();
    device->SetIndices(nullptr, 0);
    EXPECT_EQ(vertices->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
}

// What a back end is told changed between two draws: each family a new value was written into,
// and none that only took its own value again (a mesh's state block, applied at every draw).
TEST_F(D3D8DeviceTest, DrawsNameTheStateFamiliesChangedSinceTheDrawBefore)
{
    IDirect3DDevice8* device = MakeDevice();
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    DWORD block = 0;
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    // A block that places what is drawn: a world matrix and a viewport.
    const D3DMATRIX placedWorld = Scale(5.0f);
    const D3DVIEWPORT8 placedViewport{8, 8, 16, 16, 0.0f, 1.0f};
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetTransform(D3DTS_WORLD, &placedWorld);
    device->SetViewport(&placedViewport);
    DWORD placing = 0;
    ASSERT_EQ(device->EndStateBlock(&placing), D3D_OK);
    const float triangle[9] = {};
    device->SetVertexShader(D3DFVF_XYZ);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Applied before the first draw, so the block's values are already in force when the cases
    // below apply it again.
    ASSERT_EQ(device->ApplyStateBlock(block), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12), D3D_OK);
    EXPECT_EQ(D3D8NullBackend::LastDraw().changed, kD3D8ChangedAll) << "the first draw";

    const D3DMATRIX world = Scale(2.0f);
    const D3DMATRIX view = Scale(3.0f);
    const D3DMATERIAL8 material{};
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_POINT;
    const D3DVIEWPORT8 viewport{0, 0, 32, 32, 0.0f, 1.0f};
    // A case makes its changes in between, then one draw follows whose reported families must
    // equal changed exactly, so a family too many fails as much as a missing one.
    struct Case {
        const char* name;
        std::function<void()> between;
        DWORD changed;
    };
    // The order matters, since a case starts from the state the ones before it left. The last one
    // reports the world because its scale of 5 replaces the 2 set earlier, and the viewport
    // because it replaces the 32 x 32 one. The vertex format differs from the render states: set
    // again to the value it already has, it is still reported.
    const Case cases[] = {
        {"nothing", [] {}, 0},
        {"the state block again", [&] { device->ApplyStateBlock(block); }, 0},
        {"a render state to its own value", [&] { device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE); }, 0},
        {"the world", [&] { device->SetTransform(D3DTS_WORLD, &world); }, kD3D8ChangedWorld},
        {"the view and a texture factor",
         [&] {
             device->SetTransform(D3DTS_VIEW, &view);
             device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF102030);
         },
         kD3D8ChangedView | kD3D8ChangedRenderStates},
        {"a stage state", [&] { device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD); },
         kD3D8ChangedStageStates},
        {"a texture, then none again",
         [&] {
             // The slot ends as it began, yet textures are reported: a change is noted when a
             // write differs from the value in place, not by comparing the states at the two
             // draws.
             device->SetTexture(0, texture);
             device->SetTexture(0, nullptr);
         },
         kD3D8ChangedTextures},
        {"the state block over changed states",
         [&] {
             // Turning depth testing on makes the block's own value a change again. The block's
             // stage state still matches the device, so stage states are not reported.
             device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
             device->ApplyStateBlock(block);
         },
         kD3D8ChangedRenderStates},
        {"material, light, viewport and projection",
         [&] {
             device->SetMaterial(&material);
             device->SetLight(0, &light);
             device->SetViewport(&viewport);
             // The view matrix serves as the projection too; it just has to differ from the one in
             // place.
             device->SetTransform(D3DTS_PROJECTION, &view);
         },
         kD3D8ChangedMaterial | kD3D8ChangedLights | kD3D8ChangedViewport | kD3D8ChangedProjection},
        {"a light enable and a texture transform",
         [&] {
             device->LightEnable(1, 1);
             device->SetTransform(D3DTS_TEXTURE0, &world);
         },
         kD3D8ChangedLights | kD3D8ChangedTextureTransforms},
        {"the vertex format", [&] { device->SetVertexShader(D3DFVF_XYZ); }, kD3D8ChangedShaders},
        {"a state block of a world matrix and a viewport", [&] { device->ApplyStateBlock(placing); },
         kD3D8ChangedWorld | kD3D8ChangedViewport},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, which would otherwise show two bit masks and
        // nothing more.
        SCOPED_TRACE(c.name);
        c.between();
        // An accepted draw also empties the set of changes, so the next case starts from none.
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12), D3D_OK);
        EXPECT_EQ(D3D8NullBackend::LastDraw().changed, c.changed);
    }
    // A draw the front refuses hands nothing over: its changes go with the next draw.
    device->SetTransform(D3DTS_WORLD, &view);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL); // no stream
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12), D3D_OK);
    // The world went from 5 to 3 before the refused draw, and that change is still waiting for
    // this one. Had the refused draw cleared it, 0 would be reported.
    EXPECT_EQ(D3D8NullBackend::LastDraw().changed, kD3D8ChangedWorld);
    device->EndScene();
    D3DPRESENT_PARAMETERS p = Parameters(MakeWindow(kWindowedStyle), true, 64, 64);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    device->SetVertexShader(D3DFVF_XYZ);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12), D3D_OK);
    EXPECT_EQ(D3D8NullBackend::LastDraw().changed, kD3D8ChangedAll) << "after a Reset";
    device->EndScene();
    ASSERT_EQ(device->DeleteStateBlock(block), D3D_OK);
    ASSERT_EQ(device->DeleteStateBlock(placing), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(D3D8DeviceTest, HandlesAreSmallIdsAndViewportDepthIsClamped)
{
    IDirect3DDevice8* device = MakeDevice();
    const DWORD shader[] = {0xFFFF0101u, 0x00000000u, 0x0000FFFFu}; // ps.1.1, nop
    DWORD first = 0;
    DWORD second = 0;
    ASSERT_EQ(device->CreatePixelShader(shader, &first), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(shader, &second), D3D_OK);
    EXPECT_NE(first, 0u);
    // The two shaders have the same code but get separate handles, so deleting one cannot take the
    // other away.
    EXPECT_NE(first, second);
    EXPECT_LT(second, 16u);
    // The high word 0xFFFE marks a vertex shader, where pixel shaders have 0xFFFF. The refusal
    // also overwrites the 7 in the handle with 0.
    const DWORD vertexShader[] = {0xFFFE0101u, 0x0000FFFFu};
    DWORD refused = 7;
    EXPECT_EQ(device->CreatePixelShader(vertexShader, &refused), D3DERR_INVALIDCALL);
    EXPECT_EQ(refused, 0u);
    ASSERT_EQ(device->SetPixelShader(first), D3D_OK);
    // Deleting the shader in use unbinds it, so no later draw can refer to a handle that is gone.
    ASSERT_EQ(device->DeletePixelShader(first), D3D_OK);
    EXPECT_EQ(device->State().pixelShader, 0u);
    EXPECT_EQ(device->SetPixelShader(first), D3DERR_INVALIDCALL);

    // Depths are limited to 1 instead of being refused: 1.0 stays and 20000 becomes 1, so both
    // ends of the range meet there.
    const D3DVIEWPORT8 viewport{0, 0, 64, 32, 1.0f, 20000.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    EXPECT_EQ(device->State().viewport.MinZ, 1.0f);
    EXPECT_EQ(device->State().viewport.MaxZ, 1.0f);
    // A rectangle gets no such leniency: 10 + 64 = 74 goes past the 64-pixel width, and the call
    // fails.
    const D3DVIEWPORT8 outside{10, 0, 64, 32, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&outside), D3DERR_INVALIDCALL);
}

TEST_F(D3D8DeviceTest, CreationFailuresFollowTheHook)
{
    HWND window = MakeWindow(kWindowedStyle);
    D3DPRESENT_PARAMETERS p = Parameters(window, true);
    // Makes creation fail for this pair of device type and behaviour. The reference device below
    // asks for the same vertex processing and succeeds, so the type counts in the match.
    D3D8FailCreateDevice(D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING);
    // Starts as a non-null value to show that a failed creation clears the caller's pointer.
    IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(1);
    const DWORD hardware = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    EXPECT_TRUE(FAILED(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, hardware, &p, &device)));
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_REF, window, hardware, &p, &m_device), D3D_OK);
    EXPECT_EQ(m_device->DeviceType(), D3DDEVTYPE_REF);

    D3DCAPS8 caps{};
    ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
    // Masked comparisons ask for at least these bits, so a device that reports further abilities
    // still passes.
    EXPECT_EQ(caps.RasterCaps & 0x300180u, 0x300180u);
    EXPECT_EQ(caps.StencilCaps & 0xF7u, 0xF7u);
    EXPECT_GE(caps.MaxTextureWidth, 1024u);

    D3DPRESENT_PARAMETERS bad = p;
    // A colour format cannot serve as depth and stencil buffer. The call asks for mixed vertex
    // processing, which the hook above does not name, so the format is the cause of the refusal.
    bad.AutoDepthStencilFormat = D3DFMT_X8R8G8B8;
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_MIXED_VERTEXPROCESSING, &bad, &device),
              D3DERR_INVALIDCALL);
    // The number does not match the one SetUp passes, so there is no factory.
    EXPECT_EQ(Direct3DCreate8(120), nullptr);

    D3DDISPLAYMODE mode{};
    ASSERT_EQ(m_d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1024u); // the headless desktop
    EXPECT_EQ(mode.Height, 768u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
}

TEST_F(D3D8DeviceTest, BackBufferLocksSeeClearedRectangles)
{
    IDirect3DDevice8* device = MakeDevice();
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    const D3DRECT rect{60, 30, 100, 100}; // clipped to the 64 x 32 viewport
    ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF10E020u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Clear(0, &rect, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), D3D_OK); // counted 0: none
    // 0x8 is none of the target, depth and stencil flags, and the call is refused rather than the
    // bit ignored.
    EXPECT_EQ(device->Clear(0, nullptr, 0x8, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    IDirect3DSurface8* backBuffer = nullptr;
    ASSERT_EQ(device->GetRenderTarget(&backBuffer), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const uint8_t* bits = static_cast<const uint8_t*>(locked.pBits);
    // Clipping leaves columns 60 to 63 of rows 30 and 31. The last pixel, row 31 and column 63,
    // lies inside; column 59 is just left of the area and row 29 just above it. Rows are stepped
    // by Pitch, which may be more than 64 * 4 bytes. A white pixel here would mean the clear with
    // count 0 had drawn.
    EXPECT_EQ(D3DXReadTexel(D3DFMT_X8R8G8B8, bits + 31 * locked.Pitch + 63 * 4), 0xFF10E020u);
    EXPECT_EQ(D3DXReadTexel(D3DFMT_X8R8G8B8, bits + 31 * locked.Pitch + 59 * 4), 0xFF000000u);
    EXPECT_EQ(D3DXReadTexel(D3DFMT_X8R8G8B8, bits + 29 * locked.Pitch + 63 * 4), 0xFF000000u);
    backBuffer->UnlockRect();
    // A count without rectangles clears the whole viewport.
    ASSERT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    bits = static_cast<const uint8_t*>(locked.pBits);
    EXPECT_EQ(D3DXReadTexel(D3DFMT_X8R8G8B8, bits), 0xFF203040u);
    // Together with the first pixel this covers opposite corners, so a clear that stopped short of
    // the full viewport shows.
    EXPECT_EQ(D3DXReadTexel(D3DFMT_X8R8G8B8, bits + 31 * locked.Pitch + 63 * 4), 0xFF203040u);
    backBuffer->UnlockRect();
    // The 1 left is not the caller's: the back buffer outlives this release and is handed out
    // again after the Reset below.
    EXPECT_EQ(backBuffer->Release(), 1u);

    // Without LOCKABLE_BACKBUFFER the surface refuses locks.
    D3DPRESENT_PARAMETERS p = device->PresentParameters();
    // Drops the lockable flag and keeps the running device's other parameters, so the refused lock
    // below comes from the flag.
    p.Flags = 0;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    ASSERT_EQ(device->GetBackBuffer(0, 0, &backBuffer), D3D_OK);
    EXPECT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    backBuffer->Release();
}

} // namespace
