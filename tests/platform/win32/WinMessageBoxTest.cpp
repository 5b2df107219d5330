#include "platform/win32/WinMessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/WinWindow.h"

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
    EXPECT_EQ(MessageBoxW(nullptr, u"Again?", nullptr, MB_YESNO), IDYES);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, u"Error (v1,203)");
    EXPECT_EQ(boxes[0].text, u"An error occurred while loading.\n\nThe application will now exit.");
    EXPECT_EQ(boxes[0].flags, 0x10010u);
    EXPECT_EQ(boxes[1].caption, u"Error"); // the system's caption when none is given
}

TEST_F(WinMessageBoxTest, WithoutADisplayTheBoxGoesToStandardError)
{
    const char* previous = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = previous ? previous : "";
    for (const bool headless : {true, false}) {
        ResetWindowingState();
        SetHeadlessWindows(headless);
        // No video driver of that name exists, so SDL finds no display.
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        testing::internal::CaptureStderr();
        const int answer = MessageBoxW(nullptr, u"The Data path is unreachable.\n\nThe application will now exit.",
                                       u"Warning (v1,203)", MB_SETFOREGROUND | MB_ICONWARNING);
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(written, "Warning (v1,203): The Data path is unreachable.\n\nThe application will now exit.\n")
            << "headless " << headless;
    }
    if (previous)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

} // namespace
