// The renderer's view: the projection and view matrices in WorldData, the screen orientation,
// the viewport and the gamma ramp.
//
// Holds the operations the world calls so far; each renderer supplies the bodies. The rest of
// the view's interface joins it with the renderers.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/WorldObject.h"

class C3DView : public CWorldObject {
public:
    explicit C3DView(WorldData* worldData) : CWorldObject(worldData) {}
    ~C3DView() override = default;

    // m_matView3D := inverse of m_matCamera.
    virtual RESULT UpdateView() = 0;
    virtual RESULT ApplyGamma() = 0;
    virtual RESULT ResetView() = 0;
    // Orientation type 1 to 4; returns the rotation angle of the projections in radians.
    virtual float SetRotation(int32_t type) = 0;
    virtual RESULT SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
};
