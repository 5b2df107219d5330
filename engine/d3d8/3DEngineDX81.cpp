/*
 * Runs the Direct3D 8 device of a world: creates it, resets it for a new video mode or after a
 * loss, opens and closes each frame, and makes the DX81 versions of the 3D objects. Load builds
 * the Direct3D object, the device and the view in that order, trying hardware before the reference
 * device. BeginRender and EndRender send device errors to OnDeviceError, which waits or goes
 * through ReleaseVideoMode and SetVideoMode. The device record is published in WorldData, where
 * DeviceDX81 looks it up for other code.
 */
#include "engine/d3d8/3DEngineDX81.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/Format.h"
#include "core/Log.h"
#include "core/MathHelper.h"
#include "core/ModuleRegistry.h"
#include "core/World.h"
#include "engine/d3d8/3DObjectDX81.h"
#include "engine/d3d8/3DObjectIndexDX81.h"
#include "engine/d3d8/3DShaderDX81.h"
#include "engine/d3d8/3DStencilShadowDX81.h"
#include "engine/d3d8/3DTextureDX81.h"
#include "engine/d3d8/3DViewDX81.h"
#include "platform/win32/WinTime.h"

namespace {

// Row of this engine in g_a3DModuleDescriptors, used when the module is registered.
constexpr int MODULE_ROW_DX81 = 2;
constexpr DWORD CLEAR_ALL = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
constexpr uint32_t LOST_DEVICE_WAIT_MS = 100;
// With 100 ms per wait, SetVideoMode spends at most about one second before its last Reset.
constexpr int RESET_RETRIES = 10;

// The behaviours tried on each device type, in order.
constexpr DWORD CREATION_BEHAVIOURS[4] = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                          D3DCREATE_MIXED_VERTEXPROCESSING, D3DCREATE_SOFTWARE_VERTEXPROCESSING};

// Waits on a lost device go through this pointer so that they can be replaced; passing null to the
// setter brings back Sleep.
DX81SleepFunc g_pfnSleep = &Sleep;

D3DCOLORVALUE Grey(float value) { return D3DCOLORVALUE{value, value, value, 0.0f}; }

} // namespace

void SetDX81SleepFunction(DX81SleepFunc sleep) { g_pfnSleep = sleep ? sleep : &Sleep; }

// Gives null when there is no world, no published engine or no created device. The cast is
// unchecked, so the published device must be a DX81 one.
IDirect3DDevice8* DeviceDX81(const WorldData* worldData)
{
    const auto* device = worldData ? static_cast<const C3DDeviceDX81*>(worldData->m_p3DDevice) : nullptr;
    return device ? device->m_pDevice : nullptr;
}

D3DPRESENT_PARAMETERS MakePresentParametersDX81(HWND hWnd, uint32_t width, uint32_t height, bool fullscreen,
                                                uint8_t colorDepth, bool vsync, D3DFORMAT desktopFormat)
{
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    // The colour depth matters only in fullscreen, where anything but 32 selects 16-bit 5-6-5. In
    // a window Direct3D 8 needs the back buffer to match the desktop format.
    if (fullscreen)
        p.BackBufferFormat = colorDepth == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
    else
        p.BackBufferFormat = desktopFormat;
    p.BackBufferCount = 1;
    p.MultiSampleType = 0;
    // Direct3D 8 takes a presentation interval only in fullscreen. A window therefore gets
    // vertical sync through the copy-vsync swap effect, and its interval stays 0 further down.
    if (fullscreen)
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    else
        p.SwapEffect = vsync ? D3DSWAPEFFECT_COPY_VSYNC : D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = hWnd;
    p.Windowed = fullscreen ? 0 : 1;
    p.EnableAutoDepthStencil = 1;
    // The stencil bits are needed by the clears in this engine, which include D3DCLEAR_STENCIL.
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.FullScreen_RefreshRateInHz = 0;
    if (fullscreen)
        p.FullScreen_PresentationInterval = vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    else
        p.FullScreen_PresentationInterval = 0;
    return p;
}

C3DEngineDX81::C3DEngineDX81(WorldData* worldData) : C3DEnginePrivate(worldData), m_Device{}
{
    // The world receives a pointer into this object, so it is valid only while the engine lives;
    // the destructor withdraws it.
    worldData->m_p3DDevice = &m_Device;
}

C3DEngineDX81::~C3DEngineDX81()
{
    delete m_pView;
    m_pView = nullptr;
    // Only an engine that was never unloaded still holds its objects here.
    ReleaseDevice();
    if (m_Device.m_pD3D) {
        m_Device.m_pD3D->Release();
        m_Device.m_pD3D = nullptr;
    }
    // Cleared only if it still points here, so a device published by another engine stays in
    // place.
    if (m_pWorldData->m_p3DDevice == &m_Device)
        m_pWorldData->m_p3DDevice = nullptr;
}

// Stores the code in the world and returns it, so a failing path can record and report in one
// statement.
RESULT C3DEngineDX81::Fail(RESULT error)
{
    m_pWorldData->m_nLastError = error;
    return error;
}

void C3DEngineDX81::ReleaseDevice()
{
    if (m_Device.m_pDevice) {
        m_Device.m_pDevice->Release();
        m_Device.m_pDevice = nullptr;
    }
}

// Tries the behaviours from fastest to slowest and keeps the first device that is also
// cooperative; m_dwBehavior then names the one in use. The hardware entry stands twice in the
// list, so it gets a second attempt before mixed processing. On failure m_pDevice is left as it
// was, which is why Load releases any old device first.
bool C3DEngineDX81::CreateDevice(DWORD deviceType)
{
    for (DWORD behaviour : CREATION_BEHAVIOURS) {
        m_Device.m_dwBehavior = behaviour;
        IDirect3DDevice8* device = nullptr;
        if (FAILED(m_Device.m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, deviceType, m_Device.m_hWnd, behaviour,
                                                 &m_Device.m_PresentParams, &device)))
            continue;
        if (SUCCEEDED(device->TestCooperativeLevel())) {
            m_Device.m_pDevice = device;
            return true;
        }
        // A device that is not cooperative would keep the window from the next attempt.
        device->Release();
    }
    return false;
}

// Needs the world's real size, colour depth, fullscreen and vsync settings to be filled in
// beforehand. After a failure, whatever was already created stays in m_Device and is released by
// Unload or the destructor.
RESULT C3DEngineDX81::Load(HWND hWnd)
{
    WorldData* wd = m_pWorldData;
    m_Device.m_hWnd = hWnd;
    if (!hWnd)
        return Fail(ERR_NOT_AVAILABLE);

    m_Device.m_pD3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!m_Device.m_pD3D) {
        const ModuleDescriptor* descriptor = wd->m_aModules[MODULE_3D].m_pDescriptor;
        FormatString(wd->m_szLastError, u"No compatible %s was found",
                     descriptor && descriptor->m_szLongName ? descriptor->m_szLongName : u"DirectX 8.1");
        Log(wd->m_szLogPath, g_bRenderLog, u"# C3DEngineDX81::Load failed! %s\n", wd->m_szLastError);
        return Fail(ERR_DEVICE);
    }

    // Must come before the present parameters, which use the desktop format for windowed mode.
    // SetVideoMode later relies on the same stored value.
    if (SUCCEEDED(m_Device.m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &m_Device.m_DesktopMode))) {
        wd->m_wDesktopWidth = static_cast<uint16_t>(m_Device.m_DesktopMode.Width);
        wd->m_wDesktopHeight = static_cast<uint16_t>(m_Device.m_DesktopMode.Height);
    }
    m_Device.m_PresentParams =
        MakePresentParametersDX81(hWnd, wd->m_wRealWidth, wd->m_wRealHeight, wd->m_bFullscreen != 0, wd->m_nColorDepth,
                                  wd->m_bVSync != 0, m_Device.m_DesktopMode.Format);

    ReleaseDevice();
    m_Device.m_bReference = 0;
    if (!CreateDevice(D3DDEVTYPE_HAL)) {
        // Records that the software reference rasteriser is in use, which is far slower than a
        // hardware device.
        m_Device.m_bReference = 1;
        if (!CreateDevice(D3DDEVTYPE_REF)) {
            Log(wd->m_szLogPath, g_bRenderLog,
                u"# No compatible device found.\nYour video card is not installed correctly.\nOr your video card "
                u"is too old.\nThe application must exit now.\n");
            return Fail(ERR_DEVICE);
        }
    }
    // Read from the device actually created, since hardware and reference devices differ.
    // FogingInit, CheckCaps and the texture limits below depend on it.
    m_Device.m_pDevice->GetDeviceCaps(&m_Device.m_Caps);

    delete m_pView;
    m_pView = new (std::nothrow) C3DViewDX81(wd);
    if (!m_pView)
        return Fail(ERR_OUT_OF_MEMORY);
    if (m_pView->Load() < 0)
        return ERR_FAILED;

    wd->m_dwMaxTextureWidth = wd->m_dwMaxTextureWidth2 = m_Device.m_Caps.MaxTextureWidth;
    wd->m_dwMaxTextureHeight = wd->m_dwMaxTextureHeight2 = m_Device.m_Caps.MaxTextureHeight;
    return C3DEnginePrivate::Load(hWnd) < 0 ? ERR_FAILED : 0;
}

RESULT C3DEngineDX81::Unload()
{
    WorldData* wd = m_pWorldData;
    if (m_pView) {
        m_pView->Unload();
        delete m_pView;
        m_pView = nullptr;
    }
    // The device holds its own reference to the Direct3D object, so giving up this one first does
    // not pull it away from the device.
    if (m_Device.m_pD3D) {
        m_Device.m_pD3D->Release();
        m_Device.m_pD3D = nullptr;
    }
    if (m_Device.m_pDevice) {
        // Resources still alive hold the device; it lives on until the last of them goes below.
        const ULONG remaining = m_Device.m_pDevice->Release();
        m_Device.m_pDevice = nullptr;
        if (remaining != 0)
            Log(wd->m_szLogPath, g_bRenderLog, u"# C3DEngineDX81 detected memory leaks in DX81! (%u lost)\n",
                remaining);
    }
    return C3DEnginePrivate::Unload() < 0 ? ERR_FAILED : 0;
}

// Direct3D refuses a Reset while resources in the default pool or extra swap chains exist, so
// ReleaseVideoMode should run first, as OnDeviceError does. The base class switches mode only
// after the device has been reset.
RESULT C3DEngineDX81::SetVideoMode(HWND hWnd, uint16_t width, uint16_t height, bool fullscreen, uint8_t colorDepth,
                                   bool resetResources)
{
    WorldData* wd = m_pWorldData;
    m_Device.m_hWnd = hWnd;
    if (!hWnd)
        return Fail(ERR_NOT_AVAILABLE);
    m_Device.m_PresentParams = MakePresentParametersDX81(hWnd, width, height, fullscreen, colorDepth, wd->m_bVSync != 0,
                                                         m_Device.m_DesktopMode.Format);
    IDirect3DDevice8* device = m_Device.m_pDevice;
    if (!device)
        return Fail(ERR_DEVICE);
    if (FAILED(device->Reset(&m_Device.m_PresentParams))) {
        for (int attempt = 0; attempt < RESET_RETRIES; ++attempt) {
            // D3DERR_DEVICENOTRESET means the device is back and ready for a Reset, so waiting
            // longer is pointless. If that state does not come within ten tries, the Reset below
            // is attempted anyway.
            if (device->TestCooperativeLevel() == D3DERR_DEVICENOTRESET)
                break;
            g_pfnSleep(LOST_DEVICE_WAIT_MS);
        }
        if (FAILED(device->Reset(&m_Device.m_PresentParams)))
            return Fail(ERR_DEVICE);
    }
    return C3DEnginePrivate::SetVideoMode(hWnd, width, height, fullscreen, colorDepth, resetResources) < 0 ? ERR_FAILED
                                                                                                           : 0;
}

RESULT C3DEngineDX81::ReleaseVideoMode(bool resetResources)
{
    return C3DEnginePrivate::ReleaseVideoMode(resetResources) < 0 ? ERR_FAILED : 0;
}

// A lost device cannot be reset yet, so this only waits 100 ms and lets a later frame test again.
// Once the device reports that it can be reset, resources are released and the mode is set again
// with the current settings. Other errors are not handled and give ERR_FAILED.
RESULT C3DEngineDX81::OnDeviceError(HRESULT hr)
{
    WorldData* wd = m_pWorldData;
    if (hr == D3DERR_DEVICELOST) {
        g_pfnSleep(LOST_DEVICE_WAIT_MS);
        return 0;
    }
    if (hr == D3DERR_DEVICENOTRESET) {
        if (ReleaseVideoMode(true) < 0)
            return ERR_FAILED;
        if (SetVideoMode(m_Device.m_hWnd, wd->m_wVirtualWidth, wd->m_wVirtualHeight, wd->m_bFullscreen != 0,
                         wd->m_nColorDepth, true) < 0)
            return ERR_FAILED;
        return 0;
    }
    return ERR_FAILED;
}

RESULT C3DEngineDX81::SetLight(int32_t index)
{
    IDirect3DDevice8* device = m_Device.m_pDevice;
    // Only lights 0 and 1 exist. Another index, or a missing device, is ignored and still reported
    // as success.
    if (index < 0 || index >= 2 || !device)
        return 0;
    LightInfo& info = m_pWorldData->m_aLights[index];
    if (info.m_bEnabled) {
        D3DLIGHT8 light{};
        light.Type = info.m_nType != 0 ? D3DLIGHT_POINT : D3DLIGHT_DIRECTIONAL;
        light.Diffuse = Grey(info.m_fDiffuse);
        light.Specular = Grey(info.m_fSpecular);
        light.Ambient = Grey(info.m_fAmbient);
        light.Position = D3DVECTOR{info.m_afPosition[0], info.m_afPosition[1], info.m_afPosition[2]};
        if (light.Type == D3DLIGHT_POINT) {
            // A point light has no direction, so the world's copy is zeroed along with the one
            // sent to Direct3D.
            info.m_afDirection[0] = info.m_afDirection[1] = info.m_afDirection[2] = 0.0f;
        } else {
            // Direct3D's direction is the way the light travels: from the position towards the origin.
            CVector3 toward(-info.m_afPosition[0], -info.m_afPosition[1], -info.m_afPosition[2]);
            // Stands in when the world has no math helper, so the normalisation works either way.
            CMathHelper fallback;
            CMathHelper& math = m_pWorldData->m_pMathHelper ? *m_pWorldData->m_pMathHelper : fallback;
            math.Vec3Normalize(&toward, &toward);
            // Written back to the world as well. A light at (0, 10, 0) gets the direction (0, -1,
            // 0).
            info.m_afDirection[0] = toward.x;
            info.m_afDirection[1] = toward.y;
            info.m_afDirection[2] = toward.z;
        }
        light.Direction = D3DVECTOR{info.m_afDirection[0], info.m_afDirection[1], info.m_afDirection[2]};
        // The square root of the largest float, about 1.84e19, is the greatest range Direct3D 8
        // accepts, so distance does not cut the light off.
        light.Range = std::sqrt(3.4028234663852886e38f);
        // With the other two factors left at 0, brightness does not fall with distance. If all
        // three were 0, the attenuation formula would divide by zero.
        light.Attenuation0 = 1.0f;
        m_Device.m_aLights[index] = light;
        device->SetLight(static_cast<DWORD>(index), &light);
    }
    // Also reached for a disabled light, which is how it gets switched off; its other values are
    // not sent in that case.
    device->LightEnable(static_cast<DWORD>(index), info.m_bEnabled);
    return 0;
}

// Reads the fog abilities from the caps and then either programs the fog or turns it off in the
// world. Fog stays on only when it is enabled and the device has both w-fog and table fog. A card
// with vertex fog alone reaches the end, where both enable flags are cleared, so later frames skip
// the setup until something enables fog again.
RESULT C3DEngineDX81::FogingInit()
{
    const DWORD raster = m_Device.m_Caps.RasterCaps;
    m_Device.m_bFogVertex = (raster & D3DPRASTERCAPS_FOGVERTEX) ? 1 : 0;
    m_Device.m_bWFog = (raster & D3DPRASTERCAPS_WFOG) ? 1 : 0;
    m_Device.m_bZFog = (raster & D3DPRASTERCAPS_ZFOG) ? 1 : 0;
    m_Device.m_bTableFog = ((raster & D3DPRASTERCAPS_FOGTABLE) && (m_Device.m_bWFog || m_Device.m_bZFog)) ? 1 : 0;

    FogInfo& fog = m_pWorldData->m_Fog[0];
    IDirect3DDevice8* device = m_Device.m_pDevice;
    if (fog.m_bEnabled && m_Device.m_bWFog && device) {
        device->SetRenderState(D3DRS_FOGCOLOR, fog.m_dwColor);
        // Render states are DWORDs, so Direct3D expects floats as their raw bits: 1.0f travels as
        // 0x3F800000.
        device->SetRenderState(D3DRS_FOGSTART, FloatToStateBits(fog.m_fStart));
        device->SetRenderState(D3DRS_FOGEND, FloatToStateBits(fog.m_fEnd));
        device->SetRenderState(D3DRS_FOGDENSITY, FloatToStateBits(fog.m_fDensity));
        fog.m_bTableFog = m_Device.m_bTableFog;
        if (m_Device.m_bTableFog) {
            device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
            // With no table mode either, Direct3D would take the fog from the vertex specular
            // alpha; the fog of this program is linear.
            const DWORD mode = fog.m_nFogMode > 0 ? static_cast<DWORD>(fog.m_nFogMode) : D3DFOG_LINEAR;
            device->SetRenderState(D3DRS_FOGTABLEMODE, mode);
            return 0;
        }
    }
    fog.m_bEnabled = 0;
    fog.m_bEnabledAsRead = 0;
    return 0;
}

RESULT C3DEngineDX81::CheckCaps()
{
    constexpr DWORD NEEDED = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                             D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    // Comparing with the whole mask demands every listed operation; a test for non-zero would
    // accept a device that has just one of them.
    return (m_Device.m_Caps.StencilCaps & NEEDED) == NEEDED ? 0 : ERR_FAILED;
}

void C3DEngineDX81::Clear()
{
    // Depth 1.0 is the far end of the range, so anything drawn next passes the usual less-or-equal
    // test.
    if (m_Device.m_pDevice)
        m_Device.m_pDevice->Clear(0, nullptr, CLEAR_ALL, m_pWorldData->m_dwClearColor, 1.0f, 0);
}

// Returns 0 only with a scene open, so drawing and EndRender belong only after success. On a
// device error the frame is skipped even if the recovery worked, and the next call starts on the
// restored device.
RESULT C3DEngineDX81::BeginRender()
{
    IDirect3DDevice8* device = m_Device.m_pDevice;
    if (!device)
        return ERR_FAILED;
    const HRESULT level = device->TestCooperativeLevel();
    if (FAILED(level)) {
        OnDeviceError(level);
        return ERR_FAILED;
    }
    device->Clear(0, nullptr, CLEAR_ALL, m_pWorldData->m_dwClearColor, 1.0f, 0);
    device->BeginScene();
    // Fog, lights and view are applied each frame, so they return by themselves after a Reset,
    // which discards device state.
    FogingInit();
    LightingInit(-1);
    if (m_pView)
        m_pView->Apply3D();
    return 0;
}

RESULT C3DEngineDX81::EndRender()
{
    IDirect3DDevice8* device = m_Device.m_pDevice;
    if (!device)
        return ERR_FAILED;
    device->EndScene();
    // A lost device typically shows up here, because Direct3D 8 lets most other calls succeed
    // silently while the device is lost.
    const HRESULT presented = device->Present(nullptr, nullptr, nullptr, nullptr);
    if (FAILED(presented)) {
        OnDeviceError(presented);
        return ERR_FAILED;
    }
    return 0;
}

// Null means either an unknown format or no memory, so the caller must check the result and cannot
// tell the two apart.
C3DObject* C3DEngineDX81::NewObject(uint32_t createFlags)
{
    switch (ObjectFormat(createFlags)) {
    case OBJECT_FORMAT_LIT:
        return new (std::nothrow) C3DObjectDX81Lit(m_pWorldData);
    case OBJECT_FORMAT_LIT_TEX2:
        return new (std::nothrow) C3DObjectDX81LitTex2(m_pWorldData);
    case OBJECT_FORMAT_POINT:
        return new (std::nothrow) C3DObjectDX81Point(m_pWorldData);
    case OBJECT_FORMAT_SCREEN:
        return new (std::nothrow) C3DObjectDX81Screen(m_pWorldData);
    default:
        return nullptr;
    }
}

// As with NewObject, null covers both an unknown index type and failed allocation.
C3DObjectIndex* C3DEngineDX81::NewIndexBuffer(uint32_t indexType)
{
    if (indexType == INDEX_TYPE_16)
        return new (std::nothrow) C3DObjectIndex16DX81(m_pWorldData);
    if (indexType == INDEX_TYPE_32)
        return new (std::nothrow) C3DObjectIndex32DX81(m_pWorldData);
    return nullptr;
}

C3DTexture* C3DEngineDX81::NewTexture() { return new (std::nothrow) C3DTextureDX81(m_pWorldData); }
C3DShader* C3DEngineDX81::NewShader() { return new (std::nothrow) C3DShaderDX81(m_pWorldData); }
C3DStencilShadow* C3DEngineDX81::NewStencilShadow() { return new (std::nothrow) C3DStencilShadowDX81(m_pWorldData); }

// Matches the creator slot of ModuleEntry. The engine's constructor writes to worldData at once,
// so it must not be null.
CWorldObject* Create3DModuleDX81(WorldData* worldData) { return new (std::nothrow) C3DEngineDX81(worldData); }

// Only fills in the table entry with the descriptor, creator and destroyer; the engine itself is
// made when the creator is called.
RESULT Register3DModuleDX81(CWorld* world)
{
    if (!world)
        return ERR_FAILED;
    ModuleEntry* entry = RegisterModule(MODULE_3D, world->m_pWorldData);
    if (!entry)
        return ERR_OUT_OF_MEMORY;
    *entry = ModuleEntry{&g_a3DModuleDescriptors[MODULE_ROW_DX81], &Create3DModuleDX81, &DestroyModule};
    return 0;
}
