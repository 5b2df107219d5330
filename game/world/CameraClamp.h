// The scene camera's clamp: what it reads from the level, the bars and the screen, and the
// arithmetic that keeps the zoom within the view's rules and the scene on the screen.
#pragma once

#include <cstdint>

#include "core/MathHelper.h"

// The zoom modes of a level's view.
inline constexpr int32_t ZOOM_MODE_FREE = 0;
inline constexpr int32_t ZOOM_MODE_FIT = 1;
inline constexpr int32_t ZOOM_MODE_MAX = 2; // any other value counts as fit

// What the camera asks the current level: its layered screen's size and its current view's rules.
struct CameraLevel {
    float m_fWidth, m_fHeight; // the reference size
    int32_t m_nZoomMode;
    float m_fMaxZoom; // 0 or less: MAX_ZOOM_REF_RATIO
    bool m_bQuiz;
    bool m_bDragInput;
    bool m_bMenubarHidden;
    bool m_bToolbarHidden;
};

// Positions are the screen position of the scene's top-left corner, y growing downwards; a zoom
// is screen units per scene unit.
struct CameraClamp {
    float m_fRealWidth, m_fRealHeight;   // the screen
    float m_fSceneWidth, m_fSceneHeight; // the level's reference size, at least 1 x 1
    float m_fMenubarWidth;               // 0 when the level hides its menubar
    float m_fToolbarHeight;              // 0 when the level hides its toolbar
    int32_t m_nZoomMode;
    float m_fMaxZoom;  // the level's own maximum, else MAX_ZOOM_REF_RATIO
    bool m_bQuiz;      // the level shows its quiz
    bool m_bDragInput; // the level takes the pointer's drags itself
    bool m_bEasing;    // an eased move runs
    CVector2 m_vPointer;

    // The smallest zoom at which the scene covers the screen beside the menubar and above the
    // toolbar.
    float FitZoom() const;

    // A zoom of -1 becomes the fit zoom. Then the zoom the view's mode allows (fit for a quiz
    // shown at rest): in the free mode after the step or the toggle between fit and maximum, held
    // between the two (fit first), and kept about the screen centre (toggle) or the pointer
    // (step). Last the position, pinned to the bars for drag input and a quiz at rest, else held
    // where the scene covers the free area. Those bounds are the zoom's before this change; the
    // next clamp settles them. A scene below 1 x 1 leaves both as they are.
    void Apply(CVector3* position, float* zoom, float step, bool toggle) const;
};
