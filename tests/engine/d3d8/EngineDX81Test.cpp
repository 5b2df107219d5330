// The module's device life: creation fallbacks, present parameters, lost-device recovery, lights,
// fog, the leak report and the registration.
#include <fstream>
#include <sstream>

#include "core/ModuleRegistry.h"
#include "core/WideString.h"
#include "core/World.h"
#include "engine/d3d8/3DObjectDX81.h"
#include "engine/d3d8/3DTextureDX81.h"
#include "engine/render/RenderConstants.h"
#include "platform/d3d8/D3DX8.h"
#include "tests/engine/d3d8/EngineDX81Fixture.h"
#include "tests/support/TempFolder.h"

namespace {

using EngineDX81Test = EngineDX81Fixture;

// Makes creation fail for one device type with each of the three vertex processing modes, so that
// Load has to move on to another device type or give up.
void FailBehaviours(DWORD deviceType)
{
    for (DWORD behaviour :
         {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING, D3DCREATE_SOFTWARE_VERTEXPROCESSING})
        D3D8FailCreateDevice(deviceType, behaviour);
}

// Each row sets up which device types fail, loads a fresh engine and checks the record it leaves.
// When nothing works, the record still shows the last attempt: software processing on the
// reference device, with a null device pointer. The device type of that row is a filler that is
// not compared.
TEST_F(EngineDX81Test, LoadFallsBackThroughTheBehavioursAndTheReferenceDevice)
{
    struct Case {
        const char* name;
        bool failHal;
        bool failRef;
        RESULT result;
        DWORD deviceType;
        DWORD behaviour;
        uint8_t reference;
    };
    const Case cases[] = {
        {"hardware", false, false, 0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, 0},
        {"reference after four hardware failures", true, false, 0, D3DDEVTYPE_REF, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         1},
        {"nothing", true, true, ERR_DEVICE, 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The registered failures outlast an engine, so they are cleared to leave a row with just
        // the ones its own flags ask for.
        D3D8ResetTestHooks();
        if (c.failHal)
            FailBehaviours(D3DDEVTYPE_HAL);
        if (c.failRef)
            FailBehaviours(D3DDEVTYPE_REF);
        m_engine = std::make_unique<C3DEngineDX81>(m_wd.get());
        // Cleared so that the error found after a failing row must come from this Load and not
        // from an earlier one.
        m_wd->m_nLastError = 0;
        EXPECT_EQ(m_engine->Load(MakeWindow(kWindowedStyle)), c.result);
        const C3DDeviceDX81& record = m_engine->m_Device;
        EXPECT_EQ(record.m_dwBehavior, c.behaviour);
        EXPECT_EQ(record.m_bReference, c.reference);
        if (c.result == 0) {
            ASSERT_NE(record.m_pDevice, nullptr);
            EXPECT_EQ(record.m_pDevice->DeviceType(), c.deviceType);
            EXPECT_NE(m_engine->m_pView, nullptr);
            // A successful Load also copies limits of the device and the desktop size into the
            // world data, where the rest of the program reads them.
            EXPECT_EQ(m_wd->m_dwMaxTextureWidth, record.m_Caps.MaxTextureWidth);
            // This is the width of the headless desktop, not the 320 of the window or of the
            // configured size.
            EXPECT_EQ(m_wd->m_wDesktopWidth, 1024);
            EXPECT_EQ(m_engine->Unload(), 0);
        } else {
            EXPECT_EQ(record.m_pDevice, nullptr);
            EXPECT_EQ(m_wd->m_nLastError, ERR_DEVICE);
            // The failed engine is unloaded as well, although it has no device; the result of that
            // call does not matter here.
            m_engine->Unload();
        }
    }
}

TEST_F(EngineDX81Test, DevicesThatAreNotCooperativeAreReleasedBeforeTheNextAttempt)
{
    // A full-screen device on a window that is not in the foreground is lost from the start.
    m_wd->m_bFullscreen = 1;
    // The order of the two windows matters: the full-screen one stays hidden and the second one is
    // shown after it, which leaves the first without the foreground.
    HWND window = MakeWindow(kFullscreenStyle, false);
    MakeWindow(kWindowedStyle);
    EXPECT_EQ(m_engine->Load(window), ERR_DEVICE);
    // Borrowed from the record. The factory outlives the failed Load, which makes its reference
    // count available for the check below.
    IDirect3D8* d3d = m_engine->m_Device.m_pD3D;
    ASSERT_NE(d3d, nullptr);
    // Eight opens within one Load show that the devices really were created and then given up,
    // rather than refused at creation. It fits four attempts on each of the two device types.
    EXPECT_EQ(D3D8NullBackend::SharedCounts().opens, 8u);
    // Each device holds the factory: only the module's own reference may be left.
    EXPECT_EQ(d3d->AddRef(), 2u);
    // Gives back the probe's reference, so the engine finds its count as it left it.
    d3d->Release();
}

// Both entry points refuse a null window before any device exists, and Load also stores the error
// in the world data.
TEST_F(EngineDX81Test, LoadRefusesWithoutAWindow)
{
    EXPECT_EQ(m_engine->Load(nullptr), ERR_NOT_AVAILABLE);
    EXPECT_EQ(m_wd->m_nLastError, ERR_NOT_AVAILABLE);
    EXPECT_EQ(m_engine->SetVideoMode(nullptr, kWidth, kHeight, false, 32, false), ERR_NOT_AVAILABLE);
}

// Calls the parameter builder directly, so no device is needed. Full-screen formats follow the
// depth, 16 giving R5G6B5 and 32 giving X8R8G8B8. Vsync is expressed in two ways: in a window by
// the copy-vsync swap effect with interval 0, in full screen by the presentation interval with the
// swap effect left at discard.
TEST_F(EngineDX81Test, PresentParametersFollowModeDepthAndVsync)
{
    struct Case {
        bool fullscreen;
        uint8_t depth;
        bool vsync;
        D3DFORMAT format;
        DWORD swapEffect;
        UINT interval;
    };
    const Case cases[] = {
        {false, 16, false, D3DFMT_A8R8G8B8, D3DSWAPEFFECT_DISCARD, 0},
        {false, 32, true, D3DFMT_A8R8G8B8, D3DSWAPEFFECT_COPY_VSYNC, 0},
        {true, 16, false, D3DFMT_R5G6B5, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_IMMEDIATE},
        {true, 32, true, D3DFMT_X8R8G8B8, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_ONE},
    };
    // This handle belongs to no window; the test just checks that it comes back unchanged as the
    // device window.
    HWND window = reinterpret_cast<HWND>(uintptr_t{0x1234});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fullscreen << " " << int(c.depth) << " " << c.vsync);
        // The desktop format stands in for windowed back buffers, whatever the depth asked.
        const D3DPRESENT_PARAMETERS p =
            MakePresentParametersDX81(window, 800, 600, c.fullscreen, c.depth, c.vsync, D3DFMT_A8R8G8B8);
        EXPECT_EQ(p.BackBufferWidth, 800u);
        EXPECT_EQ(p.BackBufferHeight, 600u);
        EXPECT_EQ(p.BackBufferFormat, c.format);
        EXPECT_EQ(p.SwapEffect, c.swapEffect);
        EXPECT_EQ(p.FullScreen_PresentationInterval, c.interval);
        EXPECT_EQ(p.Windowed, c.fullscreen ? 0 : 1);
        EXPECT_EQ(p.hDeviceWindow, window);
        EXPECT_EQ(p.BackBufferCount, 1u);
        EXPECT_EQ(p.EnableAutoDepthStencil, 1);
        EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
        EXPECT_EQ(p.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    }
}

TEST_F(EngineDX81Test, LoadUsesTheRealSizeAndSetVideoModeItsArguments)
{
    // Set before Load, and different from both the 320 by 240 window and the virtual size, so a
    // back buffer width of 480 can only come from these fields.
    m_wd->m_wRealWidth = 480;
    m_wd->m_wRealHeight = 360;
    LoadWindowed();
    ASSERT_TRUE(D3D8LastPresentParameters().has_value());
    EXPECT_EQ(D3D8LastPresentParameters()->BackBufferWidth, 480u);
    EXPECT_EQ(D3D8LastPresentParameters()->BackBufferFormat, m_engine->m_Device.m_DesktopMode.Format);

    // Shown, unlike the window of the non-cooperative test, so that the full-screen device can
    // have the foreground it needs.
    HWND full = MakeWindow(kFullscreenStyle);
    // The arguments now win over the real size: 640 instead of 480, and depth 16 selects R5G6B5.
    // The switch also writes the mode and the virtual width back to the world data.
    ASSERT_EQ(m_engine->SetVideoMode(full, 640, 480, true, 16, true), 0);
    const D3DPRESENT_PARAMETERS p = *D3D8LastPresentParameters();
    EXPECT_EQ(p.hDeviceWindow, full);
    EXPECT_EQ(p.BackBufferWidth, 640u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(m_wd->m_bFullscreen, 1);
    EXPECT_EQ(m_wd->m_wVirtualWidth, 640);
}

// A one-group screen quad whose untextured group is vertex colour times object colour.
C3DObject* MakeQuad(C3DEngine& engine, uint32_t renderFlags, uint32_t colour)
{
    // The engine creates the mesh, and the callers leave its destruction to the engine as well.
    C3DObject* quad = engine.CreateObject(OBJECT_FORMAT_SCREEN, renderFlags);
    EXPECT_NE(quad, nullptr);
    EXPECT_EQ(quad->Create(1, 4, 4), 0);
    EXPECT_EQ(quad->Lock(), 0);
    // The corners run left to right and then down, the order a strip needs: vertices 0, 1, 2 and
    // 1, 2, 3 form the two triangles of a 10 by 10 square.
    quad->SetVertex(0, 0, 0, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
    quad->SetVertex(1, 10, 0, 0, 0xFFFFFFFFu, 1, 0, 0, 0, 0, 0);
    quad->SetVertex(2, 0, 10, 0, 0xFFFFFFFFu, 0, 1, 0, 0, 0, 0);
    quad->SetVertex(3, 10, 10, 0, 0xFFFFFFFFu, 1, 1, 0, 0, 0, 0);
    // No SetIndex call follows, so the four indices the strip draws with are those this call
    // supplies.
    quad->ResetIndices();
    // One record with base vertex 0, 4 vertices, start index 0 and 4 indices. A strip of 4 indices
    // holds 4 - 2 = 2 triangles.
    quad->SetGroup(0, 0, 4, 0, 4, 2, PRIMITIVE_TRIANGLE_STRIP, 1, -1);
    quad->SetColor(colour);
    // Ends the lock. With the flags used in this file the mesh owns a recorded state block
    // afterwards, which the recovery tests rely on.
    EXPECT_EQ(quad->Finalize(true), 0);
    return quad;
}

// Walks through the whole recovery: frames are skipped while the device is lost, one more is
// skipped while it is reset, and the next one draws.
TEST_F(EngineDX81Test, ALostDeviceSkipsFramesThenResetsAndMeshesDrawWithRebuiltStates)
{
    LoadWindowed();
    C3DObject* quad = MakeQuad(*m_engine, 0x20C29, 0x80FF0000u);
    auto* mesh = static_cast<C3DObjectDX81*>(quad);
    // The block has to exist at the start, or finding the handle at zero later would prove
    // nothing.
    ASSERT_NE(mesh->m_hStateBlock, 0u);

    Device()->ForceCooperativeLevel(D3DERR_DEVICELOST);
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(m_engine->BeginRender(), ERR_FAILED);
    }
    // Each skipped frame asked for one wait of 100 milliseconds, which the hook recorded without
    // waiting. The zero clears below show that neither frame got as far as drawing.
    EXPECT_EQ(Sleeps(), (std::vector<uint32_t>{100, 100}));
    EXPECT_EQ(D3D8NullBackend::SharedCounts().clears, 0u);

    // The activation change took the blocks; the reset brings them back.
    EXPECT_EQ(m_engine->ReleaseVideoMode(true), 0);
    EXPECT_EQ(mesh->m_hStateBlock, 0u);
    // Read just before the reset, because the reset opens the back end once more and is recognised
    // by that single extra open.
    const uint32_t opens = D3D8NullBackend::SharedCounts().opens;
    Device()->ForceCooperativeLevel(D3DERR_DEVICENOTRESET);
    // The frame that performs the reset still reports failure, so the caller does not draw into
    // it. The recovery itself succeeded, as the restored block and the cooperative level show.
    EXPECT_EQ(m_engine->BeginRender(), ERR_FAILED);
    EXPECT_EQ(D3D8NullBackend::SharedCounts().opens, opens + 1);
    EXPECT_NE(mesh->m_hStateBlock, 0u);
    EXPECT_EQ(Device()->TestCooperativeLevel(), D3D_OK);

    // Reset took every state back to its default; the frame after it draws with the mesh's own.
    ASSERT_EQ(m_engine->BeginRender(), 0);
    quad->Render();
    EXPECT_EQ(m_engine->EndRender(), 0);
    ASSERT_EQ(Draws(), 1u);
    const D3D8DeviceState& s = DrawState();
    // The object colour travels as the texture factor. Stage 0 multiplies it with the vertex
    // colour, and the disabled stage 1 ends the chain there.
    EXPECT_EQ(s.renderStates[D3DRS_TEXTUREFACTOR], 0x80FF0000u);
    EXPECT_EQ(s.renderStates[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(s.stageStates[0][D3DTSS_COLOROP], D3DTOP_MODULATE);
    EXPECT_EQ(s.stageStates[0][D3DTSS_COLORARG1], D3DTA_DIFFUSE);
    EXPECT_EQ(s.stageStates[0][D3DTSS_COLORARG2], D3DTA_TFACTOR);
    EXPECT_EQ(s.stageStates[1][D3DTSS_COLOROP], D3DTOP_DISABLE);
    EXPECT_EQ(s.renderStates[D3DRS_ALPHAFUNC], D3DCMP_GREATEREQUAL);
    // Of the four BeginRender calls in this test, just the last one led to a present.
    EXPECT_EQ(D3D8NullBackend::SharedCounts().presents, 1u);
}

// Covers the case where the blocks are released but the device stays usable, so no reset comes
// along to record them again.
TEST_F(EngineDX81Test, MeshesWhoseBlockWentWithoutAResetRecordItAgainWhenApplied)
{
    LoadWindowed();
    C3DObject* quad = MakeQuad(*m_engine, 0x20C29, 0xFF00FF00u);
    auto* mesh = static_cast<C3DObjectDX81*>(quad);
    ASSERT_EQ(m_engine->ReleaseVideoMode(true), 0);
    ASSERT_EQ(mesh->m_hStateBlock, 0u);
    // States left by an earlier draw must not carry over.
    Device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Device()->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    ASSERT_EQ(m_engine->BeginRender(), 0);
    quad->Render();
    m_engine->EndRender();
    // Neither a reset nor a Finalize ran since the block was released, so the handle can only have
    // come from rendering this frame.
    EXPECT_NE(mesh->m_hStateBlock, 0u);
    EXPECT_EQ(DrawState().stageStates[0][D3DTSS_COLOROP], D3DTOP_MODULATE);
    EXPECT_EQ(DrawState().renderStates[D3DRS_ALPHAFUNC], D3DCMP_GREATEREQUAL);
}

TEST_F(EngineDX81Test, PresentFailureGoesToTheLostDevicePath)
{
    LoadWindowed();
    ASSERT_EQ(m_engine->BeginRender(), 0);
    // The device is lost after BeginRender has succeeded, so the failure first appears in
    // EndRender, when the frame is presented. It gets the same 100 millisecond wait as a loss
    // found at the start of a frame.
    Device()->ForceCooperativeLevel(D3DERR_DEVICELOST);
    EXPECT_EQ(m_engine->EndRender(), ERR_FAILED);
    EXPECT_EQ(Sleeps(), (std::vector<uint32_t>{100}));
    // An error code that is not about a lost device is also answered with failure.
    EXPECT_EQ(m_engine->OnDeviceError(D3DERR_INVALIDCALL), ERR_FAILED);
}

// Nothing is drawn between begin and end, so what the back buffer holds is the result of the clear
// alone.
TEST_F(EngineDX81Test, FrameClearsEverythingToTheClearColour)
{
    LoadWindowed();
    ASSERT_EQ(m_engine->BeginRender(), 0);
    EXPECT_TRUE(Device()->InScene());
    EXPECT_EQ(m_engine->EndRender(), 0);
    EXPECT_EQ(D3D8NullBackend::SharedCounts().clears, 1u);
    // GetRenderTarget hands out a reference, which is released at the end after the unlock.
    // Locking works because the back buffer was requested as lockable.
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(Device()->GetRenderTarget(&back), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Reads the top left texel. The mask drops the alpha byte, so 0xFF204060 is compared as
    // 0x204060, whatever the format keeps as alpha.
    EXPECT_EQ(D3DXReadTexel(back->Format(), static_cast<const uint8_t*>(locked.pBits)) & 0xFFFFFF, 0x204060u);
    back->UnlockRect();
    back->Release();
}

TEST_F(EngineDX81Test, LightsGoToTheDeviceAsDirect3DLights)
{
    LoadWindowed();
    LightInfo& point = m_wd->m_aLights[0];
    point = LightInfo{};
    point.m_bEnabled = 1;
    point.m_nType = 1;
    point.m_afPosition[2] = -5000.0f;
    // A point light has no direction, so this 7 is there to be ignored: the device must receive 0.
    point.m_afDirection[0] = 7.0f;
    point.m_fDiffuse = 2.0f;
    point.m_fSpecular = 0.7f;
    point.m_fAmbient = 0.03f;
    LightInfo& directional = m_wd->m_aLights[1];
    directional = LightInfo{};
    directional.m_bEnabled = 1;
    // At (0, 10, 0) the direction towards the origin is (0, -10, 0), which normalises to (0, -1,
    // 0). The result goes to the device and is also written back into the light's own direction
    // field.
    directional.m_afPosition[1] = 10.0f;
    // With -1 both lights are sent, as the reads of index 0 and 1 below show.
    EXPECT_EQ(m_engine->LightingInit(-1), 0);

    D3DLIGHT8 light{};
    ASSERT_EQ(Device()->GetLight(0, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_POINT);
    EXPECT_FLOAT_EQ(light.Diffuse.r, 2.0f);
    EXPECT_FLOAT_EQ(light.Diffuse.a, 0.0f);
    EXPECT_FLOAT_EQ(light.Specular.g, 0.7f);
    EXPECT_FLOAT_EQ(light.Ambient.b, 0.03f);
    EXPECT_FLOAT_EQ(light.Position.z, -5000.0f);
    EXPECT_FLOAT_EQ(light.Direction.x, 0.0f);
    // This is the square root of the largest float: 3.4028235e38 gives about 1.8446743e19, the
    // greatest range Direct3D 8 accepts.
    EXPECT_FLOAT_EQ(light.Range, 1.8446743e19f);
    EXPECT_FLOAT_EQ(light.Attenuation0, 1.0f);
    ASSERT_EQ(Device()->GetLight(1, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    // The way the light travels: from its position towards the origin.
    EXPECT_FLOAT_EQ(light.Direction.y, -1.0f);
    EXPECT_FLOAT_EQ(directional.m_afDirection[1], -1.0f);

    directional.m_bEnabled = 0;
    m_engine->SetLight(1);
    // Starts as 1 so that the 0 expected below has to be written by the device.
    BOOL enabled = 1;
    Device()->GetLightEnable(1, &enabled);
    EXPECT_EQ(enabled, 0);
    // There are two lights; any other index does nothing and is no failure.
    for (int32_t index : {2, -1})
        EXPECT_EQ(m_engine->SetLight(index), 0);
}

// Fog stays on only if the device has both table fog and W fog. Otherwise FogingInit clears both
// enable flags in the world data and still returns 0, so missing fog is no error for the caller.
TEST_F(EngineDX81Test, FogNeedsWFogAndIsLinearWhenOn)
{
    struct Case {
        const char* name;
        DWORD rasterCaps;
        bool fogStays;
    };
    const DWORD all = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_FOGVERTEX;
    const Case cases[] = {
        {"table and W fog", all, true},
        {"no W fog", D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_ZFOG, false},
        {"no table fog", D3DPRASTERCAPS_WFOG, false},
    };
    LoadWindowed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes back the linear mode of an earlier row, so that finding it again is the work of
        // this row's call.
        Device()->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        FogInfo& fog = m_wd->m_Fog[0];
        fog = FogInfo{};
        fog.m_bEnabled = fog.m_bEnabledAsRead = 1;
        fog.m_fStart = 10.0f;
        fog.m_fEnd = 100.0f;
        // The engine decides by its own copy of the capabilities, so changing the copy is enough
        // to play a weaker device.
        m_engine->m_Device.m_Caps.RasterCaps = c.rasterCaps;
        EXPECT_EQ(m_engine->FogingInit(), 0);
        EXPECT_EQ(fog.m_bEnabled, c.fogStays ? 1 : 0);
        EXPECT_EQ(fog.m_bEnabledAsRead, c.fogStays ? 1 : 0);
        if (c.fogStays) {
            EXPECT_EQ(RenderState(D3DRS_FOGTABLEMODE), D3DFOG_LINEAR);
            EXPECT_EQ(RenderState(D3DRS_FOGVERTEXMODE), D3DFOG_NONE);
            // Direct3D 8 passes float render states as the raw bits of a DWORD, so they are
            // converted back before the comparison.
            EXPECT_FLOAT_EQ(StateBitsToFloat(RenderState(D3DRS_FOGEND)), 100.0f);
            EXPECT_EQ(fog.m_bTableFog, 1);
        }
    }
}

TEST_F(EngineDX81Test, CheckCapsWantsEveryStencilOperationButIncrSat)
{
    LoadWindowed();
    EXPECT_EQ(m_engine->CheckCaps(), 0);
    // The removals add up: this one is tolerated, and the next check runs without both bits and
    // fails because of the decrement operation.
    m_engine->m_Device.m_Caps.StencilCaps &= ~D3DSTENCILCAPS_INCRSAT;
    EXPECT_EQ(m_engine->CheckCaps(), 0);
    m_engine->m_Device.m_Caps.StencilCaps &= ~D3DSTENCILCAPS_DECR;
    EXPECT_EQ(m_engine->CheckCaps(), ERR_FAILED);
}

TEST_F(EngineDX81Test, UnloadWithALiveTextureReportsTheDevicesRemainingReferences)
{
    TempFolder folder;
    // The log path is set before the unload, since that is when the leak report is written.
    StrCopyW(m_wd->m_szLogPath, MAX_PATH_CHARS, folder.WindowsPath("game.log").c_str());
    LoadWindowed();
    C3DTexture* texture = m_engine->CreateTexture(0, 0x52);
    ASSERT_NE(texture, nullptr);
    // Two by two pixels of 32 bits make 16 bytes.
    const uint8_t pixels[4 * 4] = {};
    ASSERT_EQ(texture->Create(2, 2, 32, pixels, u"t.png"), 0);
    // This switch is global, so it is on just for the unload and goes off again before other tests
    // run.
    g_bRenderLog = true;
    ::testing::internal::CaptureStderr();
    // The texture is deliberately not destroyed first. Unload reports the reference it still
    // holds, yet returns 0 and leaves the texture list empty.
    EXPECT_EQ(m_engine->Unload(), 0);
    ::testing::internal::GetCapturedStderr();
    g_bRenderLog = false;
    std::ifstream log(folder.Path() / "game.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("# C3DEngineDX81 detected memory leaks in DX81! (1 lost)\n"), std::string::npos)
        << text.str();
    EXPECT_EQ(m_engine->m_plistTextures.GetFirst(), 0u);
}

TEST_F(EngineDX81Test, RegistrationOffersTheDirectX81Row)
{
    CWorld world;
    ASSERT_EQ(Register3DModuleDX81(&world), 0);
    ASSERT_EQ(ValidateModules(2, 0, 0, 0, world.m_pWorldData), 0);
    const ModuleEntry& entry = world.m_pWorldData->m_aModules[MODULE_3D];
    ASSERT_NE(entry.m_pDescriptor, nullptr);
    EXPECT_EQ(std::u16string(entry.m_pDescriptor->m_szLongName), u"DirectX 8.1");
    // The module is created on the fixture's world data, not on that of the world it was
    // registered with. The entry's own destroy function has to take it back, as the pair belongs
    // together.
    CWorldObject* module = entry.m_pfnCreate(m_wd.get());
    // The cast shows that the row really creates this engine class and not merely some world
    // object.
    EXPECT_NE(dynamic_cast<C3DEngineDX81*>(module), nullptr);
    entry.m_pfnDestroy(module);
}

} // namespace
