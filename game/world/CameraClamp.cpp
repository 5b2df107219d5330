/*
 * Settles the zoom first and the position second, because a zoom change also moves the position.
 * Apply works on local copies and writes both back together at the end.
 */
#include "game/world/CameraClamp.h"

namespace {

// Written so that a value that is not a number gives the lower bound.
float Clamp(float value, float a, float b)
{
    // The bounds may come in either order: a scene narrower than the free area puts ox to the
    // right of the menubar.
    const float low = a < b ? a : b;
    const float high = a < b ? b : a;
    return value > low ? (value < high ? value : high) : low;
}

} // namespace

float CameraClamp::FitZoom() const
{
    const float fitX = (m_fRealWidth - m_fMenubarWidth) / m_fSceneWidth;
    const float fitY = (m_fRealHeight - m_fToolbarHeight) / m_fSceneHeight;
    // The larger ratio covers both axes: 0.9 and 1.0 give 1.0, and the first axis overflows.
    return fitX > fitY ? fitX : fitY;
}

void CameraClamp::Apply(CVector3* position, float* zoom, float step, bool toggle) const
{
    // Negated so that a NaN size returns too; FitZoom divides by both.
    if (!(m_fSceneWidth >= 1.0f && m_fSceneHeight >= 1.0f))
        return;
    const float fit = FitZoom();
    const float max = m_fMaxZoom;
    float z = *zoom == -1.0f ? fit : *zoom;
    CVector3 p = *position;
    const float ox = m_fRealWidth - m_fSceneWidth * z;
    const float oy = (m_fRealHeight - m_fToolbarHeight) - m_fSceneHeight * z;
    const bool quizAtRest = m_bQuiz && !m_bEasing;

    if (m_nZoomMode == ZOOM_MODE_MAX) {
        z = max;
    } else if (m_nZoomMode != ZOOM_MODE_FREE || quizAtRest) {
        z = fit;
    } else {
        const float z0 = z;
        z = toggle ? (z == max ? fit : max) : z + step;
        if (z < fit)
            z = fit;
        else if (z > max)
            z = max;
        if (z != z0) {
            // The scene point under the anchor stays under it.
            const CVector3 anchor = toggle ? CVector3(m_fRealWidth * 0.5f, m_fRealHeight * 0.5f, 0.0f)
                                           : CVector3(m_vPointer.x, m_vPointer.y, 0.0f);
            // Reduces to anchor - (anchor - p) * z / z0: anchor 400, p 0 and zoom 1 to 1.5 give
            // -200, and 400 * 1.5 - 200 is 400 again.
            p.x += z * ((anchor.x - p.x) / z - (anchor.x - p.x) / z0);
            p.y += z * ((anchor.y - p.y) / z - (anchor.y - p.y) / z0);
            p.z += z * ((anchor.z - p.z) / z - (anchor.z - p.z) / z0);
        }
    }

    if (m_bDragInput || quizAtRest) {
        p.x = m_fMenubarWidth;
        p.y = 0.0f;
    } else {
        p.x = Clamp(p.x, m_fMenubarWidth, ox);
        p.y = Clamp(p.y, 0.0f, oy);
    }
    *position = p;
    *zoom = z;
}
