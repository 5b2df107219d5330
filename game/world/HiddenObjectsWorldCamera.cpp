// The game world's scene camera: the fit and maximum zooms of the current level, the clamp, the
// eased moves and the three matrices every drawing code reads.
#include <algorithm>
#include <cmath>

#include "core/MathHelper.h"
#include "game/levels/Level.h"
#include "game/levels/Toolbar.h"
#include "game/world/CameraClamp.h"
#include "game/world/HiddenObjectsWorld.h"

namespace {

// The screens are laid out on 1024 x 768.
constexpr float SCREEN_SCALE_X = 0.0009765625f;
constexpr float SCREEN_SCALE_Y = 0.0013020834f;
// Beyond every scene edge: the clamp takes the edge.
constexpr float CAMERA_FAR = 65535.0f;

} // namespace

bool CHiddenObjectsWorld::GetCameraLevel(CameraLevel* out)
{
    CLevel* level = LevelAt(m_nCurrentLevel);
    if (!level)
        return false;
    *out = CameraLevel{level->m_fRefWidth, level->m_fRefHeight,  level->GetZoomMode(),     level->GetMaxZoom(),
                       level->IsQuiz(),    level->IsDragInput(), level->IsMenubarHidden(), level->IsToolbarHidden()};
    return true;
}

CVector2 CHiddenObjectsWorld::GetBarSizes()
{
    return m_pToolbar ? CVector2(m_pToolbar->m_fMenubarWidth, m_pToolbar->m_fBarHeight) : CVector2(0.0f, 0.0f);
}

// A level's own maximum wins when it is above zero. Zero or a negative value means the level sets
// none, and the world-wide ratio applies.
float CHiddenObjectsWorld::MaxZoom(const CameraLevel& level) const
{
    return level.m_fMaxZoom > 0.0f ? level.m_fMaxZoom : m_GameData.m_fMaxZoomRatio;
}

// Gathers the clamp from the world's screen size and mouse, the level's scene and the bars. A
// hidden bar counts as zero wide or high, so the scene may use its strip. The easing flag is read
// here, so a clamp made before the flag changes still works by the old value.
CameraClamp CHiddenObjectsWorld::MakeCameraClamp(const CameraLevel& level)
{
    const WorldData* wd = m_pWorldData;
    const CVector2 bars = GetBarSizes();
    return CameraClamp{static_cast<float>(wd->m_wRealWidth),
                       static_cast<float>(wd->m_wRealHeight),
                       level.m_fWidth,
                       level.m_fHeight,
                       level.m_bMenubarHidden ? 0.0f : bars.x,
                       level.m_bToolbarHidden ? 0.0f : bars.y,
                       level.m_nZoomMode,
                       MaxZoom(level),
                       level.m_bQuiz,
                       level.m_bDragInput,
                       m_bCameraEasing != 0,
                       wd->m_vMouse};
}

// Borrows the clamp's own formula with just the sizes filled in. The other fields stay zero from
// the initializer, so neither the current level nor an ease under way plays a part, and callers
// can ask about a scene that is not loaded.
float CHiddenObjectsWorld::GetFitZoom(float width, float height, bool noToolbar, bool noMenubar)
{
    const WorldData* wd = m_pWorldData;
    const CVector2 bars = GetBarSizes();
    CameraClamp scene{};
    scene.m_fRealWidth = wd->m_wRealWidth;
    scene.m_fRealHeight = wd->m_wRealHeight;
    scene.m_fSceneWidth = width;
    scene.m_fSceneHeight = height;
    scene.m_fMenubarWidth = noMenubar ? 0.0f : bars.x;
    scene.m_fToolbarHeight = noToolbar ? 0.0f : bars.y;
    return scene.FitZoom();
}

// Fits the width alone. With a real width of 1024, a menubar of 64 and a scene 1920 wide, the zoom
// is 960 / 1920 = 0.5. The width divides, so it must not be zero.
float CHiddenObjectsWorld::GetFitZoomX(float width, float /*ignored*/, bool noMenubar)
{
    return (m_pWorldData->m_wRealWidth - (noMenubar ? 0.0f : GetBarSizes().x)) / width;
}

float CHiddenObjectsWorld::GetFitZoomY(float /*ignored*/, float height, bool noToolbar)
{
    return (m_pWorldData->m_wRealHeight - (noToolbar ? 0.0f : GetBarSizes().y)) / height;
}

// With no current level there is nothing to zoom, which counts as locked. A free level is locked
// too when its maximum is exactly 1.
bool CHiddenObjectsWorld::IsZoomLocked()
{
    CameraLevel level;
    if (!GetCameraLevel(&level))
        return true;
    return level.m_nZoomMode != ZOOM_MODE_FREE || MaxZoom(level) == 1.0f;
}

// Without a current level both values stay as they were, so the far position and the -1 zoom of
// RequestCameraFit can remain in the camera until a level exists.
void CHiddenObjectsWorld::ClampCamera(CVector3* position, float* zoom, float step, bool toggle)
{
    CameraLevel level;
    if (GetCameraLevel(&level))
        MakeCameraClamp(level).Apply(position, zoom, step, toggle);
}

void CHiddenObjectsWorld::UpdateView()
{
    const WorldData* wd = m_pWorldData;
    CMathHelper* math = wd->m_pMathHelper;
    if (!math)
        return;
    GameData& gd = m_GameData;
    const float width = wd->m_wRealWidth;
    const float height = wd->m_wRealHeight;
    const auto build = [math](CMatrix4* matrix, float x, float y, float scale) {
        math->MatrixIdentity(matrix);
        math->MatrixSetTranslationXYZ(matrix, x, y, 0.0f);
        math->MatrixScaleUniform(matrix, scale);
    };

    CameraLevel level;
    if (m_nState <= STATE_LEVEL_ENTER_DIRECT || !GetCameraLevel(&level)) {
        // The larger ratio makes the layout cover the screen. On 1280 x 768 the ratios are 1.25
        // and 1.0, so 1.25 is taken and the layout becomes 1280 x 960, taller than the screen.
        const float scale = std::max(width * SCREEN_SCALE_X, height * SCREEN_SCALE_Y);
        build(&gd.m_mtxScene, 0.0f, 0.0f, scale);
        gd.m_mtxFit = gd.m_mtxScene;
        gd.m_mtxFitOffset = gd.m_mtxScene;
        return;
    }
    const CameraClamp clamp = MakeCameraClamp(level);
    const float fit = clamp.FitZoom();
    const float menubar = clamp.m_fMenubarWidth;
    // A board without a toolbar on a screen of the layout's width or height starts at the edge.
    const bool unshifted = level.m_bToolbarHidden && (width / 1024.0f == 1.0f || height / 768.0f == 1.0f);
    // Only the scene matrix follows the camera. The two fit matrices use the fit zoom and differ
    // just in their x offset.
    build(&gd.m_mtxScene, m_vCameraPos.x, m_vCameraPos.y, m_fZoom);
    build(&gd.m_mtxFit, unshifted ? 0.0f : menubar, 0.0f, fit);
    build(&gd.m_mtxFitOffset, menubar, 0.0f, fit);
}

// Takes y with the opposite sign to the stored camera position, hence the negation. The target is
// clamped before the ease starts, so the ease heads for a place the clamp has accepted.
void CHiddenObjectsWorld::SetCameraTarget(const CVector3& position, float zoom)
{
    m_fZoomTarget = zoom;
    m_vCameraTarget = CVector3(position.x, -position.y, position.z);
    ClampCamera(&m_vCameraTarget, &m_fZoomTarget, 0.0f, false);
    CameraLevel level;
    const bool free = GetCameraLevel(&level) && level.m_nZoomMode == ZOOM_MODE_FREE;
    const CVector3& at = m_vCameraPos;
    const CVector3& to = m_vCameraTarget;
    // No ease starts towards a place already reached or on a level without free zoom. One already
    // running is not stopped here: its progress restarts at zero towards the new target.
    if (free && (to.x != at.x || to.y != at.y || to.z != at.z || m_fZoomTarget != m_fZoom))
        m_bCameraEasing = 1;
    m_fCameraEase = 0.0f;
}

void CHiddenObjectsWorld::EaseCameraToTopLeft() { SetCameraTarget(CVector3(CAMERA_FAR, -CAMERA_FAR, 0.0f), -1.0f); }

void CHiddenObjectsWorld::EaseCameraToBottomLeft() { SetCameraTarget(CVector3(CAMERA_FAR, CAMERA_FAR, 0.0f), -1.0f); }

void CHiddenObjectsWorld::StopCameraEasing() { m_bCameraEasing = 0; }

// Only stores the request. The far position and the zoom of -1 are not for drawing: a clamp has to
// turn them into real values first, as ResetCamera does.
void CHiddenObjectsWorld::RequestCameraFit()
{
    m_vCameraPos.x = CAMERA_FAR;
    m_vCameraPos.y = -CAMERA_FAR;
    m_fZoom = -1.0f;
    m_fZoomStep = 0.0f;
}

void CHiddenObjectsWorld::ResetCamera()
{
    // A running ease has priority, so its path is not broken by a reset.
    if (m_bCameraEasing)
        return;
    RequestCameraFit();
    ClampCamera(&m_vCameraPos, &m_fZoom, m_fZoomStep, m_bZoomToggle != 0);
    m_fZoomStep = 0.0f;
    m_bZoomToggle = 0;
    UpdateView();
}

// Only records the wish; the next MoveCamera or ResetCamera hands it to the clamp and clears it.
// It is refused while a state change is pending.
void CHiddenObjectsWorld::ToggleZoom()
{
    if (m_nState > STATE_MENU && m_nNextState == STATE_NONE && m_nState != STATE_ABUSE)
        m_bZoomToggle = 1;
}

void CHiddenObjectsWorld::MoveCamera(bool canEase)
{
    if (canEase && m_bCameraEasing) {
        m_fCameraEase += static_cast<float>(m_pWorldData->m_dTimeFactor) * m_fAutoCenterSpeed;
        // The flag falls only when progress passes 1. Landing on exactly 1 already reaches the
        // target, and the flag goes one frame later.
        if (m_fCameraEase > 1.0f) {
            m_fCameraEase = 1.0f;
            m_bCameraEasing = 0;
        }
        // Each frame moves the rest of the way by k: fast at first, on the target at 1.
        const float k = std::sin(m_fCameraEase * MATH_HALF_PI);
        // With progress rising by 0.25 a frame, k is 0.38, 0.71, 0.92 and 1, which leaves 62%,
        // 18%, 1% and 0% of the distance.
        m_vCameraPos.x += k * (m_vCameraTarget.x - m_vCameraPos.x);
        m_vCameraPos.y += k * (m_vCameraTarget.y - m_vCameraPos.y);
        m_vCameraPos.z += k * (m_vCameraTarget.z - m_vCameraPos.z);
        m_fZoom += k * (m_fZoomTarget - m_fZoom);
    }
    // Runs with or without an ease, so a zoom step or toggle works at any time. Both are cleared
    // afterwards, or they would be applied again next frame. The matrices do not change until
    // UpdateView.
    ClampCamera(&m_vCameraPos, &m_fZoom, m_fZoomStep, m_bZoomToggle != 0);
    m_fZoomStep = 0.0f;
    m_bZoomToggle = 0;
}
