// The user32 window calls: window classes, windows over SDL2, window properties, placement,
// showing, activation and focus, the single-instance lookup, stock icons, cursors and brushes,
// and DefWindowProcW.
//
// Where they differ from what they stand in for:
// - every window is a top-level SDL window made with SDL_WINDOW_OPENGL; parents, menus, child
//   windows, extended styles and class extra bytes are not supported;
// - a WS_POPUP window without border or caption is a full-screen window: a desktop-size SDL
//   window (SDL_WINDOW_FULLSCREEN_DESKTOP) into which the program's picture of the size it asked
//   for is scaled with letterboxing. The program keeps seeing that size (client and window
//   rectangles, GetSystemMetrics, mouse positions); see GetPresentRect in WinNative.h;
// - the frame is our own: AdjustWindowRect, GetWindowRect and GetSystemMetrics agree on a caption
//   of SM_CYCAPTION and a frame of SM_CXFIXEDFRAME, whatever the window manager draws;
// - DestroyWindow hides the native window, sends WM_DESTROY and makes the handle invalid, but the
//   SDL window itself (and the GL context the renderer keeps on it) lives on until
//   ReleaseDestroyedWindows, because the program releases its renderer after its window;
// - activation and focus change at once and send their messages synchronously (SetFocus,
//   ShowWindow, SetWindowPos and SetForegroundWindow activate as on Windows); the window then
//   asks SDL for the input focus, which a display without a window manager never gives by itself;
// - FindWindowW with a class and no title also finds a window of another process of the same
//   user on the same display ($DISPLAY's server, its screen number aside, else $WAYLAND_DISPLAY),
//   through a socket each process listens on from RegisterClassW on; the handle it returns only
//   accepts SetForegroundWindow and ShowWindow, which ask that process to raise its window;
// - of the creation messages only WM_CREATE is sent; DefWindowProcW acts only on WM_CLOSE
//   (DestroyWindow) and Alt+F4 (WM_CLOSE), and answers 0 to everything else;
// - there is no painting: UpdateWindow does nothing and WM_PAINT is never sent;
// - windows belong to the one thread of the program; nothing here is thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

ATOM RegisterClassW(const WNDCLASSW* windowClass);
BOOL UnregisterClassW(const char16_t* className, HINSTANCE instance);

HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

BOOL ShowWindow(HWND hwnd, int command);
BOOL UpdateWindow(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);

BOOL SetWindowTextW(HWND hwnd, const char16_t* text);
int GetWindowTextW(HWND hwnd, char16_t* buffer, int capacity);

BOOL SetPropW(HWND hwnd, const char16_t* name, HANDLE data);
HANDLE GetPropW(HWND hwnd, const char16_t* name);
HANDLE RemovePropW(HWND hwnd, const char16_t* name);

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);

HWND GetDesktopWindow();
HWND FindWindowW(const char16_t* className, const char16_t* windowName);

// Icons are the pictures registered with RegisterIconResource (and the stock IDI_APPLICATION,
// which has none); cursors and brushes are stock handles only.
HICON LoadIconW(HINSTANCE instance, const char16_t* name);
HCURSOR LoadCursorW(HINSTANCE instance, const char16_t* name);
HGDIOBJ GetStockObject(int object);

// The program's icon resources: argb holds width x height pixels 0xAARRGGBB, top row first.
// A window whose class names the icon shows it. False for a size outside 1..256.
bool RegisterIconResource(int id, const uint32_t* argb, int width, int height);

// Whether windows will be seen: false when $DISPLAY and $WAYLAND_DISPLAY name no display or the
// one named does not answer, where SDL would fall back to a driver without a screen. A driver
// chosen with $SDL_VIDEODRIVER is taken as it is. SDL's video is up after a true answer, unless
// that driver was chosen.
bool ShowsOnADisplay();
// The displays that $DISPLAY and $WAYLAND_DISPLAY name, in that order, as written: what could not
// be opened when ShowsOnADisplay answers false; none when neither names one.
std::vector<std::string> NamedDisplays();

// Destroys the native windows of destroyed windows. Call it once nothing draws into them any
// more: after the world's Unload, or after a renderer has moved its context to a new window.
// When no native window is left, SDL's video is shut down too.
void ReleaseDestroyedWindows();

// Test seams.
// Headless windows are records without an SDL window, for tests without a display; the desktop
// then has the given size, and a full-screen window shows its picture letterboxed into it as a
// real one does (GetPresentRect, and the mouse positions of native events mapped back).
void SetHeadlessWindows(bool headless, int desktopWidth = 1024, int desktopHeight = 768);
enum class ForcedFocus { None, Focused, Unfocused };
// Focused: GetFocus answers the newest visible window; Unfocused: it answers null.
void SetForcedFocus(ForcedFocus focus);
// The single-instance names of this process carry the tag, so that a test's instances neither
// find nor are found by a game's; empty, the program's names. Until it is called, the tag is
// $TARVIMOND_INSTANCE_TAG's, which the end-to-end tests give the programs they start.
// ResetWindowingState keeps it, so that a test's child process still finds the test.
void SetInstanceTag(std::string tag);
// Forgets every window, class, icon, queued message, timer, listener and seam of the layer but
// the instance tag, and that a signal came during a box.
void ResetWindowingState();
