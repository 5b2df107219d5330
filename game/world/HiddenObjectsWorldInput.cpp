// The game world's input: what each window message does before it reaches the framework, the
// pointer in layout units, presses, drags and releases, the road of a click through the tooltips,
// the hint, the bars and the level, the count of quick misses, the wheel and the developer keys.
#include <algorithm>
#include <cmath>

#include "core/ModuleRegistry.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DView.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/Hint.h"
#include "game/levels/Level.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Toolbar.h"
#include "game/world/ClickAbuse.h"
#include "game/world/HiddenObjectsWorld.h"
#include "platform/win32/WinDisplay.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessage.h"
#include "platform/win32/WinWindow.h"
#include "ui/screens/InertiaPosition.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/PopupText.h"
#include "ui/screens/TouchScreen.h"
#include "ui/screens/TpxBackground.h"

namespace {

// One full-screen switch per Alt+Enter press: set by the key-down, cleared by any system key-up.
bool g_bAltEnterLatch = false;

// A release nearer to its press than this is a click; a farther one ends a drag.
constexpr float CLICK_DISTANCE = 3.0f;
// The zoom step of one wheel message. The wheel gives only the sign, so a fast spin adds no more
// per message than a slow one.
constexpr float WHEEL_STEP = 0.05f;
// Added or taken once for each key-down. Since a held key repeats its key-down, holding it keeps
// changing the speed: three messages of the minus key take 1.0 to 0.7.
constexpr float SPEED_STEP = 0.1f;
// What the developer's quote key makes the current game's time.
constexpr PlayTime DEVELOPER_TOTAL_TIME = {56.0f, 34, 12};

// GetKeyState sets the top bit of its 16-bit result while the key is down, which makes the value
// negative. The low bit, the toggle of keys such as Caps Lock, plays no part here.
bool IsKeyHeld(int key) { return GetKeyState(key) < 0; }

// The two screens whose text a vertical drag moves through m_fScrollPos.
bool IsTextScroll(int32_t state) { return state == STATE_CREDITS || state == STATE_LEGALS; }

// The test needs the four logo states to be consecutive numbers. The developer's Escape relies on
// the same order when it steps to m_nState + 1.
bool IsLogo(int32_t state) { return state >= STATE_LOGO_1 && state <= STATE_LOGO_4; }

// Only a Direct3D device holds a video mode of its own.
bool IsDirectX(const WorldData* wd)
{
    // A null descriptor is allowed here and gives false below.
    const ModuleDescriptor* module = wd->m_aModules[MODULE_3D].m_pDescriptor;
    // One of these bits is enough; which Direct3D generation it names makes no difference to the
    // caller.
    constexpr uint32_t kinds =
        MODULE_FLAG_3D_DX81 | MODULE_FLAG_3D_DX90 | MODULE_FLAG_3D_DX100 | MODULE_FLAG_3D_DXMOBILE;
    // Both the general 3D bit and a Direct3D bit are needed, so another kind of 3D module gives
    // false.
    return module && (module->m_dwFlags & MODULE_FLAG_3D) && (module->m_dwFlags & kinds);
}

// Within [0, size - 1]; 0 without a layout.
int InsideLayout(int value, int size) { return std::max(0, std::min(value, size - 1)); }

// A window position in layout units. Held within the words' range before it becomes whole, so that
// a scale of 0 (a window without a size) stays defined.
int ScaledDown(int value, float scale)
{
    // Rounds down, also left of zero: with a scale of 0.5, 101 becomes 202, and with a scale of 2,
    // -1 becomes -1 and not 0.
    const float scaled = std::floor(static_cast<float>(value) / scale);
    constexpr float limit = 65536.0f;
    // The order of the tests matters for 0 / 0, which is not a number. It fails the first
    // comparison and takes the outer 65536, so the conversion to int, undefined for such a value,
    // is not reached.
    return scaled < limit ? (scaled > -limit ? static_cast<int>(scaled) : -65536) : 65536;
}

} // namespace

// Sorts the window's messages: some end here, some go on to CWorld unchanged, and the left
// button's and the move's go through OnPointerMessage to be converted first. Except for an
// activation, whose result comes from OnActivate, the answer is 0.
RESULT CHiddenObjectsWorld::OnMessage(const WorldMessage& message)
{
    WorldData* wd = m_pWorldData;
    switch (message.message) {
    case WM_DESTROY:
        // While the display switches, the window is only being replaced.
        if (!wd->m_bSwitchingDisplay)
            PostQuitMessage(0);
        return 0;
    // The low word holds the kind of activation; the high word tells whether the window is
    // minimized and must be left out of the comparison. Activation by a click counts like any
    // other.
    case WM_ACTIVATE:
        return OnActivate(message.hWnd, LOWORD(message.wParam) != WA_INACTIVE);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        return 0;
    // Windows sends this, for example, when a dialog box appears. A full-screen window would cover
    // it, so it is minimized.
    case WM_CANCELMODE:
        if (wd->m_bFullscreen)
            ShowWindow(message.hWnd, SW_MINIMIZE);
        return 0;
    // Holds the pointer inside a full-screen window and frees it otherwise. OnActivate posts this
    // message too, so the clip is renewed after the window has been restored or minimized.
    case WM_SETCURSOR: {
        RECT rect;
        // If the window's rectangle cannot be read, the clip is lifted as well, rather than set
        // from an unfilled rectangle.
        if (wd->m_bFullscreen && GetWindowRect(message.hWnd, &rect))
            ClipCursor(&rect);
        else
            ClipCursor(nullptr);
        ShowCursor(1);
        return 0;
    }
    // Plain keys do not reach the framework, and without the developer flag they do nothing at
    // all.
    case WM_KEYDOWN:
        if (m_GameData.m_bDeveloper)
            OnDeveloperKey(static_cast<int>(message.wParam));
        return 0;
    case WM_SYSKEYDOWN:
        // Return arrives as a system key only while Alt is held. The low bits of lParam are the
        // repeat count, 1 for an ordinary press.
        if (message.wParam == static_cast<WPARAM>(VK_RETURN) && (message.lParam & 1)) {
            // A held key repeats this message, and without the latch each repeat would switch the
            // display again. If the switch fails, the program ends. The latch is set either way.
            if (!g_bAltEnterLatch && SetFullscreen(wd->m_bFullscreen == 0) < 0)
                PostQuitMessage(0);
            g_bAltEnterLatch = true;
        }
        return 0;
    case WM_SYSKEYUP:
        g_bAltEnterLatch = false;
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        OnPointerMessage(message);
        return 0;
    // Unlike the left button's, this position goes to the framework as the window reported it,
    // without LayoutPosition.
    case WM_RBUTTONDOWN:
        if (!m_bInputLocked)
            CWorld::OnMessage(message);
        return 0;
    case WM_MOUSEWHEEL:
        if (!m_bInputLocked) {
            CWorld::OnMessage(message);
            // The delta is positive when the wheel turns away from the player: 120 and 240 both
            // give 0.05, and -120 gives -0.05.
            OnMouseWheel(GET_WHEEL_DELTA_WPARAM(message.wParam) > 0 ? WHEEL_STEP : -WHEEL_STEP);
        }
        return 0;
    default:
        CWorld::OnMessage(message);
        return 0;
    }
}

// Gives the desktop its video mode back when a full-screen window loses the activation, and takes
// the game's mode again when it returns. Fails only if the device does not release its mode, and
// then the desktop's mode and the window are left as they are.
RESULT CHiddenObjectsWorld::OnActivate(HWND hWnd, bool active)
{
    WorldData* wd = m_pWorldData;
    // A window keeps the desktop's mode; a switch under way sets the mode itself.
    if (!wd->m_bFullscreen || wd->m_bSwitchingDisplay)
        return 0;
    if (active) {
        DEVMODEW mode{};
        mode.dmSize = sizeof(DEVMODEW);
        // Windows reads only the members named here; a size or depth set below without its bit
        // would be ignored.
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmBitsPerPel = wd->m_nColorDepth;
        mode.dmPelsWidth = wd->m_wVirtualWidth;
        mode.dmPelsHeight = wd->m_wVirtualHeight;
        // CDS_FULLSCREEN marks the mode as temporary: the desktop's stored settings stay
        // untouched, which is what lets the other branch return to them.
        ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN);
        // Restored first, then placed: the restore brings back the window's earlier rectangle,
        // which the placing below replaces with one computed for the mode just set.
        ShowWindow(hWnd, SW_RESTORE);
        RECT rect;
        ComputeWindowRect(&rect, wd->m_wVirtualWidth, wd->m_wVirtualHeight, true);
        SetWindowPos(hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0);
    } else {
        // The device lets go of its mode before the desktop's comes back.
        if (IsDirectX(wd) && m_p3DEngine && m_p3DEngine->ReleaseVideoMode(true) < 0)
            return ERR_FAILED;
        // With no mode given, Windows returns to the settings stored for the desktop.
        ChangeDisplaySettingsW(nullptr, 0);
        ShowWindow(hWnd, SW_MINIMIZE);
    }
    // Posted and not sent, so that OnMessage sets or lifts the pointer's clip only after this
    // activation has been dealt with.
    PostMessageW(hWnd, WM_SETCURSOR, 0, 0);
    return 0;
}

// Turns a window position into layout units in three steps: divide by the window's scale, undo the
// turn of the view, then clamp into the layout. The order matters, since the turns measure from
// the layout's width and height.
POINT CHiddenObjectsWorld::LayoutPosition(LPARAM lParam) const
{
    const WorldData* wd = m_pWorldData;
    // Read signed: a drag captured past the left or top edge then stays at that edge. The real
    // size is the layout's, so the scale is 1 and whole units stay whole.
    int x = GET_X_LPARAM(lParam);
    int y = GET_Y_LPARAM(lParam);
    if (wd->m_vScale.x != 1.0f || wd->m_vScale.y != 1.0f) {
        x = ScaledDown(x, wd->m_vScale.x);
        y = ScaledDown(y, wd->m_vScale.y);
    }
    const int width = wd->m_wVirtualWidth, height = wd->m_wVirtualHeight;
    POINT at{x, y};
    // Without an engine or a view the picture counts as upright.
    switch (m_p3DEngine && m_p3DEngine->m_pView ? m_p3DEngine->m_pView->m_nOrientation : ORIENTATION_0) {
    case ORIENTATION_180:
        // In a layout of 1024 x 768 the corner (0, 0) becomes (1024, 768), one past the last unit;
        // the clamp at the end makes it (1023, 767).
        at = POINT{width - x, height - y};
        break;
    case ORIENTATION_270:
        at = POINT{y, width - x};
        break;
    case ORIENTATION_90:
        at = POINT{height - y, x};
        break;
    default:
        break;
    }
    // A quarter turn swaps the axes, so a coordinate can also exceed the shorter side; the clamp
    // holds that in as well. The result is a valid layout position whenever the layout has a size.
    return POINT{InsideLayout(at.x, width), InsideLayout(at.y, height)};
}

// Converts the position once and hands it first to the framework and then to the game's own
// handler. The framework must come first: OnMouseMove reads the button state in m_abMouseDown.
void CHiddenObjectsWorld::OnPointerMessage(const WorldMessage& message)
{
    // Pointer messages queued during a long load are stale. A release still lets go of the button
    // and the capture, but clicks nothing.
    const bool release = message.message == WM_LBUTTONUP;
    if (m_bInputLocked && !release)
        return;
    const POINT at = LayoutPosition(message.lParam);
    WorldMessage converted = message;
    // A changed copy goes on, the caller's message stays as it was. The clamp has removed negative
    // values, so packing into unsigned words loses no sign.
    converted.lParam = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
    CWorld::OnMessage(converted);
    if (m_bInputLocked) {
        // Screens read this flag as a click, as RenderLegals does for its links. It is cleared
        // after the framework has handled the release, so that the stale one is not taken for a
        // click there.
        m_pWorldData->m_abMouseReleased[0] = 0;
        return;
    }
    const float x = static_cast<float>(at.x), y = static_cast<float>(at.y);
    switch (message.message) {
    case WM_MOUSEMOVE:
        OnMouseMove(x, y, 0.0f);
        break;
    case WM_LBUTTONDOWN:
        OnMouseDown(x, y, 0.0f);
        break;
    // Only a release can get here, as OnMessage passes on just three kinds of message.
    default:
        OnMouseUp(x, y, 0.0f);
        break;
    }
}

// Records where the press began and stops what moves by itself. Nothing in a level is clicked yet:
// OnMouseUp decides between click and drag. The result is ERR_FAILED in every case, and
// OnPointerMessage does not read it.
RESULT CHiddenObjectsWorld::OnMouseDown(float x, float y, float z)
{
    // Both points start at the press: one stays for OnMouseUp to measure the distance, the other
    // follows the pointer so that the first move has a correct delta.
    m_vPointerDown = m_vPointerLast = CVector3(x, y, 0.0f);
    // An easing still running would go on moving the camera while the player drags it.
    if (m_nState == STATE_PLAY)
        StopCameraEasing();
    // With a state change already pending the logo is on its way out, and a further press must not
    // skip again.
    if (m_nNextState == STATE_NONE && IsLogo(m_nState) && m_pBackground)
        m_pBackground->SkipLogo();
    if (IsTextScroll(m_nState) && m_pInertiaCredits)
        m_pInertiaCredits->OnMouseDown(x, y);
    if (m_nState == STATE_PLAY) {
        if (m_pTouchScreen)
            m_pTouchScreen->Show(x, y, z != 0.0f);
        if (CLevel* level = LevelAt(m_nCurrentLevel); level && level->IsDragInput())
            level->OnMouseDown(x, y);
    }
    return ERR_FAILED;
}

// Turns a drag into movement: of the camera in a level, of the text in the credits and legals. The
// level and the inertia then get the same position for their own use.
RESULT CHiddenObjectsWorld::OnMouseMove(float x, float y, float z)
{
    // Moves without the left button held change nothing.
    if (!m_pWorldData->m_abMouseDown[0])
        return ERR_FAILED;
    const CVector3 delta(x - m_vPointerLast.x, y - m_vPointerLast.y, 0.0f);
    // Updated before the tooltip test. Otherwise the distance covered under an open tooltip would
    // add up and the scene would jump by it once the tooltip closed.
    m_vPointerLast = CVector3(x, y, 0.0f);
    // An open tooltip holds the scene still.
    if (IsTooltipOpen())
        return ERR_FAILED;

    // Null outside STATE_PLAY, so the later tests of level also stand for that state.
    CLevel* level = m_nState == STATE_PLAY ? LevelAt(m_nCurrentLevel) : nullptr;
    if (level && m_nNextState == STATE_NONE) {
        // The next clamp keeps the scene on the screen.
        const float sign = level->IsPanInverted() ? -1.0f : 1.0f;
        // With a delta of 5 the camera's x grows by 5, or shrinks by 5 in a level with inverted
        // panning.
        m_vCameraPos.x += sign * delta.x;
        m_vCameraPos.y += sign * delta.y;
    } else if (IsTextScroll(m_nState)) {
        // Only the vertical part counts. The position may leave its range here; MoveCredits wraps
        // it and MoveLegals clamps it.
        m_fScrollPos += delta.y;
    }

    if (IsTextScroll(m_nState) && m_pInertiaCredits)
        m_pInertiaCredits->OnMouseMove(x, y);
    // Unlike the panning above, this also runs while a state change is pending, so a drag under
    // way in the level still gets its moves.
    if (level) {
        if (m_pTouchScreen)
            m_pTouchScreen->Show(x, y, z != 0.0f);
        if (level->IsDragInput())
            level->OnMouseMove(x, y, delta);
    }
    return ERR_FAILED;
}

// Tells a click from a drag by the straight distance between press and release; the path between
// them does not count. A press at (100, 100) released at (102, 102) is about 2.83 away and a
// click, one released at (104, 100) is a drag.
RESULT CHiddenObjectsWorld::OnMouseUp(float x, float y, float /*z*/)
{
    CMathHelper* math = m_pWorldData->m_pMathHelper;
    if (!math)
        return ERR_FAILED;
    const CVector2 moved(x - m_vPointerDown.x, y - m_vPointerDown.y);
    const float distance = math->Vec2Length(&moved);
    m_vPointerLast = CVector3(0.0f, 0.0f, 0.0f);

    if (m_nState == STATE_PLAY) {
        if (distance < CLICK_DISTANCE) {
            // While a state change is pending the click is dropped, so that it cannot start
            // something on a screen being left.
            if (m_nNextState == STATE_NONE)
                RouteClick(x, y);
        } else if (distance > CLICK_DISTANCE) {
            if (CLevel* level = LevelAt(m_nCurrentLevel); level && level->IsDragInput())
                level->OnMouseUp(x, y);
        }
    } else if (IsTextScroll(m_nState) && m_pInertiaCredits) {
        // The text screens need every release, near or far, to match the press given to the
        // inertia.
        m_pInertiaCredits->OnMouseUp(x, y);
    }
    return ERR_FAILED;
}

// Offers a click to each taker in turn: tooltips, hint, menu bar, tool bar, level. The first to
// accept it ends the road, so a click on anything above the level is neither a hit nor a miss for
// CountClick.
void CHiddenObjectsWorld::RouteClick(float x, float y)
{
    // Comes before the routing: a click makes the hint's effect fade whoever takes it afterwards.
    if (m_pHint)
        m_pHint->FadeOutEffect();
    CLevel* level = LevelAt(m_nCurrentLevel);
    if (!level)
        return;
    // A level that hides its menu bar also leaves out the tooltips.
    const bool menubar = !level->IsMenubarHidden();
    if (menubar && ClickTooltips(x, y) >= 0)
        return;
    // The level is charged with a hint only after the hint itself has accepted the click.
    if (!level->IsHintDisabled() && m_pHint && m_pHint->OnClick(x, y) >= 0) {
        level->UseHint();
        return;
    }
    if (m_pToolbar) {
        if (menubar && m_pToolbar->OnClick() >= 0) {
            if (m_pMenuDialog)
                m_pMenuDialog->PlayClickSound();
            return;
        }
        // A click on a bar belongs to no one.
        if (!level->IsToolbarHidden() && m_pToolbar->HitTest() >= 0)
            return;
    }
    const bool hit = level->OnClick(x, y) >= 0;
    // Levels of other types have no count of misses, so clicking about in them brings no penalty.
    if (level->m_nType == SCREEN_LEVEL_HIDDEN_OBJECTS)
        CountClick(*level, hit);
}

// Translates the click for ClickAbuse, lets it count, and opens the penalty screen when it says
// so.
void CHiddenObjectsWorld::CountClick(CLevel& level, bool hit)
{
    const GameData& gd = m_GameData;
    AbuseClick click = AbuseClick::Miss;
    // A quiz or a level without the check reports even a miss as a hit. This test comes first, so
    // ExitsMiss is left for true misses in the arrows phase.
    if (hit || level.m_nPhase == PHASE_QUIZ || level.IsAbuseCheckDisabled())
        click = AbuseClick::Hit;
    else if (level.m_nPhase == PHASE_ARROWS)
        click = AbuseClick::ExitsMiss;
    // The counter works on a copy of the two fields. Both must be written back below, or the count
    // would start afresh from the old values at the next click.
    ClickAbuse abuse{m_nAbuseClicks, m_fAbuseTimer};
    // The settings are in seconds and the timers in thirtieths of a second: 2 seconds become 60.
    const bool penalty = abuse.Count(click, gd.m_fAbuseUnderSeconds * 30.0f, gd.m_nAbuseOverClick);
    m_nAbuseClicks = abuse.m_nClicks;
    m_fAbuseTimer = abuse.m_fTimer;
    if (penalty) {
        m_fAbusePenalty = gd.m_fAbuseSecondsShowed * 30.0f;
        SetNextState(STATE_ABUSE, true);
    }
}

// Closing goes before opening: while a tooltip is fully shown, a click anywhere starts its
// fade-out and is used up. Only if none is shown may the tooltips test the position for
// themselves.
RESULT CHiddenObjectsWorld::ClickTooltips(float x, float y)
{
    if (!m_ppTooltips)
        return ERR_FAILED;
    for (uint32_t i = 0; i < m_nTooltipCount; ++i) {
        CScreenLayeredTooltip* tooltip = m_ppTooltips[i];
        if (tooltip && tooltip->m_nFadeState == FADE_SHOWN && !tooltip->m_bClosed) {
            tooltip->PlayClickSound();
            tooltip->m_nFadeState = FADE_OUT;
            return 0;
        }
    }
    for (uint32_t i = 0; i < m_nTooltipCount; ++i)
        if (m_ppTooltips[i] && m_ppTooltips[i]->OnClick(x, y) >= 0)
            return 0;
    return ERR_FAILED;
}

// Tooltips still fading in or out count as open here, whereas ClickTooltips closes only one that
// is fully shown. A missing array gives false.
bool CHiddenObjectsWorld::IsTooltipOpen() const
{
    for (uint32_t i = 0; m_ppTooltips && i < m_nTooltipCount; ++i) {
        const CScreenLayeredTooltip* tooltip = m_ppTooltips[i];
        if (tooltip && !tooltip->m_bClosed && tooltip->m_nFadeState != FADE_HIDDEN)
            return true;
    }
    return false;
}

// Only notes the step. A second message before the step is used replaces it and does not add to
// it. The easing stops even when the zoom is locked.
void CHiddenObjectsWorld::OnMouseWheel(float step)
{
    if (m_nState == STATE_PLAY)
        StopCameraEasing();
    if (IsZoomLocked())
        return;
    // The comparison relies on the order of the states: those up to and including STATE_MENU do
    // not zoom.
    if (m_nState > STATE_MENU && m_nNextState == STATE_NONE && m_nState != STATE_ABUSE)
        m_fZoomStep = step;
}

// Takes only the upright and the upside-down picture; a quarter turn is ignored and the view stays
// as it is.
void CHiddenObjectsWorld::SetOrientation(int32_t type)
{
    if (type != ORIENTATION_0 && type != ORIENTATION_180)
        return;
    C3DView* view = m_p3DEngine ? m_p3DEngine->m_pView : nullptr;
    if (view && view->m_nOrientation != type)
        view->SetOrientation(type);
}

void CHiddenObjectsWorld::OnDeveloperKey(int key)
{
    WorldData* wd = m_pWorldData;
    GameData& gd = m_GameData;
    switch (key) {
    case VK_ESCAPE:
        if (IsLogo(m_nState)) {
            // Goes through the logos one at a time; from the fourth it leads to the state numbered
            // after it.
            SetNextState(m_nState + 1, true);
        } else if (m_nState == STATE_MENU) {
            if (m_pMenuDialog)
                m_pMenuDialog->GoBack(false);
        } else if (m_nState != STATE_MESSAGE) {
            // Leaving this way saves a started game first, see BackToMenu. In STATE_MESSAGE the
            // key does nothing.
            BackToMenu();
        }
        break;
    case VK_LEFT:
        SetOrientation(ORIENTATION_90);
        break;
    case VK_UP:
        SetOrientation(ORIENTATION_0);
        break;
    case VK_RIGHT:
        SetOrientation(ORIENTATION_270);
        break;
    case VK_DOWN:
        SetOrientation(ORIENTATION_180);
        break;
    case VK_MULTIPLY:
        m_fSpeedFactor = 1.0f;
        break;
    case VK_ADD:
        m_fSpeedFactor += SPEED_STEP;
        break;
    case VK_SUBTRACT:
        // Time never runs backwards: every fade and countdown expects it to move on.
        m_fSpeedFactor = std::max(0.0f, m_fSpeedFactor - SPEED_STEP);
        break;
    case VK_DIVIDE:
        m_fSpeedFactor = 0.0f;
        break;
    case VK_F1:
        wd->m_bWireframe = !wd->m_bWireframe;
        break;
    case VK_F2:
        gd.m_bShowCollisions = !gd.m_bShowCollisions;
        break;
    case VK_F3:
        gd.m_bShowDebugInfo = !gd.m_bShowDebugInfo;
        break;
    case VK_F4:
        SolveCurrentPhase();
        break;
    case VK_F5:
        ShowTutorial(true);
        break;
    case VK_F6:
        gd.m_bShowLevelInfo = !gd.m_bShowLevelInfo;
        break;
    case VK_F7:
        ShowPause();
        break;
    case VK_F8:
        // A plain switch between silence and full volume; the earlier level is not kept, so 0.4
        // goes to 0 and then to 1.
        gd.m_fMusicVolume = gd.m_fMusicVolume != 0.0f ? 0.0f : 1.0f;
        ApplyMusicVolume();
        break;
    case VK_F9:
        // Saves first and reads the result back. With Control held it acts like F11: what changed
        // since the last save is dropped.
        ReloadProfile(!IsKeyHeld(VK_CONTROL));
        break;
    case VK_F11:
        ReloadProfile(false);
        break;
    case VK_OEM_7:
        // Without a current record there is no time to set, and the game does not end.
        if (ProgressRecord* record = GetCurrentRecord()) {
            record->m_Total = DEVELOPER_TOTAL_TIME;
            GameEnd(false);
        }
        break;
    default:
        // Control is required, so that the number pad alone does not change the language.
        if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9 && IsKeyHeld(VK_CONTROL)) {
            // 0 reloads the current language, 1 to 9 load languages 0 to 8.
            const int32_t language = key == VK_NUMPAD0 ? gd.m_nLanguage : key - VK_NUMPAD1;
            // Control with 3 asks for language 2 and loads it only if it is marked available. The
            // current language is reloaded without that test.
            if (key == VK_NUMPAD0 || gd.m_abLanguageAvailable[language])
                LoadLanguage(language);
        }
        break;
    }
}

// Reads the current slot again, after saving it if asked, and enters the current level anew. Does
// nothing without a current record.
void CHiddenObjectsWorld::ReloadProfile(bool save)
{
    if (!GetCurrentRecord())
        return;
    GameData& gd = m_GameData;
    // Copied before the save and the load, so that both work on the same slot even if the game
    // data changes in between.
    const int32_t mode = gd.m_nMode, slot = gd.m_nProfile;
    if (save)
        SaveProfileFile(mode, slot);
    // As for a failed continue: a world read in part is never saved over the slot's file.
    if (Failed(LoadProfileFile(mode, slot, true)))
        gd.m_nMode = MODE_NONE;
    GoToLevel(m_nCurrentLevel);
    SetNextState(STATE_NONE, false);
}

// Skips whatever holds the player up: on a text screen it empties the popup and returns to play,
// in a level it solves the running phase or the whole puzzle.
void CHiddenObjectsWorld::SolveCurrentPhase()
{
    CPopupText* popup = nullptr;
    switch (m_nState) {
    case STATE_MESSAGE:
        popup = m_pPopupTextIngame;
        break;
    case STATE_LEVEL_INTRO:
        popup = m_pPopupTextWaiting;
        break;
    case STATE_TUTORIAL:
        popup = m_pPopupTextTuto;
        break;
    case STATE_PLAY:
        if (CLevel* level = LevelAt(m_nCurrentLevel)) {
            // The type must be tested here, because SolveHiddenObjectsPhase casts the level
            // without a check.
            if (level->m_nType == SCREEN_LEVEL_HIDDEN_OBJECTS)
                SolveHiddenObjectsPhase(*level);
            else
                level->Solve();
        }
        return;
    default:
        return;
    }
    // With Shift held the text stays. Solving in play has returned before this, so Shift does not
    // affect it.
    if (IsKeyHeld(VK_SHIFT))
        return;
    if (popup)
        popup->Clear();
    SetNextState(STATE_PLAY, false);
}

// Marks the objects left in the phase as found, moves the level on and, with Control held, also
// leaves it. The level must be of the hidden-objects type.
void CHiddenObjectsWorld::SolveHiddenObjectsPhase(CLevel& level)
{
    // Kept in a local, since the level moves to another phase below while the tooltips must still
    // be judged by the one just solved.
    const int32_t phase = level.m_nPhase;
    if (phase < 0 || phase >= PHASE_RECORDS)
        return;
    constexpr int32_t collection = 2; // its objects light up the tooltips' entries
    for (uint32_t i = 0; i < level.m_nElements; ++i) {
        CScreenElement& element = level.m_pElements[i];
        // An element's type is compared directly with the phase number. Elements already found
        // must be skipped, or the toggle below would turn their visibility back.
        if (element.m_nType != phase || !(element.m_dwFlags & ELEMENT_ACTIVE) || (element.m_dwFlags & ELEMENT_FOUND))
            continue;
        // Visibility is toggled, not cleared: an object that was shown disappears and one that was
        // hidden appears. Fades under way are dropped, so the change is immediate.
        element.m_dwFlags =
            ((element.m_dwFlags | ELEMENT_FOUND) ^ ELEMENT_SHOWN) & ~(ELEMENT_FADE_IN | ELEMENT_FADE_OUT);
        for (uint32_t t = 0; phase == collection && m_ppTooltips && t < m_nTooltipCount; ++t)
            if (m_ppTooltips[t])
                m_ppTooltips[t]->Trigger(level.m_nIndex, static_cast<int32_t>(i));
    }
    // Without a current view the level advances with a null phase record.
    auto* view = static_cast<CHiddenObjectsView*>(level.GetView(level.m_nCurrentView));
    static_cast<CHiddenObjectsLevel&>(level).AdvancePhase(false, view ? &view->m_aPhases[phase] : nullptr);
    // Runs after all triggers, so each unfinished tooltip is checked against the complete set of
    // found objects.
    for (uint32_t t = 0; phase == collection && m_ppTooltips && t < m_nTooltipCount; ++t)
        if (m_ppTooltips[t] && !m_ppTooltips[t]->m_bCompleted)
            m_ppTooltips[t]->CheckDone();

    if (!IsKeyHeld(VK_CONTROL))
        return;
    // With a single way out, it is taken.
    int32_t arrow = -1;
    // The index holds the last match, so it is meaningful only when the count is exactly 1; the
    // loop below does not run otherwise.
    int arrows = 0;
    for (uint32_t i = 0; i < level.m_nElements; ++i) {
        const CScreenElement& element = level.m_pElements[i];
        if (element.m_nType == OBJECT_TYPE_AO && (element.m_dwFlags & ELEMENT_ACTIVE) &&
            !(element.m_dwFlags & ELEMENT_FOUND)) {
            arrow = static_cast<int32_t>(i);
            ++arrows;
        }
    }
    for (uint32_t e = 0; arrows == 1 && e < level.m_nExitCount; ++e) {
        const CLevelExit& exit = level.m_pExits[e];
        if (exit.m_nElement != arrow)
            continue;
        // A target one past the last level stands for the end of the game: with 20 levels,
        // numbered 0 to 19, that is 20.
        if (exit.m_nTarget == static_cast<int32_t>(m_nLevelCount))
            level.OnGameEnd();
        else
            GoToLevel(exit.m_nTarget);
        break;
    }
}
