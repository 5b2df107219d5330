// What the frame being drawn holds at a pixel, read back through either renderer module before the
// frame is presented; for the tests that draw on the X display.
#pragma once

#include <GL/glew.h>

#include <cstdint>

#include "engine/d3d8/3DEngineDX81.h"
#include "platform/d3d8/D3DX8.h"

struct FramePixel {
    int r, g, b;
};

// Through OpenGL, whose rows count from the bottom: y counts from the top of a frame of that height.
inline FramePixel ReadGLPixel(int x, int y, int height)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

// From the Direct3D 8 module's back buffer, y from the top; all -1 when it cannot be locked.
inline FramePixel ReadD3D8Pixel(C3DEngineDX81& engine, int x, int y)
{
    IDirect3DSurface8* back = nullptr;
    FramePixel pixel{-1, -1, -1};
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(engine.m_Device.m_pDevice->GetRenderTarget(&back)) &&
        SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        const UINT size = D3DXBytesPerTexel(back->Format());
        const auto* at = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * int(size);
        const D3DCOLOR c = D3DXReadTexel(back->Format(), at);
        pixel = FramePixel{int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
        back->UnlockRect();
    }
    if (back)
        back->Release();
    return pixel;
}
