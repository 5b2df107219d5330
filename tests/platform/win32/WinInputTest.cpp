/*
 * Feeds hand-made SDL events to TranslateSdlEvent and checks the window messages that come of
 * them. Key, text, mouse and close messages are queued and read with Drain; focus and size
 * messages go straight to the window procedure and show up in s_sent. Pressed buttons and a held
 * Alt carry over from one event to the next, so the order of events within a test counts. The
 * fixture opens one headless window as their target. Key codes, the key state source and the mouse
 * capture are checked by direct calls.
 */
#include "platform/win32/WinInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32/WinNative.h"
#include "tests/platform/win32/HeadlessWindowTest.h"

namespace {

TEST(VirtualKeyFromSdl, GivesTheWindowsCodeOfEveryKeyTheProgramUses)
{
    // Left and right Shift, Ctrl and Alt share one code each, while the two Windows keys have
    // their own. A key without a Windows code gives 0.
    const struct {
        SDL_Scancode scancode;
        int virtualKey;
    } keys[] = {
        {SDL_SCANCODE_ESCAPE, 0x1B},       {SDL_SCANCODE_TAB, 0x09},         {SDL_SCANCODE_CAPSLOCK, 0x14},
        {SDL_SCANCODE_LSHIFT, 0x10},       {SDL_SCANCODE_RSHIFT, 0x10},      {SDL_SCANCODE_LCTRL, 0x11},
        {SDL_SCANCODE_RCTRL, 0x11},        {SDL_SCANCODE_LALT, 0x12},        {SDL_SCANCODE_RALT, 0x12},
        {SDL_SCANCODE_LGUI, 0x5B},         {SDL_SCANCODE_RGUI, 0x5C},        {SDL_SCANCODE_APPLICATION, 0x5D},
        {SDL_SCANCODE_SPACE, 0x20},        {SDL_SCANCODE_RETURN, 0x0D},      {SDL_SCANCODE_KP_ENTER, 0x0D},
        {SDL_SCANCODE_BACKSPACE, 0x08},    {SDL_SCANCODE_INSERT, 0x2D},      {SDL_SCANCODE_DELETE, 0x2E},
        {SDL_SCANCODE_HOME, 0x24},         {SDL_SCANCODE_END, 0x23},         {SDL_SCANCODE_PAGEUP, 0x21},
        {SDL_SCANCODE_PAGEDOWN, 0x22},     {SDL_SCANCODE_UP, 0x26},          {SDL_SCANCODE_RIGHT, 0x27},
        {SDL_SCANCODE_DOWN, 0x28},         {SDL_SCANCODE_LEFT, 0x25},        {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
        {SDL_SCANCODE_KP_DIVIDE, 0x6F},    {SDL_SCANCODE_KP_MULTIPLY, 0x6A}, {SDL_SCANCODE_KP_MINUS, 0x6D},
        {SDL_SCANCODE_KP_PLUS, 0x6B},      {SDL_SCANCODE_KP_PERIOD, 0x6E},   {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
        {SDL_SCANCODE_RIGHTBRACKET, 0xDD}, {SDL_SCANCODE_SEMICOLON, 0xBA},   {SDL_SCANCODE_GRAVE, 0xC0},
        {SDL_SCANCODE_BACKSLASH, 0xDC},    {SDL_SCANCODE_COMMA, 0xBC},       {SDL_SCANCODE_PERIOD, 0xBE},
        {SDL_SCANCODE_SLASH, 0xBF},        {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_APOSTROPHE, 0xDE},
        {SDL_SCANCODE_MINUS, 0xBD},        {SDL_SCANCODE_EQUALS, 0xBB},      {SDL_SCANCODE_0, '0'},
        {SDL_SCANCODE_UNKNOWN, 0},         {SDL_SCANCODE_MUTE, 0},
    };
    for (const auto& key : keys)
        EXPECT_EQ(VirtualKeyFromSdl(key.scancode, SDLK_UNKNOWN), key.virtualKey) << SDL_GetScancodeName(key.scancode);
    // SDL numbers F1 to F12 in a row, as Windows does from 0x70 to 0x7B.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(VirtualKeyFromSdl(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), SDLK_UNKNOWN), 0x70 + i);
    // SDL puts the 0 after the 9, Windows before the 1, so the loops over the digits leave 0 out
    // and it is checked by itself.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(VirtualKeyFromSdl(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), SDLK_UNKNOWN), '1' + i);
        EXPECT_EQ(VirtualKeyFromSdl(static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + i), SDLK_UNKNOWN), 0x61 + i);
    }
    EXPECT_EQ(VirtualKeyFromSdl(SDL_SCANCODE_KP_0, SDLK_UNKNOWN), 0x60);
    // Letters need the key symbol too. SDL's symbols are lower case, the Windows codes upper case.
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(VirtualKeyFromSdl(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), SDLK_a + i), 'A' + i);
    // Letters follow the layout: the key where a US keyboard has Q types A on a French one.
    EXPECT_EQ(VirtualKeyFromSdl(SDL_SCANCODE_Q, SDLK_a), 'A');
    // Digits keep their place whatever the layout puts on them.
    EXPECT_EQ(VirtualKeyFromSdl(SDL_SCANCODE_1, SDLK_AMPERSAND), '1');
    // SDL_NUM_SCANCODES is one past the last valid scancode, so this checks the upper bound.
    EXPECT_EQ(VirtualKeyFromSdl(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES), SDLK_UNKNOWN), 0);
}

// Builds a key event whose symbol is unknown, so that its code comes from the scancode alone. The
// modifiers are those SDL reports with the event: for the release of Alt, KMOD_NONE.
SDL_Event KeyEvent(bool down, SDL_Scancode scancode, Uint16 modifiers, bool repeat = false)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDLK_UNKNOWN;
    event.key.keysym.mod = modifiers;
    return event;
}

class WinInputTest : public HeadlessWindowTest {
protected:
    void SetUp() override
    {
        HeadlessWindowTest::SetUp();
        m_window = Create(kWindowedStyle);
        ASSERT_NE(m_window, nullptr);
        // Creating the window has already sent messages to the procedure; the tests count from
        // here.
        s_sent.clear();
    }

    void TearDown() override
    {
        // The source is global state and would otherwise answer GetKeyState in later tests.
        SetKeyStateSource(nullptr);
        HeadlessWindowTest::TearDown();
    }

    // The state is SDL's mask of held buttons; a motion event takes its MK_ flags from it.
    static SDL_Event Motion(int x, int y, Uint32 state = 0)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        event.motion.state = state;
        return event;
    }

    // The event says nothing of other held buttons, so those in the message's wParam come from
    // earlier events.
    static SDL_Event Button(bool down, Uint8 button, int x, int y)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        return event;
    }

    // Id 0 reaches the headless window; an id that belongs to no window, such as 4711 further
    // down, is dropped.
    static SDL_Event WindowEvent(Uint8 kind, Uint32 windowId = 0)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        event.window.windowID = windowId;
        return event;
    }

    HWND m_window = nullptr;
};

TEST_F(WinInputTest, KeysBecomeKeyAndSystemKeyMessages)
{
    // The bits are those of lParam: repeat count 1 at the bottom, 0x01000000 for an extended key
    // such as an arrow, 0x20000000 while Alt is down, 0x40000000 if the key was down before,
    // 0x80000000 for a release. Releasing Return with Alt held adds up to 0xE0000001. F10 is a
    // system key even without Alt, so its context bit is clear.
    const struct {
        SDL_Event event;
        UINT message;
        WPARAM key;
        uint32_t bits;
    } cases[] = {
        {KeyEvent(true, SDL_SCANCODE_RETURN, KMOD_NONE), WM_KEYDOWN, VK_RETURN, 0x00000001},
        {KeyEvent(true, SDL_SCANCODE_RETURN, KMOD_NONE, true), WM_KEYDOWN, VK_RETURN, 0x40000001},
        {KeyEvent(false, SDL_SCANCODE_RETURN, KMOD_NONE), WM_KEYUP, VK_RETURN, 0xC0000001},
        // Alt+Enter: a system key with the context bit, which the full-screen switch looks for.
        {KeyEvent(true, SDL_SCANCODE_LALT, KMOD_LALT), WM_SYSKEYDOWN, VK_MENU, 0x20000001},
        {KeyEvent(true, SDL_SCANCODE_RETURN, KMOD_LALT), WM_SYSKEYDOWN, VK_RETURN, 0x20000001},
        {KeyEvent(false, SDL_SCANCODE_RETURN, KMOD_LALT), WM_SYSKEYUP, VK_RETURN, 0xE0000001},
        {KeyEvent(false, SDL_SCANCODE_LALT, KMOD_NONE), WM_SYSKEYUP, VK_MENU, 0xC0000001},
        {KeyEvent(true, SDL_SCANCODE_F10, KMOD_NONE), WM_SYSKEYDOWN, VK_F10, 0x00000001},
        // Ctrl with Alt is AltGr: ordinary keys.
        {KeyEvent(true, SDL_SCANCODE_E, KMOD_RALT | KMOD_LCTRL), WM_KEYDOWN, 'E', 0x00000001},
        {KeyEvent(true, SDL_SCANCODE_UP, KMOD_NONE), WM_KEYDOWN, VK_UP, 0x01000001},
        {KeyEvent(true, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT), WM_KEYDOWN, VK_SHIFT, 0x00000001},
    };
    for (const auto& test : cases) {
        TranslateSdlEvent(test.event);
        std::vector<MSG> taken = Drain();
        // One message exactly: a key press makes no character by itself, as text has its own
        // event.
        ASSERT_EQ(taken.size(), 1u) << test.key;
        EXPECT_EQ(taken[0].hwnd, m_window);
        EXPECT_EQ(taken[0].message, test.message) << test.key;
        EXPECT_EQ(taken[0].wParam, test.key);
        // Cut to 32 bits, since a release sets bit 31 and a wider LPARAM may carry the sign
        // further up.
        EXPECT_EQ(static_cast<uint32_t>(taken[0].lParam), test.bits) << test.key;
    }
    // A key without a code makes nothing.
    TranslateSdlEvent(KeyEvent(true, SDL_SCANCODE_MUTE, KMOD_NONE));
    EXPECT_TRUE(Drain().empty());
}

TEST_F(WinInputTest, TypedTextArrivesAsUtf16Characters)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strcpy(event.text.text, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"); // a, e acute, euro, a face
    TranslateSdlEvent(event);
    std::vector<WPARAM> characters;
    // One message per UTF-16 unit: the ten bytes make five characters, the face arriving as the
    // pair 0xD83D, 0xDE00.
    for (const MSG& message : Drain()) {
        EXPECT_EQ(message.message, WM_CHAR);
        characters.push_back(message.wParam);
    }
    EXPECT_EQ(characters, (std::vector<WPARAM>{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));

    // While Alt is held, text is a system character, as Windows makes it.
    TranslateSdlEvent(KeyEvent(true, SDL_SCANCODE_LALT, KMOD_LALT));
    std::strcpy(event.text.text, "x");
    TranslateSdlEvent(event);
    std::vector<MSG> taken = Drain();
    // The press of Alt comes first, then the character. The text event has no modifiers, so the
    // state must be remembered from the key event.
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1].message, WM_SYSCHAR);
}

TEST_F(WinInputTest, PositionsArePackedAsUnsignedHalves)
{
    // Coordinates wrap to 16 bits: -300 becomes 65536 - 300 = 65236, which a program gets back by
    // reading the half as signed. The rows are one sequence. A press includes its own button in
    // the flags and a release leaves it out, so the right button pressed after the left gives
    // both, and the last release gives 0.
    const struct {
        SDL_Event event;
        UINT message;
        WPARAM keys;
        WORD x;
        WORD y;
    } cases[] = {
        {Motion(10, 20), WM_MOUSEMOVE, 0, 10, 20},
        // Left of and above the window while captured.
        {Motion(-1, -1, SDL_BUTTON_LMASK), WM_MOUSEMOVE, MK_LBUTTON, 65535, 65535},
        {Motion(-300, 5000), WM_MOUSEMOVE, 0, 65236, 5000},
        {Button(true, SDL_BUTTON_LEFT, 3, 4), WM_LBUTTONDOWN, MK_LBUTTON, 3, 4},
        {Button(true, SDL_BUTTON_RIGHT, 3, 4), WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 3, 4},
        {Button(false, SDL_BUTTON_LEFT, 3, 4), WM_LBUTTONUP, MK_RBUTTON, 3, 4},
        {Button(true, SDL_BUTTON_MIDDLE, 7, 8), WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, 7, 8},
        {Button(false, SDL_BUTTON_MIDDLE, 7, 8), WM_MBUTTONUP, MK_RBUTTON, 7, 8},
        {Button(false, SDL_BUTTON_RIGHT, -2, 9), WM_RBUTTONUP, 0, 65534, 9},
    };
    for (const auto& test : cases) {
        TranslateSdlEvent(test.event);
        std::vector<MSG> taken = Drain();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].message, test.message);
        EXPECT_EQ(taken[0].wParam, test.keys) << test.message;
        EXPECT_EQ(LOWORD(taken[0].lParam), test.x);
        EXPECT_EQ(HIWORD(taken[0].lParam), test.y);
    }
    // Side buttons have no message.
    TranslateSdlEvent(Button(true, SDL_BUTTON_X1, 0, 0));
    EXPECT_TRUE(Drain().empty());
}

// A full-screen window on a wider or taller desktop: what the pointer touches on the desktop comes
// back at that point of the program's picture, and the bars beside it at the picture's edge.
TEST_F(WinInputTest, AFullScreenWindowMapsThePointerBackThroughItsLetterbox)
{
    // On 1280 x 1024 the picture is scaled by 1.25 to 1280 x 960, with bars of 32 above and below.
    // The point 640, 512 therefore gives 640 / 1.25 = 512 and (512 - 32) / 1.25 = 384. At y = 10
    // the pointer is on the top bar, and y becomes 0.
    const struct {
        int desktopWidth, desktopHeight;
        int nativeX, nativeY;
        WORD x, y;
    } cases[] = {
        {1920, 1080, 240 + 720, 540, 512, 384}, // the middle
        {1920, 1080, 240, 0, 0, 0},             // the picture's corner
        {1920, 1080, 100, 1079, 0, 767},        // on the left bar
        {1920, 1080, 1919, 700, 1023, 497},     // on the right bar
        {1280, 1024, 640, 32 + 480, 512, 384},  // the middle, bars above and below
        {1280, 1024, 1279, 10, 1023, 0},        // on the top bar
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.desktopWidth << " x " << test.desktopHeight << " at " << test.nativeX
                                        << ", " << test.nativeY);
        ResetWindowingState();
        // The desktop size is set before the window is created, so the window is fitted to the
        // desktop of this case.
        SetHeadlessWindows(true, test.desktopWidth, test.desktopHeight);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Record;
        windowClass.lpszClassName = m_className.c_str();
        // After the reset the class has to be registered anew; m_window from SetUp plays no part
        // in this test.
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        ASSERT_NE(Create(kFullscreenStyle, 0, 0, 1024, 768), nullptr);
        // Creation may leave messages in the queue, and the press must be the only one counted
        // below.
        Drain();
        TranslateSdlEvent(Button(true, SDL_BUTTON_LEFT, test.nativeX, test.nativeY));
        std::vector<MSG> taken = Drain();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].message, WM_LBUTTONDOWN);
        EXPECT_EQ(LOWORD(taken[0].lParam), test.x);
        EXPECT_EQ(HIWORD(taken[0].lParam), test.y);
        // Releases the button so that it is not still held in the next case.
        TranslateSdlEvent(Button(false, SDL_BUTTON_LEFT, test.nativeX, test.nativeY));
        Drain();
    }
}

TEST_F(WinInputTest, WheelStepsAre120InTheHighWord)
{
    // One step is 120 and a flipped wheel turns the sign. 1000 steps would be 120000, more than
    // the signed 16-bit half can hold, so the delta stops at 32767 and does not wrap to some other
    // value.
    const struct {
        Sint32 y;
        Uint32 direction;
        int delta;
    } cases[] = {
        {1, SDL_MOUSEWHEEL_NORMAL, 120},
        {-2, SDL_MOUSEWHEEL_NORMAL, -240},
        {1, SDL_MOUSEWHEEL_FLIPPED, -120},
        {1000, SDL_MOUSEWHEEL_NORMAL, 32767},
    };
    for (const auto& test : cases) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = test.y;
        event.wheel.direction = test.direction;
        event.wheel.mouseX = 30;
        event.wheel.mouseY = 40;
        TranslateSdlEvent(event);
        std::vector<MSG> taken = Drain();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].message, WM_MOUSEWHEEL);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(taken[0].wParam), test.delta);
        // In screen coordinates: the client area starts after the frame and caption.
        EXPECT_EQ(GET_X_LPARAM(taken[0].lParam), 33);
        // The pointer was at 30, 40 in the client area, which starts 3 to the right of and 23
        // below the window's corner at 0, 0.
        EXPECT_EQ(GET_Y_LPARAM(taken[0].lParam), 63);
    }
    SDL_Event sideways{};
    sideways.type = SDL_MOUSEWHEEL;
    // A sideways turn has no vertical steps, and nothing is sent for it.
    sideways.wheel.x = 1;
    TranslateSdlEvent(sideways);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(WinInputTest, CloseAndQuitBecomeCloseMessages)
{
    TranslateSdlEvent(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    // A quit event names no window, yet the close goes to the program's window.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    TranslateSdlEvent(quit);
    std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), 2u);
    for (const MSG& message : taken) {
        EXPECT_EQ(message.message, WM_CLOSE);
        EXPECT_EQ(message.hwnd, m_window);
    }
    // Dispatched, the close destroys the window through DefWindowProcW.
    DispatchMessageW(&taken[0]);
    // Just the first close is dispatched; it is enough to destroy the window.
    EXPECT_FALSE(IsWindow(m_window));
    EXPECT_EQ(SentKinds().back(), WM_DESTROY);

    // Events of a native window that no longer exists are dropped, not sent elsewhere.
    Create(kWindowedStyle);
    // A new window is open at this point, so a close for the unknown id could wrongly reach it.
    TranslateSdlEvent(WindowEvent(SDL_WINDOWEVENT_CLOSE, 4711));
    EXPECT_TRUE(Drain().empty());
}

TEST_F(WinInputTest, FocusEventsActivateAndDeactivate)
{
    TranslateSdlEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    // The messages were sent and not queued, so they are in s_sent as soon as the event is
    // translated. The application becomes active before its window, and the keyboard focus comes
    // last.
    EXPECT_EQ(SentKinds(), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(LOWORD(s_sent[1].wParam), WA_ACTIVE);
    EXPECT_EQ(GetFocus(), m_window);
    // A second report of the same focus sends nothing.
    s_sent.clear();
    TranslateSdlEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(s_sent.empty());

    TranslateSdlEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    // On the way out the window is deactivated before the application.
    EXPECT_EQ(SentKinds(), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}));
    EXPECT_EQ(LOWORD(s_sent[0].wParam), WA_INACTIVE);
    // The WM_ACTIVATEAPP: 0 means that the application is losing activation.
    EXPECT_EQ(s_sent[1].wParam, 0u);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WinInputTest, MinimizeAndRestoreSendSizes)
{
    TranslateSdlEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(IsIconic(m_window));
    // The size message is the only one sent, with no change of activation beside it.
    ASSERT_EQ(SentKinds(), (std::vector<UINT>{WM_SIZE}));
    EXPECT_EQ(s_sent[0].wParam, SIZE_MINIMIZED);
    s_sent.clear();
    TranslateSdlEvent(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_FALSE(IsIconic(m_window));
    ASSERT_EQ(SentKinds(), (std::vector<UINT>{WM_SIZE}));
    EXPECT_EQ(s_sent[0].wParam, SIZE_RESTORED);
    // The client size of a 640 x 480 window: 640 - 2 * 3 = 634 and 480 - 23 - 3 = 454, for the
    // frame and the caption.
    EXPECT_EQ(s_sent[0].lParam, MAKELPARAM(634, 454));
}

TEST_F(WinInputTest, KeyStateComesFromTheInjectedSource)
{
    // The top bit of the SHORT means that the key is down, so a program tests for a negative
    // value; 0x8000 needs the cast to become one.
    SetKeyStateSource([](int key) -> SHORT { return key == VK_SHIFT ? static_cast<SHORT>(0x8000) : 0; });
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
}

TEST_F(WinInputTest, CaptureFollowsTheWindow)
{
    // The answer is the window that held the capture before, here none.
    EXPECT_EQ(SetCapture(m_window), nullptr);
    EXPECT_EQ(GetCapture(), m_window);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    SetCapture(m_window);
    // Destroying the window must release its capture, or GetCapture would return the handle of a
    // window that is gone.
    DestroyWindow(m_window);
    EXPECT_EQ(GetCapture(), nullptr);
}

} // namespace
