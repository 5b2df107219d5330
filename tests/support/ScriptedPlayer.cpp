/*
 * Plays the whole game from a test, one frame at a time, on a clock that moves only when Frame is
 * called. The constructor replaces the time, key, message box, shell and backend sources with its
 * own; Start then makes the window and loads the world, input goes in as window messages, and
 * queries read the world's state. Messages can be recorded with their frame number and replayed
 * later, with Digest to compare runs. Many of the hooks point back at the player, so it must stay
 * alive until the world has been unloaded, and the destructor takes them out again.
 */
#include "tests/support/ScriptedPlayer.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "app/WinMain.h"
#include "core/WorldData.h"
#include "engine/audio/AudioEngine.h"
#include "engine/d3d8/3DEngineDX81.h"
#include "engine/network/NetworkEngine.h"
#include "engine/opengl/3DEngineGL.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DEngine.h"
#include "game/levels/Level.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/SoundEntry.h"
#include "minigames/MiniGames.h"
#include "platform/d3d8/D3D8Backend.h"
#include "platform/d3d8/D3D8GLBackend.h"
#include "platform/wgl/WinGL.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessage.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinNative.h"
#include "platform/win32/WinShell.h"
#include "platform/win32/WinTime.h"
#include "platform/win32/WinWindow.h"
#include "tests/support/BufferStream.h"
#include "tests/support/TestInstanceNames.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/TpxScreenshot.h"

namespace {

constexpr uint16_t kWindowWidth = 1024;
constexpr uint16_t kWindowHeight = 768;
// A frame of 1/30 s in counts whose quotient by the counter's frequency divided into thirtieths
// is exactly 1: the time factor of every frame is 1.0, not a hair more.
constexpr int64_t kCounterFrequency = 30'000'000;
constexpr int64_t kCountsPerFrame = 1'000'000;
constexpr uint32_t kTickCount = 1'000'000;
constexpr SYSTEMTIME kLocalTime = {2025, 3, 5, 14, 10, 30, 0, 0}; // Friday 14 March 2025, 10:30
constexpr LPARAM kKeyDownBits = 1;                                // a repeat count of 1
// Bits 30 and 31 say that the key was down before and is now being released, as Windows sets them
// for WM_KEYUP; the low 32 bits are 0xC0000001.
constexpr LPARAM kKeyUpBits = 1 | LPARAM{1} << 30 | LPARAM{1} << 31;
constexpr int kWheelNotch = 120;

// A shown element of that id below root, depth first.
C3DContainer* FindShown(C3DContainer* root, uint32_t id)
{
    for (const PointerListNode* n = root->m_listChildren.Head(); n; n = n->m_pNext) {
        auto* child = reinterpret_cast<C3DContainer*>(n->m_nValue);
        // A hidden element takes its whole subtree out of the search, even children that are
        // themselves shown. Where ids repeat, the first match in depth-first order wins. The root
        // itself is not tested.
        if (!child->IsVisible())
            continue;
        if (child->GetId() == id)
            return child;
        if (C3DContainer* found = FindShown(child, id))
            return found;
    }
    return nullptr;
}

// Walks with the list's cursor, which whoever walks it next sets again first.
size_t CountOf(CPointerList& list, const std::set<uintptr_t>& except = {})
{
    size_t count = 0;
    // A zero value ends the walk, as GetNext has no other way here to say that the list is
    // finished. Values in except are walked over but not counted.
    for (uintptr_t value = list.GetFirst(); value; value = list.GetNext())
        count += except.contains(value) ? 0 : 1;
    return count;
}

// The frame buffer bound for reading, as a picture with rows from the top.
Picture ReadFrame(int width, int height)
{
    Picture picture;
    if (width <= 0 || height <= 0)
        return picture;
    picture.width = static_cast<uint32_t>(width);
    picture.height = static_cast<uint32_t>(height);
    picture.channels = 3;
    std::vector<uint8_t> rows(picture.width * picture.height * 3);
    // By default OpenGL pads rows to 4 bytes. A row 5 pixels wide takes 15 bytes and would be
    // padded to 16, overrunning the tightly sized buffer and skewing the picture.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    picture.pixels.resize(rows.size());
    const size_t stride = picture.width * 3;
    // OpenGL delivers the bottom row first, so the rows are reversed: at height 768, output row 0
    // comes from row 767.
    for (uint32_t y = 0; y < picture.height; ++y)
        std::copy_n(rows.data() + (picture.height - 1 - y) * stride, stride, picture.pixels.data() + y * stride);
    return picture;
}

} // namespace

ScriptedPlayer::RendererModule ScriptedPlayer::ModuleOf(Renderer renderer)
{
    // Direct3D 8 and the null renderer share one module and differ here only in name; the
    // constructor makes the real difference by choosing the backend factory.
    if (renderer == Renderer::OPENGL)
        return {&Register3DModuleGL, 4, "opengl"};
    return {&Register3DModuleDX81, 2, renderer == Renderer::DIRECT3D8 ? "direct3d8" : "null"};
}

ScriptedPlayer::ScriptedPlayer(Renderer renderer) : ScriptedPlayer(renderer, Screen{}) {}

ScriptedPlayer::ScriptedPlayer(Renderer renderer, Screen screen)
    : m_screen(screen),
      m_appData("APPDATA", (m_folder.Path() / "appdata").c_str()),
      m_config("XDG_CONFIG_HOME", (m_folder.Path() / "config").c_str())
{
    // Clears windowing state left by an earlier test before anything is set up. The two
    // environment variables already point into the player's own folder, so the user's settings are
    // neither read from there nor changed.
    ResetWindowingState();
    UseTestInstanceNames();
    const bool display = renderer != Renderer::NULL_BACKEND;
    if (display)
        m_videoDriver.emplace("SDL_VIDEODRIVER", "x11");
    SetHeadlessWindows(!display, screen.width, screen.height);
    SetForcedFocus(ForcedFocus::Focused);
    // The performance counter follows m_nCount, which Frame advances, while the tick count and
    // local time stay constant. Time therefore depends on the number of frames played and not on
    // the speed of the machine.
    SetPerformanceCounterSource([this] { return m_nCount; }, [] { return kCounterFrequency; });
    SetTickCountSource([] { return kTickCount; });
    SetLocalTimeSource([] { return kLocalTime; });
    SetMessageBoxSink([this](std::u16string caption, std::u16string text, uint32_t flags) {
        m_boxes.push_back(Box{std::move(caption), std::move(text), flags});
    });
    SetShellOpenRecorder([this](const std::string& address) { m_opened.push_back(address); });
    // GetKeyState reports a held key through the top bit of a 16-bit value, and -32768 is that bit
    // alone.
    SetKeyStateSource([this](int key) { return m_heldKeys.contains(key) ? SHORT{-32768} : SHORT{0}; });
    if (renderer == Renderer::DIRECT3D8)
        SetD3D8BackendFactory([] { return std::make_unique<D3D8GLBackend>(); });
    else
        SetD3D8BackendFactory([] { return std::make_unique<D3D8NullBackend>(); });
    // Runs at each present but reads pixels only while CaptureFrame has the flag up, so ordinary
    // frames avoid the slow read-back. The null renderer gets no probe, and captures on it come
    // back empty.
    const auto capture = [this](int width, int height) {
        if (m_bCapturing)
            m_captured = ReadFrame(width, height);
    };
    if (renderer == Renderer::DIRECT3D8)
        D3D8GLBackend::SetPresentProbe(capture);
    else if (renderer == Renderer::OPENGL)
        WglSetPresentProbe(capture);
}

ScriptedPlayer::~ScriptedPlayer()
{
    // The world is gone by now: the window goes as the shell's DestroyMainWindow takes it.
    if (m_info.hWnd && IsWindow(m_info.hWnd)) {
        RemovePropW(m_info.hWnd, WORLD_PROPERTY);
        DestroyWindow(m_info.hWnd);
    }
    // The class can go only after its window is destroyed, because Windows refuses to unregister a
    // class that still has windows.
    if (m_bClassRegistered)
        UnregisterClassW(MAIN_WINDOW_CLASS, m_info.hInstance);
    ReleaseDestroyedWindows();
    // The probes and several of the sources below captured this player, so they must be dropped
    // before it is gone; otherwise a later present or key query would call into freed memory.
    D3D8GLBackend::SetPresentProbe(nullptr);
    WglSetPresentProbe(nullptr);
    SetD3D8BackendFactory(nullptr);
    SetKeyStateSource({});
    SetShellOpenRecorder({});
    SetMessageBoxSink({});
    ResetTimeSources();
    ResetWindowingState();
}

RESULT ScriptedPlayer::Start(CHiddenObjectsWorld& world, const std::function<RESULT(HWND window)>& load)
{
    m_pWorld = &world;
    // As the shell's world has them; a test's own factory, set in its load, comes after.
    RegisterMiniGames(world);
    m_info = MainWindowInfo{GetModuleHandleW(nullptr), nullptr, u"-test", SW_SHOWDEFAULT, nullptr};
    // The class is registered once per player, so a second Start on the same player reuses it.
    if (!m_bClassRegistered && !RegisterMainWindowClass(m_info.hInstance))
        return ERR_FAILED;
    m_bClassRegistered = true;
    world.m_pfnAppCallback = &OnApplicationEvent;
    // Set before anything is loaded, so that the resource lists are counted whenever the world
    // releases its modules, including after a load that failed halfway.
    world.m_fnModulesReleaseProbe = [this] { TakeResourceCounts(); };
    if (world.CreateMainWindow(kWindowWidth, kWindowHeight, m_screen.fullscreen, 0, &m_info) < 0)
        return ERR_FAILED;
    // Without a load function the world gets its window and nothing more. The m_fnBeforeLoad hook
    // runs when the window already exists but the world is not yet loaded.
    if (load) {
        if (m_fnBeforeLoad)
            m_fnBeforeLoad();
        const RESULT result = load(m_info.hWnd);
        if (result < 0)
            return result;
    }
    // The sound table's sounds, made at Load, stay the audio module's to destroy at its Unload.
    const GameData& gd = world.m_GameData;
    for (uint32_t i = 0; gd.m_pSounds && i < gd.m_nSoundCount; ++i)
        m_tableSounds.insert(reinterpret_cast<uintptr_t>(gd.m_pSounds[i].m_pSound));
    world.CenterMainWindow(&m_info);
    world.ShowMainWindow(&m_info);
    // The trace opens with the state reached by loading, and the observer is attached only now, so
    // states passed through during the load are absent. Changes that are merely queued are
    // skipped, which keeps a queued change from being listed twice.
    m_trace = {world.m_nState};
    world.m_fnStateObserver = [this](int32_t state, StateChange change) {
        if (change != StateChange::QUEUED)
            m_trace.push_back(state);
    };
    return 0;
}

bool ScriptedPlayer::Frame()
{
    if (m_bEnded || !m_pWorld)
        return false;
    // The clock moves before the frame runs, so each frame, the first included, sees 1,000,000
    // counts at 30,000,000 a second, or 1/30 s.
    m_nCount += kCountsPerFrame;
    m_bEnded = RunLoopFrame(m_pWorld, m_info) != LoopFrame::RAN;
    // The frame that ends the loop is still counted and still reaches m_fnAfterFrame, though it
    // returns false and takes no digest. Digests fall on frames 60, 120 and so on, two seconds of
    // game time apart.
    ++m_nFrame;
    if (m_fnAfterFrame)
        m_fnAfterFrame();
    if (m_bDigests && m_nFrame % 60 == 0 && !m_bEnded)
        m_digests.push_back(Digest());
    return !m_bEnded;
}

void ScriptedPlayer::Frames(int count)
{
    for (int frame = 0; frame < count; ++frame)
        if (!Frame())
            return;
}

bool ScriptedPlayer::RunTo(int32_t state, int maxFrames)
{
    for (int frame = 0;; ++frame) {
        // Tested before the first frame, so a state already reached costs no frame and a limit of
        // 0 only checks. A queued next state means the world is about to leave, so that does not
        // count as arrived.
        if (m_pWorld->m_nState == state && m_pWorld->m_nNextState == STATE_NONE)
            return true;
        if (frame == maxFrames || !Frame())
            return false;
    }
}

void ScriptedPlayer::WaitForFade(int maxFrames)
{
    // A fade lasts while the screenshot's alpha is not zero; with no screenshot there is nothing
    // to wait for. Running out of frames is not reported.
    const auto fading = [this] { return m_pWorld->m_pScreenshot && m_pWorld->m_pScreenshot->m_fAlpha != 0.0f; };
    for (int frame = 0; frame < maxFrames && fading(); ++frame)
        if (!Frame())
            return;
}

void ScriptedPlayer::Record(UINT message, WPARAM wParam, LPARAM lParam)
{
    // One line holds frame, message, wParam and lParam, in the order Replay reads them. Pressing A
    // after 12 frames gives "12 256 65 1".
    if (m_bRecording)
        m_recording += std::to_string(m_nFrame) + ' ' + std::to_string(message) + ' ' + std::to_string(wParam) + ' ' +
                       std::to_string(lParam) + '\n';
}

void ScriptedPlayer::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    Record(message, wParam, lParam);
    // The message is queued and dispatched at once, so its effects on the world are visible when
    // Send returns, without a frame in between. A dispatch that returns false ends the session,
    // and later calls to Frame refuse to run.
    InjectMessage(MSG{m_info.hWnd, message, wParam, lParam, 0, POINT{0, 0}});
    if (!DispatchWaitingMessages())
        m_bEnded = true;
}

void ScriptedPlayer::SendPointer(UINT message, int x, int y)
{
    // In a window the point goes straight into the message: (300, 200) packs as 200 * 65536 + 300
    // = 13107500. In fullscreen it starts as a desktop event instead, so the translation from
    // desktop to program pixels is exercised too.
    if (m_screen.fullscreen)
        SendNativePointer(message, x, y);
    else
        Send(message, m_buttons, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void ScriptedPlayer::SendNativePointer(UINT message, int x, int y, int wheelNotches)
{
    RECT client{};
    int left = 0, top = 0, width = 0, height = 0;
    // Without a usable client or present rectangle no point can be placed, and nothing is sent or
    // recorded.
    if (!GetClientRect(m_info.hWnd, &client) || !GetPresentRect(m_info.hWnd, &left, &top, &width, &height) ||
        client.right <= 0 || client.bottom <= 0)
        return;
    // The first desktop pixel of those that show the program's pixel (x, y).
    const auto place = [](int at, int offset, int shown, int side) {
        // Rounding up makes the trip back exact when the picture is enlarged. For a 1024 wide
        // program shown 1536 wide at offset 192, x = 101 gives 151.5, then 152, then 344; 152 maps
        // back to 101.3, while 151 would map to 100.7 and so to pixel 100.
        return offset + static_cast<int>(std::ceil(static_cast<double>(at) * shown / side));
    };
    const int nativeX = place(x, left, width, client.right), nativeY = place(y, top, height, client.bottom);
    SDL_Event event{};
    switch (message) {
    case WM_MOUSEMOVE:
        event.type = SDL_MOUSEMOTION;
        event.motion.x = nativeX;
        event.motion.y = nativeY;
        event.motion.state =
            ((m_buttons & MK_LBUTTON) ? SDL_BUTTON_LMASK : 0) | ((m_buttons & MK_RBUTTON) ? SDL_BUTTON_RMASK : 0);
        break;
    case WM_MOUSEWHEEL:
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = wheelNotches;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        event.wheel.mouseX = nativeX;
        event.wheel.mouseY = nativeY;
        break;
    default:
        event.type = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
        event.button.x = nativeX;
        event.button.y = nativeY;
        break;
    }
    TranslateSdlEvent(event);
    MSG made{};
    // Looks at the translated message without removing it, so it can be recorded and still be
    // dispatched below. The recording thus holds program coordinates, and Replay can send it
    // without going through the desktop translation again.
    if (PeekMessageW(&made, m_info.hWnd, message, message, PM_NOREMOVE))
        Record(made.message, made.wParam, made.lParam);
    if (!DispatchWaitingMessages())
        m_bEnded = true;
}

void ScriptedPlayer::Press(int x, int y, Button button)
{
    const bool left = button == Button::LEFT;
    // The button joins m_buttons before the message is built, and Release takes it out before its
    // own, so a press carries the button in wParam and a release no longer does, as in Windows.
    m_buttons |= left ? MK_LBUTTON : MK_RBUTTON;
    SendPointer(left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, x, y);
}

void ScriptedPlayer::MoveTo(int x, int y) { SendPointer(WM_MOUSEMOVE, x, y); }

void ScriptedPlayer::Release(int x, int y, Button button)
{
    const bool left = button == Button::LEFT;
    m_buttons &= ~(left ? MK_LBUTTON : MK_RBUTTON);
    SendPointer(left ? WM_LBUTTONUP : WM_RBUTTONUP, x, y);
}

void ScriptedPlayer::Click(int x, int y)
{
    // Both messages arrive between two frames; code that needs to see the button held during a
    // frame wants Press, Frame and Release instead.
    Press(x, y);
    Release(x, y);
}

void ScriptedPlayer::Drag(POINT from, POINT to, int steps)
{
    // At least one step, which also avoids dividing by zero below.
    steps = std::max(steps, 1);
    Press(from.x, from.y);
    Frame();
    for (int step = 1; step <= steps; ++step) {
        // Multiplying before dividing keeps the path even and ends exactly on the target: from 100
        // to 130 in 4 steps the x values are 107, 115, 122 and 130. One frame follows the press
        // and one each move, but none the release.
        MoveTo(from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps);
        Frame();
    }
    Release(to.x, to.y);
}

void ScriptedPlayer::Wheel(int x, int y, int notches)
{
    if (m_screen.fullscreen) {
        SendNativePointer(WM_MOUSEWHEEL, x, y, notches);
        return;
    }
    // The high word carries the signed distance: one notch towards the user is -120, stored as
    // 0xFF88.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(m_buttons), static_cast<WORD>(notches * kWheelNotch)),
         MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

bool ScriptedPlayer::ClickItem(int32_t item)
{
    const std::optional<POINT> at = ItemPoint(item);
    if (!at)
        return false;
    Click(at->x, at->y);
    return true;
}

void ScriptedPlayer::KeyDown(int virtualKey)
{
    // The held set changes before the message goes out, so a handler asking GetKeyState already
    // sees the new state; KeyUp keeps the same order.
    m_heldKeys.insert(virtualKey);
    Send(WM_KEYDOWN, static_cast<WPARAM>(virtualKey), kKeyDownBits);
}

void ScriptedPlayer::KeyUp(int virtualKey)
{
    m_heldKeys.erase(virtualKey);
    Send(WM_KEYUP, static_cast<WPARAM>(virtualKey), kKeyUpBits);
}

void ScriptedPlayer::Key(int virtualKey)
{
    KeyDown(virtualKey);
    KeyUp(virtualKey);
}

void ScriptedPlayer::Type(std::u16string_view text)
{
    // One message per UTF-16 unit, so a character beyond the basic plane arrives as its two
    // surrogates. No key counts as held meanwhile.
    for (const char16_t unit : text)
        Send(WM_CHAR, unit, kKeyDownBits);
}

bool ScriptedPlayer::Replay(const std::string& recording, int frames)
{
    std::istringstream lines(recording);
    int frame = 0;
    unsigned long long message = 0, wParam = 0;
    long long lParam = 0;
    // Reading stops at the end or at the first line that does not parse. Frame numbers are
    // absolute, so the player should have run as many frames as the recorder had when it began; a
    // message marked 12 is sent after frame 12 and before frame 13.
    while (lines >> frame >> message >> wParam >> lParam) {
        while (m_nFrame < frame)
            if (!Frame())
                return false;
        // The keys held, as GetKeyState answers them, follow the messages.
        if (message == WM_KEYDOWN)
            m_heldKeys.insert(static_cast<int>(wParam));
        else if (message == WM_KEYUP)
            m_heldKeys.erase(static_cast<int>(wParam));
        Send(static_cast<UINT>(message), static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    }
    while (m_nFrame < frames)
        if (!Frame())
            return false;
    return !m_bEnded;
}

uint64_t ScriptedPlayer::Digest() const
{
    // FNV-1a: the same on every machine and every run.
    uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash ^= static_cast<const uint8_t*>(data)[i];
            hash *= 1099511628211ull;
        }
    };
    CHiddenObjectsWorld& world = *m_pWorld;
    // The profile is hashed as its saved bytes. With no current record, or when saving fails, that
    // part is left out and the rest still counts.
    if (const ProgressRecord* record = world.GetCurrentRecord()) {
        BufferStream saved;
        if (world.SaveProfile(&saved, record) >= 0)
            add(saved.m_bytes.data(), saved.m_bytes.size());
    }
    const int32_t fields[] = {world.m_nState, Level(), View(), Phase()};
    add(fields, sizeof fields);
    const WorldData& wd = *world.m_pWorldData;
    // The random state and index are included so that runs which look alike but have drawn a
    // different number of random values already differ here.
    add(wd.m_anRandomState, sizeof wd.m_anRandomState);
    add(&wd.m_nRandomIndex, sizeof wd.m_nRandomIndex);
    return hash;
}

void ScriptedPlayer::SetFocused(bool focused)
{
    SetForcedFocus(focused ? ForcedFocus::Focused : ForcedFocus::Unfocused);
}

int32_t ScriptedPlayer::State() const { return m_pWorld->m_nState; }

int32_t ScriptedPlayer::Dialog() const { return m_pWorld->m_pMenuDialog ? m_pWorld->m_pMenuDialog->m_nDialog : -1; }

int32_t ScriptedPlayer::DialogResult() const
{
    // DIALOG_ITEM_COUNT is returned when there is no dialog, since it is one past the items and
    // cannot be mistaken for a chosen one.
    return m_pWorld->m_pMenuDialog ? m_pWorld->m_pMenuDialog->m_nResult : DIALOG_ITEM_COUNT;
}

int32_t ScriptedPlayer::Mode() const { return m_pWorld->m_GameData.m_nMode; }

uint8_t ScriptedPlayer::Slot() const { return m_pWorld->m_GameData.m_nProfile; }

int32_t ScriptedPlayer::Level() const { return m_pWorld->m_nCurrentLevel; }

namespace {

// The window point at the middle of a shown element of that id below root, where a pick finds
// the element itself, not one drawn over it; the tree's positions are layout units.
std::optional<POINT> PickedPoint(C3DContainer* root, uint32_t id, const CVector3& scale)
{
    if (!root || !root->IsVisible())
        return std::nullopt;
    C3DContainer* element = FindShown(root, id);
    if (!element)
        return std::nullopt;
    float extents[4];
    element->GetExtents(extents);
    // Position plus half the size gives the centre in layout units, the units Pick takes; the
    // scale is applied only to the result. A 64 by 32 element at (100, 40) has its centre at (132,
    // 56), which a scale of 1.5 turns into window point (198, 84).
    const float at[2] = {element->m_vPosition.x + (extents[2] - extents[0]) * 0.5f,
                         element->m_vPosition.y + (extents[3] - extents[1]) * 0.5f};
    C3DContainer* picked = root->Pick(at);
    if (!picked || picked->GetId() != id)
        return std::nullopt;
    return POINT{static_cast<LONG>(std::lround(at[0] * scale.x)), static_cast<LONG>(std::lround(at[1] * scale.y))};
}

} // namespace

std::optional<POINT> ScriptedPlayer::ItemPoint(int32_t item) const
{
    const CMenuDialog* dialog = m_pWorld ? m_pWorld->m_pMenuDialog : nullptr;
    // Negative items are refused here because the cast below would turn -1 into the id 4294967295.
    if (!dialog || item < 0)
        return std::nullopt;
    return PickedPoint(dialog->m_pDialogContainer, static_cast<uint32_t>(item), m_pWorld->m_pWorldData->m_vScale);
}

std::optional<POINT> ScriptedPlayer::MenubarButtonPoint(uint32_t button) const
{
    const CToolbar* toolbar = m_pWorld ? m_pWorld->m_pToolbar : nullptr;
    if (!toolbar)
        return std::nullopt;
    return PickedPoint(toolbar->m_pMenubarContainer, button, m_pWorld->m_pWorldData->m_vScale);
}

std::u16string ScriptedPlayer::Title() const
{
    char16_t title[260];
    // With no window or no title the length is 0, and the unset buffer is never read.
    const int length = m_info.hWnd ? GetWindowTextW(m_info.hWnd, title, 260) : 0;
    return std::u16string(title, static_cast<size_t>(length > 0 ? length : 0));
}

namespace {

CLevel* PlayedLevel(const CHiddenObjectsWorld* world)
{
    // The level number may be negative while no level is played; that is tested before the
    // unsigned comparison, where it would look like a huge index.
    const int32_t level = world ? world->m_nCurrentLevel : -1;
    return level >= 0 && static_cast<uint32_t>(level) < world->m_nLevelCount ? world->m_ppLevels[level] : nullptr;
}

} // namespace

int32_t ScriptedPlayer::Phase() const
{
    const CLevel* level = PlayedLevel(m_pWorld);
    return level ? level->m_nPhase : -1;
}

int32_t ScriptedPlayer::View() const
{
    const CLevel* level = PlayedLevel(m_pWorld);
    return level ? level->m_nCurrentView : -1;
}

int32_t ScriptedPlayer::LevelBusy() const { return m_pWorld ? m_pWorld->m_nLevelBusy : 0; }

int32_t ScriptedPlayer::TooltipBusy() const { return m_pWorld ? m_pWorld->m_nTooltipBusy : 0; }

bool ScriptedPlayer::RunUntilIdle(int maxFrames)
{
    for (int frame = 0; frame < maxFrames; ++frame) {
        // A frame runs before the first check, unlike in RunTo, so input sent just before has a
        // chance to start something. Both busy counters must be zero after the same frame.
        if (!Frame())
            return false;
        if (LevelBusy() == 0 && TooltipBusy() == 0)
            return true;
    }
    return false;
}

uint32_t ScriptedPlayer::ElementFlags(uint32_t element) const
{
    const CLevel* level = PlayedLevel(m_pWorld);
    // Zero stands for no level and for an element out of range too, so it does not prove that the
    // element exists without flags.
    return level && element < level->m_nElements ? level->m_pElements[element].m_dwFlags : 0;
}

std::optional<POINT> ScriptedPlayer::ElementPoint(uint32_t element) const
{
    const CLevel* level = PlayedLevel(m_pWorld);
    if (!level || element >= level->m_nElements)
        return std::nullopt;
    const GameData& gd = m_pWorld->m_GameData;
    const CScreenElement& e = level->m_pElements[element];
    // Elements fixed to the screen and elements of the scene use different matrices, and both lead
    // straight to window pixels, so no further scale applies. Whether the element is visible or
    // covered is not checked, in contrast to ItemPoint.
    const CMatrix4& matrix = (e.m_dwFlags & ELEMENT_SCREEN) ? gd.m_mtxFitOffset : gd.m_mtxScene;
    CVector3 at;
    m_pWorld->m_pWorldData->m_pMathHelper->Vec3TransformCoord(&at, &e.m_vCenter, &matrix);
    return POINT{static_cast<LONG>(std::lround(at.x)), static_cast<LONG>(std::lround(at.y))};
}

bool ScriptedPlayer::ClickElement(uint32_t element)
{
    const std::optional<POINT> at = ElementPoint(element);
    if (!at)
        return false;
    Click(at->x, at->y);
    return true;
}

std::optional<Picture> ScriptedPlayer::CaptureFrame()
{
    // The old picture is dropped first, so a frame that presents nothing returns empty and not a
    // stale image. Capturing plays a real frame: the clock and frame number move on, and if it
    // presents more than once the last picture is kept.
    m_captured.reset();
    m_bCapturing = true;
    Frame();
    m_bCapturing = false;
    std::optional<Picture> captured = std::move(m_captured);
    m_captured.reset();
    if (captured && !captured->IsWhole())
        captured.reset();
    return captured;
}

void ScriptedPlayer::TakeResourceCounts()
{
    std::vector<std::string> left;
    const auto count = [&left](const char* name, CPointerList& list, const std::set<uintptr_t>& except = {}) {
        // Only lists that still hold something are named, so an empty result means that nothing
        // was left. The sounds gathered in Start are passed as exceptions, because the audio
        // module destroys them itself later.
        if (const size_t n = CountOf(list, except))
            left.push_back(std::string(name) + ": " + std::to_string(n));
    };
    CHiddenObjectsWorld& world = *m_pWorld;
    if (C3DEngine* engine = world.m_p3DEngine) {
        count("C3DEngine::m_plistObjects", engine->m_plistObjects);
        count("C3DEngine::m_plistObjectsIndex", engine->m_plistObjectsIndex);
        count("C3DEngine::m_plistTextures", engine->m_plistTextures);
        count("C3DEngine::m_plistShaders", engine->m_plistShaders);
        count("C3DEngine::m_listStencilShadow", engine->m_listStencilShadow);
        count("C3DEngine::m_listContainer", engine->m_listContainer);
    }
    if (CAudioEngine* audio = world.m_pAudioEngine)
        count("CAudioEngine::m_listSounds", audio->m_listSounds, m_tableSounds);
    if (CNetworkEngine* network = world.m_pNetworkEngine) {
        count("CNetworkEngine::m_listNertworkClientHTTP", network->m_listNertworkClientHTTP);
        count("CNetworkEngine::m_listNertworkClientTCP", network->m_listNertworkClientTCP);
        count("CNetworkEngine::m_listNertworkServerTCP", network->m_listNertworkServerTCP);
        count("CNetworkEngine::m_listNertworkClientUDP", network->m_listNertworkClientUDP);
        count("CNetworkEngine::m_listNertworkServerUDP", network->m_listNertworkServerUDP);
    }
    // Assigning even an empty list marks the unload as seen, which is how ExpectNoResourcesLeft
    // tells a world without leftovers from one never unloaded.
    m_resourcesLeft = std::move(left);
}

void ExpectNoResourcesLeft(const ScriptedPlayer& player)
{
    const std::optional<std::vector<std::string>>& left = player.ResourcesLeftAtUnload();
    // A failed ASSERT leaves only this function, so the calling test goes on; ADD_FAILURE does not
    // stop either, so each list with leftovers gets its own report.
    ASSERT_TRUE(left.has_value()) << "the world was not unloaded";
    for (const std::string& list : *left)
        ADD_FAILURE() << "left after Unload: " << list;
}
