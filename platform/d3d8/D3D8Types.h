// The Direct3D 8 types, constants and records the renderer is written with, under their Windows
// names and numbers. Only the values the program uses are declared, plus the defaults a device
// starts with. Records hold only the fields that are read or written.
#pragma once

#include <cstdint>

#include "platform/win32/WinTypes.h"

using HRESULT = int32_t;
using ULONG = uint32_t;
using INT = int32_t;
using FLOAT = float;
using D3DCOLOR = uint32_t; // ARGB in a little-endian dword: bytes B, G, R, A
using D3DFORMAT = uint32_t;

// Success is decided by the sign alone: D3D_OK and any other non-negative code count as success.
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The interface version a program hands to Direct3DCreate8.
inline constexpr UINT D3D_SDK_VERSION = 220;
inline constexpr UINT D3DADAPTER_DEFAULT = 0;

inline constexpr HRESULT D3D_OK = 0;
// The device is lost and cannot be reset yet; D3DERR_DEVICENOTRESET is the later stage, when Reset
// may be called. The cast is needed because the literal does not fit a signed 32-bit value; its
// top bit makes the result negative, which is what FAILED tests.
inline constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
inline constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
inline constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
inline constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);

// Device types and creation behaviours.
inline constexpr DWORD D3DDEVTYPE_HAL = 1;
// The reference rasteriser, which runs in software and is far slower than HAL.
inline constexpr DWORD D3DDEVTYPE_REF = 2;
// Without this flag, Direct3D 8 may switch the x87 unit to single precision for the calling
// thread, which changes the results of double arithmetic elsewhere in the program.
inline constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x2;
inline constexpr DWORD D3DCREATE_MULTITHREADED = 0x4;
// Software, hardware and mixed vertex processing exclude one another: device creation takes
// exactly one of the three, combined with the other behaviour flags.
inline constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
inline constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

// Formats.
inline constexpr D3DFORMAT D3DFMT_UNKNOWN = 0;
// Format names list channels from the highest bit down, so in little-endian memory the bytes run
// backwards: B, G, R here, three bytes a pixel, and B, G, R, A for A8R8G8B8.
inline constexpr D3DFORMAT D3DFMT_R8G8B8 = 20;
inline constexpr D3DFORMAT D3DFMT_A8R8G8B8 = 21;
inline constexpr D3DFORMAT D3DFMT_X8R8G8B8 = 22;
inline constexpr D3DFORMAT D3DFMT_R5G6B5 = 23;
// The top bit is unused; D3DFMT_A1R5G5B5 has the same layout but reads that bit as alpha.
inline constexpr D3DFORMAT D3DFMT_X1R5G5B5 = 24;
inline constexpr D3DFORMAT D3DFMT_A1R5G5B5 = 25;
inline constexpr D3DFORMAT D3DFMT_A4R4G4B4 = 26;
inline constexpr D3DFORMAT D3DFMT_A8 = 28;
inline constexpr D3DFORMAT D3DFMT_L8 = 50;
// Sixteen bits with alpha in the high byte, so luminance comes first in memory.
inline constexpr D3DFORMAT D3DFMT_A8L8 = 51;
inline constexpr D3DFORMAT D3DFMT_D24S8 = 75;
// Two bytes an index, four for INDEX32; a buffer offset is the index number times that size.
inline constexpr D3DFORMAT D3DFMT_INDEX16 = 101;
inline constexpr D3DFORMAT D3DFMT_INDEX32 = 102;

// Pools, usages and lock flags.
inline constexpr DWORD D3DPOOL_DEFAULT = 0;
// Managed resources keep a system-memory copy and survive a device reset, whereas those in
// D3DPOOL_DEFAULT must be released before Reset and created again.
inline constexpr DWORD D3DPOOL_MANAGED = 1;
inline constexpr DWORD D3DPOOL_SYSTEMMEM = 2;
inline constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
// Direct3D requires this usage on a buffer that is locked with NOOVERWRITE or DISCARD.
inline constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;
inline constexpr DWORD D3DLOCK_READONLY = 0x10;
inline constexpr DWORD D3DLOCK_NOSYSLOCK = 0x800;
// The caller's promise to leave alone data that earlier draws may still read, so the lock need not
// wait. A streaming buffer appends with this flag and switches to DISCARD when full.
inline constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
// Gives up the whole old content, so everything a later draw reads has to be written again.
inline constexpr DWORD D3DLOCK_DISCARD = 0x2000;

// Present parameters.
inline constexpr DWORD D3DSWAPEFFECT_DISCARD = 1;
// Unlike DISCARD, which leaves the back buffer undefined after Present, FLIP cycles through the
// buffers in order.
inline constexpr DWORD D3DSWAPEFFECT_FLIP = 2;
inline constexpr DWORD D3DSWAPEFFECT_COPY = 3;
inline constexpr DWORD D3DSWAPEFFECT_COPY_VSYNC = 4;
inline constexpr DWORD D3DPRESENT_INTERVAL_DEFAULT = 0;
inline constexpr DWORD D3DPRESENT_INTERVAL_ONE = 1;
// Presents without waiting for the vertical retrace, so tearing can show.
inline constexpr DWORD D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
inline constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 1;

// The clear flags are separate bits and combine: 7 clears colour, depth and stencil in one call.
inline constexpr DWORD D3DCLEAR_TARGET = 1;
inline constexpr DWORD D3DCLEAR_ZBUFFER = 2;
inline constexpr DWORD D3DCLEAR_STENCIL = 4;

inline constexpr DWORD D3DSGR_NO_CALIBRATION = 0;

// Primitives.
inline constexpr DWORD D3DPT_POINTLIST = 1;
// Lists use separate vertices for each primitive, while strips and fans share them;
// VerticesForPrimitives turns these numbers into vertex counts.
inline constexpr DWORD D3DPT_LINELIST = 2;
inline constexpr DWORD D3DPT_LINESTRIP = 3;
inline constexpr DWORD D3DPT_TRIANGLELIST = 4;
inline constexpr DWORD D3DPT_TRIANGLESTRIP = 5;
inline constexpr DWORD D3DPT_TRIANGLEFAN = 6;

// Transforms.
inline constexpr DWORD D3DTS_VIEW = 2;
inline constexpr DWORD D3DTS_PROJECTION = 3;
// Stage n uses D3DTS_TEXTURE0 + n, so the eight stages take 16 to 23.
inline constexpr DWORD D3DTS_TEXTURE0 = 16;
// Lies outside 0..255, so a table indexed by transform number needs more than 256 entries to hold
// it.
inline constexpr DWORD D3DTS_WORLD = 256;

// Lights.
inline constexpr DWORD D3DLIGHT_POINT = 1;
inline constexpr DWORD D3DLIGHT_SPOT = 2;
inline constexpr DWORD D3DLIGHT_DIRECTIONAL = 3;

// Flexible vertex format bits.
inline constexpr DWORD D3DFVF_XYZ = 0x2;
// Vertices already in screen space, carrying the reciprocal of w as a fourth float; they skip
// transformation and lighting.
inline constexpr DWORD D3DFVF_XYZRHW = 0x4;
// Covers a number, not separate flags: compare the masked value with XYZ or XYZRHW, since other
// numbers in the field stand for blend-weight formats.
inline constexpr DWORD D3DFVF_POSITION_MASK = 0xE;
inline constexpr DWORD D3DFVF_NORMAL = 0x10;
inline constexpr DWORD D3DFVF_DIFFUSE = 0x40;
inline constexpr DWORD D3DFVF_SPECULAR = 0x80;
// The set count sits in bits 8 to 11: D3DFVF_TEX2 is 0x200, and shifting it right by 8 gives 2.
inline constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
inline constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
inline constexpr DWORD D3DFVF_TEX1 = 0x100;
inline constexpr DWORD D3DFVF_TEX2 = 0x200;

// Render states.
inline constexpr DWORD D3DRS_ZENABLE = 7;
inline constexpr DWORD D3DRS_FILLMODE = 8;
inline constexpr DWORD D3DRS_SHADEMODE = 9;
inline constexpr DWORD D3DRS_ZWRITEENABLE = 14;
inline constexpr DWORD D3DRS_ALPHATESTENABLE = 15;
inline constexpr DWORD D3DRS_LASTPIXEL = 16;
inline constexpr DWORD D3DRS_SRCBLEND = 19;
inline constexpr DWORD D3DRS_DESTBLEND = 20;
inline constexpr DWORD D3DRS_CULLMODE = 22;
inline constexpr DWORD D3DRS_ZFUNC = 23;
inline constexpr DWORD D3DRS_ALPHAREF = 24;
inline constexpr DWORD D3DRS_ALPHAFUNC = 25;
inline constexpr DWORD D3DRS_DITHERENABLE = 26;
inline constexpr DWORD D3DRS_ALPHABLENDENABLE = 27;
inline constexpr DWORD D3DRS_FOGENABLE = 28;
inline constexpr DWORD D3DRS_SPECULARENABLE = 29;
inline constexpr DWORD D3DRS_FOGCOLOR = 34;
inline constexpr DWORD D3DRS_FOGTABLEMODE = 35;
// FOGSTART, FOGEND and FOGDENSITY take the bits of a float. The integer 1 would be read as a tiny
// denormal; 1.0f has to be passed as 0x3F800000.
inline constexpr DWORD D3DRS_FOGSTART = 36;
inline constexpr DWORD D3DRS_FOGEND = 37;
inline constexpr DWORD D3DRS_FOGDENSITY = 38;
inline constexpr DWORD D3DRS_RANGEFOGENABLE = 48;
inline constexpr DWORD D3DRS_STENCILENABLE = 52;
inline constexpr DWORD D3DRS_STENCILFAIL = 53;
inline constexpr DWORD D3DRS_STENCILZFAIL = 54;
inline constexpr DWORD D3DRS_STENCILPASS = 55;
inline constexpr DWORD D3DRS_STENCILFUNC = 56;
inline constexpr DWORD D3DRS_STENCILREF = 57;
inline constexpr DWORD D3DRS_STENCILMASK = 58;
inline constexpr DWORD D3DRS_STENCILWRITEMASK = 59;
inline constexpr DWORD D3DRS_TEXTUREFACTOR = 60;
// One state per texture-coordinate set in consecutive numbers, so set n is D3DRS_WRAP0 + n, up to
// 135.
inline constexpr DWORD D3DRS_WRAP0 = 128;
inline constexpr DWORD D3DRS_WRAP7 = 135;
inline constexpr DWORD D3DRS_CLIPPING = 136;
inline constexpr DWORD D3DRS_LIGHTING = 137;
inline constexpr DWORD D3DRS_AMBIENT = 139;
inline constexpr DWORD D3DRS_FOGVERTEXMODE = 140;
inline constexpr DWORD D3DRS_COLORVERTEX = 141;
inline constexpr DWORD D3DRS_LOCALVIEWER = 142;
inline constexpr DWORD D3DRS_NORMALIZENORMALS = 143;
inline constexpr DWORD D3DRS_DIFFUSEMATERIALSOURCE = 145;
inline constexpr DWORD D3DRS_SPECULARMATERIALSOURCE = 146;
inline constexpr DWORD D3DRS_AMBIENTMATERIALSOURCE = 147;
inline constexpr DWORD D3DRS_EMISSIVEMATERIALSOURCE = 148;
inline constexpr DWORD D3DRS_VERTEXBLEND = 151;
inline constexpr DWORD D3DRS_CLIPPLANEENABLE = 152;
inline constexpr DWORD D3DRS_POINTSIZE = 154;
inline constexpr DWORD D3DRS_POINTSIZE_MIN = 155;
inline constexpr DWORD D3DRS_POINTSPRITEENABLE = 156;
inline constexpr DWORD D3DRS_POINTSCALEENABLE = 157;
inline constexpr DWORD D3DRS_POINTSCALE_A = 158;
inline constexpr DWORD D3DRS_POINTSCALE_B = 159;
inline constexpr DWORD D3DRS_POINTSCALE_C = 160;
inline constexpr DWORD D3DRS_POINTSIZE_MAX = 166;
inline constexpr DWORD D3DRS_INDEXEDVERTEXBLENDENABLE = 167;
// A mask with one bit each for red, green, blue and alpha, from 1 to 8; 0xF writes all four.
inline constexpr DWORD D3DRS_COLORWRITEENABLE = 168;
// The highest render state declared here, well inside the 256 slots of the state arrays.
inline constexpr DWORD D3DRS_BLENDOP = 171;

inline constexpr DWORD D3DZB_FALSE = 0;
inline constexpr DWORD D3DZB_TRUE = 1;
inline constexpr DWORD D3DFILL_POINT = 1;
inline constexpr DWORD D3DFILL_WIREFRAME = 2;
inline constexpr DWORD D3DFILL_SOLID = 3;
inline constexpr DWORD D3DSHADE_FLAT = 1;
inline constexpr DWORD D3DSHADE_GOURAUD = 2;
inline constexpr DWORD D3DBLEND_ZERO = 1;
inline constexpr DWORD D3DBLEND_ONE = 2;
inline constexpr DWORD D3DBLEND_SRCALPHA = 5;
inline constexpr DWORD D3DBLEND_INVSRCALPHA = 6;
inline constexpr DWORD D3DBLEND_DESTCOLOR = 9;
inline constexpr DWORD D3DBLEND_BOTHINVSRCALPHA = 13;
inline constexpr DWORD D3DBLENDOP_ADD = 1;
inline constexpr DWORD D3DBLENDOP_MAX = 5;
// The cull values start at 1, so 0 is none of them; CheckRenderState stores it as NONE.
inline constexpr DWORD D3DCULL_NONE = 1;
inline constexpr DWORD D3DCULL_CW = 2;
// The creation default: triangles that appear counter-clockwise on screen are dropped, so front
// faces are wound clockwise.
inline constexpr DWORD D3DCULL_CCW = 3;
inline constexpr DWORD D3DCMP_NEVER = 1;
inline constexpr DWORD D3DCMP_LESS = 2;
inline constexpr DWORD D3DCMP_EQUAL = 3;
// The new value stands on the left of the comparison. As the default depth test it passes equal
// depths, so a second pass over the same geometry still draws.
inline constexpr DWORD D3DCMP_LESSEQUAL = 4;
inline constexpr DWORD D3DCMP_GREATER = 5;
inline constexpr DWORD D3DCMP_NOTEQUAL = 6;
inline constexpr DWORD D3DCMP_GREATEREQUAL = 7;
inline constexpr DWORD D3DCMP_ALWAYS = 8;
inline constexpr DWORD D3DSTENCILOP_KEEP = 1;
inline constexpr DWORD D3DSTENCILOP_ZERO = 2;
inline constexpr DWORD D3DSTENCILOP_REPLACE = 3;
// INCRSAT and DECRSAT stop at the ends of the stencil range, while INCR and DECR wrap round.
inline constexpr DWORD D3DSTENCILOP_INCRSAT = 4;
inline constexpr DWORD D3DSTENCILOP_DECRSAT = 5;
inline constexpr DWORD D3DSTENCILOP_INVERT = 6;
inline constexpr DWORD D3DSTENCILOP_INCR = 7;
inline constexpr DWORD D3DSTENCILOP_DECR = 8;
inline constexpr DWORD D3DFOG_NONE = 0;
inline constexpr DWORD D3DFOG_LINEAR = 3;
inline constexpr DWORD D3DMCS_MATERIAL = 0;
inline constexpr DWORD D3DMCS_COLOR1 = 1;
inline constexpr DWORD D3DMCS_COLOR2 = 2;

// Texture-stage states.
inline constexpr DWORD D3DTSS_COLOROP = 1;
inline constexpr DWORD D3DTSS_COLORARG1 = 2;
inline constexpr DWORD D3DTSS_COLORARG2 = 3;
inline constexpr DWORD D3DTSS_ALPHAOP = 4;
inline constexpr DWORD D3DTSS_ALPHAARG1 = 5;
inline constexpr DWORD D3DTSS_ALPHAARG2 = 6;
inline constexpr DWORD D3DTSS_TEXCOORDINDEX = 11;
inline constexpr DWORD D3DTSS_ADDRESSU = 13;
inline constexpr DWORD D3DTSS_ADDRESSV = 14;
inline constexpr DWORD D3DTSS_MAGFILTER = 16;
inline constexpr DWORD D3DTSS_MINFILTER = 17;
inline constexpr DWORD D3DTSS_MIPFILTER = 18;
inline constexpr DWORD D3DTSS_MAXANISOTROPY = 21;
inline constexpr DWORD D3DTSS_TEXTURETRANSFORMFLAGS = 24;
inline constexpr DWORD D3DTSS_ADDRESSW = 25;
inline constexpr DWORD D3DTSS_COLORARG0 = 26;
inline constexpr DWORD D3DTSS_ALPHAARG0 = 27;
// The highest stage state; kD3D8StageStateCount is 29 so that this number can still be used as an
// index.
inline constexpr DWORD D3DTSS_RESULTARG = 28;

inline constexpr DWORD D3DTOP_DISABLE = 1;
inline constexpr DWORD D3DTOP_SELECTARG1 = 2;
inline constexpr DWORD D3DTOP_SELECTARG2 = 3;
inline constexpr DWORD D3DTOP_MODULATE = 4;
// Doubles the product, so two inputs of 0.5 give 0.5 instead of 0.25; MODULATE4X multiplies it by
// four.
inline constexpr DWORD D3DTOP_MODULATE2X = 5;
inline constexpr DWORD D3DTOP_MODULATE4X = 6;
inline constexpr DWORD D3DTOP_ADD = 7;
// Computes arg0 + arg1 * arg2, which is why StageOpUsesArgument reports argument 0 as read.
inline constexpr DWORD D3DTOP_MULTIPLYADD = 25;
// Blends by argument 0: arg0 * arg1 + (1 - arg0) * arg2.
inline constexpr DWORD D3DTOP_LERP = 26;

// An argument is a selector in the low four bits with modifier bits above it: 0x32 is TEXTURE with
// ALPHAREPLICATE and COMPLEMENT.
inline constexpr DWORD D3DTA_SELECTMASK = 0xF;
inline constexpr DWORD D3DTA_DIFFUSE = 0;
inline constexpr DWORD D3DTA_CURRENT = 1;
inline constexpr DWORD D3DTA_TEXTURE = 2;
inline constexpr DWORD D3DTA_TFACTOR = 3;
inline constexpr DWORD D3DTA_SPECULAR = 4;
inline constexpr DWORD D3DTA_TEMP = 5;
// Reads 1 - x in place of x.
inline constexpr DWORD D3DTA_COMPLEMENT = 0x10;
inline constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;

inline constexpr DWORD D3DTTFF_DISABLE = 0;
inline constexpr DWORD D3DTTFF_COUNT2 = 2;

inline constexpr DWORD D3DTADDRESS_WRAP = 1;
inline constexpr DWORD D3DTADDRESS_MIRROR = 2;
inline constexpr DWORD D3DTADDRESS_CLAMP = 3;
inline constexpr DWORD D3DTADDRESS_BORDER = 4;
inline constexpr DWORD D3DTEXF_NONE = 0;
inline constexpr DWORD D3DTEXF_POINT = 1;
inline constexpr DWORD D3DTEXF_LINEAR = 2;
// The highest filter value, and the upper end of the range accepted for the three filter states.
inline constexpr DWORD D3DTEXF_ANISOTROPIC = 3;

// Caps bits.
inline constexpr DWORD D3DPRASTERCAPS_FOGVERTEX = 0x80;
inline constexpr DWORD D3DPRASTERCAPS_FOGTABLE = 0x100;
inline constexpr DWORD D3DPRASTERCAPS_WFOG = 0x100000;
inline constexpr DWORD D3DPRASTERCAPS_ZFOG = 0x200000;
// Each stencil capability is 1 << (op - 1) for the matching D3DSTENCILOP value: INVERT is 6, so
// its bit is 0x20.
inline constexpr DWORD D3DSTENCILCAPS_KEEP = 0x1;
inline constexpr DWORD D3DSTENCILCAPS_ZERO = 0x2;
inline constexpr DWORD D3DSTENCILCAPS_REPLACE = 0x4;
inline constexpr DWORD D3DSTENCILCAPS_INCRSAT = 0x8;
inline constexpr DWORD D3DSTENCILCAPS_DECRSAT = 0x10;
inline constexpr DWORD D3DSTENCILCAPS_INVERT = 0x20;
inline constexpr DWORD D3DSTENCILCAPS_INCR = 0x40;
inline constexpr DWORD D3DSTENCILCAPS_DECR = 0x80;

// D3DX filters.
inline constexpr DWORD D3DX_FILTER_NONE = 1;
inline constexpr DWORD D3DX_FILTER_POINT = 2;
inline constexpr DWORD D3DX_FILTER_LINEAR = 3;
inline constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
inline constexpr DWORD D3DX_FILTER_BOX = 5;
// A flag to be combined with one of the filter numbers above, not a filter of its own.
inline constexpr DWORD D3DX_FILTER_DITHER = 0x80000;

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

// In windowed mode, a back buffer width or height of 0 takes the size of the window's client area.
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    DWORD MultiSampleType;
    DWORD SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    // Has meaning only while EnableAutoDepthStencil is nonzero.
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT FullScreen_PresentationInterval;
};

// Carries a subset of the Windows fields, so its size and offsets differ from the system's
// D3DCAPS8 and it cannot stand in for that record in memory.
struct D3DCAPS8 {
    DWORD DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps2;
    DWORD PresentationIntervals;
    DWORD RasterCaps;
    DWORD ZCmpCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD AlphaCmpCaps;
    DWORD TextureCaps;
    DWORD TextureFilterCaps;
    DWORD TextureAddressCaps;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxAnisotropy;
    DWORD StencilCaps;
    DWORD TextureOpCaps;
    // How many combiner stages a cascade may have; MaxSimultaneousTextures separately limits how
    // many of them can have a texture.
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    DWORD MaxActiveLights;
    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
    DWORD MaxStreams;
    DWORD MaxStreamStride;
    DWORD PixelShaderVersion;
    FLOAT MaxPointSize;
};

// Shared with the DirectSound layer, which guards it the same way.
#ifndef D3DVECTOR_DEFINED
#define D3DVECTOR_DEFINED
struct D3DVECTOR {
    float x;
    float y;
    float z;
};
#endif

// Floats in the order r, g, b, a, unlike the packed D3DCOLOR, whose highest byte is alpha.
struct D3DCOLORVALUE {
    FLOAT r;
    FLOAT g;
    FLOAT b;
    FLOAT a;
};

struct D3DLIGHT8 {
    DWORD Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    FLOAT Range;
    FLOAT Falloff;
    // At distance d the light is scaled by 1 / (Attenuation0 + Attenuation1 * d + Attenuation2 * d
    // * d); with 1, 0, 0 it does not fade before Range cuts it off.
    FLOAT Attenuation0;
    FLOAT Attenuation1;
    FLOAT Attenuation2;
    // Full cone angles in radians, for spot lights only: Theta bounds the fully lit inner cone and
    // Phi the outer edge, with Falloff shaping the change between them.
    FLOAT Theta;
    FLOAT Phi;
};

struct D3DMATERIAL8 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    FLOAT Power;
};
// Four colours of 16 bytes and one float make 68, so this fails if a field is added or padding
// appears.
static_assert(sizeof(D3DMATERIAL8) == 68);

struct D3DVIEWPORT8 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    // The depth range that clip-space z is mapped to, within 0..1; ClampViewportDepth brings a
    // value into it.
    FLOAT MinZ;
    FLOAT MaxZ;
};

// One 16-bit output level for each of the 256 input levels of a channel.
struct D3DGAMMARAMP {
    WORD red[256];
    WORD green[256];
    WORD blue[256];
};

struct D3DLOCKED_RECT {
    // The distance in bytes from one row to the next, which can exceed width times pixel size;
    // step by it, not by the width.
    INT Pitch;
    void* pBits;
};

// Row-major, row vectors: clip = v * World * View * Projection.
struct D3DMATRIX {
    // Indexed as m[row][column]. With row vectors, the translation sits in the last row, m[3][0]
    // to m[3][2].
    FLOAT m[4][4];
};
static_assert(sizeof(D3DMATRIX) == 64);
