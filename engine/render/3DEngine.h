// The renderer interface: the one module that creates and destroys every render resource, owns
// the view and brackets each frame.
//
// Holds the operations the world and the shell call so far, pure here so that the framework core
// needs no link to a renderer; the resource factories and the shared bodies join it with the
// renderers.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/WorldObject.h"
#include "platform/win32/WinTypes.h"

class C3DView;

class C3DEngine : public CWorldObject {
public:
    explicit C3DEngine(WorldData* worldData) : CWorldObject(worldData) {}
    ~C3DEngine() override = default;

    virtual RESULT Load(HWND hWnd) = 0;
    virtual RESULT Unload() = 0;
    virtual RESULT SetVideoMode(HWND hWnd, uint16_t width, uint16_t height, bool fullscreen, uint8_t colorDepth,
                                bool resetResources) = 0;
    virtual RESULT ReleaseVideoMode(bool resetResources) = 0;
    // count -1 means both world lights.
    virtual RESULT LightingInit(int32_t count) = 0;
    virtual RESULT PointSpriteInit() = 0;
    virtual RESULT FogingInit() = 0;
    virtual RESULT BeginRender() = 0;
    virtual RESULT EndRender() = 0;

    C3DView* m_pView = nullptr; // made by the renderer's Load; null before it and after Unload
};
