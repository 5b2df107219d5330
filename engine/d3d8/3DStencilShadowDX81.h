// The Direct3D 8 stencil shadow: the volumes count into the stencil buffer in two culled passes,
// then a pre-transformed full-screen quad multiplies the marked pixels by the shadow colour. The
// stencil is not cleared between casters, so overlapping shadows darken twice.
#pragma once

#include "engine/render/3DStencilShadow.h"
#include "platform/d3d8/D3D8Resource.h"

class C3DStencilShadowDX81 : public C3DStencilShadow {
public:
    using C3DStencilShadow::C3DStencilShadow;
    ~C3DStencilShadowDX81() override;

    // ERR_FAILED when the darkening quad cannot be made.
    RESULT Init(int32_t casterCount, uint32_t shadowColor) override;
    RESULT Release() override;
    void Render(int32_t i) override;

    IDirect3DVertexBuffer8* m_pQuad = nullptr;

private:
    void ReleaseQuad();
};
