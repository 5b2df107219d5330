// The window thread's message queue: PeekMessageW, GetMessageW, WaitMessage, TranslateMessage,
// DispatchMessageW, PostMessageW, SendMessageW, PostQuitMessage, and window timers (SetTimer,
// KillTimer).
//
// Where it differs from what it stands in for:
// - there is one queue, the program's one thread's. Input (from SDL, or injected by tests) and
//   posted messages share it in arrival order; a pending quit comes after them (a second
//   PostQuitMessage before it is taken replaces its code), timers last. As on Windows, the quit
//   ignores the range filter, and a window filter never takes it;
// - consecutive WM_MOUSEMOVEs of one window are coalesced into the latest, so motion never
//   starves the frames;
// - timers are emulated inside the queue (no thread): a due timer yields one WM_TIMER when
//   nothing else is waiting, and missed periods never pile up; its next deadline stays on the
//   period grid. Periods are clamped to USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM as on Windows;
//   time is GetTickCount's, so tests drive timers with the tick-count seam of WinTime.h;
// - TranslateMessage makes WM_CHAR (after Alt, WM_SYSCHAR) only for Backspace (8), Tab (9),
//   Return (13), Escape (27) and Delete (127, which Windows types for Ctrl+Backspace instead);
//   typed text arrives from SDL as WM_CHAR by itself, one message per UTF-16 unit. Both are queued
//   ahead of what follows, as on Windows;
// - WaitMessage returns at once when anything is pending, else it blocks until input, a raise
//   request or the next timer deadline; so GetMessageW with a filter polls while messages it
//   does not take are waiting;
// - messages of a window that is destroyed are dropped from the queue with its timers.
#pragma once

#include "platform/win32/WinTypes.h"

BOOL PeekMessageW(MSG* message, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// 0 for WM_QUIT, -1 without a message record, else nonzero.
BOOL GetMessageW(MSG* message, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Test seam: a scripted input message, queued as input from the display would be (mouse motion
// coalesces).
void InjectMessage(const MSG& message);
