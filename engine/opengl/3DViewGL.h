// The OpenGL view: the world's projections, the viewport and the scissor go to GL; there is no
// gamma ramp.
#pragma once

#include "engine/render/3DView.h"

class C3DViewGL : public C3DView {
public:
    using C3DView::C3DView;
    ~C3DViewGL() override = default;

    void Apply3D() override;
    void Apply2D() override;
    RESULT ApplyGamma() override { return 0; }
    RESULT SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    RESULT DisableScissor() override;
    // y counts down from the top of the screen, GL's rows up from the bottom of the window.
    RESULT EnableScissor(int32_t x, int32_t y, int32_t width, int32_t height) override;
};
