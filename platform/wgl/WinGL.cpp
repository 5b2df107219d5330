#include "platform/wgl/WinGL.h"

#include <GL/glew.h>
#include <SDL.h>

#include <chrono>
#include <thread>
#include <utility>

#include "platform/win32/WinNative.h"
#include "platform/win32/WinWindow.h"

namespace {

// The one context of the program and the window it is current on.
struct ContextState {
    SDL_GLContext context = nullptr;
    HWND window = nullptr;
    bool extensionsLoaded = false;
    bool extensionsUsable = false;
    // The letterbox target of a full-screen window.
    GLuint frameBuffer = 0;
    GLuint colorBuffer = 0;
    GLuint depthStencilBuffer = 0;
    int targetWidth = 0;
    int targetHeight = 0;
    // Pacing.
    int swapInterval = 0;
    WglFramePacer pacer;
};
ContextState g_state;
WglContextMaker g_contextMaker = nullptr;
WglPresentProbe g_presentProbe;

HWND WindowOf(HDC hdc) { return reinterpret_cast<HWND>(hdc); }

SDL_Window* NativeOf(HDC hdc) { return hdc ? GetNativeWindow(WindowOf(hdc)) : nullptr; }

// What the visual has: SDL answers from the current context; before there is one, from the
// attributes the window layer made every window with.
int Attribute(SDL_GLattr attribute)
{
    int value = 0;
    if (SDL_GL_GetCurrentContext() && SDL_GL_GetAttribute(attribute, &value) == 0)
        return value;
    switch (attribute) {
    case SDL_GL_RED_SIZE:
    case SDL_GL_GREEN_SIZE:
    case SDL_GL_BLUE_SIZE:
        return 8;
    case SDL_GL_DEPTH_SIZE:
        return 24;
    case SDL_GL_STENCIL_SIZE:
        return 8;
    case SDL_GL_DOUBLEBUFFER:
        return 1;
    default:
        return 0;
    }
}

void DropTarget()
{
    if (g_state.frameBuffer && glDeleteFramebuffers) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &g_state.frameBuffer);
        glDeleteRenderbuffers(1, &g_state.colorBuffer);
        glDeleteRenderbuffers(1, &g_state.depthStencilBuffer);
    }
    g_state.frameBuffer = g_state.colorBuffer = g_state.depthStencilBuffer = 0;
    g_state.targetWidth = g_state.targetHeight = 0;
}

// A window whose picture is not the whole drawable draws into a target of the picture's size.
void UpdateTarget(HWND hwnd)
{
    SDL_Window* native = GetNativeWindow(hwnd);
    if (!native || !g_state.extensionsUsable || !glGenFramebuffers)
        return;
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(native, &drawableWidth, &drawableHeight);
    RECT client{};
    GetClientRect(hwnd, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0 || (width == drawableWidth && height == drawableHeight)) {
        DropTarget();
        return;
    }
    if (g_state.frameBuffer && width == g_state.targetWidth && height == g_state.targetHeight) {
        glBindFramebuffer(GL_FRAMEBUFFER, g_state.frameBuffer);
        return;
    }
    DropTarget();
    glGenFramebuffers(1, &g_state.frameBuffer);
    glGenRenderbuffers(1, &g_state.colorBuffer);
    glGenRenderbuffers(1, &g_state.depthStencilBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, g_state.colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, g_state.depthStencilBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, g_state.frameBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g_state.colorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g_state.depthStencilBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        DropTarget();
        return;
    }
    g_state.targetWidth = width;
    g_state.targetHeight = height;
}

void Pace()
{
    if (g_state.swapInterval <= 0)
        return;
    g_state.pacer.Pace();
}

} // namespace

HDC GetDC(HWND hwnd) { return IsWindow(hwnd) || GetNativeWindow(hwnd) ? reinterpret_cast<HDC>(hwnd) : nullptr; }

int ReleaseDC(HWND, HDC) { return 1; }

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* request)
{
    if (!request || !NativeOf(hdc))
        return 0;
    return (SDL_GetWindowFlags(NativeOf(hdc)) & SDL_WINDOW_OPENGL) ? 1 : 0;
}

BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* request)
{
    if (format != 1 || !request || !NativeOf(hdc))
        return 0;
    if (request->iPixelType != PFD_TYPE_RGBA)
        return 0;
    // The visual's attributes are the ones the layer made every window with.
    return Attribute(SDL_GL_DOUBLEBUFFER) >= ((request->dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0) &&
           Attribute(SDL_GL_DEPTH_SIZE) >= 16 && Attribute(SDL_GL_STENCIL_SIZE) >= (request->cStencilBits ? 8 : 0);
}

int DescribePixelFormat(HDC hdc, int format, UINT size, PIXELFORMATDESCRIPTOR* out)
{
    if (format != 1 || !NativeOf(hdc))
        return 0;
    if (out && size >= sizeof(PIXELFORMATDESCRIPTOR)) {
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (Attribute(SDL_GL_DOUBLEBUFFER) ? PFD_DOUBLEBUFFER : 0);
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cRedBits = static_cast<BYTE>(Attribute(SDL_GL_RED_SIZE));
        pfd.cGreenBits = static_cast<BYTE>(Attribute(SDL_GL_GREEN_SIZE));
        pfd.cBlueBits = static_cast<BYTE>(Attribute(SDL_GL_BLUE_SIZE));
        pfd.cAlphaBits = static_cast<BYTE>(Attribute(SDL_GL_ALPHA_SIZE));
        pfd.cRedShift = 16;
        pfd.cGreenShift = 8;
        pfd.cBlueShift = 0;
        pfd.cColorBits = static_cast<BYTE>(pfd.cRedBits + pfd.cGreenBits + pfd.cBlueBits + pfd.cAlphaBits);
        pfd.cDepthBits = static_cast<BYTE>(Attribute(SDL_GL_DEPTH_SIZE));
        pfd.cStencilBits = static_cast<BYTE>(Attribute(SDL_GL_STENCIL_SIZE));
        pfd.iLayerType = PFD_MAIN_PLANE;
        *out = pfd;
    }
    return 1; // the one format
}

UINT GetSystemPaletteEntries(HDC, UINT, UINT, PALETTEENTRY*) { return 0; }
HPALETTE CreatePalette(const LOGPALETTE*) { return nullptr; }
HPALETTE SelectPalette(HDC, HPALETTE, BOOL) { return nullptr; }
UINT RealizePalette(HDC) { return 0; }
BOOL DeleteObject(HGDIOBJ object) { return object ? 1 : 0; }

HGLRC wglCreateContext(HDC hdc)
{
    SDL_Window* native = NativeOf(hdc);
    if (!native || g_state.context)
        return nullptr;
    // The full request first, then without stencil, then a 16-bit depth buffer. SDL chooses the
    // context's format again from the attributes, while the window kept the visual it was made
    // with; the steps retry on the same window rather than re-creating it, which is enough where
    // the context's format is the one that failed. The attributes obtained stay set, so that a
    // window re-created for the full-screen switch gets the same format and can take the context
    // over.
    struct Step {
        int depth, stencil;
    };
    constexpr Step STEPS[] = {{24, 8}, {24, 0}, {16, 0}};
    SDL_GLContext context = nullptr;
    for (const Step& step : STEPS) {
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, step.depth);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, step.stencil);
        context = g_contextMaker ? static_cast<SDL_GLContext>(g_contextMaker(native, step.depth, step.stencil))
                                 : SDL_GL_CreateContext(native);
        if (context)
            break;
    }
    if (!context) {
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, STEPS[0].depth);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, STEPS[0].stencil);
        return nullptr;
    }
    g_state.context = context;
    g_state.window = WindowOf(hdc);
    return reinterpret_cast<HGLRC>(context);
}

BOOL wglMakeCurrent(HDC hdc, HGLRC context)
{
    if (!context) {
        if (g_state.context && g_state.window && GetNativeWindow(g_state.window))
            SDL_GL_MakeCurrent(GetNativeWindow(g_state.window), nullptr);
        return 1;
    }
    SDL_Window* native = NativeOf(hdc);
    if (!native || reinterpret_cast<SDL_GLContext>(context) != g_state.context)
        return 0;
    if (SDL_GL_MakeCurrent(native, g_state.context) != 0)
        return 0;
    g_state.window = WindowOf(hdc);
    UpdateTarget(g_state.window);
    return 1;
}

BOOL wglDeleteContext(HGLRC context)
{
    if (!context || reinterpret_cast<SDL_GLContext>(context) != g_state.context)
        return 0;
    if (SDL_GL_GetCurrentContext() == g_state.context)
        DropTarget();
    SDL_GL_DeleteContext(g_state.context);
    g_state = ContextState{};
    return 1;
}

BOOL SwapBuffers(HDC hdc)
{
    SDL_Window* native = NativeOf(hdc);
    if (!native || !g_state.context)
        return 0;
    if (g_state.frameBuffer) {
        int x = 0, y = 0, width = 0, height = 0;
        GetPresentRect(WindowOf(hdc), &x, &y, &width, &height);
        int drawableWidth = 0, drawableHeight = 0;
        SDL_GL_GetDrawableSize(native, &drawableWidth, &drawableHeight);
        GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g_state.frameBuffer);
        // GL counts rows from the bottom.
        const int bottom = drawableHeight - y - height;
        glBlitFramebuffer(0, 0, g_state.targetWidth, g_state.targetHeight, x, bottom, x + width, bottom + height,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        if (g_presentProbe) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            g_presentProbe(drawableWidth, drawableHeight);
        }
        SDL_GL_SwapWindow(native);
        glBindFramebuffer(GL_FRAMEBUFFER, g_state.frameBuffer);
        if (scissor)
            glEnable(GL_SCISSOR_TEST);
    } else {
        if (g_presentProbe) {
            int drawableWidth = 0, drawableHeight = 0;
            SDL_GL_GetDrawableSize(native, &drawableWidth, &drawableHeight);
            g_presentProbe(drawableWidth, drawableHeight);
        }
        SDL_GL_SwapWindow(native);
    }
    Pace();
    return 1;
}

void WglSetContextMaker(WglContextMaker maker) { g_contextMaker = maker; }

void WglSetPresentProbe(WglPresentProbe probe) { g_presentProbe = std::move(probe); }

void WglSetSwapInterval(int interval)
{
    g_state.swapInterval = interval;
    // Xvfb has no interval and the offscreen driver accepts one without waiting, so the pacing is
    // ours either way; behind a swap that does wait it finds the period already over.
    SDL_GL_SetSwapInterval(interval);
    g_state.pacer.Restart();
}

bool WglInitExtensions()
{
    if (!g_state.context || SDL_GL_GetCurrentContext() != g_state.context)
        return false;
    if (!g_state.extensionsLoaded) {
        g_state.extensionsLoaded = true;
        g_state.extensionsUsable = WglLoadEntryPoints();
        if (g_state.extensionsUsable)
            UpdateTarget(g_state.window);
    }
    return g_state.extensionsUsable;
}

bool WglLoadEntryPoints()
{
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // Under EGL the GLX step fails after the GL entry points were loaded; GL itself works.
    return result == GLEW_OK || (result == GLEW_ERROR_NO_GLX_DISPLAY && glGetString(GL_VERSION));
}

void WglFramePacer::Pace()
{
    const auto now = std::chrono::steady_clock::now();
    const auto due = m_last + m_period;
    if (now < due)
        std::this_thread::sleep_until(due);
    // A late frame starts a new period rather than racing to catch up.
    m_last = now < due ? due : now;
}

const char* WglGetVersionString()
{
    if (!SDL_GL_GetCurrentContext())
        return "";
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version ? version : "";
}
