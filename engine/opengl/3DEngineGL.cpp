/*
 * Runs the OpenGL renderer module: it sets up the window's pixel format and context, fills in the
 * global GL state, brackets each frame and makes the GL resource objects. The constructor
 * publishes m_Device in the world data, which is how StateCacheGL finds the shared state cache.
 * Load goes through SetVideoMode for the device context before it can create the GL context, then
 * asks that context for its version, extensions and texture limit. For each frame BeginRender
 * resets the cache, clears, and loads view, fog and lights; EndRender swaps the buffers.
 */
#include "engine/opengl/3DEngineGL.h"

#include <GL/glew.h>

#include <cstring>
#include <new>

#include "core/Format.h"
#include "core/Log.h"
#include "core/MathHelper.h"
#include "core/ModuleRegistry.h"
#include "core/World.h"
#include "engine/opengl/3DObjectGL.h"
#include "engine/opengl/3DObjectIndexGL.h"
#include "engine/opengl/3DShaderGL.h"
#include "engine/opengl/3DStencilShadowGL.h"
#include "engine/opengl/3DTextureGL.h"
#include "engine/opengl/3DViewGL.h"
#include "platform/win32/WinDisplay.h"

namespace {

// The renderer's log lines are kept but not written.
constexpr bool LOG_RENDERER = false;

constexpr int MODULE_ROW_GL12 = 4;

// Picks one byte of the colour and scales it to 0..1: 0xFF804020 with shift 16 gives 0x80, that is
// 128 / 255, about 0.502.
float Channel(uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; }

// Reads one decimal number; false when there is none.
bool ReadNumber(const char*& text, long& value)
{
    if (*text < '0' || *text > '9')
        return false;
    value = 0;
    while (*text >= '0' && *text <= '9') {
        // Further digits are skipped once the value has reached 100000, so it never exceeds 999999
        // and cannot overflow on an overlong number.
        if (value < 100000)
            value = value * 10 + (*text - '0');
        ++text;
    }
    return true;
}

} // namespace

// Major and minor are compared as whole numbers, not as a decimal fraction: "1.10" counts as later
// than 1.4, while "1.3.9" fails on its minor 3. Whatever follows the minor number is ignored.
bool IsGLVersion14(const char* version)
{
    if (!version)
        return false;
    long major = 0, minor = 0;
    const char* p = version;
    if (!ReadNumber(p, major) || *p++ != '.' || !ReadNumber(p, minor))
        return false;
    return major > 1 || (major == 1 && minor >= 4);
}

bool HasGLMultitexture(const char* extensions)
{
    return extensions && std::strstr(extensions, "GL_ARB_multitexture") != nullptr;
}

// The published pointer is cast without a check, so m_p3DDevice must be null or point to a
// C3DDeviceGL. All callers without a device share the one static cache.
C3DStateCacheGL& StateCacheGL(const WorldData* worldData)
{
    if (worldData && worldData->m_p3DDevice)
        return static_cast<C3DDeviceGL*>(worldData->m_p3DDevice)->m_State;
    static C3DStateCacheGL standalone;
    return standalone;
}

// The device record is zeroed, because later code tells by null handles what has been created. The
// world data must not be null, as it is written to at once.
C3DEngineGL::C3DEngineGL(WorldData* worldData) : C3DEnginePrivate(worldData), m_Device{}
{
    worldData->m_p3DDevice = &m_Device;
}

C3DEngineGL::~C3DEngineGL()
{
    delete m_pView;
    m_pView = nullptr;
    // Another engine may have published its own device in the meantime; that one must not be
    // cleared.
    if (m_pWorldData->m_p3DDevice == &m_Device)
        m_pWorldData->m_p3DDevice = nullptr;
}

// Records the error in the world data and returns it, so a failing step can do both in one return
// statement.
RESULT C3DEngineGL::Fail(RESULT error)
{
    m_pWorldData->m_nLastError = error;
    return error;
}

RESULT C3DEngineGL::Load(HWND hWnd)
{
    WorldData* wd = m_pWorldData;
    // Comes first because wglCreateContext needs a device context whose window already has its
    // pixel format. No GL context exists yet at this point on a first Load.
    if (SetVideoMode(hWnd, wd->m_wVirtualWidth, wd->m_wVirtualHeight, wd->m_bFullscreen != 0, wd->m_nColorDepth,
                     false) < 0)
        return ERR_FAILED;

    m_Device.m_hRC = wglCreateContext(m_Device.m_hDC);
    const bool current = m_Device.m_hRC && wglMakeCurrent(m_Device.m_hDC, m_Device.m_hRC);
    // The extension loader runs only with the context current, since entry points can be looked up
    // only then.
    if (!current || !WglInitExtensions()) {
        const ModuleDescriptor* descriptor = wd->m_aModules[MODULE_3D].m_pDescriptor;
        FormatString(wd->m_szLastError, u"No compatible %s was found",
                     descriptor && descriptor->m_szLongName ? descriptor->m_szLongName : u"OpenGL 1.2");
        Log(wd->m_szLogPath, LOG_RENDERER, u"# C3DEngineDX81::Load failed! %s\n", wd->m_szLastError);
        // The context is unbound before it is deleted, and the handle is nulled so that Unload
        // does not delete it again.
        if (m_Device.m_hRC) {
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(m_Device.m_hRC);
            m_Device.m_hRC = nullptr;
        }
        return Fail(ERR_DEVICE);
    }
    WglSetSwapInterval(wd->m_bVSync ? 1 : 0);

    // Load may run more than once; the view of an earlier run is replaced.
    delete m_pView;
    m_pView = new (std::nothrow) C3DViewGL(wd);
    if (!m_pView)
        return Fail(ERR_OUT_OF_MEMORY);
    if (m_pView->Load() < 0)
        return ERR_FAILED;

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    Log(wd->m_szLogPath, LOG_RENDERER, u"# OpenGL implementation (%S)\n", version ? version : "");
    m_Device.m_bVersion14 = IsGLVersion14(version) ? 1 : 0;
    m_Device.m_bMultitexture = HasGLMultitexture(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS))) ? 1 : 0;
    // The extension name alone is not enough: the entry point must have been loaded too before the
    // cache may use several texture units.
    m_Device.m_State.SetMultitexture(m_Device.m_bMultitexture && glActiveTextureARB);
    m_Device.m_State.Reset();

    glFogi(GL_FOG_MODE, GL_LINEAR);
    glHint(GL_FOG_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_POINT_SMOOTH);
    glTexEnvf(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, 1.0f);
    // Pictures are tightly packed rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // GL reports one limit for both directions, so width and height get the same value; it stays 0
    // when the query yields nothing.
    const uint32_t size = maxSize > 0 ? static_cast<uint32_t>(maxSize) : 0;
    wd->m_dwMaxTextureWidth = wd->m_dwMaxTextureHeight = size;
    wd->m_dwMaxTextureWidth2 = wd->m_dwMaxTextureHeight2 = size;

    // The base class loads last, when the context is current and the texture limits are known.
    return C3DEnginePrivate::Load(hWnd) < 0 ? ERR_FAILED : 0;
}

// A failed ReleaseVideoMode ends the unload at once. Later failures are only remembered in the
// result, so the remaining steps still run and the handles end up null.
RESULT C3DEngineGL::Unload()
{
    if (ReleaseVideoMode(false) < 0)
        return ERR_FAILED;
    // The resources give back their GL objects while the context is still current.
    RESULT result = 0;
    if (m_Device.m_hRC && m_Device.m_hDC && !wglMakeCurrent(m_Device.m_hDC, m_Device.m_hRC))
        result = ERR_FAILED;
    if (C3DEnginePrivate::Unload() < 0)
        result = ERR_FAILED;
    m_Device.m_State.Reset();
    if (m_Device.m_hRC) {
        wglMakeCurrent(nullptr, nullptr);
        if (!wglDeleteContext(m_Device.m_hRC))
            result = ERR_FAILED;
        m_Device.m_hRC = nullptr;
    }
    if (m_Device.m_hPalette) {
        DeleteObject(m_Device.m_hPalette);
        m_Device.m_hPalette = nullptr;
    }
    m_Device.m_hDC = nullptr;
    return result;
}

RESULT C3DEngineGL::SetVideoMode(HWND hWnd, uint16_t width, uint16_t height, bool fullscreen, uint8_t colorDepth,
                                 bool resetResources)
{
    m_Device.m_hWnd = hWnd;
    if (!hWnd)
        return Fail(ERR_NOT_AVAILABLE);
    if (fullscreen) {
        DEVMODEW mode{};
        mode.dmSize = sizeof(DEVMODEW);
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmBitsPerPel = colorDepth;
        mode.dmPelsWidth = width;
        mode.dmPelsHeight = height;
        // A refused display mode is not an error: the module carries on in a window, and the base
        // class is told so through the changed flag.
        if (ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL)
            fullscreen = false;
    }
    if (SetupPixelFormat() < 0)
        return ERR_FAILED;
    m_Device.m_hDC = GetDC(hWnd);
    if (!m_Device.m_hDC)
        return Fail(ERR_DEVICE);
    // Skipped during the first Load, when there is no context yet. On a later mode change the
    // existing context is bound to the new device context.
    if (m_Device.m_hRC && !wglMakeCurrent(m_Device.m_hDC, m_Device.m_hRC))
        return Fail(ERR_DEVICE);
    // The layer may have changed the context's state for the new window.
    m_Device.m_State.Reset();
    return C3DEnginePrivate::SetVideoMode(hWnd, width, height, fullscreen, colorDepth, resetResources) < 0 ? ERR_FAILED
                                                                                                           : 0;
}

// Borrows a device context just to choose and set the format; each path after a successful GetDC
// gives it back.
RESULT C3DEngineGL::SetupPixelFormat()
{
    HDC hdc = GetDC(m_Device.m_hWnd);
    if (!hdc)
        return Fail(ERR_DEVICE);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_STEREO_DONTCARE;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cRedBits = 8;
    pfd.cRedShift = 16;
    pfd.cGreenBits = 8;
    pfd.cGreenShift = 8;
    pfd.cBlueBits = 8;
    pfd.cBlueShift = 0;
    // Depth 24 with no accumulation buffer: a request a visual can meet; nothing accumulates.
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(hdc, &pfd);
    if (!format || !SetPixelFormat(hdc, format, &pfd)) {
        ReleaseDC(m_Device.m_hWnd, hdc);
        return ERR_FAILED;
    }
    // ChoosePixelFormat returns the closest match, not necessarily the request. The descriptor is
    // overwritten with what was really chosen, so the test below judges the actual format.
    DescribePixelFormat(hdc, format, sizeof(PIXELFORMATDESCRIPTOR), &pfd);
    // The layer offers true-colour visuals only, so no logical palette is ever made; a palette
    // format would be refused rather than drawn with wrong colours.
    if ((pfd.dwFlags & PFD_NEED_PALETTE) || pfd.iPixelType == PFD_TYPE_COLORINDEX) {
        ReleaseDC(m_Device.m_hWnd, hdc);
        return ERR_FAILED;
    }
    ReleaseDC(m_Device.m_hWnd, hdc);
    return 0;
}

RESULT C3DEngineGL::ReleaseVideoMode(bool resetResources)
{
    if (C3DEnginePrivate::ReleaseVideoMode(resetResources) < 0)
        return ERR_FAILED;
    // A null mode brings back the display settings stored for the desktop.
    if (m_pWorldData->m_bFullscreen)
        ChangeDisplaySettingsW(nullptr, 0);
    // The context lets go of the device context before that is released.
    if (!wglMakeCurrent(nullptr, nullptr))
        return ERR_FAILED;
    if (m_Device.m_hDC)
        ReleaseDC(m_Device.m_hWnd, m_Device.m_hDC);
    return 0;
}

// Sends one of the two world lights to GL. A disabled light is only switched off; its other values
// are not sent until it is enabled and set again.
RESULT C3DEngineGL::SetLight(int32_t index)
{
    if (index < 0 || index >= 2)
        return ERR_FAILED;
    LightInfo& light = m_pWorldData->m_aLights[index];
    const GLenum id = GL_LIGHT0 + static_cast<GLenum>(index);
    C3DStateCacheGL& state = m_Device.m_State;
    state.Enable(id, light.m_bEnabled != 0);
    if (!light.m_bEnabled)
        return 0;
    // The position is taken through the modelview a mesh would rest on.
    state.Settle();
    // Each factor becomes a grey of equal red, green and blue with alpha 1, so the lights have
    // strength but no colour of their own.
    const float a = light.m_fAmbient, d = light.m_fDiffuse, s = light.m_fSpecular;
    const float ambient[4] = {a, a, a, 1.0f};
    const float diffuse[4] = {d, d, d, 1.0f};
    const float specular[4] = {s, s, s, 1.0f};
    glLightfv(id, GL_AMBIENT, ambient);
    glLightfv(id, GL_DIFFUSE, diffuse);
    glLightfv(id, GL_SPECULAR, specular);
    // GL keeps one material for all lights, so the light set last determines it. It multiplies
    // material by light: an ambient factor of 0.5 on both sides contributes 0.25.
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 25.0f);
    const float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    // With factors 1, 0 and 0 the light does not weaken with distance.
    glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
    glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
    float position[4];
    // Type 0 is a directional light: the stored position is read as a direction, normalised and
    // written back to m_afDirection. The fourth component 0 tells GL that it is a direction, so
    // (0, 0, 10) is sent as (0, 0, 1, 0).
    if (light.m_nType == 0) {
        CVector3 direction{light.m_afPosition[0], light.m_afPosition[1], light.m_afPosition[2]};
        // Stands in when the world data has no math helper.
        CMathHelper fallback;
        CMathHelper& math = m_pWorldData->m_pMathHelper ? *m_pWorldData->m_pMathHelper : fallback;
        math.Vec3Normalize(&direction, &direction);
        light.m_afDirection[0] = direction.x;
        light.m_afDirection[1] = direction.y;
        light.m_afDirection[2] = direction.z;
        position[0] = direction.x;
        position[1] = direction.y;
        position[2] = direction.z;
        position[3] = 0.0f;
    } else {
        // Any other type is a point light: the direction is zeroed, and the fourth component 1
        // makes GL treat the values as a place.
        light.m_afDirection[0] = light.m_afDirection[1] = light.m_afDirection[2] = 0.0f;
        position[0] = light.m_afPosition[0];
        position[1] = light.m_afPosition[1];
        position[2] = light.m_afPosition[2];
        position[3] = 1.0f;
    }
    glLightfv(id, GL_POSITION, position);
    return 0;
}

RESULT C3DEngineGL::PointSpriteInit()
{
    // Missing point parameters are not an error; GL then keeps its own point size settings.
    if (!m_Device.m_bVersion14 || !glPointParameterfv || !glPointParameterf)
        return 0;
    const WorldData* wd = m_pWorldData;
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, wd->m_fPointSpriteAttenuation);
    glPointParameterf(GL_POINT_SIZE_MAX, wd->m_fPointSpriteMaxSize);
    glPointParameterf(GL_POINT_SIZE_MIN, wd->m_fPointSpriteMinSize);
    return 0;
}

// Takes the first fog entry only. Load selected linear fog, so start and end shape it: from 100 to
// 300, a point at distance 200 is half fogged. The density has no effect in that mode.
RESULT C3DEngineGL::FogingInit()
{
    const FogInfo& fog = m_pWorldData->m_Fog[0];
    const float color[4] = {Channel(fog.m_dwColor, 16), Channel(fog.m_dwColor, 8), Channel(fog.m_dwColor, 0),
                            Channel(fog.m_dwColor, 24)};
    glFogfv(GL_FOG_COLOR, color);
    glFogf(GL_FOG_START, fog.m_fStart);
    glFogf(GL_FOG_END, fog.m_fEnd);
    glFogf(GL_FOG_DENSITY, fog.m_fDensity);
    return 0;
}

void C3DEngineGL::Clear()
{
    const uint32_t c = m_pWorldData->m_dwClearColor;
    m_Device.m_State.Flush();
    // glClear obeys the depth mask, so with depth writes off the old depth values would survive
    // into the new frame.
    m_Device.m_State.ForceDepth(true, GL_LESS, true);
    glClearColor(Channel(c, 16), Channel(c, 8), Channel(c, 0), Channel(c, 24));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

RESULT C3DEngineGL::BeginRender()
{
    // Between frames anything may have touched the context (the swap's letterbox, say).
    m_Device.m_State.Reset();
    Clear();
    // The view matrix is loaded before the lighting call, because GL transforms a light's position
    // by the modelview in force when it is set.
    m_Device.m_State.LoadView(m_pWorldData->m_matView3D.m);
    if (m_pView)
        m_pView->Apply3D();
    FogingInit();
    LightingInit(-1);
    return 0;
}

RESULT C3DEngineGL::EndRender()
{
    // Both cache calls come before the swap, so whatever they send still belongs to this frame.
    m_Device.m_State.Flush();
    m_Device.m_State.Settle();
    SwapBuffers(m_Device.m_hDC);
    return 0;
}

// Null means either a format not listed here or no memory; the caller cannot tell the two apart.
// The caller receives a new object bound to this engine's world data.
C3DObject* C3DEngineGL::NewObject(uint32_t createFlags)
{
    switch (ObjectFormat(createFlags)) {
    case OBJECT_FORMAT_LIT:
        return new (std::nothrow) C3DObjectGLLit(m_pWorldData);
    case OBJECT_FORMAT_LIT_TEX2:
        return new (std::nothrow) C3DObjectGLLitTex2(m_pWorldData);
    case OBJECT_FORMAT_POINT:
        return new (std::nothrow) C3DObjectGLPoint(m_pWorldData);
    case OBJECT_FORMAT_SCREEN:
        return new (std::nothrow) C3DObjectGLScreen(m_pWorldData);
    default:
        return nullptr;
    }
}

// As with NewObject, an unknown index type and a failed allocation both give null.
C3DObjectIndex* C3DEngineGL::NewIndexBuffer(uint32_t indexType)
{
    if (indexType == INDEX_TYPE_16)
        return new (std::nothrow) C3DObjectIndex16GL(m_pWorldData);
    if (indexType == INDEX_TYPE_32)
        return new (std::nothrow) C3DObjectIndex32GL(m_pWorldData);
    return nullptr;
}
C3DTexture* C3DEngineGL::NewTexture() { return new (std::nothrow) C3DTextureGL(m_pWorldData); }
C3DShader* C3DEngineGL::NewShader() { return new (std::nothrow) C3DShaderGL(m_pWorldData); }
C3DStencilShadow* C3DEngineGL::NewStencilShadow() { return new (std::nothrow) C3DStencilShadowGL(m_pWorldData, this); }

// The world data must not be null, since the constructor publishes the device in it.
CWorldObject* Create3DModuleGL(WorldData* worldData) { return new (std::nothrow) C3DEngineGL(worldData); }

// Only fills in the registry entry. No window or context is touched until the factory has made an
// engine and its Load is called.
RESULT Register3DModuleGL(CWorld* world)
{
    if (!world)
        return ERR_FAILED;
    ModuleEntry* entry = RegisterModule(MODULE_3D, world->m_pWorldData);
    if (!entry)
        return ERR_OUT_OF_MEMORY;
    *entry = ModuleEntry{&g_a3DModuleDescriptors[MODULE_ROW_GL12], &Create3DModuleGL, &DestroyModule};
    return 0;
}
