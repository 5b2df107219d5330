// The present parameters the layer's tests create and reset devices with.
#pragma once

#include "platform/d3d8/D3D8Device.h"

inline constexpr DWORD kD3D8TestWindowedStyle = 0x06CA0000;
inline constexpr DWORD kD3D8TestFullscreenStyle = 0x96080000;

// A lockable X8R8G8B8 back buffer with a D24S8 depth-stencil; full screen presents at the given interval.
inline D3DPRESENT_PARAMETERS D3D8TestParameters(HWND window, bool windowed, UINT width, UINT height,
                                                DWORD fullScreenInterval)
{
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = windowed ? 1 : 0;
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.FullScreen_PresentationInterval = windowed ? 0 : fullScreenInterval;
    return p;
}
