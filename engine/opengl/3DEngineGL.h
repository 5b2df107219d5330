// The OpenGL 1.2 renderer module: the window's pixel format and GL context, the global state, the
// two world lights, fog and point sprites, the frame brackets, and the factories of the OpenGL
// resource classes.
#pragma once

#include <cstdint>

#include "engine/opengl/3DStateCacheGL.h"
#include "engine/render/3DEnginePrivate.h"
#include "platform/wgl/WinGL.h"

class CWorld;

// The device record every OpenGL resource finds through WorldData::m_p3DDevice. GLEW keeps its
// entry points process-wide, so the record holds no loader state of its own. m_State is what the
// module last sent to the context.
struct C3DDeviceGL {
    HWND m_hWnd;
    HDC m_hDC;
    HGLRC m_hRC;
    HPALETTE m_hPalette;
    uint8_t m_bVersion14;
    uint8_t m_bMultitexture;
    C3DStateCacheGL m_State;
};

// The state cache of the published device; a stand-alone one when none is published.
C3DStateCacheGL& StateCacheGL(const WorldData* worldData);

// Whether a GL_VERSION text ("major.minor[.release][ vendor text]") names 1.4 or later; false for
// a null text or one that does not begin with two numbers.
bool IsGLVersion14(const char* version);
// Whether the extension text names GL_ARB_multitexture; false for a null text.
bool HasGLMultitexture(const char* extensions);

class C3DEngineGL : public C3DEnginePrivate {
public:
    explicit C3DEngineGL(WorldData* worldData);
    ~C3DEngineGL() override;

    RESULT Load(HWND hWnd) override;
    RESULT Unload() override;
    RESULT SetVideoMode(HWND hWnd, uint16_t width, uint16_t height, bool fullscreen, uint8_t colorDepth,
                        bool resetResources) override;
    RESULT ReleaseVideoMode(bool resetResources) override;
    RESULT SetLight(int32_t index) override;
    RESULT PointSpriteInit() override;
    RESULT FogingInit() override;
    RESULT BeginRender() override;
    RESULT EndRender() override;
    void Clear() override;
    RESULT CheckCaps() override { return 0; }

    C3DDeviceGL m_Device;

protected:
    C3DObject* NewObject(uint32_t createFlags) override;
    C3DObjectIndex* NewIndexBuffer(uint32_t indexType) override;
    C3DTexture* NewTexture() override;
    C3DShader* NewShader() override;
    C3DStencilShadow* NewStencilShadow() override;

private:
    RESULT SetupPixelFormat();
    RESULT Fail(RESULT error);
};

CWorldObject* Create3DModuleGL(WorldData* worldData);
RESULT Register3DModuleGL(CWorld* world);
