// The renderer's view: the projection and view matrices in WorldData, the screen orientation,
// the viewport, the scissor and the gamma ramp. The base computes the matrices; each renderer
// hands them, the viewport and the gamma ramp to its device.
//
// The base needs nothing beyond the framework core, and is defined here whole, so that the
// world, which calls it through a C3DView pointer, needs no link to the renderer library.
#pragma once

#include <cstdint>
#include <utility>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/WorldData.h"
#include "core/WorldObject.h"

inline constexpr int32_t ORIENTATION_0 = 1;
inline constexpr int32_t ORIENTATION_180 = 2;
inline constexpr int32_t ORIENTATION_270 = 3;
inline constexpr int32_t ORIENTATION_90 = 4;

class C3DView : public CWorldObject {
public:
    explicit C3DView(WorldData* worldData) : CWorldObject(worldData) {}
    ~C3DView() override = default;
    C3DView(const C3DView&) = delete;
    C3DView& operator=(const C3DView&) = delete;

    virtual RESULT Load() { return 0; }
    virtual RESULT Unload() { return 0; }
    // m_matView3D := inverse of m_matCamera.
    inline virtual RESULT UpdateView();
    virtual void Apply3D() {}
    virtual void Apply2D() {}
    virtual RESULT ApplyGamma() { return 0; }
    inline virtual RESULT ResetView();
    // The 3D perspective and the 2D layout projection (origin top-left, y down), both turned by
    // the orientation angle; then Apply3D.
    inline virtual RESULT BuildProjections();
    // Types 3 and 4 swap the virtual width and height once, 1 and 2 swap them back.
    inline virtual RESULT SetOrientation(int32_t type);
    // Orientation type 1 to 4; swaps the real size as SetOrientation swaps the virtual one and
    // returns the rotation angle of the projections in radians.
    inline virtual float SetRotation(int32_t type);
    inline virtual RESULT ResetViewport();
    virtual RESULT SetViewport(int32_t, int32_t, int32_t, int32_t) { return 0; }
    virtual RESULT DisableScissor() { return 0; }
    virtual RESULT EnableScissor(int32_t, int32_t, int32_t, int32_t) { return 0; }

    int32_t m_nOrientation = ORIENTATION_0;
    float m_fAngle = 0.0f;
    uint8_t m_bSwapped = 0;
};

namespace view_detail {

inline constexpr float DEGREES_TO_RADIANS = 0.017453292522222223f;

inline CMathHelper& MathOf(WorldData* wd)
{
    static CMathHelper fallback;
    return wd->m_pMathHelper ? *wd->m_pMathHelper : fallback;
}

inline bool IsQuarterTurn(int32_t type) { return type == ORIENTATION_270 || type == ORIENTATION_90; }

} // namespace view_detail

inline RESULT C3DView::UpdateView()
{
    WorldData* wd = m_pWorldData;
    view_detail::MathOf(wd).MatrixInverse(&wd->m_matView3D, nullptr, &wd->m_matCamera);
    return 0;
}

inline RESULT C3DView::BuildProjections()
{
    WorldData* wd = m_pWorldData;
    CMathHelper& math = view_detail::MathOf(wd);
    const float w = wd->m_wVirtualWidth;
    const float h = wd->m_wVirtualHeight;
    // A zero height only occurs before the world has a size; the aspect then stays sane.
    wd->m_fViewAspect = h > 0.0f ? w / h : 1.0f;

    math.MatrixIdentity(&wd->m_matProjection3D);
    math.MatrixPerspective(&wd->m_matProjection3D, wd->m_fViewFieldDeg * view_detail::DEGREES_TO_RADIANS,
                           wd->m_fViewAspect, wd->m_fViewNear, wd->m_fViewFar);
    math.MatrixRotateZInPlace(&wd->m_matProjection3D, m_fAngle);

    const bool quarter = view_detail::IsQuarterTurn(m_nOrientation);
    math.MatrixIdentity(&wd->m_matProjection2D);
    if (quarter)
        math.MatrixOrtho(&wd->m_matProjection2D, 0.0f, -w, -h, 0.0f, wd->m_fViewNearScreen, wd->m_fViewFarScreen);
    else
        math.MatrixOrtho(&wd->m_matProjection2D, 0.0f, w, h, 0.0f, wd->m_fViewNearScreen, wd->m_fViewFarScreen);
    math.MatrixRotateZInPlace(&wd->m_matProjection2D, m_fAngle);
    if (quarter)
        math.MatrixTranslate(&wd->m_matProjection2D, -h / 2.0f, -w / 2.0f, 0.0f);
    else
        math.MatrixTranslate(&wd->m_matProjection2D, -w / 2.0f, -h / 2.0f, 0.0f);

    Apply3D();
    return 0;
}

inline RESULT C3DView::SetOrientation(int32_t type)
{
    WorldData* wd = m_pWorldData;
    m_nOrientation = type;
    if (view_detail::IsQuarterTurn(type) && !m_bSwapped) {
        std::swap(wd->m_wVirtualWidth, wd->m_wVirtualHeight);
        m_bSwapped = 1;
    } else if ((type == ORIENTATION_0 || type == ORIENTATION_180) && m_bSwapped) {
        std::swap(wd->m_wVirtualWidth, wd->m_wVirtualHeight);
        m_bSwapped = 0;
    }
    BuildProjections();
    SetViewport(0, 0, wd->m_wVirtualWidth, wd->m_wVirtualHeight);
    return 0;
}

inline float C3DView::SetRotation(int32_t type)
{
    WorldData* wd = m_pWorldData;
    m_nOrientation = type;
    switch (type) {
    case ORIENTATION_0:
        m_fAngle = 0.0f;
        break;
    case ORIENTATION_180:
        m_fAngle = MATH_PI;
        break;
    case ORIENTATION_270:
        m_fAngle = -MATH_HALF_PI;
        break;
    case ORIENTATION_90:
        m_fAngle = MATH_HALF_PI;
        break;
    default:
        break;
    }
    if (view_detail::IsQuarterTurn(type) && !m_bSwapped) {
        std::swap(wd->m_wRealWidth, wd->m_wRealHeight);
        m_bSwapped = 1;
    } else if ((type == ORIENTATION_0 || type == ORIENTATION_180) && m_bSwapped) {
        std::swap(wd->m_wRealWidth, wd->m_wRealHeight);
        m_bSwapped = 0;
    }
    BuildProjections();
    return m_fAngle;
}

inline RESULT C3DView::ResetView() { return UpdateView(); }

inline RESULT C3DView::ResetViewport()
{
    SetViewport(0, 0, m_pWorldData->m_wRealWidth, m_pWorldData->m_wRealHeight);
    return 0;
}
