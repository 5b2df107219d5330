// GetKeyState before the program has a window: the modifiers held on the X display itself, which
// is how a Shift held at start-up is seen. The key is pressed with the XTest extension; it is the
// right Alt key, which nothing else that may run on the same display reads.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindow.h"

namespace {

class FakeKeyboard {
public:
    FakeKeyboard()
    {
        void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        void* xtest = dlopen("libXtst.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (!x11 || !xtest)
            return;
        const auto openDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
        m_close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
        m_sync = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XSync"));
        m_toCode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(x11, "XKeysymToKeycode"));
        m_fake = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtest, "XTestFakeKeyEvent"));
        if (openDisplay && m_close && m_sync && m_toCode && m_fake)
            m_display = openDisplay(nullptr);
    }

    ~FakeKeyboard()
    {
        if (!m_display)
            return;
        if (m_held)
            Set(m_held, false);
        m_close(m_display);
    }

    bool Ready() const { return m_display != nullptr; }

    void Set(unsigned long keysym, bool down)
    {
        m_fake(m_display, m_toCode(m_display, keysym), down ? 1 : 0, 0);
        m_sync(m_display, 0);
        m_held = down ? keysym : 0;
    }

private:
    void* m_display = nullptr;
    unsigned long m_held = 0;
    int (*m_close)(void*) = nullptr;
    int (*m_sync)(void*, int) = nullptr;
    unsigned char (*m_toCode)(void*, unsigned long) = nullptr;
    int (*m_fake)(void*, unsigned, int, unsigned long) = nullptr;
};

TEST(WinKeyStateGl, ModifierHeldBeforeAnyWindowIsSeenOnTheDisplay)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    ResetWindowingState();
    FakeKeyboard keyboard;
    if (!keyboard.Ready())
        GTEST_SKIP() << "needs the XTest extension";
    constexpr unsigned long kAltRight = 0xFFEA;
    EXPECT_GE(GetKeyState(VK_MENU), 0);
    keyboard.Set(kAltRight, true);
    EXPECT_LT(GetKeyState(VK_MENU), 0);
    EXPECT_LT(GetKeyState(VK_RMENU), 0);
    EXPECT_GE(GetKeyState(VK_LMENU), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    keyboard.Set(kAltRight, false);
    EXPECT_GE(GetKeyState(VK_MENU), 0);
}

} // namespace
