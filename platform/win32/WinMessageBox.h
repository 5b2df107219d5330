// user32's MessageBoxW.
//
// Where it differs from what it stands in for: the box is a GTK 3 message dialog (the caption as
// its title, the text, the buttons in Windows' order with the first one the default, and the
// icon of the type), so it needs no X core fonts. Without a display (or with headless windows)
// the caption and text go to standard error as "caption: text" and the box answers its first
// button at once. Only the OK, OK/Cancel, Yes/No and Yes/No/Cancel button sets and the four
// icons are known; the box has no owner window, and MB_SETFOREGROUND and the other options have
// no effect beyond raising it. No messages are dispatched while the box is shown. The close box
// and Escape answer the last button (Cancel, No or the lone OK), and so do SIGTERM and SIGINT,
// after which every later box is answered the same way at once, its caption and text on
// standard error (see WinGtk.h). Tests may catch the boxes with a sink instead.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

// Test seam: receives every box in place of the display and standard error; the box answers its
// first button. An empty function restores the display.
void SetMessageBoxSink(std::function<void(std::u16string caption, std::u16string text, uint32_t flags)> sink);

// Test seam of the GTK box. While set, each box shown is read back from GTK as it first shows
// and then answered as the probe says: Return (the default button), Escape, or the signal raised
// to the process.
struct GtkMessageBoxProbe {
    enum class Answer : uint8_t { Return, Escape, Signal };
    Answer answer = Answer::Return;
    int signal = SIGTERM;

    bool shown = false;
    std::u16string title;
    std::u16string text;
    std::vector<std::u16string> buttons; // in their order on the box
    int defaultButton = 0;               // the answer of the default button
    std::string icon;                    // the icon's name; empty for none
};
void SetGtkMessageBoxProbe(GtkMessageBoxProbe* probe);
