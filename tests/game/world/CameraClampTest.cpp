// The camera's clamp on its own: the zoom by the view's mode, the zoom about a fixed point and
// the pan bounds, on a 1024 x 768 screen with a menubar of 100 and a toolbar of 120 (a free area
// of 924 x 648).
#include "game/world/CameraClamp.h"

#include <gtest/gtest.h>

namespace {

// Runs CameraClamp::Apply over two tables of cases, on copies of a position and a zoom that it
// changes in place. The helpers build a clamp for the fixed screen, set its mode flags and turn a
// screen point back into a scene point. The first table compares the resulting position and zoom
// outright. The second compares the scene point under an anchor before and after the call, so its
// cases need no expected position.
CameraClamp Scene(float width, float height, int32_t mode = ZOOM_MODE_FREE, float max = 2.0f)
{
    CameraClamp clamp{};
    clamp.m_fRealWidth = 1024.0f;
    clamp.m_fRealHeight = 768.0f;
    clamp.m_fSceneWidth = width;
    clamp.m_fSceneHeight = height;
    clamp.m_fMenubarWidth = 100.0f;
    clamp.m_fToolbarHeight = 120.0f;
    clamp.m_nZoomMode = mode;
    clamp.m_fMaxZoom = max;
    // This is the free area's top left corner, where a scene at fit is pinned. A zoom about it
    // leaves a scene placed at (100, 0) where it is.
    clamp.m_vPointer = CVector2(100.0f, 0.0f);
    return clamp;
}

// The clamp is taken by value, so a shared one such as large can be passed without being changed
// for the later cases.
CameraClamp With(CameraClamp clamp, bool quiz, bool drag, bool easing)
{
    clamp.m_bQuiz = quiz;
    clamp.m_bDragInput = drag;
    clamp.m_bEasing = easing;
    return clamp;
}

// The scene point the screen point shows.
CVector2 ScenePoint(const CVector3& position, float zoom, float x, float y)
{
    // The inverse of screen = position + zoom * scene.
    return CVector2((x - position.x) / zoom, (y - position.y) / zoom);
}

TEST(CameraClamp, ZoomFollowsTheViewAndThePositionStaysWithinTheScene)
{
    const CameraClamp exact = Scene(924, 648);
    const CameraClamp large = Scene(1848, 1296); // fit 0.5
    // clang-format off
    struct Case {
        const char* name;
        CameraClamp clamp;
        CVector3 position;
        // A start of -1 ends at fit, 1 in the first case, but stays -1 when the scene has no width
        // and is left alone.
        float zoom;
        float step;
        // For large at zoom 1 the bounds are x from 1024 - 1848 = -824 to 100 and y from 768 - 120
        // - 1296 = -648 to 0.
        CVector3 expectedPosition;
        // When the maximum of 0.8 lies below the fit of 1, the test against fit comes first: 0.9
        // is above the maximum but still below fit, so it gives 1. A zoom of 1 is not below fit
        // and drops to 0.8.
        float expectedZoom;
    } cases[] = {
        {"an exact fit is pinned", exact, {500, -300, 0}, -1, 0, {100, 0, 0}, 1},
        {"an exact fit ignores a step down", exact, {-50, 80, 0}, 1, -0.05f, {100, 0, 0}, 1},
        {"a drag far to the left stops at the right edge", large, {-1e6f, 1e6f, 0}, 1, 0, {-824, 0, 0}, 1},
        {"a drag far to the right stops at the left edge", large, {1e6f, -1e6f, 0}, 1, 0, {100, -648, 0}, 1},
        {"inside the bounds nothing moves", large, {-300, -200, 5}, 1, 0, {-300, -200, 5}, 1},
        // At 0.5 the scene shows 462 x 324 of the 924 x 648: it moves between the bars and
        // ox = 562, oy = 324.
        {"a smaller scene moves freely", Scene(924, 648, ZOOM_MODE_MAX, 0.5f), {300, 200, 0}, 0.5f, 0, {300, 200, 0},
         0.5f},
        {"a smaller scene stops at the bars", Scene(924, 648, ZOOM_MODE_MAX, 0.5f), {10, -5, 0}, 0.5f, 0,
         {100, 0, 0}, 0.5f},
        {"a smaller scene stops at its far edges", Scene(924, 648, ZOOM_MODE_MAX, 0.5f), {900, 900, 0}, 0.5f, 0,
         {562, 324, 0}, 0.5f},
        {"free, max below fit: below fit gives fit", Scene(924, 648, ZOOM_MODE_FREE, 0.8f), {100, 0, 0}, 0.5f, 0,
         {100, 0, 0}, 1},
        {"free, max below fit: between the two gives fit", Scene(924, 648, ZOOM_MODE_FREE, 0.8f), {100, 0, 0}, 0.9f,
         0, {100, 0, 0}, 1},
        {"free, max below fit: fit itself gives max", Scene(924, 648, ZOOM_MODE_FREE, 0.8f), {100, 0, 0}, 1, 0,
         {100, 0, 0}, 0.8f},
        {"free, max below fit: above fit gives max", Scene(924, 648, ZOOM_MODE_FREE, 0.8f), {100, 0, 0}, 1.2f, 0,
         {100, 0, 0}, 0.8f},
        {"maximum mode ignores the step", Scene(924, 648, ZOOM_MODE_MAX, 2), {0, -100, 0}, 1.5f, 0.05f,
         {0, -100, 0}, 2},
        {"fit mode ignores the step", Scene(924, 648, ZOOM_MODE_FIT, 2), {0, -100, 0}, 1.7f, 0.05f, {0, -100, 0}, 1},
        {"an unknown mode is fit", Scene(924, 648, 7, 2), {0, -100, 0}, 1.7f, 0, {0, -100, 0}, 1},
        {"drag input pins the scene to the bars", With(large, false, true, false), {-300, -200, 0}, 1, 0.05f,
         {100, 0, 0}, 1.05f},
        {"the quiz at rest is at fit, pinned", With(large, true, false, false), {-300, -200, 0}, 1.5f, 0.05f,
         {100, 0, 0}, 0.5f},
        {"the quiz while easing is free", With(large, true, false, true), {-300, -200, 0}, 1.5f, 0, {-300, -200, 0},
         1.5f},
        {"a scene below 1 x 1 is left alone", Scene(0, 648), {7, 8, 9}, -1, 0.05f, {7, 8, 9}, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVector3 position = c.position;
        float zoom = c.zoom;
        c.clamp.Apply(&position, &zoom, c.step, false);
        EXPECT_FLOAT_EQ(zoom, c.expectedZoom);
        EXPECT_FLOAT_EQ(position.x, c.expectedPosition.x);
        EXPECT_FLOAT_EQ(position.y, c.expectedPosition.y);
        // The depth passes through unchanged, as the cases with z at 5 and 9 show.
        EXPECT_FLOAT_EQ(position.z, c.expectedPosition.z);
    }
}

TEST(CameraClamp, ZoomChangesKeepTheScenePointUnderTheirAnchor)
{
    const CameraClamp large = Scene(1848, 1296); // fit 0.5, max 2
    CameraClamp pointer = large;
    // Moved off the corner and away from the screen's centre, so that a step about the wrong point
    // would show.
    pointer.m_vPointer = CVector2(300.0f, 200.0f);
    struct Case {
        const char* name;
        CameraClamp clamp;
        CVector3 position;
        float zoom;
        float step;
        bool toggle;
        // Toggles hold the screen's centre and steps hold the pointer. In the last case (300, 200)
        // shows scene point (300, 300), so at 1.05 the position has to become (-15, -115).
        CVector2 anchor;
        float expectedZoom;
    } cases[] = {
        {"a toggle below the maximum goes to it", large, {0, -100, 0}, 1, 0, true, {512, 384}, 2},
        {"a toggle at the maximum goes to fit", large, {-2000, -1500, 0}, 2, 0, true, {512, 384}, 0.5f},
        {"a toggle ignores the step", large, {0, -100, 0}, 1, 0.05f, true, {512, 384}, 2},
        {"a step past the maximum stops at it", pointer, {0, -100, 0}, 1.98f, 0.05f, false, {300, 200}, 2},
        {"a step below fit stops at fit", pointer, {80, -10, 0}, 0.52f, -0.05f, false, {300, 200}, 0.5f},
        {"a step about the pointer", pointer, {0, -100, 0}, 1, 0.05f, false, {300, 200}, 1.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVector3 position = c.position;
        float zoom = c.zoom;
        // Taken before Apply, which overwrites both the position and the zoom.
        const CVector2 before = ScenePoint(position, zoom, c.anchor.x, c.anchor.y);
        c.clamp.Apply(&position, &zoom, c.step, c.toggle);
        EXPECT_FLOAT_EQ(zoom, c.expectedZoom);
        const CVector2 after = ScenePoint(position, zoom, c.anchor.x, c.anchor.y);
        // The anchor has to hold even where the zoom lands on fit: the second toggle leads to
        // (-116, -87), not to the pinned (100, 0). The tolerance covers float rounding.
        EXPECT_NEAR(after.x, before.x, 1e-3);
        EXPECT_NEAR(after.y, before.y, 1e-3);
    }
}

} // namespace
