// The WGL and GDI calls of the OpenGL renderer: device contexts, the pixel format, palettes, the
// rendering context, the buffer swap, and the extension loader, over an SDL2 GL context.
//
// Where they differ from what they stand in for:
// - SDL fixes a window's visual when the window is made, so every window of the layer is created
//   GL-capable with RGBA 8-8-8-8, depth 24, stencil 8 and double buffering in a compatibility
//   profile; wglCreateContext falls back to depth 24 without stencil, then depth 16, before it
//   fails. ChoosePixelFormat only records the request and answers format 1; SetPixelFormat
//   succeeds when the window's visual meets the request's essentials (RGBA, double buffer,
//   depth >= 16, stencil >= 8); DescribePixelFormat reports what the context really has;
// - no visual needs a palette, so the palette calls are stubs that answer 0 or null;
// - a device context is the window handle itself; ReleaseDC answers 1;
// - wglMakeCurrent moves the same context onto a re-created window (the full-screen switch);
// - a letterboxed full-screen window gets a frame buffer of the program's size as its drawing
//   target; SwapBuffers scales it into the letterbox before the swap;
// - SwapBuffers paces to 60 Hz while a swap interval is asked for, since neither Xvfb nor the
//   offscreen driver waits at the swap; behind a swap that does wait the pacing finds the period
//   already over;
// - GLEW 2 has no multi-context form: WglInitExtensions loads the entry points once for the
//   process, after a context is current.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/win32/WinTypes.h"

struct HDC__;
using HDC = HDC__*;
struct HGLRC__;
using HGLRC = HGLRC__*;
struct HPALETTE__;
using HPALETTE = HPALETTE__*;

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift, cAlphaBits, cAlphaShift;
    BYTE cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask, dwVisibleMask, dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

inline constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
inline constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
inline constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
inline constexpr DWORD PFD_NEED_PALETTE = 0x00000080;
inline constexpr DWORD PFD_STEREO_DONTCARE = 0x80000000;
inline constexpr BYTE PFD_TYPE_RGBA = 0;
inline constexpr BYTE PFD_TYPE_COLORINDEX = 1;
inline constexpr BYTE PFD_MAIN_PLANE = 0;

struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
inline constexpr BYTE PC_NOCOLLAPSE = 4;

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* request);
BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* request);
int DescribePixelFormat(HDC hdc, int format, UINT size, PIXELFORMATDESCRIPTOR* out);

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries);
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC hdc);
BOOL DeleteObject(HGDIOBJ object);

HGLRC wglCreateContext(HDC hdc);
BOOL wglMakeCurrent(HDC hdc, HGLRC context);
BOOL wglDeleteContext(HGLRC context);
BOOL SwapBuffers(HDC hdc);

// Makes the SDL context of a window (SDL_GL_CreateContext when null); wglCreateContext calls it once
// per step of its format fallback, with that step's depth and stencil sizes already set as SDL
// attributes. Tests use it to refuse steps.
using WglContextMaker = void* (*)(void* nativeWindow, int depth, int stencil);
void WglSetContextMaker(WglContextMaker maker);

// Tests only: called in SwapBuffers once the frame is in the window's frame buffer and before the
// swap, with that frame buffer bound for reading and its drawable size; null for none.
using WglPresentProbe = std::function<void(int drawableWidth, int drawableHeight)>;
void WglSetPresentProbe(WglPresentProbe probe);

// Asks for a swap interval (1 = wait for the display); the pacing of SwapBuffers follows it.
void WglSetSwapInterval(int interval);

// Loads the GL extension entry points for the current context; true when they are usable. Under
// EGL, GLEW's GLX step answers "no GLX display" although the GL entry points are loaded: that
// counts as success, because the renderer needs nothing of GLX.
bool WglInitExtensions();

// Loads GLEW's entry points for the current context, whoever made it (the Direct3D 8 layer shares
// this); the EGL answer above counts as success.
bool WglLoadEntryPoints();

// The GL_VERSION text of the current context; empty when no context is current.
const char* WglGetVersionString();

// Holds a frame to one display period when the swap does not wait for the display: call Pace after
// each swap. Behind a swap that does wait it finds the period already over.
class WglFramePacer {
public:
    WglFramePacer() = default;
    explicit WglFramePacer(std::chrono::microseconds period) : m_period(period) {}
    void SetPeriod(std::chrono::microseconds period) { m_period = period; }
    void Restart() { m_last = std::chrono::steady_clock::now(); }
    void Pace();

private:
    std::chrono::microseconds m_period{16667};
    std::chrono::steady_clock::time_point m_last{};
};
