// user32's MessageBoxW.
//
// Where it differs from what it stands in for: the box is SDL's message box, shown when a display
// can be reached. Without one (or with headless windows) the caption and text go to standard
// error as "caption: text" and the box answers its first button at once. Only the OK, OK/Cancel,
// Yes/No and Yes/No/Cancel button sets and the four icons are known; MB_SETFOREGROUND and the
// other options have no effect. No messages are dispatched while the box is shown. Tests may
// catch the boxes with a sink instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win32/WinTypes.h"

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

// Test seam: receives every box in place of the display and standard error; the box answers its
// first button. An empty function restores the display.
void SetMessageBoxSink(std::function<void(std::u16string caption, std::u16string text, uint32_t flags)> sink);
