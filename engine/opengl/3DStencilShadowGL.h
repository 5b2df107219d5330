// The OpenGL stencil shadow: the volumes mark the stencil buffer in two passes, then one
// full-screen quad darkens the marked pixels by the shadow colour's alpha. The stencil is cleared
// for every caster.
#pragma once

#include "engine/render/3DStencilShadow.h"

class C3DEngine;

class C3DStencilShadowGL : public C3DStencilShadow {
public:
    C3DStencilShadowGL(WorldData* worldData, C3DEngine* engine) : C3DStencilShadow(worldData), m_p3DEngine(engine) {}
    ~C3DStencilShadowGL() override = default;

    void Render(int32_t i) override;

    C3DEngine* m_p3DEngine;
};
