// The Direct3D 8 view: the world's projections and views as device transforms, the viewport and
// the gamma ramp. Direct3D 8 has no scissor.
#pragma once

#include "engine/render/3DView.h"
#include "platform/d3d8/D3D8Types.h"

// The ramp of GAMMA_INITIAL (gamma[0]) plus each channel's correction (gamma[1..3]). Sums outside
// 1..255 are clamped, so every entry is finite.
void BuildGammaRampDX81(const int32_t gamma[4], D3DGAMMARAMP* ramp);

class C3DViewDX81 : public C3DView {
public:
    using C3DView::C3DView;
    ~C3DViewDX81() override = default;

    void Apply3D() override;
    void Apply2D() override;
    RESULT ApplyGamma() override;
    // The depth range is the world's near and far distances, clamped to [0, 1].
    RESULT SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    RESULT DisableScissor() override { return 0; }
    RESULT EnableScissor(int32_t, int32_t, int32_t, int32_t) override { return ERR_FAILED; }

    D3DGAMMARAMP m_GammaRamp{};
};
