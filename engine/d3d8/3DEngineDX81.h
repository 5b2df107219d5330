// The Direct3D 8 renderer module: the device with its creation fallbacks and present parameters,
// lost-device recovery, the two world lights and the fog, the frame brackets, and the factories
// of the Direct3D 8 resource classes.
#pragma once

#include <cstdint>

#include "engine/render/3DEnginePrivate.h"
#include "platform/d3d8/D3D8Device.h"

// The device record every Direct3D 8 resource finds through WorldData::m_p3DDevice.
struct C3DDeviceDX81 {
    HWND m_hWnd;
    DWORD m_dwBehavior;   // behaviour flags of the last creation attempt
    uint8_t m_bReference; // 1 once the reference device is tried
    IDirect3D8* m_pD3D;
    D3DDISPLAYMODE m_DesktopMode;
    D3DPRESENT_PARAMETERS m_PresentParams;
    D3DCAPS8 m_Caps;
    IDirect3DDevice8* m_pDevice;
    D3DLIGHT8 m_aLights[2];
    uint8_t m_bTableFog;
    uint8_t m_bFogVertex;
    uint8_t m_bWFog;
    uint8_t m_bZFog;
};

// The device of the module that published this record; null when there is none.
IDirect3DDevice8* DeviceDX81(const WorldData* worldData);

// Present parameters for a back buffer of this size on this window.
D3DPRESENT_PARAMETERS MakePresentParametersDX81(HWND hWnd, uint32_t width, uint32_t height, bool fullscreen,
                                                uint8_t colorDepth, bool vsync, D3DFORMAT desktopFormat);

// How the module waits while its device is lost; tests replace it (null restores Sleep).
using DX81SleepFunc = void (*)(uint32_t milliseconds);
void SetDX81SleepFunction(DX81SleepFunc sleep);

class C3DEngineDX81 : public C3DEnginePrivate {
public:
    explicit C3DEngineDX81(WorldData* worldData);
    ~C3DEngineDX81() override;

    RESULT Load(HWND hWnd) override;
    RESULT Unload() override;
    RESULT SetVideoMode(HWND hWnd, uint16_t width, uint16_t height, bool fullscreen, uint8_t colorDepth,
                        bool resetResources) override;
    RESULT ReleaseVideoMode(bool resetResources) override;
    RESULT SetLight(int32_t index) override;
    // Point sprites are set per mesh.
    RESULT PointSpriteInit() override { return 0; }
    RESULT FogingInit() override;
    RESULT BeginRender() override;
    RESULT EndRender() override;
    void Clear() override;
    // 0 when the stencil operations of the shadows are all there (INCRSAT is not needed).
    RESULT CheckCaps() override;
    virtual RESULT OnDeviceError(HRESULT hr);

    C3DDeviceDX81 m_Device;

protected:
    C3DObject* NewObject(uint32_t createFlags) override;
    C3DObjectIndex* NewIndexBuffer(uint32_t indexType) override;
    C3DTexture* NewTexture() override;
    C3DShader* NewShader() override;
    C3DStencilShadow* NewStencilShadow() override;

private:
    RESULT Fail(RESULT error);
    // Four behaviours on one device type; the first device that is also cooperative wins.
    bool CreateDevice(DWORD deviceType);
    void ReleaseDevice();
};

// A new C3DEngineDX81 on the world data; null without memory.
CWorldObject* Create3DModuleDX81(WorldData* worldData);
// Registers the 3D row "DirectX 8.1" with its factory.
RESULT Register3DModuleDX81(CWorld* world);
