/*
 * Turns SDL events into Windows-style messages and answers the calls about key state, capture,
 * clipping and the cursor. PumpInput polls SDL and hands each event to TranslateSdlEvent, which
 * picks a translator by its kind; that one finds the window, updates the shared input state and
 * queues a message through Post, or tells the window layer of a change. Mouse and text messages
 * use the modifiers remembered from the last key event, so events must be translated in the order
 * they came. GetKeyState does not use those modifiers: it asks the replacement source if one is
 * set, else SDL, else the X server.
 */
#include "platform/win32/WinInput.h"

#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

#include "platform/win32/WideChar.h"
#include "platform/win32/WinInternal.h"
#include "platform/win32/WinNative.h"
#include "platform/win32/WinTime.h"

using winlayer::WindowRecord;

namespace {

// What the translators and the input calls share between events. ResetInput replaces it whole, so
// a key source set by SetKeyStateSource is dropped with the rest.
struct InputState {
    Uint16 modifiers = 0; // as of the last key event
    WPARAM buttons = 0;   // MK_ flags of the held buttons
    POINT cursor{};       // last pointer position, in the client area of cursorWindow
    HWND cursorWindow = nullptr;
    HWND capture = nullptr;
    // True from a ClipCursor call with a rectangle until one with null; clip has a meaning only
    // while this is set.
    bool clipped = false;
    RECT clip{};
    // The window whose SDL mouse grab is on. It can be null while clipped is true, since a
    // rectangle may be set when the main window has no native window.
    HWND grabbed = nullptr;
    // Counts ShowCursor calls up and down; the cursor is visible at 0 and above.
    int cursorCount = 0;
    std::function<SHORT(int)> keySource;
};

InputState g_input;

// One key that does not belong to a regular run. KeyTable fills letters, digits, function keys and
// keypad 1 to 9 with loops and takes the others from a list of these.
struct KeyEntry {
    SDL_Scancode scancode;
    uint8_t virtualKey;
};

// clang-format off
constexpr KeyEntry kKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN},        {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},       {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, VK_SPACE},          {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},      {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},   {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5},      {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},     {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},      {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, VK_OEM_2},          {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},     {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},    {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_INSERT, VK_INSERT},        {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_HOME, VK_HOME},            {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},         {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_UP, VK_UP},                {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_DOWN, VK_DOWN},            {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK}, {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY}, {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},          {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},    {SDL_SCANCODE_KP_0, VK_NUMPAD0},
    {SDL_SCANCODE_APPLICATION, VK_APPS},     {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},        {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},         {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},            {SDL_SCANCODE_LGUI, VK_LWIN},
    {SDL_SCANCODE_RGUI, VK_RWIN},
};
// clang-format on

const std::array<uint8_t, SDL_NUM_SCANCODES>& KeyTable()
{
    // Built once, on first use, and indexed by scancode. An entry left at 0 means the scancode has
    // no virtual key, and TranslateKey then posts nothing.
    static const std::array<uint8_t, SDL_NUM_SCANCODES> table = [] {
        std::array<uint8_t, SDL_NUM_SCANCODES> keys{};
        for (int i = 0; i < 26; ++i)
            keys[SDL_SCANCODE_A + i] = static_cast<uint8_t>('A' + i);
        for (int i = 0; i < 9; ++i)
            keys[SDL_SCANCODE_1 + i] = static_cast<uint8_t>('1' + i);
        // SDL numbers the digit row from 1 to 9 and puts 0 after 9, so 0 cannot be part of the
        // loop.
        keys[SDL_SCANCODE_0] = '0';
        for (int i = 0; i < 12; ++i) {
            keys[SDL_SCANCODE_F1 + i] = static_cast<uint8_t>(VK_F1 + i);
            keys[SDL_SCANCODE_F13 + i] = static_cast<uint8_t>(VK_F13 + i);
        }
        for (int i = 0; i < 9; ++i)
            keys[SDL_SCANCODE_KP_1 + i] = static_cast<uint8_t>(VK_NUMPAD1 + i);
        for (const KeyEntry& entry : kKeys)
            keys[entry.scancode] = entry.virtualKey;
        return keys;
    }();
    return table;
}

// Keys of the enhanced keyboard that Windows marks with bit 24.
bool IsExtendedKey(SDL_Scancode scancode)
{
    // Return and keypad Enter both become VK_RETURN, and both Ctrl keys become VK_CONTROL; this
    // flag is what still tells the two apart in the message.
    switch (scancode) {
    // clang-format off
    case SDL_SCANCODE_INSERT: case SDL_SCANCODE_DELETE: case SDL_SCANCODE_HOME: case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_PAGEDOWN: case SDL_SCANCODE_UP: case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_KP_ENTER: case SDL_SCANCODE_KP_DIVIDE: case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI: case SDL_SCANCODE_APPLICATION: case SDL_SCANCODE_PRINTSCREEN:
        // clang-format on
        return true;
    default:
        return false;
    }
}

// Events of a known native window go to it; events of a window that is gone are dropped.
WindowRecord* Target(Uint32 windowId) { return windowId ? winlayer::FindByNativeId(windowId) : winlayer::MainWindow(); }

// Stamps the message with the current tick count and the tracked pointer position, so a translator
// that moves the pointer must call TrackPointer before this.
void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    winlayer::PostInput(MSG{hwnd, message, wParam, lParam, GetTickCount(), winlayer::CursorScreenPosition()});
}

// Puts x in the low and y in the high 16 bits, cutting each to its low 16 bits. An x of -5 is
// stored as 0xFFFB and is -5 again when read as a signed 16-bit value.
LPARAM PackPosition(POINT point) { return MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)); }

// SDL's mouse events carry no keyboard modifiers, so Shift and Ctrl come from the last key event.
// The left button held with Shift gives MK_LBUTTON | MK_SHIFT.
WPARAM MouseKeys()
{
    WPARAM keys = g_input.buttons;
    if (g_input.modifiers & KMOD_SHIFT)
        keys |= MK_SHIFT;
    if (g_input.modifiers & KMOD_CTRL)
        keys |= MK_CONTROL;
    return keys;
}

// Remembers the position relative to the window's client area, together with the window, so that
// CursorScreenPosition can add that window's origin when asked. The window must not be null.
POINT TrackPointer(WindowRecord* window, int x, int y)
{
    const POINT point = winlayer::NativeToClient(window, x, y);
    g_input.cursor = point;
    g_input.cursorWindow = window->handle;
    return point;
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    WindowRecord* window = Target(event.windowID);
    if (!window)
        return;
    switch (event.event) {
    case SDL_WINDOWEVENT_MOVED:
        winlayer::NoteMoved(window, event.data1, event.data2);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // A full-screen window keeps the program's size; only its letterbox changes.
        if (!window->fullscreen)
            winlayer::NoteResized(window, event.data1, event.data2);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        winlayer::NoteMinimized(window, true);
        break;
    // Either event means the window is no longer minimized.
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        winlayer::NoteMinimized(window, false);
        break;
    // The pointer's entry is posted as a request to set the cursor: the window in wParam, the
    // hit-test code in the low word of lParam and the mouse message in the high word.
    case SDL_WINDOWEVENT_ENTER:
        Post(window->handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(window->handle),
             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        winlayer::Activate(window);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        winlayer::Deactivate(window);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Post(window->handle, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void TranslateKey(const SDL_KeyboardEvent& event)
{
    WindowRecord* window = Target(event.windowID);
    const int virtualKey = VirtualKeyFromSdl(event.keysym.scancode, event.keysym.sym);
    // Stored before the early return, so that a key without a virtual code or a window still
    // updates the modifiers that later mouse and text messages rely on.
    g_input.modifiers = event.keysym.mod;
    if (!window || !virtualKey)
        return;
    const bool down = event.type == SDL_KEYDOWN;
    const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
    const bool ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
    // Alt combinations (the Alt key itself included) and F10 are system keys; with Ctrl, Alt is AltGr.
    const bool system = !ctrl && (alt || virtualKey == VK_MENU || virtualKey == VK_F10);
    // Builds lParam in the Windows layout: bit 24 extended key, bit 29 Alt held, bit 30 already
    // down before, bit 31 being released. Letting go of the right Ctrl alone gives 1 + bits 24, 30
    // and 31 = 0xC1000001.
    uint32_t bits = 1; // repeat count
    if (IsExtendedKey(event.keysym.scancode))
        bits |= 1u << 24;
    // F10 without Alt is a system key too, but must not claim that Alt is held.
    if (system && alt)
        bits |= 1u << 29;
    // A first press has neither bit 30 nor bit 31, an auto-repeat has bit 30 only, and a release
    // has both.
    if (!down || event.repeat)
        bits |= 1u << 30;
    if (!down)
        bits |= 1u << 31;
    const UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    Post(window->handle, message, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(bits));
}

void TranslateText(const SDL_TextInputEvent& event)
{
    WindowRecord* window = Target(event.windowID);
    if (!window)
        return;
    // The same Alt-without-Ctrl rule as in TranslateKey, but from the remembered modifiers,
    // because a text event carries none of its own.
    const bool system = (g_input.modifiers & KMOD_ALT) && !(g_input.modifiers & KMOD_CTRL);
    // Each message carries one UTF-16 unit, so a character beyond U+FFFF takes two: U+1F600 is
    // posted as 0xD83D and then 0xDE00.
    for (char16_t unit : Utf8ToUtf16(event.text))
        Post(window->handle, system ? WM_SYSCHAR : WM_CHAR, unit, 1);
}

WPARAM ButtonFlag(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return MK_LBUTTON;
    case SDL_BUTTON_MIDDLE:
        return MK_MBUTTON;
    case SDL_BUTTON_RIGHT:
        return MK_RBUTTON;
    // Other buttons, such as the side ones, get no flag, and TranslateButton drops an event whose
    // flag is 0.
    default:
        return 0;
    }
}

void TranslateButton(const SDL_MouseButtonEvent& event)
{
    WindowRecord* window = Target(event.windowID);
    const WPARAM flag = ButtonFlag(event.button);
    if (!window || !flag)
        return;
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    // Changed before MouseKeys reads it, so a press message includes its own button and a release
    // message does not.
    if (down)
        g_input.buttons |= flag;
    else
        g_input.buttons &= ~flag;
    UINT message = 0;
    if (flag == MK_LBUTTON)
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    else if (flag == MK_MBUTTON)
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    else
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    const POINT point = TrackPointer(window, event.x, event.y);
    Post(window->handle, message, MouseKeys(), PackPosition(point));
}

void TranslateMotion(const SDL_MouseMotionEvent& event)
{
    WindowRecord* window = Target(event.windowID);
    if (!window)
        return;
    // Rebuilt from the event rather than carried over, so a press or release that was never seen
    // is corrected by the next motion.
    g_input.buttons = ((event.state & SDL_BUTTON_LMASK) ? MK_LBUTTON : 0) |
                      ((event.state & SDL_BUTTON_MMASK) ? MK_MBUTTON : 0) |
                      ((event.state & SDL_BUTTON_RMASK) ? MK_RBUTTON : 0);
    const POINT point = TrackPointer(window, event.x, event.y);
    Post(window->handle, WM_MOUSEMOVE, MouseKeys(), PackPosition(point));
}

void TranslateWheel(const SDL_MouseWheelEvent& event)
{
    WindowRecord* window = Target(event.windowID);
    if (!window)
        return;
    // Held in 64 bits so that neither the negation nor the multiplication by WHEEL_DELTA can
    // overflow.
    int64_t steps = event.y;
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED)
        steps = -steps;
    // A purely sideways scroll has a y of 0 and posts nothing.
    if (steps == 0)
        return;
    // The delta has to fit a signed 16-bit word. One notch is 120; 300 notches would be 36000 and
    // are held at 32767.
    const auto delta = static_cast<SHORT>(std::clamp<int64_t>(steps * WHEEL_DELTA, -32768, 32767));
    // Must come before the message is built, which reads the position back through
    // CursorScreenPosition.
    TrackPointer(window, event.mouseX, event.mouseY);
    // The wheel reports the pointer in screen coordinates.
    Post(window->handle, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(MouseKeys()), static_cast<WORD>(delta)),
         PackPosition(winlayer::CursorScreenPosition()));
}

bool SdlKeyDown(int virtualKey)
{
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    // The bound is the array length SDL reported, so a scancode past its end counts as up.
    const auto pressed = [&](SDL_Scancode scancode) { return scancode < count && keys[scancode]; };
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    // Mouse buttons and one-sided modifiers are answered here because KeyTable has neither: it
    // gives both Shift keys VK_SHIFT, for example, and a search for VK_LSHIFT would find nothing.
    switch (virtualKey) {
    case VK_LBUTTON:
        return buttons & SDL_BUTTON_LMASK;
    case VK_RBUTTON:
        return buttons & SDL_BUTTON_RMASK;
    case VK_MBUTTON:
        return buttons & SDL_BUTTON_MMASK;
    case VK_LSHIFT:
        return pressed(SDL_SCANCODE_LSHIFT);
    case VK_RSHIFT:
        return pressed(SDL_SCANCODE_RSHIFT);
    case VK_LCONTROL:
        return pressed(SDL_SCANCODE_LCTRL);
    case VK_RCONTROL:
        return pressed(SDL_SCANCODE_RCTRL);
    case VK_LMENU:
        return pressed(SDL_SCANCODE_LALT);
    case VK_RMENU:
        return pressed(SDL_SCANCODE_RALT);
    default:
        break;
    }
    // Letters are found through the keyboard layout, to agree with VirtualKeyFromSdl; KeyTable
    // would give the letter of the US position instead.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return pressed(SDL_GetScancodeFromKey(SDLK_a + (virtualKey - 'A')));
    // Several scancodes may share one virtual key, so the search runs until a held one matches:
    // either Ctrl key answers for VK_CONTROL.
    for (int scancode = 0; scancode < count; ++scancode)
        if (keys[scancode] && KeyTable()[static_cast<size_t>(scancode)] == virtualKey)
            return true;
    return false;
}

// SDL keeps the lock states in its modifier state, not in the key array. Keys other than the three
// locks report no toggle.
bool SdlKeyToggled(int virtualKey)
{
    const SDL_Keymod modifiers = SDL_GetModState();
    switch (virtualKey) {
    case VK_CAPITAL:
        return modifiers & KMOD_CAPS;
    case VK_NUMLOCK:
        return modifiers & KMOD_NUM;
    case VK_SCROLL:
        return modifiers & KMOD_SCROLL;
    default:
        return false;
    }
}

// Before the program has a focused window SDL knows no keys, so the modifiers come from the X
// server itself (libX11 is loaded at run time, as SDL does).
struct XKeyboard {
    // Set only when all the functions below were found and the connection opened, so a non-null
    // display means that both pointers can be called.
    void* display = nullptr;
    int (*queryKeymap)(void*, char*) = nullptr;
    unsigned char (*keysymToKeycode)(void*, unsigned long) = nullptr;
};

XKeyboard* OpenXKeyboard()
{
    static XKeyboard keyboard;
    static bool tried = false;
    // One attempt per process, whatever its outcome: a missing library or display is not looked
    // for again at each key query, and an open connection is reused.
    if (!tried) {
        tried = true;
        const char* displayName = std::getenv("DISPLAY");
        // Without a display name there is no X server to ask, so the library is not even loaded.
        void* library = displayName && *displayName ? dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL) : nullptr;
        if (library) {
            const auto openDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(library, "XOpenDisplay"));
            keyboard.queryKeymap = reinterpret_cast<int (*)(void*, char*)>(dlsym(library, "XQueryKeymap"));
            keyboard.keysymToKeycode =
                reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(library, "XKeysymToKeycode"));
            if (openDisplay && keyboard.queryKeymap && keyboard.keysymToKeycode)
                keyboard.display = openDisplay(nullptr);
        }
    }
    return keyboard.display ? &keyboard : nullptr;
}

// X keysyms of the modifier keys (Shift_L, Shift_R, Control_L, Control_R, Alt_L, Alt_R).
constexpr struct {
    int virtualKey;
    // The second is 0 for a code that stands for one side only, and XKeyDown skips it.
    unsigned long keysyms[2];
} kXModifiers[] = {
    {VK_SHIFT, {0xFFE1, 0xFFE2}},   {VK_LSHIFT, {0xFFE1, 0}},   {VK_RSHIFT, {0xFFE2, 0}},
    {VK_CONTROL, {0xFFE3, 0xFFE4}}, {VK_LCONTROL, {0xFFE3, 0}}, {VK_RCONTROL, {0xFFE4, 0}},
    {VK_MENU, {0xFFE9, 0xFFEA}},    {VK_LMENU, {0xFFE9, 0}},    {VK_RMENU, {0xFFEA, 0}},
};

bool XKeyDown(int virtualKey)
{
    const auto* modifier = std::find_if(std::begin(kXModifiers), std::end(kXModifiers),
                                        [virtualKey](const auto& entry) { return entry.virtualKey == virtualKey; });
    // A key that is not in the modifier list reads as up, without a connection being opened for
    // it.
    XKeyboard* keyboard = modifier != std::end(kXModifiers) ? OpenXKeyboard() : nullptr;
    if (!keyboard)
        return false;
    char keymap[32] = {};
    keyboard->queryKeymap(keyboard->display, keymap);
    for (unsigned long keysym : modifier->keysyms) {
        // X gives keycode 0 for a keysym that is on no key, so 0 is skipped below in both cases.
        const unsigned char code = keysym ? keyboard->keysymToKeycode(keyboard->display, keysym) : 0;
        // The keymap has one bit per keycode, eight to a byte: keycode 50 is in byte 50 >> 3 = 6,
        // at bit 50 & 7 = 2.
        if (code && (keymap[code >> 3] & (1 << (code & 7))))
            return true;
    }
    return false;
}

} // namespace

int VirtualKeyFromSdl(SDL_Scancode scancode, SDL_Keycode keycode)
{
    // Letters follow the layout and other keys their position. The key right of Tab gives 'Q' on a
    // US layout and 'A' on a French one, while the digit row gives '1' to '0' on both.
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return 'A' + (keycode - SDLK_a);
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return 0;
    return KeyTable()[static_cast<size_t>(scancode)];
}

void TranslateSdlEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT: {
        // The window manager, SIGINT or SIGTERM: close the program the normal way.
        WindowRecord* window = winlayer::MainWindow();
        // WM_CLOSE is queued even when there is no main window, then with a null window handle.
        Post(window ? window->handle : nullptr, WM_CLOSE, 0, 0);
        break;
    }
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_TEXTINPUT:
        TranslateText(event.text);
        break;
    case SDL_MOUSEMOTION:
        TranslateMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        TranslateWheel(event.wheel);
        break;
    default:
        break;
    }
}

namespace winlayer {

void PumpInput()
{
    if (NativeVideoReady()) {
        // Bounded, so that a flood of events cannot hold the loop.
        SDL_Event event;
        // The count is tested before the poll, so no event is taken from SDL and then lost; what
        // is left waits for the next call.
        for (int i = 0; i < 1000 && SDL_PollEvent(&event); ++i)
            TranslateSdlEvent(event);
    }
    // Done without video too, since these requests do not come through SDL.
    PollInstanceRequests();
}

void WaitForInput(uint32_t milliseconds)
{
    // Waits one second at most, whatever was asked for, so a caller must expect to return with no
    // input. The cap also keeps the value within an int.
    const int timeout = static_cast<int>(std::min<uint32_t>(milliseconds, 1000));
    if (NativeVideoReady()) {
        // With a null event SDL only waits and leaves the event in its queue, where PumpInput
        // picks it up.
        SDL_WaitEventTimeout(nullptr, timeout);
        return;
    }
    pollfd listener{InstanceWaitDescriptor(), POLLIN, 0};
    // With no descriptor to watch the count is 0, which makes poll a plain sleep for the timeout.
    poll(&listener, listener.fd >= 0 ? 1 : 0, timeout);
}

POINT CursorScreenPosition()
{
    WindowRecord* window = FindLocal(g_input.cursorWindow);
    // When the window can no longer be found there is no origin to add, and the last client
    // position is returned as it is.
    if (!window)
        return g_input.cursor;
    // A pointer at (20, 30) in a client area that starts at (100, 50) is at (120, 80) on the
    // screen.
    return POINT{g_input.cursor.x + window->client.left, g_input.cursor.y + window->client.top};
}

void ForgetCapture(HWND hwnd)
{
    // Lets go only if this window holds the capture; one held by another window stays.
    if (hwnd && g_input.capture == hwnd)
        ReleaseCapture();
}

void ResetInput()
{
    // SDL keeps its own capture and cursor visibility, which clearing g_input alone would leave as
    // they were.
    if (NativeVideoReady()) {
        SDL_CaptureMouse(SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
    }
    g_input = InputState{};
}

} // namespace winlayer

SHORT GetKeyState(int virtualKey)
{
    if (g_input.keySource)
        return g_input.keySource(virtualKey);
    bool down = false;
    bool toggled = false;
    if (winlayer::NativeVideoReady() && SDL_GetKeyboardFocus()) {
        down = SdlKeyDown(virtualKey);
        toggled = SdlKeyToggled(virtualKey);
    } else {
        // The X server is asked only for keys held down, so the toggle bit stays 0 on this path.
        down = XKeyDown(virtualKey);
    }
    // 0x8000 is the sign bit of a SHORT, which makes a held key negative: Caps Lock held and
    // switched on gives 0x8001.
    return static_cast<SHORT>((down ? 0x8000 : 0) | (toggled ? 1 : 0));
}

void SetKeyStateSource(std::function<SHORT(int virtualKey)> source) { g_input.keySource = std::move(source); }

HWND SetCapture(HWND hwnd)
{
    WindowRecord* window = winlayer::FindLocal(hwnd);
    // Null is also the answer when nothing held the capture before, but here the present capture
    // is left unchanged.
    if (!window)
        return nullptr;
    const HWND previous = g_input.capture;
    g_input.capture = hwnd;
    if (window->native)
        SDL_CaptureMouse(SDL_TRUE); // refused on some displays, which only loses outside motion
    return previous;
}

BOOL ReleaseCapture()
{
    // SDL is called only when a capture was held; the result is 1 either way.
    if (g_input.capture) {
        g_input.capture = nullptr;
        if (winlayer::NativeVideoReady())
            SDL_CaptureMouse(SDL_FALSE);
    }
    return 1;
}

HWND GetCapture() { return g_input.capture; }

BOOL ClipCursor(const RECT* rect)
{
    // The earlier grab ends first, even when a new rectangle follows, because the main window may
    // no longer be the one that was grabbed.
    if (SDL_Window* grabbed = GetNativeWindow(g_input.grabbed))
        SDL_SetWindowMouseGrab(grabbed, SDL_FALSE);
    g_input.grabbed = nullptr;
    g_input.clipped = rect != nullptr;
    if (!rect)
        return 1;
    // Stored even if no window can be grabbed, so that GetClipCursor returns the rectangle that
    // was asked for.
    g_input.clip = *rect;
    if (WindowRecord* window = winlayer::MainWindow(); window && window->native) {
        SDL_SetWindowMouseGrab(window->native, SDL_TRUE);
        g_input.grabbed = window->handle;
    }
    return 1;
}

BOOL GetClipCursor(RECT* rect)
{
    if (!rect)
        return 0;
    if (g_input.clipped) {
        *rect = g_input.clip;
    } else {
        // An unconfined pointer is reported as free to move over the whole screen.
        const winlayer::DisplaySize screen = winlayer::ScreenSize();
        *rect = RECT{0, 0, screen.width, screen.height};
    }
    return 1;
}

int ShowCursor(BOOL show)
{
    // This is a count, not a switch: two hides from 0 give -2, and it takes two shows to reach 0
    // and make the cursor visible again.
    g_input.cursorCount += show ? 1 : -1;
    if (winlayer::NativeVideoReady())
        SDL_ShowCursor(g_input.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_input.cursorCount;
}
