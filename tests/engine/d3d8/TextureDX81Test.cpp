// Textures, shaders and the view: texel formats and orientation, the stage states of Apply, the
// capture of the back buffer, GetPixel, the shader loaders, the device transforms and viewport,
// the gamma ramp.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/PackerFile.h"

#include "engine/d3d8/3DObjectDX81.h"
#include "engine/d3d8/3DShaderDX81.h"
#include "engine/d3d8/3DTextureDX81.h"
#include "engine/d3d8/3DViewDX81.h"
#include "platform/win32/WinFile.h"
#include "tests/engine/d3d8/EngineDX81Fixture.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/PakWriter.h"

namespace {

// The tests run a windowed engine and look at what it handed to the device: texel bytes, stage and
// render states, the shader of the last draw, matrices and the gamma ramp. Textures are made by
// the engine, filled through Create or CopyFromScreen, read back through the locked level or
// GetPixel, and given back to the engine by the test. ShaderDX81Test builds on this fixture and
// adds a probe draw, which shows the shader that is really in effect.
class TextureDX81Test : public EngineDX81Fixture {
protected:
    void SetUp() override
    {
        EngineDX81Fixture::SetUp();
        LoadWindowed();
    }

    // The engine returns the base type; the cast gives access to m_pTexture. The caller hands the
    // texture back with DestroyTexture.
    C3DTextureDX81* NewTexture(uint32_t kind, uint32_t flags)
    {
        return static_cast<C3DTextureDX81*>(m_engine->CreateTexture(kind, flags));
    }

    // The texel bytes of row `row` of level 0.
    static std::vector<uint8_t> Row(C3DTextureDX81* texture, uint32_t row, size_t bytes)
    {
        const IDirect3DSurface8& level = texture->m_pTexture->Level();
        // Rows are found by the pitch of the level, which may be larger than the width times the
        // texel size.
        const uint8_t* at = level.Bits() + size_t{row} * level.Pitch();
        return std::vector<uint8_t>(at, at + bytes);
    }
};

TEST_F(TextureDX81Test, PicturesBecomeTexelsTopRowFirst)
{
    using Bytes = std::vector<uint8_t>;
    struct Case {
        const char* name;
        // The depth of the source picture selects the texel format: 24 and 32 bits become colour
        // formats, while 16 and 8 bits become luminance with alpha.
        uint8_t bpp;
        // The two 8 bit cases differ only in bit 0x40. Without it the byte 10 becomes luminance 10
        // with alpha 255; with it, luminance 255 with alpha 10.
        uint32_t flags;
        Bytes pixels; // 2 x 2, bottom row first
        D3DFORMAT format;
        // Texels in memory order, blue first. The source pixel 10, 20, 30 of the 24 bit case is
        // stored as 30, 20, 10, 255, and GetPixel returns it as 0xFF0A141E.
        Bytes topRow;
        uint32_t topLeftPixel; // GetPixel(0, 0)
    };
    // clang-format off
    const Case cases[] = {
        {"24 bits", 24, 0x52, {1, 2, 3, 4, 5, 6, 10, 20, 30, 40, 50, 60}, D3DFMT_X8R8G8B8,
         {30, 20, 10, 255, 60, 50, 40, 255}, 0xFF0A141Eu},
        {"32 bits", 32, 0x52, {1, 2, 3, 4, 5, 6, 7, 8, 10, 20, 30, 40, 50, 60, 70, 80}, D3DFMT_A8R8G8B8,
         {30, 20, 10, 40, 70, 60, 50, 80}, 0x280A141Eu},
        {"16 bits", 16, 0x52, {1, 2, 3, 4, 10, 20, 30, 40}, D3DFMT_A8L8, {10, 20, 30, 40}, 0x140A0A0Au},
        {"8 bits, opaque", 8, 0x12, {1, 2, 10, 20}, D3DFMT_A8L8, {10, 255, 20, 255}, 0xFF0A0A0Au},
        // Coverage, as a rasterised font page is: white, with the picture as alpha.
        {"8 bits, alpha", 8, 0x52, {1, 2, 10, 20}, D3DFMT_A8L8, {255, 10, 255, 20}, 0x0AFFFFFFu},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C3DTextureDX81* texture = NewTexture(0, c.flags);
        ASSERT_EQ(texture->Create(2, 2, c.bpp, c.pixels.data(), u"p.tga"), 0);
        ASSERT_NE(texture->m_pTexture, nullptr);
        D3DSURFACE_DESC desc{};
        texture->m_pTexture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Width, 2u);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        // Finding the picture's second row in texel row 0 proves the vertical flip, since the two
        // rows share no values.
        EXPECT_EQ(Row(texture, 0, c.topRow.size()), c.topRow);
        EXPECT_EQ(texture->GetPixel(0.0f, 0.0f), c.topLeftPixel);
        EXPECT_TRUE(texture->IsCreated());
        m_engine->DestroyTexture(texture);
    }
}

TEST_F(TextureDX81Test, OtherDepthsAreRefusedAndLeaveNothingCreated)
{
    C3DTextureDX81* texture = NewTexture(0, 0x52);
    // Four pixels of 12 bits need 6 bytes, so the buffer is large enough and the depth is the
    // reason for the refusal.
    const uint8_t pixels[8] = {};
    EXPECT_EQ(texture->Create(2, 2, 12, pixels, u"p.tga"), ERR_FAILED);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(texture->m_pTexture, nullptr);
    // Sampling is allowed without a device texture and yields 0, a transparent black.
    EXPECT_EQ(texture->GetPixel(0.5f, 0.5f), 0u);
    // Larger than the device takes.
    EXPECT_EQ(texture->Create(8192, 1, 32, nullptr, u"p.tga"), ERR_FAILED);
    EXPECT_FALSE(texture->IsCreated());
    m_engine->DestroyTexture(texture);
}

// Coordinates are scaled by the size, cut to a whole texel and held inside the texture, so no
// input can read outside the level.
TEST_F(TextureDX81Test, GetPixelClampsItsCoordinatesToTheTexture)
{
    C3DTextureDX81* texture = NewTexture(0, 0x52);
    // Bottom row red, green; top row blue, white.
    const uint8_t pixels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    ASSERT_EQ(texture->Create(2, 2, 24, pixels, u"p.tga"), 0);
    struct Case {
        float u, v;
        uint32_t argb;
    };
    // With a width of 2, u = 0.99 gives 1.98 and so column 1, while u = 1.0 gives 2 and is held at
    // column 1. A coordinate of -3 goes to the first texel and 7 to the last. NAN counts as column
    // 0, and v = 0.6 gives 1.2, the bottom row, hence red.
    const Case cases[] = {
        {0.0f, 0.0f, 0xFF0000FFu},  {0.99f, 0.0f, 0xFFFFFFFFu}, {1.0f, 1.0f, 0xFF00FF00u},
        {-3.0f, 7.0f, 0xFFFF0000u}, {NAN, 0.6f, 0xFFFF0000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
        EXPECT_EQ(texture->GetPixel(c.u, c.v), c.argb);
    }
    // Release drops the device texture but keeps the object, which then samples as if never
    // created.
    texture->Release();
    EXPECT_EQ(texture->GetPixel(0.0f, 0.0f), 0u);
    m_engine->DestroyTexture(texture);
}

TEST_F(TextureDX81Test, ApplySetsBlendCombinerAddressingAndFilters)
{
    struct Case {
        const char* name;
        // The kind decides the addressing, the flags the filters and the combiner, and the render
        // flags the blending and the object colour.
        uint32_t kind, flags, renderFlags;
        // The expected device values. `blend` is checked for both alpha blending and the alpha
        // test, and `mag` for both the magnification and the mip filter, because Apply sets these
        // in pairs.
        DWORD blend, colorOp, colorArg2, alphaOp, src, dest, addressU, addressV, mag, min;
    };
    // RENDER_OBJECT_COLOR swaps the diffuse colour for the texture factor as second argument. Flag
    // 0x20 asks for anisotropic magnification, yet 0x420, the same with bit 0x400 added, falls
    // back to linear. Additive cases share the destination factor ONE but not the source factor.
    const Case cases[] = {
        {"0x52 alpha", 0, 0x52, RENDER_ALPHA, 1, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
        {"object colour, wrapping", TEXTURE_WRAP_U | TEXTURE_WRAP_V, 0x09, RENDER_OBJECT_COLOR, 0, D3DTOP_MODULATE,
         D3DTA_TFACTOR, D3DTOP_MODULATE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP,
         D3DTEXF_POINT, D3DTEXF_POINT},
        {"additive with object colour", 0, 0xC0, RENDER_ALPHA | RENDER_OBJECT_COLOR, 1, D3DTOP_MODULATE, D3DTA_TFACTOR,
         D3DTOP_MODULATE2X, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR,
         D3DTEXF_LINEAR},
        {"additive", 0, 0x80, 0, 0, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DBLEND_ONE, D3DBLEND_ONE,
         D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
        {"interpolate", 0, 0x200, 0, 0, D3DTOP_MULTIPLYADD, D3DTA_DIFFUSE | D3DTA_COMPLEMENT, D3DTOP_DISABLE,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
        {"anisotropic", 0, 0x20, 0, 0, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR},
        {"anisotropic but projected", 0, 0x420, 0, 0, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_MODULATE,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C3DTextureDX81* texture = NewTexture(c.kind, c.flags);
        const uint8_t pixels[16] = {};
        ASSERT_EQ(texture->Create(2, 2, 32, pixels, u"p.tga"), 0);
        // Stage 1 rather than 0 shows that the stage argument is followed; the blend factors are
        // render states and have no stage.
        texture->Apply(c.renderFlags, 1);
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), c.blend);
        EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), c.blend);
        EXPECT_EQ(StageState(1, D3DTSS_COLOROP), c.colorOp);
        EXPECT_EQ(StageState(1, D3DTSS_COLORARG1), D3DTA_TEXTURE);
        EXPECT_EQ(StageState(1, D3DTSS_COLORARG2), c.colorArg2);
        EXPECT_EQ(StageState(1, D3DTSS_ALPHAOP), c.alphaOp);
        EXPECT_EQ(RenderState(D3DRS_SRCBLEND), c.src);
        EXPECT_EQ(RenderState(D3DRS_DESTBLEND), c.dest);
        EXPECT_EQ(StageState(1, D3DTSS_ADDRESSU), c.addressU);
        EXPECT_EQ(StageState(1, D3DTSS_ADDRESSV), c.addressV);
        EXPECT_EQ(StageState(1, D3DTSS_MAGFILTER), c.mag);
        EXPECT_EQ(StageState(1, D3DTSS_MIPFILTER), c.mag);
        EXPECT_EQ(StageState(1, D3DTSS_MINFILTER), c.min);
        // GetTexture adds a reference, which must be released before the texture is destroyed or
        // the device texture would stay alive.
        IDirect3DTexture8* bound = nullptr;
        Device()->GetTexture(1, &bound);
        EXPECT_EQ(bound, texture->m_pTexture);
        if (bound)
            bound->Release();
        m_engine->DestroyTexture(texture);
    }
}

TEST_F(TextureDX81Test, CopyFromScreenReadsWhatTheSceneHoldsSoFar)
{
    C3DTextureDX81* texture = NewTexture(0, 0x52);
    // Null pixels give an empty texture of the back buffer's size for the capture to fill.
    ASSERT_EQ(texture->Create(kWidth, kHeight, 32, nullptr, u"shot"), 0);
    ASSERT_EQ(m_engine->BeginRender(), 0);
    // The copy is made before EndRender, because the content of the back buffer isn't dependable
    // once the frame is presented.
    EXPECT_EQ(texture->CopyFromScreen(false, true, false, 0), 0);
    m_engine->EndRender();
    // The clear colour, with an opaque alpha from the X channel.
    EXPECT_EQ(texture->GetPixel(0.5f, 0.5f), 0xFF204060u);
    // The shared counter shows that the colour came through a read of the back end.
    EXPECT_GE(D3D8NullBackend::SharedCounts().reads, 1u);

    C3DTextureDX81* empty = NewTexture(0, 0x52);
    // A texture that had no Create has nothing to copy into, and the capture reports failure.
    EXPECT_EQ(empty->CopyFromScreen(false, true, false, 0), ERR_FAILED);
    m_engine->DestroyTexture(empty);
    m_engine->DestroyTexture(texture);
}

class ShaderDX81Test : public TextureDX81Test {
protected:
    using Tokens = std::vector<DWORD>;

    C3DShaderDX81* NewShader() { return static_cast<C3DShaderDX81*>(m_engine->CreateShader(0, 0)); }

    // The shader a draw goes with: its tokens, or none for the texture stages.
    const Tokens* DrawnShader()
    {
        IDirect3DDevice8* device = Device();
        // Three vertices of x, y, z and rhw: four floats, so a stride of 16 bytes.
        const float triangle[] = {0, 0, 0, 1, 10, 0, 0, 1, 0, 10, 0, 1};
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        // In Direct3D 8 a vertex format code passed as the vertex shader selects the fixed
        // pipeline, so only the pixel shader is in question.
        device->SetVertexShader(D3DFVF_XYZRHW);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 16), D3D_OK);
        device->EndScene();
        return LastDraw().pixelShader;
    }

    DWORD CurrentShader() const
    {
        // Starts at a value other than 0, so that a call which writes nothing can't pass for "no
        // shader".
        DWORD handle = 7;
        Device()->GetPixelShader(&handle);
        return handle;
    }

    TempFolder m_folder;
};

// The same source takes three routes into the engine and must give the same tokens on each of
// them, so the loaders can differ only in how they get the text and the name.
TEST_F(ShaderDX81Test, LoadsFromMemoryFromAnArchiveEntryAndFromAFile)
{
    const std::string text = "ps.1.1\ntex t0\nmul r0, t0, v0\n";
    // One token for the version, two for tex, four for mul with its target and two sources, and
    // one for the end: 8 in all.
    const Tokens tokens = {0xFFFF0101, 0x00000042, 0xB00F0000, 0x00000005,
                           0x800F0000, 0xB0E40000, 0x90E40000, 0x0000FFFF};
    std::ofstream(m_folder.Path() / "glow.psh") << text;
    PakWriter pak;
    // Another entry goes in first, so that the wanted one isn't the first in the archive and
    // loading has to respect the position found by the lookup.
    pak.Add("fx/other.psh", std::string_view("ps.1.1\n"));
    pak.Add("fx/glow.psh", std::string_view(text));
    std::string error;
    ASSERT_TRUE(pak.WriteFile(m_folder.WindowsPath("data.pak"), error)) << error;
    PackerFile packer;
    packer.m_pFile = _wfopen(m_folder.WindowsPath("data.pak").c_str(), u"rb");
    ASSERT_NE(packer.m_pFile, nullptr);
    // The lookup makes this entry the current one of the packer, and LoadShaderFromPacker reads
    // that entry, so the order matters.
    ASSERT_EQ(LookupEntry(u"fx/glow.psh", &packer), 0);

    C3DShaderDX81* fromMemory = NewShader();
    C3DShaderDX81* fromPacker = NewShader();
    C3DShaderDX81* fromFile = NewShader();
    ASSERT_EQ(fromMemory->MakeShaderFromAddress(text.data(), static_cast<uint32_t>(text.size()), u"fx\\glow.psh"), 0);
    const RESULT packed = fromPacker->LoadShaderFromPacker(&packer);
    // Closed before the result is asserted, since a failing ASSERT leaves the test at once and
    // would leave the file open.
    std::fclose(packer.m_pFile);
    ASSERT_EQ(packed, 0);
    const std::u16string path = m_folder.WindowsPath("glow.psh");
    ASSERT_EQ(fromFile->LoadShaderFromFile(path.c_str()), 0);
    // Only the memory route cuts the folder from the name: fx\glow.psh becomes glow.psh. The
    // archive entry keeps its folder and the file keeps its full path.
    EXPECT_EQ(std::u16string(fromMemory->m_pName), u"glow.psh");
    EXPECT_EQ(std::u16string(fromPacker->m_pName), u"fx/glow.psh");
    EXPECT_EQ(std::u16string(fromFile->m_pName), path);

    for (C3DShaderDX81* shader : {fromMemory, fromPacker, fromFile}) {
        ASSERT_NE(shader->m_hShader, 0u);
        shader->Apply(nullptr, nullptr, nullptr);
        EXPECT_EQ(CurrentShader(), shader->m_hShader);
        // The handle alone wouldn't show that the right code was assembled, so a draw is made and
        // its tokens compared.
        const Tokens* drawn = DrawnShader();
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(*drawn, tokens);
        shader->Unapply();
        EXPECT_EQ(CurrentShader(), 0u);
        EXPECT_EQ(DrawnShader(), nullptr);
    }
    // Release deletes the device shader.
    const DWORD handle = fromFile->m_hShader;
    EXPECT_EQ(fromFile->Release(), 0);
    EXPECT_EQ(fromFile->m_hShader, 0u);
    EXPECT_EQ(Device()->SetPixelShader(handle), D3DERR_INVALIDCALL);
    // Includes the shader already released above: the object still belongs to the engine and has
    // to be destroyed.
    for (C3DShaderDX81* shader : {fromMemory, fromPacker, fromFile})
        m_engine->DestroyShader(shader);
}

TEST_F(ShaderDX81Test, ABadShaderLeavesTheStagesInUse)
{
    const std::string good = "ps.1.1\ntex t0\nmov r0, t0\n";
    const std::string bad = "ps.1.1\ntex t0\ntexbem t1, t0\nmov r0, t1\n";
    std::ofstream(m_folder.Path() / "bad.psh") << bad;
    struct Case {
        const char* name;
        // A callable for each case, because the failures come through different loaders; each runs
        // on a shader that already works.
        std::function<RESULT(C3DShaderDX81*)> load;
    };
    const Case cases[] = {
        {"texture-address text in memory",
         [&](C3DShaderDX81* s) {
             return s->MakeShaderFromAddress(bad.data(), static_cast<uint32_t>(bad.size()), u"folder\\bad.psh");
         }},
        {"a version above ps.1.4", [](C3DShaderDX81* s) { return s->MakeShaderFromAddress("ps.2.0\n", 7, u"v.psh"); }},
        {"no source", [](C3DShaderDX81* s) { return s->MakeShaderFromAddress(nullptr, 0, u"none.psh"); }},
        {"a bad file",
         [&](C3DShaderDX81* s) { return s->LoadShaderFromFile(m_folder.WindowsPath("bad.psh").c_str()); }},
        {"a missing file",
         [&](C3DShaderDX81* s) { return s->LoadShaderFromFile(m_folder.WindowsPath("missing.psh").c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C3DShaderDX81* shader = NewShader();
        // A shader that was in use before the failing load is gone with it.
        ASSERT_EQ(shader->MakeShaderFromAddress(good.data(), static_cast<uint32_t>(good.size()), u"good.psh"), 0);
        // The good shader is bound on purpose. The failing load then has to unbind it from the
        // device as well as drop its handle, or later draws would go on using it.
        shader->Apply(nullptr, nullptr, nullptr);
        ASSERT_NE(DrawnShader(), nullptr);
        EXPECT_EQ(c.load(shader), ERR_FAILED);
        EXPECT_EQ(shader->m_hShader, 0u);
        EXPECT_EQ(CurrentShader(), 0u);
        // Applying an object without a shader must select handle 0, so drawing falls back to the
        // texture stages instead of failing.
        shader->Apply(nullptr, nullptr, nullptr);
        EXPECT_EQ(CurrentShader(), 0u);
        EXPECT_EQ(DrawnShader(), nullptr);
        // Without a shader the capture has nothing to do and counts as success.
        EXPECT_EQ(shader->CaptureToTexture(nullptr, 0), 0);
        m_engine->DestroyShader(shader);
    }
}

TEST_F(TextureDX81Test, TheViewSetsTransformsAndAClampedViewport)
{
    C3DView* view = m_engine->m_pView;
    ASSERT_NE(view, nullptr);
    // The projections have to be built before Apply2D and Apply3D, which pass them on to the
    // device.
    view->BuildProjections();
    // Element 12 of the flat matrix is row 3, column 0 of the device matrix (3 x 4 + 0), the x
    // translation.
    m_wd->m_matView2D.m[12] = 5.0f;
    view->Apply2D();
    // A reference to the live state, so the checks after later calls see the new values without
    // fetching it again.
    const D3D8DeviceState& s = Device()->State();
    EXPECT_EQ(std::memcmp(s.projection.m, m_wd->m_matProjection2D.m, 64), 0);
    EXPECT_FLOAT_EQ(s.view.m[3][0], 5.0f);
    view->Apply3D();
    EXPECT_EQ(std::memcmp(s.projection.m, m_wd->m_matProjection3D.m, 64), 0);

    // The 2D projection puts the layout's corners at the corners of clip space.
    const CMatrix4& p = m_wd->m_matProjection2D;
    // Multiplies the row vector (x, y, 0, 1) by the matrix, so the translation is in elements 12
    // and 13. Layout y runs down and clip y runs up, which is why (0, 0) lands at (-1, 1).
    auto clip = [&p](float x, float y) {
        return CVector3(x * p.m[0] + y * p.m[4] + p.m[12], x * p.m[1] + y * p.m[5] + p.m[13], 0.0f);
    };
    EXPECT_FLOAT_EQ(clip(0, 0).x, -1.0f);
    EXPECT_FLOAT_EQ(clip(0, 0).y, 1.0f);
    EXPECT_FLOAT_EQ(clip(kWidth, kHeight).x, 1.0f);
    EXPECT_FLOAT_EQ(clip(kWidth, kHeight).y, -1.0f);

    EXPECT_EQ(view->SetViewport(10, 20, 100, 50), 0);
    EXPECT_EQ(s.viewport.X, 10u);
    EXPECT_EQ(s.viewport.Height, 50u);
    EXPECT_FLOAT_EQ(s.viewport.MinZ, 1.0f); // the near distance 1.0
    EXPECT_FLOAT_EQ(s.viewport.MaxZ, 1.0f); // 20000 clamped
    // Direct3D 8 has no scissor rectangle, so enabling one fails, while disabling it succeeds
    // because there is nothing to turn off.
    EXPECT_EQ(view->EnableScissor(0, 0, 10, 10), ERR_FAILED);
    EXPECT_EQ(view->DisableScissor(), 0);
}

TEST_F(TextureDX81Test, GammaRampsAreFiniteForEverySum)
{
    struct Case {
        // The first value is common to all channels; the other three are added to it for red,
        // green and blue.
        int32_t gamma[4];
        WORD first[3]; // red, green, blue
    };
    // In the last case red is 200 + 300 = 500, held at 255, which gives a ramp that is full from
    // its first entry. Green is 200 - 500 = -300, held at the low end, and starts at 0. Blue is
    // exactly 255 and is as flat as red.
    const Case cases[] = {
        {{128, 0, 0, 0}, {0, 0, 0}},
        // 0 and sums above 255 would give pow(0, negative); clamped, 255 gives the flat ramp of x = 1.
        {{0, 0, 0, 0}, {0, 0, 0}},
        {{200, 300, -500, 55}, {65535, 0, 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gamma[0]);
        D3DGAMMARAMP ramp{};
        BuildGammaRampDX81(c.gamma, &ramp);
        const WORD* channels[3] = {ramp.red, ramp.green, ramp.blue};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(channels[k][0], c.first[k]) << k;
            EXPECT_EQ(channels[k][255], 65535) << k;
            // Entries may repeat, as in the flat ramp, but must not fall.
            for (int i = 1; i < 256; ++i)
                EXPECT_GE(channels[k][i], channels[k][i - 1]) << i;
        }
    }
    D3DGAMMARAMP nearlyLinear{};
    const int32_t defaults[4] = {128, 0, 0, 0};
    BuildGammaRampDX81(defaults, &nearlyLinear);
    // A linear ramp has i x 257 at entry i, since 65535 / 255 = 257. At 128 that is 32896, and the
    // default setting may be up to 300 away from it.
    EXPECT_NEAR(nearlyLinear.green[128], 128 * 257, 300);

    m_wd->m_anGamma[0] = 128;
    EXPECT_EQ(m_engine->m_pView->ApplyGamma(), 0);
    D3DGAMMARAMP applied{};
    Device()->GetGammaRamp(&applied);
    // The ramp set on the device must equal, byte for byte, the one built directly from 128, 0, 0,
    // 0.
    EXPECT_EQ(std::memcmp(&applied, &nearlyLinear, sizeof applied), 0);
}

} // namespace
