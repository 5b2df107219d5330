/*
 * Checks how MessageBoxW answers when nobody can press a button: a sink takes the box, or its text
 * goes to standard error for want of a display. In both cases the call returns an answer to its
 * caller. Sink and windowing state outlive a single test, so the fixture resets them after every
 * one.
 */
#include "platform/win32/WinMessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/WinWindow.h"
#include "tests/support/ScopedEnv.h"

namespace {

struct Box {
    std::u16string caption;
    std::u16string text;
    uint32_t flags;
};

class WinMessageBoxTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The sink may hold references to locals of the test body, which are gone by now, so it
        // must not stay installed for the next test.
        SetMessageBoxSink(nullptr);
        ResetWindowingState();
    }
};

TEST_F(WinMessageBoxTest, SinkReceivesTheBoxAndItsFirstButtonAnswers)
{
    std::vector<Box> boxes;
    SetMessageBoxSink([&](std::u16string caption, std::u16string text, uint32_t flags) {
        boxes.push_back(Box{std::move(caption), std::move(text), flags});
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"An error occurred while loading.\n\nThe application will now exit.",
                          u"Error (v1,203)", MB_SETFOREGROUND | MB_ICONERROR),
              IDOK);
    // With MB_YESNO the first button is Yes; the call above names no button set, which means a
    // lone OK.
    EXPECT_EQ(MessageBoxW(nullptr, u"Again?", nullptr, MB_YESNO), IDYES);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, u"Error (v1,203)");
    EXPECT_EQ(boxes[0].text, u"An error occurred while loading.\n\nThe application will now exit.");
    // MB_SETFOREGROUND 0x10000 and MB_ICONERROR 0x10 arrive together and unchanged.
    EXPECT_EQ(boxes[0].flags, 0x10010u);
    EXPECT_EQ(boxes[1].caption, u"Error"); // the system's caption when none is given
}

TEST_F(WinMessageBoxTest, WithoutADisplayTheBoxGoesToStandardError)
{
    // No display of either kind, so GTK finds nothing to show it on.
    const ScopedEnv display("DISPLAY", nullptr);
    const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    for (const bool headless : {true, false}) {
        ResetWindowingState();
        SetHeadlessWindows(headless);
        testing::internal::CaptureStderr();
        const int answer = MessageBoxW(nullptr, u"The Data path is unreachable.\n\nThe application will now exit.",
                                       u"Warning (v1,203)", MB_SETFOREGROUND | MB_ICONWARNING);
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, IDOK);
        // Caption and text are joined by ": " and closed with one line break, while the breaks
        // inside the text stay as they are.
        EXPECT_EQ(written, "Warning (v1,203): The Data path is unreachable.\n\nThe application will now exit.\n")
            << "headless " << headless;
    }
}

} // namespace
