// The user32 types and constants the program's window code is written with: handles, message
// parameters, rectangles, the window class record, and the message, style, show, box, key,
// system-metrics and window-position values, under their Windows names and numbers.
//
// Where it differs from the Windows headers:
// - handles are opaque pointer types of this layer; their values are tokens, never addresses,
//   and window handles are never reused within a process;
// - WPARAM is uintptr_t and LPARAM/LRESULT are intptr_t, so a pointer always fits;
// - text is char16_t; there are no narrow ("A") forms, no TCHAR, and no TRUE/FALSE macros (BOOL
//   results are nonzero for success);
// - LOWORD and the other word helpers are functions, not macros;
// - FARPROC is void (*)(), the one function type that converts to any other without a warning.
#pragma once

#include <cstdint>

#include "platform/win32/WinShell.h" // SW_SHOW

// The handle structs are only declared, never defined. Being distinct types, they let the compiler
// refuse a window where a menu or brush is meant, and nothing can be read through them.
struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
// Icons and cursors share this type, so the compiler does not catch one passed for the other.
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
// Converts to HGDIOBJ, a void*, without a cast; the way back needs one.
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HMENU__;
using HMENU = HMENU__*;
using HGDIOBJ = void*;
using HANDLE = void*;

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using SHORT = int16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint32_t;
using ATOM = uint16_t;
using UINT_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Signed, because a position left of or above the origin is negative.
struct POINT {
    LONG x;
    LONG y;
};

// right and bottom lie just past the last pixel, so the width is right - left: 10 to 110 is 100
// pixels.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
// GetProcAddress's result; cast it to the entry point's own type.
using FARPROC = void (*)();

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char16_t* lpszMenuName;
    // May hold a number made by MAKEINTRESOURCEW instead of text, so test it with IS_INTRESOURCE
    // before reading characters.
    const char16_t* lpszClassName;
};

// What WM_CREATE's lParam points to.
struct CREATESTRUCTW {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Height comes before width and y before x, the reverse of the usual order, so a positional
    // initializer is easily filled wrongly.
    int cy;
    int cx;
    int y;
    int x;
    // Signed, while the WS_ constants are unsigned: a style with WS_POPUP reads as negative here,
    // so cast to DWORD before comparing.
    LONG style;
    const char16_t* lpszName;
    const char16_t* lpszClass;
    DWORD dwExStyle;
};

// The mask drops the sign extension of a negative argument: -1 gives 0xFFFF. A pointer must be
// cast to an integer first, as static_cast does not accept it.
template <class T> constexpr WORD LOWORD(T value) { return static_cast<WORD>(static_cast<uintptr_t>(value) & 0xFFFF); }
// Takes bits 16 to 31 and drops whatever lies above them in a 64-bit value: 0x00780008 gives
// 0x0078.
template <class T> constexpr WORD HIWORD(T value)
{
    return static_cast<WORD>((static_cast<uintptr_t>(value) >> 16) & 0xFFFF);
}
// The high word is widened to DWORD before the shift; left as a promoted int, 0x8000 or more would
// be shifted into the sign bit.
constexpr DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }
// The DWORD is unsigned, so with a 64-bit LPARAM the result is not negative: MAKELPARAM(0, 0x8000)
// is 0x80000000. The sign of a coordinate comes back only through GET_X_LPARAM and GET_Y_LPARAM.
constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(MAKELONG(low, high)); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(MAKELONG(low, high)); }
// The signed readings of a packed position and of the wheel delta.
constexpr int GET_X_LPARAM(LPARAM value) { return static_cast<SHORT>(LOWORD(value)); }
// Without the step through SHORT, a y of -5 would read as 65531.
constexpr int GET_Y_LPARAM(LPARAM value) { return static_cast<SHORT>(HIWORD(value)); }
// A high word of 0xFF88 becomes -120, one WHEEL_DELTA backwards.
constexpr SHORT GET_WHEEL_DELTA_WPARAM(WPARAM value) { return static_cast<SHORT>(HIWORD(value)); }

// A resource named by number instead of by text.
inline const char16_t* MAKEINTRESOURCEW(int id)
{
    // Only the low 16 bits of id survive, so -1 becomes 0xFFFF. The result is a number in pointer
    // form and must not be read as text.
    return reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(static_cast<WORD>(id)));
}
// Also true for null, whose value has no high bits; test for null first where the two differ.
inline bool IS_INTRESOURCE(const char16_t* name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
// The WA_ state is only the low word of wParam, so take LOWORD before comparing.
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
// Windows uses this in place of WM_KEYDOWN for F10 and for keys pressed with Alt held, so handling
// WM_KEYDOWN alone misses them.
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
// The program's own messages start here, as WM_USER + n, clear of the system numbers above.
inline constexpr UINT WM_USER = 0x0400;

// WM_SIZE kinds, WM_ACTIVATE states, WM_SETCURSOR hit code, mouse-key flags of wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;
inline constexpr WORD HTCLIENT = 1;
// The MK_ values are single bits that combine: the left button with Shift is 0x0001 | 0x0004 =
// 0x0005. Test them with &, not ==.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
// One notch of the wheel. Fine-grained wheels can report less, so sum the deltas before dividing,
// or small steps are lost as 0.
inline constexpr int WHEEL_DELTA = 120;

// PeekMessageW.
inline constexpr UINT PM_NOREMOVE = 0x0000;
// PM_NOREMOVE is 0 and cannot be tested for; a peek leaves the message queued when this bit is
// absent.
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
// Two bits, so test with (style & WS_CAPTION) == WS_CAPTION; a plain nonzero test also accepts a
// style with WS_BORDER alone.
inline constexpr DWORD WS_CAPTION = WS_BORDER | WS_DLGFRAME;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Works out to 0x00CF0000. WS_OVERLAPPED adds nothing, being 0, so no bit test can detect it.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// The smallest int, -2147483648, far from any real coordinate.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// ShowWindow (SW_SHOW comes with the shell call).
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
// The SW_ values are a plain list, not bits. 5 is absent because SW_SHOW is already defined in
// WinShell.h.
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// SetWindowPos.
inline const HWND HWND_TOP = nullptr;
// These are markers for a place in the stacking order, not windows. They are const rather than
// constexpr because reinterpret_cast is not allowed in a constant expression.
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(intptr_t{1});
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t{-1});
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t{-2});
// Most SWP_ flags name what to leave alone, so passing 0 moves, resizes, restacks and activates.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// GetSystemMetrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYFIXEDFRAME = 8;

// Stock resources.
inline const char16_t* const IDI_APPLICATION = MAKEINTRESOURCEW(32512);
// The same number as IDI_APPLICATION; only the call that loads it tells a cursor from an icon.
inline const char16_t* const IDC_ARROW = MAKEINTRESOURCEW(32512);
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;

// Timers.
inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
// The largest signed 32-bit value, about 24.8 days in milliseconds.
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// MessageBoxW: buttons, icons, options, and the answers (shared with dialogs).
inline constexpr UINT MB_OK = 0x00000000;
// The button set is a number in the low four bits, not flags: mask with 0x0F and compare.
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONHAND = MB_ICONERROR;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
// The icon is a number too: 0x30 equals MB_ICONERROR | MB_ICONQUESTION, so mask with 0xF0 and
// compare instead of testing one bit.
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Virtual-key codes.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
// Names Shift without its side; VK_LSHIFT and VK_RSHIFT tell the two keys apart, and Control and
// Alt (VK_MENU) follow the same pattern.
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their own codes.
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
// Digit n is VK_NUMPAD0 + n. These codes overlap lower-case letters: 'a' is 0x61, the same as
// VK_NUMPAD1, so a letter must be in upper case to serve as a key code.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_NUMPAD1 = 0x61;
inline constexpr int VK_NUMPAD2 = 0x62;
inline constexpr int VK_NUMPAD3 = 0x63;
inline constexpr int VK_NUMPAD4 = 0x64;
inline constexpr int VK_NUMPAD5 = 0x65;
inline constexpr int VK_NUMPAD6 = 0x66;
inline constexpr int VK_NUMPAD7 = 0x67;
inline constexpr int VK_NUMPAD8 = 0x68;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
// 0x6C is left out, so the operator keys are not one unbroken run.
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_F13 = 0x7C;
// F14 to F23 have no names here, but the run continues: Fn is VK_F1 + n - 1, and 0x70 + 23 is
// 0x87.
inline constexpr int VK_F24 = 0x87;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
// The characters on the VK_OEM_ keys with bare numbers depend on the keyboard layout; on a US
// layout this one is the semicolon.
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
// The numbers jump from 0xC0 to 0xDB here, so the VK_OEM_ keys cannot be tested as one range.
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;
inline constexpr int VK_OEM_8 = 0xDF;
inline constexpr int VK_OEM_102 = 0xE2;
