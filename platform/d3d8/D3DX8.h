// The D3DX8 subset the renderer calls: texture creation, surface copies with format conversion and
// resampling, and the shader assembler's entry points; plus the texel conversions they rest on.
//
// Where they differ from what they stand in for:
// - D3DXCreateTexture makes exactly the size asked for (no power-of-two rounding) with one level;
// - D3DXLoadSurfaceFromSurface resamples with an area-weighted box filter for every filter but
//   POINT (nearest texel); dithering is a no-op, conversions to fewer bits round to nearest;
//   palettes are not supported; a non-zero colour key turns matching texels transparent black;
//   a copy of the back buffer into a texture of the same device and size, both of 8-bit channels,
//   without a colour key, is made by the back end on the graphics card when it can;
// - luminance is 0.2126 R + 0.7152 G + 0.0722 B;
// - the assembler takes pixel shaders only (D3DXShaderAssembler.h has what it takes); it returns
//   no constant declarations, ignores the flags, and gives D3DERR_INVALIDCALL for a null source or
//   a file it cannot read, D3DXERR_INVALIDDATA with the error text for text it refuses.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d8/D3DXShaderAssembler.h"

#include "platform/d3d8/D3D8Resource.h"
#include "platform/d3d8/D3D8Types.h"

class IDirect3DDevice8;

// 0 for formats that hold no colour texels.
UINT D3DXBytesPerTexel(D3DFORMAT format);
// As ARGB; channels the format lacks read as 255 (alpha) or 0.
D3DCOLOR D3DXReadTexel(D3DFORMAT format, const uint8_t* texel);
void D3DXWriteTexel(D3DFORMAT format, D3DCOLOR color, uint8_t* texel);

// Area-weighted box resampling of ARGB pictures, rows top-down and tightly packed.
void D3DXResampleBox(const D3DCOLOR* source, UINT sourceWidth, UINT sourceHeight, D3DCOLOR* target, UINT targetWidth,
                     UINT targetHeight);

HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, DWORD pool, IDirect3DTexture8** texture);

// Rectangles may be null for the whole surface; palettes must be null.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* target, const void* targetPalette, const RECT* targetRect,
                                   IDirect3DSurface8* source, const void* sourcePalette, const RECT* sourceRect,
                                   DWORD filter, D3DCOLOR colorKey);

class ID3DXBuffer : public D3D8Unknown {
public:
    explicit ID3DXBuffer(UINT size) : m_bytes(size) {}
    void* GetBufferPointer() { return m_bytes.data(); }
    DWORD GetBufferSize() const { return static_cast<DWORD>(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};
using LPD3DXBUFFER = ID3DXBuffer*;

HRESULT D3DXAssembleShader(const void* sourceData, UINT sourceLength, DWORD flags, ID3DXBuffer** constants,
                           ID3DXBuffer** compiledShader, ID3DXBuffer** errors);
HRESULT D3DXAssembleShaderFromFileW(const char16_t* sourceFile, DWORD flags, ID3DXBuffer** constants,
                                    ID3DXBuffer** compiledShader, ID3DXBuffer** errors);
