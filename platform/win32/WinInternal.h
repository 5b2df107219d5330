// What the files of the window layer share among themselves; the program never includes this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32/WinTypes.h"

struct SDL_Window;

namespace winlayer {

struct WindowRecord {
    HWND handle = nullptr;
    std::u16string className;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    std::u16string title;
    std::vector<std::pair<std::u16string, HANDLE>> props;
    SDL_Window* native = nullptr;
    uint32_t nativeId = 0;
    // The client area in screen coordinates, as the program sees it. A full-screen window keeps
    // the size it was made with, whatever the size of the native window it is scaled into.
    RECT client{};
    bool fullscreen = false;
    bool visible = false;
    bool minimized = false;
    bool alive = true;
    bool destroying = false;
    bool remote = false; // a window of another process, found by its class
};

// Windows of this process that have not been destroyed.
WindowRecord* FindLocal(HWND hwnd);
// Also windows of other processes.
WindowRecord* FindLive(HWND hwnd);
// Also destroyed windows whose native window has not been released yet.
WindowRecord* FindAny(HWND hwnd);
WindowRecord* FindByNativeId(uint32_t nativeId);
// Where input that names no window goes: the focus window, else the newest local window.
WindowRecord* MainWindow();
WindowRecord* ShownFullscreenWindow();
// SDL's video is up; EnsureVideo brings it up unless windows are headless.
bool NativeVideoReady();
bool EnsureVideo();
bool HeadlessWindows();
// A position in a window's native coordinates as the program sees it in its client area.
POINT NativeToClient(WindowRecord* window, int x, int y);

// Activation and focus, with the messages Windows sends for them.
void Activate(WindowRecord* window);
void Deactivate(WindowRecord* window);
// The state changes the native window reports by itself.
void NoteMinimized(WindowRecord* window, bool minimized);
void NoteMoved(WindowRecord* window, int x, int y);
void NoteResized(WindowRecord* window, int width, int height);
// A raise request from a second start of the program.
void RaiseWindowOfClass(const std::u16string& className);

bool SameName(std::u16string_view a, std::u16string_view b); // ASCII case-insensitive, as atoms compare

// The message queue.
void PostInput(const MSG& message);
void DiscardMessages(HWND hwnd);
void KillWindowTimers(HWND hwnd);
void ResetQueue();

// Input: pumps native events and the single-instance listener into the queue.
void PumpInput();
void WaitForInput(uint32_t milliseconds);
POINT CursorScreenPosition();
// Drops the mouse capture when that window holds it.
void ForgetCapture(HWND hwnd);
void ResetInput();

// The display.
struct DisplaySize {
    int width;
    int height;
};
DisplaySize DesktopSize();
// What a window's picture is scaled into: its native window's size (its drawable's, in pixels,
// when drawable is set); without one, the desktop for a full-screen window, else its client size.
DisplaySize NativeSize(const WindowRecord* window, bool drawable);
// The recorded mode, else the shown full-screen window, else the desktop.
DisplaySize ScreenSize();
void SetHeadlessDesktop(int width, int height);
void ResetDisplay();

// The display the windows open on, as SDL looks for it: $DISPLAY, else $WAYLAND_DISPLAY, as
// written; empty when neither names one.
std::string DisplayName();

// Single instance.
void ListenForClass(const std::u16string& className);
void StopListeningForClass(const std::u16string& className);
bool IsListeningForClass(const std::u16string& className);
// Whether a process of this user on this display listens for the class, and asking it to raise
// its window.
bool ProbeInstance(const std::u16string& className);
bool SendRaiseRequest(const std::u16string& className);
void PollInstanceRequests();
int InstanceWaitDescriptor(); // a listening socket, or -1
void ResetInstance();

} // namespace winlayer
