// The user32 input calls: GetKeyState, mouse capture (SetCapture, ReleaseCapture, GetCapture),
// cursor confinement (ClipCursor, GetClipCursor) and ShowCursor.
//
// Where they differ from what they stand in for:
// - GetKeyState reads the keyboard now, not as of the last message taken. While a window of the
//   program has the keyboard focus it asks SDL; before that (at start-up, with no window yet)
//   it asks the X server directly, for the Shift, Ctrl and Alt keys only;
// - capture is SDL_CaptureMouse, which may fail harmlessly (some displays refuse it); there is
//   no WM_CAPTURECHANGED;
// - ClipCursor confines the pointer to the program's window (SDL's mouse grab) rather than to the
//   exact rectangle; a null rectangle frees it;
// - tests may replace the key state with their own source.
#pragma once

#include <functional>

#include "platform/win32/WinTypes.h"

// Negative while the key is down; the low bit is the toggle of Caps Lock, Num Lock, Scroll Lock.
SHORT GetKeyState(int virtualKey);

HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(RECT* rect);
int ShowCursor(BOOL show);

// Test seam: answers GetKeyState in place of the keyboard; an empty function restores it.
void SetKeyStateSource(std::function<SHORT(int virtualKey)> source);
