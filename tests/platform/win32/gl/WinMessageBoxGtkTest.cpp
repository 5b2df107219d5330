// Message boxes drawn by GTK on the X display, answered through GTK or by a signal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/WinMessage.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinWindow.h"

namespace {

using Answer = GtkMessageBoxProbe::Answer;

// Answers real GTK message boxes through a probe, which also records the title, text, buttons and
// icon that were shown. The windowing state is reset on both sides of a test, because a signal
// received in one box affects those after it.
class WinMessageBoxGtkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        ResetWindowingState();
        SetGtkMessageBoxProbe(&m_probe);
    }
    void TearDown() override
    {
        // The box code keeps the address of m_probe, so it is detached before the fixture is
        // destroyed.
        SetGtkMessageBoxProbe(nullptr);
        ResetWindowingState();
    }

    // Clears what the last box recorded, sets how this one is to be answered and returns the id of
    // the button. The signal matters only for Answer::Signal.
    int Show(UINT type, Answer answer, int signal = SIGTERM)
    {
        m_probe = GtkMessageBoxProbe{};
        m_probe.answer = answer;
        m_probe.signal = signal;
        return MessageBoxW(nullptr, u"An error occurred while loading.\n\nThe application will now exit.",
                           u"Error (v1,203)", type);
    }

    GtkMessageBoxProbe m_probe;
};

TEST_F(WinMessageBoxGtkTest, ButtonsInWindowsOrderTheFirstByDefaultTheLastOnEscapeAndSignals)
{
    // The three results differ by button set. With Yes and No, Return gives IDYES, while Escape
    // and a signal both give the last button, IDNO. With a lone OK all three give IDOK.
    struct Case {
        UINT type;
        std::vector<std::u16string> buttons;
        const char* icon;
        int onReturn, onEscape, onSignal;
    };
    // clang-format off
    const Case cases[] = {
        {MB_SETFOREGROUND | MB_ICONERROR, {u"OK"}, "dialog-error", IDOK, IDOK, IDOK},
        {MB_OKCANCEL | MB_ICONWARNING, {u"OK", u"Cancel"}, "dialog-warning", IDOK, IDCANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, {u"Yes", u"No"}, "dialog-question", IDYES, IDNO, IDNO},
        {MB_YESNOCANCEL | MB_ICONINFORMATION, {u"Yes", u"No", u"Cancel"}, "dialog-information", IDYES, IDCANCEL,
         IDCANCEL},
        {MB_OK, {u"OK"}, "", IDOK, IDOK, IDOK},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        for (const Answer answer : {Answer::Return, Answer::Escape, Answer::Signal}) {
            // The round before may have ended with a signal, after which a box answers at once
            // without being shown. The reset lets each combination start with a visible box.
            ResetWindowingState();
            const int expected = answer == Answer::Return   ? c.onReturn
                                 : answer == Answer::Escape ? c.onEscape
                                                            : c.onSignal;
            EXPECT_EQ(Show(c.type, answer, SIGINT), expected) << static_cast<int>(answer);
            ASSERT_TRUE(m_probe.shown) << "GTK could not open the display";
            EXPECT_EQ(m_probe.title, u"Error (v1,203)");
            EXPECT_EQ(m_probe.text, u"An error occurred while loading.\n\nThe application will now exit.");
            EXPECT_EQ(m_probe.buttons, c.buttons);
            // The recorded default button must be the one that Return presses, so the same
            // expected value serves for both.
            EXPECT_EQ(m_probe.defaultButton, c.onReturn);
            EXPECT_EQ(m_probe.icon, c.icon);
        }
    }
}

TEST_F(WinMessageBoxGtkTest, AfterASignalTheWindowIsClosedAndLaterBoxesAnswerAtOnce)
{
    // A window brings SDL's video up, and with it SDL's own handlers of SIGTERM and SIGINT.
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = u"Message Box GL Test";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, u"Tpx Saga - Tarvimond", 0x06CA0000, 0, 0, 320, 240,
                                  GetDesktopWindow(), nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Empties the queue and returns the windows that were sent WM_CLOSE. The messages are taken
    // but not dispatched, so the default procedure never destroys the window and it can receive a
    // second close later.
    const auto takeCloses = [] {
        std::vector<HWND> closes;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            if (message.message == WM_CLOSE)
                closes.push_back(message.hwnd);
        return closes;
    };
    // Drops whatever creating the window left in the queue, so that the lists below hold only
    // closes caused by signals.
    takeCloses();

    EXPECT_EQ(Show(MB_OKCANCEL | MB_ICONERROR, Answer::Signal, SIGTERM), IDCANCEL);
    EXPECT_TRUE(m_probe.shown);
    // The signal does two things: it answers the box with its last button and leaves one WM_CLOSE
    // for the program's window.
    EXPECT_EQ(takeCloses(), std::vector<HWND>{window});

    testing::internal::CaptureStderr();
    // Return would give IDYES in a box that is shown. IDNO proves that the probe was not asked and
    // that the earlier signal supplied the answer. The text goes to standard error instead, as the
    // title, a colon and the message.
    EXPECT_EQ(Show(MB_YESNO | MB_ICONQUESTION, Answer::Return), IDNO);
    EXPECT_FALSE(m_probe.shown);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error (v1,203): An error occurred while loading.\n\nThe application will now exit.\n");

    // Outside a box the signal goes where it went before: to SDL, as the window's close.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(takeCloses(), std::vector<HWND>{window});
}

} // namespace
