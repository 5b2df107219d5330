/*
 * Carries the Win32 window calls on SDL windows: classes, handles, focus, geometry, properties,
 * icons and stock objects. A window is a WindowRecord in one shared list, found again by handle
 * because a window procedure run through Send may destroy it in the middle of a call. State
 * changes update the record first and then send the matching message, with the focus and active
 * handles kept beside the list. Destruction takes two steps: DestroyWindow marks a record dead,
 * and ReleaseDestroyedWindows later destroys its SDL window. Records marked remote stand for a
 * window in another process and can merely be asked to come forward.
 */
#include "platform/win32/WinWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/win32/WideChar.h"
#include "platform/win32/WinDisplay.h"
#include "platform/win32/WinGtk.h"
#include "platform/win32/WinInternal.h"
#include "platform/win32/WinMessage.h"
#include "platform/win32/WinNative.h"

using winlayer::WindowRecord;

namespace {

// The frame the program is told about (SM_CYCAPTION, SM_CXFIXEDFRAME, SM_CXBORDER).
constexpr int kCaptionHeight = 20;
constexpr int kFrameWidth = 3;
constexpr int kBorderWidth = 1;
constexpr int kMenuHeight = 20;

// Handle values are tokens: windows count up from above the desktop and are never reused.
constexpr uintptr_t kDesktopHandle = 0x10000;
constexpr uintptr_t kHandleStep = 4;
// Icon, cursor and brush handles are a base plus an id. Icon ids fit 16 bits, so icon tokens run
// from 0x20000 to 0x2FFFF and stay below kCursorBase, which ApplyIcon relies on.
constexpr uintptr_t kIconBase = 0x20000;
constexpr uintptr_t kCursorBase = 0x30000;
constexpr uintptr_t kBrushBase = 0x40000;
// LoadIconW accepts this id even with no picture registered for it; ApplyIcon then finds nothing
// and leaves the window's icon as it was.
constexpr int kStockIcon = 32512;
constexpr int kMaxIconSide = 256;

// Windows copy the name and procedure from here when they are created, so they don't point back
// into the class list.
struct ClassRecord {
    std::u16string name;
    WNDPROC proc;
    HICON icon;
    ATOM atom;
};

struct Icon {
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

std::vector<ClassRecord> g_classes;
// Records are held by pointer so that a WindowRecord* stays valid while the list grows, for
// instance when a message handler creates another window. Erasing a record still ends it.
std::vector<std::unique_ptr<WindowRecord>> g_windows; // oldest first
std::map<int, Icon> g_icons;
uintptr_t g_nextHandle = kDesktopHandle + kHandleStep;
ATOM g_nextAtom = 0xC000;
// Active and focus are kept as handles, not pointers, so one that outlives its window simply fails
// its lookup.
HWND g_active = nullptr;
HWND g_focus = nullptr;
ForcedFocus g_forcedFocus = ForcedFocus::None;
// When true, no SDL window is made; records, messages and geometry work the same without one.
bool g_headless = false;
// True while this code holds its one start of the SDL video subsystem. Whoever quits the subsystem
// clears it, so starts and quits stay paired.
bool g_videoUp = false;

HWND DesktopHandle() { return reinterpret_cast<HWND>(kDesktopHandle); }

// A name that is really a small integer must not be read as a string, so it finds nothing. The
// result points into g_classes and dies when that vector grows or shrinks.
ClassRecord* FindClass(const char16_t* name)
{
    if (!name || IS_INTRESOURCE(name))
        return nullptr;
    for (ClassRecord& record : g_classes)
        if (winlayer::SameName(record.name, name))
            return &record;
    return nullptr;
}

// WS_CAPTION contains WS_DLGFRAME, so a captioned window gets 3 at the sides and bottom and 3 + 20
// = 23 on top, or 43 with a menu. WS_BORDER alone gives 1 on all four sides.
RECT FrameInsets(DWORD style, bool menu)
{
    int side = 0;
    if (style & (WS_DLGFRAME | WS_THICKFRAME))
        side = kFrameWidth;
    else if (style & WS_BORDER)
        side = kBorderWidth;
    int top = side;
    // WS_CAPTION is two bits, one of them WS_BORDER, so both must be set; testing for either would
    // give a caption to a window with a plain border.
    if ((style & WS_CAPTION) == WS_CAPTION)
        top += kCaptionHeight;
    if (menu)
        top += kMenuHeight;
    return RECT{side, top, side, side};
}

// Because WS_CAPTION includes WS_BORDER, a popup with just a thin border counts as windowed.
bool IsFullscreenStyle(DWORD style) { return (style & WS_POPUP) && !(style & (WS_CAPTION | WS_THICKFRAME)); }

RECT ClientFromOuter(const RECT& outer, DWORD style)
{
    const RECT inset = FrameInsets(style, false);
    RECT client{outer.left + inset.left, outer.top + inset.top, outer.right - inset.right, outer.bottom - inset.bottom};
    // An outer rectangle smaller than its frame gives an empty client, not a negative one: a
    // captioned window 10 high at top 0 has client top 23 and bottom 7, and bottom becomes 23.
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

// Undoes ClientFromOuter, except where that had to clamp: an empty client comes back as the bare
// frame.
RECT OuterFromClient(const RECT& client, DWORD style)
{
    const RECT inset = FrameInsets(style, false);
    return RECT{client.left - inset.left, client.top - inset.top, client.right + inset.right,
                client.bottom + inset.bottom};
}

int Width(const RECT& rect) { return rect.right - rect.left; }
int Height(const RECT& rect) { return rect.bottom - rect.top; }

// Calls the window procedure directly, without the message queue. Null, dead and remote handles
// give 0. The procedure may destroy any window, so callers must look a record up again before
// using it afterwards.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* window = winlayer::FindLocal(hwnd);
    return window && window->proc ? window->proc(hwnd, message, wParam, lParam) : 0;
}

void ApplyIcon(SDL_Window* native, HICON icon)
{
    const uintptr_t token = reinterpret_cast<uintptr_t>(icon);
    if (token < kIconBase || token >= kCursorBase)
        return;
    const auto found = g_icons.find(static_cast<int>(token - kIconBase));
    if (found == g_icons.end())
        return;
    Icon& picture = found->second;
    // The surface borrows the registered pixels, with a pitch of four bytes per pixel. SDL copies
    // the picture for the window, so the surface can be freed at once and the pixels stay with
    // g_icons.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels.data(), picture.width, picture.height, 32,
                                                              picture.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    SDL_SetWindowIcon(native, surface);
    SDL_FreeSurface(surface);
}

// On failure native stays null and the caller drops the record. The size SDL gets may differ from
// the client size: full-screen windows get the desktop's, and an empty client still gets 1 by 1.
bool CreateNative(WindowRecord& window, HICON icon)
{
    Uint32 flags = SDL_WINDOW_OPENGL | (window.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    int x = window.client.left;
    int y = window.client.top;
    int width = Width(window.client);
    int height = Height(window.client);
    if (window.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        x = y = SDL_WINDOWPOS_UNDEFINED;
        // Without a window manager nothing grows the window to the desktop, while SDL reports the
        // desktop's size for it; the letterboxed picture must fill what is really there.
        const winlayer::DisplaySize desktop = winlayer::DesktopSize();
        width = desktop.width;
        height = desktop.height;
    }
    if (window.style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    window.native =
        SDL_CreateWindow(Utf16ToUtf8(window.title).c_str(), x, y, std::max(1, width), std::max(1, height), flags);
    if (!window.native)
        return false;
    // SDL events name their window by this id; FindByNativeId goes back from it to the record.
    window.nativeId = SDL_GetWindowID(window.native);
    ApplyIcon(window.native, icon);
    return true;
}

// Walks the list backwards, so the window created last wins. A null class name matches every
// class; dead and remote records are passed over.
WindowRecord* NewestLocal(const std::u16string* className, bool visibleOnly)
{
    for (auto it = g_windows.rbegin(); it != g_windows.rend(); ++it) {
        WindowRecord& window = **it;
        if (!window.alive || window.remote || (visibleOnly && !window.visible))
            continue;
        if (className && !winlayer::SameName(window.className, *className))
            continue;
        return &window;
    }
    return nullptr;
}

// Frees the record, so every pointer to it is invalid from here on.
void EraseRecord(HWND hwnd)
{
    std::erase_if(g_windows, [hwnd](const std::unique_ptr<WindowRecord>& window) { return window->handle == hwnd; });
}

// Shows without activating; callers that want focus call Activate themselves.
void ShowNative(WindowRecord* window)
{
    if (window->visible)
        return;
    window->visible = true;
    if (window->native)
        SDL_ShowWindow(window->native);
}

// Asks SDL just on a real change, then lets NoteMinimized update the record. That sends WM_SIZE,
// so the pointer may be dead on return.
void SetMinimized(WindowRecord* window, bool minimized)
{
    if (window->native && window->minimized != minimized) {
        if (minimized)
            SDL_MinimizeWindow(window->native);
        else
            SDL_RestoreWindow(window->native);
    }
    winlayer::NoteMinimized(window, minimized);
}

void MoveFocusTo(HWND hwnd)
{
    if (g_focus == hwnd)
        return;
    const HWND previous = g_focus;
    // Set before either message goes out, so that a handler asking for the focus already sees the
    // new owner. Send ignores a null handle on either side.
    g_focus = hwnd;
    Send(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
}

void RequestNativeFocus(HWND hwnd)
{
    WindowRecord* window = winlayer::FindLocal(hwnd);
    // A hidden or minimized window is left alone here; it can still hold g_focus.
    if (window && window->native && window->visible && !window->minimized)
        SDL_SetWindowInputFocus(window->native);
}

} // namespace

namespace winlayer {

// Folds ASCII letters only, by taking 32 from a to z: "Main" equals "MAIN", while accented letters
// must match exactly.
bool SameName(std::u16string_view a, std::u16string_view b)
{
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

// Also finds windows already destroyed but not yet released, which FindLive and FindLocal leave
// out.
WindowRecord* FindAny(HWND hwnd)
{
    for (auto& window : g_windows)
        if (window->handle == hwnd)
            return window.get();
    return nullptr;
}

// Accepts remote records too, so callers must check remote before touching the procedure or the
// SDL window.
WindowRecord* FindLive(HWND hwnd)
{
    WindowRecord* window = hwnd ? FindAny(hwnd) : nullptr;
    return window && window->alive ? window : nullptr;
}

// The usual lookup for calls that act on a window: alive and owned by this process.
WindowRecord* FindLocal(HWND hwnd)
{
    WindowRecord* window = FindLive(hwnd);
    return window && !window->remote ? window : nullptr;
}

// Dead windows are skipped, so an SDL event arriving after DestroyWindow finds no record even
// though the SDL window still exists.
WindowRecord* FindByNativeId(uint32_t nativeId)
{
    for (auto& window : g_windows)
        if (window->alive && window->native && window->nativeId == nativeId)
            return window.get();
    return nullptr;
}

// The window with focus comes first, otherwise the newest one, hidden or not; null when there is
// none.
WindowRecord* MainWindow()
{
    if (WindowRecord* focus = FindLocal(g_focus))
        return focus;
    return NewestLocal(nullptr, false);
}

WindowRecord* ShownFullscreenWindow()
{
    for (auto& window : g_windows)
        if (window->alive && !window->remote && window->fullscreen && window->visible)
            return window.get();
    return nullptr;
}

bool NativeVideoReady() { return g_videoUp; }

bool HeadlessWindows() { return g_headless; }

// Can be called repeatedly; false means headless or that SDL failed to start. The GL attributes
// need a running video subsystem and must be set before the first window, because SDL uses them
// when it creates one.
bool EnsureVideo()
{
    if (g_headless)
        return false;
    if (g_videoUp)
        return true;
    // The program decides itself what closing and losing focus do.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // Every window gets the same pixel format, so that one GL context can move between them. Alpha
    // too: a Direct3D 8 back buffer with alpha is drawn straight into the window and keeps it.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    // Without this SDL may deliver key events but no text events.
    SDL_StartTextInput();
    g_videoUp = true;
    return true;
}

// Windowed coordinates pass through unchanged. In full screen the client is the size of the
// picture, not of the screen, so the point is mapped back through the rectangle the picture is
// shown in.
POINT NativeToClient(WindowRecord* window, int x, int y)
{
    if (!window->fullscreen)
        return POINT{x, y};
    const int width = Width(window->client);
    const int height = Height(window->client);
    // Window units, not drawable pixels, because the incoming point is in window units; the two
    // can differ on high-density displays.
    const DisplaySize native = NativeSize(window, false);
    return NativeToPicture(ComputePresentRect(width, height, native.width, native.height), width, height, x, y);
}

// With drawable set the answer is in GL pixels, otherwise in SDL window units. A headless window
// that is not full screen reports its client size.
DisplaySize NativeSize(const WindowRecord* window, bool drawable)
{
    DisplaySize size{Width(window->client), Height(window->client)};
    if (window->native) {
        if (drawable)
            SDL_GL_GetDrawableSize(window->native, &size.width, &size.height);
        else
            SDL_GetWindowSize(window->native, &size.width, &size.height);
    } else if (window->fullscreen) {
        // A headless full-screen window stands for one made at the desktop's size.
        size = DesktopSize();
    }
    return size;
}

// Sends the activation messages, then moves the focus. Handlers may destroy the window, so callers
// must not use the pointer afterwards.
void Activate(WindowRecord* window)
{
    const HWND hwnd = window->handle;
    if (g_active != hwnd) {
        const HWND previous = g_active;
        g_active = hwnd;
        // Switching between two windows of this program tells the old one it is inactive. With no
        // live one active before, the program itself is coming forward, so WM_ACTIVATEAPP goes out
        // instead.
        if (FindLocal(previous))
            Send(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
        else
            Send(hwnd, WM_ACTIVATEAPP, 1, 0);
        // The message just sent may have destroyed the window, and its record with it.
        window = FindLocal(hwnd);
        if (!window)
            return;
        Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, window->minimized ? 1 : 0), reinterpret_cast<LPARAM>(previous));
    }
    // A WM_ACTIVATE handler may have activated another window; the focus must then stay where that
    // call put it.
    if (g_active == hwnd)
        MoveFocusTo(hwnd);
    RequestNativeFocus(hwnd);
}

void Deactivate(WindowRecord* window)
{
    const HWND hwnd = window->handle;
    // Both answers are taken before anything is sent, and both handles are cleared first, so
    // handlers already see no active or focused window.
    const bool wasActive = g_active == hwnd;
    const bool wasFocus = g_focus == hwnd;
    if (wasActive)
        g_active = nullptr;
    if (wasFocus)
        g_focus = nullptr;
    if (wasActive) {
        Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, window->minimized ? 1 : 0), 0);
        Send(hwnd, WM_ACTIVATEAPP, 0, 0);
    }
    if (wasFocus)
        Send(hwnd, WM_KILLFOCUS, 0, 0);
}

void NoteMinimized(WindowRecord* window, bool minimized)
{
    if (window->minimized == minimized)
        return;
    // Stored before sending, so a repeated report of the same state, even from inside the handler,
    // ends at the check above.
    window->minimized = minimized;
    if (minimized)
        Send(window->handle, WM_SIZE, SIZE_MINIMIZED, 0);
    else
        Send(window->handle, WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(static_cast<WORD>(Width(window->client)), static_cast<WORD>(Height(window->client))));
}

// Moves the client area and keeps its size. The coordinates are cut to 16 bits in the message: x =
// -5 travels as 0xFFFB, so the receiver has to sign-extend it. Full-screen windows have no
// position to track.
void NoteMoved(WindowRecord* window, int x, int y)
{
    if (window->fullscreen || (window->client.left == x && window->client.top == y))
        return;
    window->client = RECT{x, y, x + Width(window->client), y + Height(window->client)};
    Send(window->handle, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void NoteResized(WindowRecord* window, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (Width(window->client) == width && Height(window->client) == height)
        return;
    window->client.right = window->client.left + width;
    window->client.bottom = window->client.top + height;
    // A resize while minimized is recorded silently; NoteMinimized reports the current client size
    // when the window is restored.
    if (!window->minimized)
        Send(window->handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
}

// Hidden windows count as well. The window is shown first because SetForegroundWindow raises just
// a visible one.
void RaiseWindowOfClass(const std::u16string& className)
{
    WindowRecord* window = NewestLocal(&className, false);
    if (!window)
        return;
    const HWND hwnd = window->handle;
    ShowNative(window);
    SetForegroundWindow(hwnd);
}

} // namespace winlayer

// On success through SDL the video subsystem stays up for the windows to come. With a driver
// chosen in the environment, SDL is not started here at all.
bool ShowsOnADisplay()
{
    // A driver chosen on purpose is taken as it is, screen or none.
    if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen && *chosen)
        return true;
    if (winlayer::DisplayName().empty() || !winlayer::EnsureVideo())
        return false;
    // Where no display answers, SDL falls back to drivers whose windows nobody sees.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // Cleared so that a later EnsureVideo starts SDL again instead of trusting a subsystem
        // that has been shut down.
        g_videoUp = false;
        return false;
    }
    return true;
}

// Returns 0 for a missing procedure, an empty or integer name, or a name already registered in any
// ASCII case. The name is copied, so the caller's string need not outlive the call.
ATOM RegisterClassW(const WNDCLASSW* windowClass)
{
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        IS_INTRESOURCE(windowClass->lpszClassName) || !windowClass->lpszClassName[0] ||
        FindClass(windowClass->lpszClassName))
        return 0;
    const ATOM atom = g_nextAtom++;
    g_classes.push_back(ClassRecord{windowClass->lpszClassName, windowClass->lpfnWndProc, windowClass->hIcon, atom});
    winlayer::ListenForClass(windowClass->lpszClassName);
    return atom;
}

BOOL UnregisterClassW(const char16_t* className, HINSTANCE /*instance*/)
{
    ClassRecord* record = FindClass(className);
    if (!record)
        return 0;
    // Copied because erasing the class destroys the string, and StopListeningForClass still needs
    // it.
    const std::u16string name = record->name;
    // Windows that are dead but not yet released do not hold the class back.
    if (NewestLocal(&name, false))
        return 0; // windows of the class still exist
    std::erase_if(g_classes, [&](const ClassRecord& entry) { return entry.atom == record->atom; });
    winlayer::StopListeningForClass(name);
    return 1;
}

// Builds the record, then its SDL window, and lists it before sending WM_CREATE. Null comes back
// for an unknown class, when SDL fails, or when a handler refuses or destroys the window.
HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    const ClassRecord* windowClass = FindClass(className);
    if (!windowClass)
        return nullptr;
    // With a default x the given y is ignored and the window goes to 0, 0.
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    auto window = std::make_unique<WindowRecord>();
    window->className = windowClass->name;
    window->proc = windowClass->proc;
    window->style = style;
    window->title = windowName ? windowName : u"";
    window->fullscreen = IsFullscreenStyle(style);
    window->visible = (style & WS_VISIBLE) != 0;
    const RECT outer{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // The given size includes the frame: 640 by 480 at 0, 0 with WS_CAPTION has client {3, 23,
    // 637, 477}, which is 634 by 454. A full-screen window keeps its size as the picture size and
    // drops its position.
    window->client = window->fullscreen ? RECT{0, 0, Width(outer), Height(outer)} : ClientFromOuter(outer, style);
    // The record is not in the list yet, so a failure here frees it and uses up no handle.
    if (!g_headless && (!winlayer::EnsureVideo() || !CreateNative(*window, windowClass->icon)))
        return nullptr;

    const HWND hwnd = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += kHandleStep;
    window->handle = hwnd;
    // Must come before WM_CREATE: Send finds the procedure through this list, and the handler may
    // already use the handle.
    g_windows.push_back(std::move(window));

    CREATESTRUCTW create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    // A procedure refuses creation by returning -1. DestroyWindow then runs as usual, so the
    // window still gets WM_DESTROY.
    if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (WindowRecord* created = winlayer::FindLocal(hwnd); created && created->visible)
        winlayer::Activate(created);
    // Activation ran handlers too, and one of them may have destroyed the window.
    return winlayer::FindLocal(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    WindowRecord* window = winlayer::FindLocal(hwnd);
    if (!window || window->destroying)
        return 0;
    // Stops a second DestroyWindow from inside the handlers below. The window stays alive until
    // WM_DESTROY returns, so Send still reaches it and its properties can still be read.
    window->destroying = true;
    if (window->native)
        SDL_HideWindow(window->native);
    window->visible = false;
    winlayer::ForgetCapture(hwnd);
    winlayer::Deactivate(window);
    Send(hwnd, WM_DESTROY, 0, 0);
    // Looked up again because the handlers may have released the record.
    window = winlayer::FindAny(hwnd);
    if (!window)
        return 1;
    // From here the handle fails IsWindow and gets no more messages; its properties, queued
    // messages and timers go next.
    window->alive = false;
    window->props.clear();
    winlayer::DiscardMessages(hwnd);
    winlayer::KillWindowTimers(hwnd);
    // With an SDL window the record waits for ReleaseDestroyedWindows, and GetNativeWindow still
    // answers for it until then.
    if (!window->native)
        EraseRecord(hwnd);
    return 1;
}

// The desktop has no record and is tested by its token; remote windows count as windows.
BOOL IsWindow(HWND hwnd) { return hwnd == DesktopHandle() || winlayer::FindLive(hwnd) ? 1 : 0; }

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    // Bit 29 of lParam is set while Alt is held. The close goes through WM_CLOSE, so the window's
    // own procedure can still refuse it.
    case WM_SYSKEYDOWN:
        // Alt+F4 closes, as the system menu would.
        if (wParam == VK_F4 && (lParam & (LPARAM{1} << 29)))
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    // Zero also lets WM_CREATE succeed, since CreateWindowExW takes -1 as the refusal.
    default:
        return 0;
    }
}

// Returns whether the window was visible before the call, not whether the call worked; a remote
// window gives 0 either way.
BOOL ShowWindow(HWND hwnd, int command)
{
    WindowRecord* window = winlayer::FindLive(hwnd);
    if (!window)
        return 0;
    // A window in another process can't be hidden from here; any other command becomes a request
    // to raise it.
    if (window->remote) {
        if (command != SW_HIDE)
            winlayer::SendRaiseRequest(window->className);
        return 0;
    }
    const BOOL wasVisible = window->visible ? 1 : 0;
    switch (command) {
    case SW_HIDE:
        window->visible = false;
        if (window->native)
            SDL_HideWindow(window->native);
        winlayer::Deactivate(window);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWMINIMIZED:
        ShowNative(window);
        SetMinimized(window, true);
        // SW_SHOWMINIMIZED leaves the active window as it is; the other two give up activation.
        // The lookup is repeated because WM_SIZE has just been sent.
        if (command != SW_SHOWMINIMIZED)
            if (WindowRecord* still = winlayer::FindLocal(hwnd))
                winlayer::Deactivate(still);
        break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        ShowNative(window);
        break;
    default: // SW_SHOW, SW_SHOWNORMAL, SW_RESTORE, SW_SHOWDEFAULT, SW_MAXIMIZE
        ShowNative(window);
        // Plain SW_SHOW keeps a minimized window minimized; the other commands restore it.
        if (command != SW_SHOW)
            SetMinimized(window, false);
        if (WindowRecord* still = winlayer::FindLocal(hwnd))
            winlayer::Activate(still);
        break;
    }
    return wasVisible;
}

// Sends no paint message; it just reports whether the window exists here.
BOOL UpdateWindow(HWND hwnd) { return winlayer::FindLocal(hwnd) ? 1 : 0; }

BOOL IsIconic(HWND hwnd)
{
    WindowRecord* window = winlayer::FindLocal(hwnd);
    return window && window->minimized ? 1 : 0;
}

BOOL IsWindowVisible(HWND hwnd)
{
    WindowRecord* window = winlayer::FindLocal(hwnd);
    return window && window->visible ? 1 : 0;
}

// Focusing a window also activates it, while null drops the focus and leaves the active window
// alone. A null result can mean an unknown handle or that nothing had the focus before.
HWND SetFocus(HWND hwnd)
{
    const HWND previous = g_focus;
    if (!hwnd) {
        MoveFocusTo(nullptr);
        return previous;
    }
    WindowRecord* window = winlayer::FindLocal(hwnd);
    if (!window)
        return nullptr;
    winlayer::Activate(window);
    return previous;
}

// The forced setting changes this answer alone; g_focus and the focus messages carry on as before.
// Forced focus reports the newest visible window, or null if there is none.
HWND GetFocus()
{
    switch (g_forcedFocus) {
    case ForcedFocus::Focused: {
        WindowRecord* window = NewestLocal(nullptr, true);
        return window ? window->handle : nullptr;
    }
    case ForcedFocus::Unfocused:
        return nullptr;
    default:
        return g_focus;
    }
}

// Null while no window of this program is active; the forced focus setting has no effect here.
HWND GetForegroundWindow() { return g_active; }

BOOL SetForegroundWindow(HWND hwnd)
{
    WindowRecord* window = winlayer::FindLive(hwnd);
    if (!window)
        return 0;
    if (window->remote)
        return winlayer::SendRaiseRequest(window->className) ? 1 : 0;
    // Restored before raising. This may send WM_SIZE, so the window is looked up again before it
    // is used.
    SetMinimized(window, false);
    if ((window = winlayer::FindLocal(hwnd)) == nullptr)
        return 0;
    if (window->native && window->visible)
        SDL_RaiseWindow(window->native);
    winlayer::Activate(window);
    return 1;
}

// A null text clears the title. The record keeps UTF-16 for GetWindowTextW and FindWindowW, while
// SDL gets UTF-8.
BOOL SetWindowTextW(HWND hwnd, const char16_t* text)
{
    WindowRecord* window = winlayer::FindLocal(hwnd);
    if (!window)
        return 0;
    window->title = text ? text : u"";
    if (window->native)
        SDL_SetWindowTitle(window->native, Utf16ToUtf8(window->title).c_str());
    return 1;
}

int GetWindowTextW(HWND hwnd, char16_t* buffer, int capacity)
{
    WindowRecord* window = winlayer::FindLocal(hwnd);
    if (!buffer || capacity <= 0)
        return 0;
    buffer[0] = 0;
    if (!window)
        return 0;
    // Capacity includes the terminator: "Editor" with a capacity of 4 gives "Edi" and returns 3.
    // An unknown window leaves an empty string.
    const size_t count = std::min(window->title.size(), static_cast<size_t>(capacity - 1));
    std::copy_n(window->title.begin(), count, buffer);
    buffer[count] = 0;
    return static_cast<int>(count);
}

// A name already present, in any ASCII case, has its value replaced, so a window holds one entry
// per name.
BOOL SetPropW(HWND hwnd, const char16_t* name, HANDLE data)
{
    WindowRecord* window = winlayer::FindLocal(hwnd);
    if (!window || !name || IS_INTRESOURCE(name))
        return 0;
    for (auto& prop : window->props)
        if (winlayer::SameName(prop.first, name)) {
            prop.second = data;
            return 1;
        }
    window->props.emplace_back(name, data);
    return 1;
}

// A property stored as null looks the same as one that is missing.
HANDLE GetPropW(HWND hwnd, const char16_t* name)
{
    WindowRecord* window = winlayer::FindLocal(hwnd);
    if (!window || !name || IS_INTRESOURCE(name))
        return nullptr;
    for (const auto& prop : window->props)
        if (winlayer::SameName(prop.first, name))
            return prop.second;
    return nullptr;
}

HANDLE RemovePropW(HWND hwnd, const char16_t* name)
{
    WindowRecord* window = winlayer::FindLocal(hwnd);
    if (!window || !name || IS_INTRESOURCE(name))
        return nullptr;
    for (auto it = window->props.begin(); it != window->props.end(); ++it)
        if (winlayer::SameName(it->first, name)) {
            // Read before the erase, which invalidates the iterator. The value goes back to the
            // caller; DestroyWindow merely drops whatever entries remain.
            HANDLE data = it->second;
            window->props.erase(it);
            return data;
        }
    return nullptr;
}

// Grows a wanted client area to the outer size: {0, 0, 640, 480} with WS_CAPTION becomes {-3, -23,
// 643, 483}, so 646 by 506.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu)
{
    if (!rect)
        return 0;
    const RECT inset = FrameInsets(style, menu != 0);
    *rect =
        RECT{rect->left - inset.left, rect->top - inset.top, rect->right + inset.right, rect->bottom + inset.bottom};
    return 1;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    if (!rect)
        return 0;
    // The desktop has no record, so its size comes from the current screen.
    if (hwnd == DesktopHandle()) {
        const winlayer::DisplaySize screen = winlayer::ScreenSize();
        *rect = RECT{0, 0, screen.width, screen.height};
        return 1;
    }
    WindowRecord* window = winlayer::FindLocal(hwnd);
    if (!window)
        return 0;
    *rect = window->fullscreen ? window->client : OuterFromClient(window->client, window->style);
    return 1;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    if (!rect)
        return 0;
    RECT client{};
    if (hwnd == DesktopHandle()) {
        GetWindowRect(hwnd, &client);
    } else {
        WindowRecord* window = winlayer::FindLocal(hwnd);
        if (!window)
            return 0;
        client = window->client;
    }
    *rect = RECT{0, 0, Width(client), Height(client)};
    return 1;
}

BOOL SetWindowPos(HWND hwnd, HWND /*insertAfter*/, int x, int y, int width, int height, UINT flags)
{
    WindowRecord* window = winlayer::FindLocal(hwnd);
    if (!window)
        return 0;
    if (window->fullscreen) {
        // The picture size follows; the place is always the whole screen.
        if (!(flags & SWP_NOSIZE))
            winlayer::NoteResized(window, width, height);
    } else {
        // Works on the outer frame, as the caller does. A captioned 646 by 506 window moved to
        // 100, 50 with SWP_NOSIZE gets client {103, 73, 743, 553}, still 640 by 480.
        const RECT outer = OuterFromClient(window->client, window->style);
        const int left = (flags & SWP_NOMOVE) ? outer.left : x;
        const int top = (flags & SWP_NOMOVE) ? outer.top : y;
        const int outerWidth = (flags & SWP_NOSIZE) ? Width(outer) : std::max(width, 0);
        const int outerHeight = (flags & SWP_NOSIZE) ? Height(outer) : std::max(height, 0);
        const RECT client = ClientFromOuter(RECT{left, top, left + outerWidth, top + outerHeight}, window->style);
        // SDL is told first, while the record still holds the old size to compare with; the Note
        // calls then update it and send the messages.
        if (window->native) {
            SDL_SetWindowPosition(window->native, client.left, client.top);
            if (Width(client) != Width(window->client) || Height(client) != Height(window->client))
                SDL_SetWindowSize(window->native, std::max(1, Width(client)), std::max(1, Height(client)));
        }
        winlayer::NoteMoved(window, client.left, client.top);
        // The WM_MOVE handler may have destroyed the window.
        if ((window = winlayer::FindLocal(hwnd)) == nullptr)
            return 0;
        winlayer::NoteResized(window, Width(client), Height(client));
    }
    if ((window = winlayer::FindLocal(hwnd)) == nullptr)
        return 0;
    if (flags & SWP_HIDEWINDOW) {
        ShowWindow(hwnd, SW_HIDE);
        return 1;
    }
    if (flags & SWP_SHOWWINDOW)
        ShowNative(window);
    // A hidden window is not activated, even without SWP_NOACTIVATE.
    if (!(flags & SWP_NOACTIVATE) && window->visible)
        winlayer::Activate(window);
    return 1;
}

HWND GetDesktopWindow() { return DesktopHandle(); }

// Looks through this process first, newest window first, then asks other processes. Titles must
// match exactly, class names without ASCII case. A search that names a title stays inside this
// process.
HWND FindWindowW(const char16_t* className, const char16_t* windowName)
{
    for (auto it = g_windows.rbegin(); it != g_windows.rend(); ++it) {
        const WindowRecord& window = **it;
        if (!window.alive || window.remote)
            continue;
        if (className && !winlayer::SameName(window.className, className))
            continue;
        if (windowName && window.title != windowName)
            continue;
        return window.handle;
    }
    // Another process of this user that registered the class; never this process itself.
    if (!className || windowName || IS_INTRESOURCE(className))
        return nullptr;
    const std::u16string name = className;
    if (winlayer::IsListeningForClass(name) || !winlayer::ProbeInstance(name))
        return nullptr;
    // Reuses the record made by an earlier search, so asking again for the same class gives the
    // same handle.
    for (auto& window : g_windows)
        if (window->alive && window->remote && winlayer::SameName(window->className, name))
            return window->handle;
    // A remote record has just a handle and a class name. With no procedure and no SDL window,
    // calls built on FindLocal treat it as unknown.
    auto remote = std::make_unique<WindowRecord>();
    remote->handle = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += kHandleStep;
    remote->className = name;
    remote->remote = true;
    g_windows.push_back(std::move(remote));
    return g_windows.back()->handle;
}

// Takes integer ids, not string names. The handle carries nothing but the id: 101 becomes 0x20065,
// and the picture is looked up when a window is created.
HICON LoadIconW(HINSTANCE /*instance*/, const char16_t* name)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    const int id = LOWORD(reinterpret_cast<uintptr_t>(name));
    if (id != kStockIcon && !g_icons.contains(id))
        return nullptr;
    return reinterpret_cast<HICON>(kIconBase + static_cast<uintptr_t>(id));
}

// The handle is a bare token; no SDL cursor is made or set here.
HCURSOR LoadCursorW(HINSTANCE /*instance*/, const char16_t* name)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    const int id = LOWORD(reinterpret_cast<uintptr_t>(name));
    // Arrow, I-beam, wait, cross, hand.
    if (id != 32512 && id != 32513 && id != 32514 && id != 32515 && id != 32649)
        return nullptr;
    return reinterpret_cast<HCURSOR>(kCursorBase + static_cast<uintptr_t>(id));
}

HGDIOBJ GetStockObject(int object)
{
    if (object < WHITE_BRUSH || object > NULL_BRUSH)
        return nullptr;
    return reinterpret_cast<HGDIOBJ>(kBrushBase + static_cast<uintptr_t>(object));
}

// Ids must fit 16 bits because LoadIconW reads the low word. The pixels are copied, so the caller
// may free its own; a repeated id replaces the picture for windows created later.
bool RegisterIconResource(int id, const uint32_t* argb, int width, int height)
{
    if (!argb || id <= 0 || id > 0xFFFF || width < 1 || height < 1 || width > kMaxIconSide || height > kMaxIconSide)
        return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    g_icons[id] = Icon{width, height, std::vector<uint32_t>(argb, argb + count)};
    return true;
}

// Second half of DestroyWindow. It frees the dead records, so pointers to them and SDL windows
// obtained from GetNativeWindow must no longer be in use.
void ReleaseDestroyedWindows()
{
    for (auto& window : g_windows)
        if (!window->alive && window->native) {
            SDL_DestroyWindow(window->native);
            window->native = nullptr;
        }
    std::erase_if(g_windows, [](const std::unique_ptr<WindowRecord>& window) { return !window->alive; });
    const bool nativeLeft = std::any_of(g_windows.begin(), g_windows.end(),
                                        [](const std::unique_ptr<WindowRecord>& window) { return window->native; });
    // With the last SDL window gone the video subsystem stops too; the next CreateWindowExW starts
    // it again through EnsureVideo. Remote records have no SDL window and don't hold it open.
    if (g_videoUp && !nativeLeft) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g_videoUp = false;
    }
}

// Null for an unknown handle, and also for a headless or remote window.
SDL_Window* GetNativeWindow(HWND hwnd)
{
    WindowRecord* window = winlayer::FindAny(hwnd);
    return window ? window->native : nullptr;
}

// Gives the place of the picture in drawable pixels, unlike NativeToClient, which works in window
// units. Any output pointer may be null, and a destroyed window still answers until it is
// released.
BOOL GetPresentRect(HWND hwnd, int* x, int* y, int* width, int* height)
{
    WindowRecord* window = winlayer::FindAny(hwnd);
    if (!window || window->remote)
        return 0;
    const int pictureWidth = Width(window->client);
    const int pictureHeight = Height(window->client);
    const winlayer::DisplaySize native = winlayer::NativeSize(window, true);
    const PresentRect rect = ComputePresentRect(pictureWidth, pictureHeight, native.width, native.height);
    if (x)
        *x = rect.x;
    if (y)
        *y = rect.y;
    if (width)
        *width = rect.width;
    if (height)
        *height = rect.height;
    return 1;
}

// Affects windows created afterwards; existing ones keep their SDL window.
void SetHeadlessWindows(bool headless, int desktopWidth, int desktopHeight)
{
    g_headless = headless;
    winlayer::SetHeadlessDesktop(desktopWidth, desktopHeight);
}

void SetForcedFocus(ForcedFocus focus) { g_forcedFocus = focus; }

// Drops everything without sending a message, so no window procedure runs. SDL windows go before
// the video subsystem that owns them. The handle and atom counters keep counting, so an old handle
// can't match a new window.
void ResetWindowingState()
{
    for (auto& window : g_windows)
        if (window->native)
            SDL_DestroyWindow(window->native);
    g_windows.clear();
    for (const ClassRecord& record : g_classes)
        winlayer::StopListeningForClass(record.name);
    g_classes.clear();
    g_icons.clear();
    g_active = nullptr;
    g_focus = nullptr;
    g_forcedFocus = ForcedFocus::None;
    winlayer::ResetQueue();
    winlayer::ResetInput();
    winlayer::ResetDisplay();
    winlayer::ResetInstance();
    winlayer::ResetModalSignals();
    if (g_videoUp) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g_videoUp = false;
    }
    g_headless = false;
}
