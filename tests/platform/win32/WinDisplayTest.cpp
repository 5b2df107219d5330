/*
 * Checks the arithmetic that fits the program's picture into a native window and maps positions
 * back, and the display mode functions the program calls. The PresentRect tests are pure
 * calculation. Those of WinDisplayTest run headless on a pretended 1920 x 1080 desktop, where a
 * mode change shows up in the system metrics and the current settings.
 */
#include "platform/win32/WinDisplay.h"

#include <gtest/gtest.h>

#include "platform/win32/WinWindow.h"

namespace {

TEST(PresentRect, CentresThePictureAtTheLargestScaleThatFits)
{
    // The scale is the smaller of the two ratios and the rest is split into two equal bars. For
    // 1024 x 768 in 1920 x 1080 the ratios are 1.875 and 1.40625, so the width is 1024 * 1.40625 =
    // 1440 and x is (1920 - 1440) / 2 = 240.
    const struct {
        int pictureWidth, pictureHeight, nativeWidth, nativeHeight;
        int x, y, width, height;
        double scale;
    } cases[] = {
        {1024, 768, 1920, 1080, 240, 0, 1440, 1080, 1.40625},
        {1024, 768, 1024, 768, 0, 0, 1024, 768, 1.0},
        {800, 600, 1920, 1200, 160, 0, 1600, 1200, 2.0},
        {1920, 1080, 1024, 768, 0, 96, 1024, 576, 1024.0 / 1920.0},
        {640, 480, 1280, 1024, 0, 32, 1280, 960, 2.0},
        {1280, 1024, 1920, 1080, 285, 0, 1350, 1080, 1080.0 / 1024.0},
        {0, 768, 1920, 1080, 0, 0, 1920, 1080, 1.0}, // nothing to scale
    };
    for (const auto& test : cases) {
        const PresentRect rect =
            ComputePresentRect(test.pictureWidth, test.pictureHeight, test.nativeWidth, test.nativeHeight);
        EXPECT_EQ(rect.x, test.x) << test.pictureWidth << "x" << test.pictureHeight << " in " << test.nativeWidth;
        EXPECT_EQ(rect.y, test.y) << test.pictureWidth << "x" << test.pictureHeight << " in " << test.nativeWidth;
        EXPECT_EQ(rect.width, test.width);
        EXPECT_EQ(rect.height, test.height);
        EXPECT_DOUBLE_EQ(rect.scale, test.scale);
    }
}

TEST(PresentRect, MapsNativePositionsBackIntoThePicture)
{
    const PresentRect rect = ComputePresentRect(1024, 768, 1920, 1080);
    // With the scale 1.40625 and the left bar of 240, x = 243 gives 3 / 1.40625 = 2.13, cut to 2.
    // Results are kept within 0 to 1023 and 0 to 767, so no position outside the picture reaches
    // the program.
    const struct {
        int nativeX, nativeY;
        LONG x, y;
    } cases[] = {
        {240, 0, 0, 0},      {960, 540, 512, 384}, {1679, 1079, 1023, 767},
        {241, 1, 0, 0},      {243, 3, 2, 2},       {100, 500, 0, 355}, // in the left bar: the picture's edge
        {1900, 10, 1023, 7},                                           // in the right bar
        {-50, -50, 0, 0},                                              // outside the window while captured
    };
    for (const auto& test : cases) {
        const POINT point = NativeToPicture(rect, 1024, 768, test.nativeX, test.nativeY);
        EXPECT_EQ(point.x, test.x) << test.nativeX << "," << test.nativeY;
        EXPECT_EQ(point.y, test.y) << test.nativeX << "," << test.nativeY;
    }
}

class WinDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWindowingState();
        SetHeadlessWindows(true, 1920, 1080);
    }
    void TearDown() override { ResetWindowingState(); }
};

TEST_F(WinDisplayTest, RecordedModeIsWhatTheProgramSees)
{
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    // The size is fixed because callers pass it in dmSize.
    EXPECT_EQ(sizeof mode, 212u);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = 800;
    mode.dmPelsHeight = 600;
    mode.dmBitsPerPel = 16;

    EXPECT_EQ(ChangeDisplaySettingsW(&mode, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920); // a test changes nothing

    EXPECT_EQ(ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    DEVMODEW current{};
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &current));
    EXPECT_EQ(current.dmPelsWidth, 800u);
    EXPECT_EQ(current.dmPelsHeight, 600u);
    EXPECT_EQ(current.dmBitsPerPel, 16u);
    EXPECT_EQ(current.dmFields & (DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT), 0x1C0000u);
    // The registry settings stay those of the desktop while another mode is in force.
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_REGISTRY_SETTINGS, &current));
    EXPECT_EQ(current.dmPelsWidth, 1920u);

    // A null mode goes back to the desktop's own.
    EXPECT_EQ(ChangeDisplaySettingsW(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

TEST_F(WinDisplayTest, UnusableModesAreRefused)
{
    // In the last two rows the colour depth is not among the fields, so its 0 is not the reason
    // for the refusal: the zero width and the huge height are.
    const struct {
        DWORD fields, width, height, bits;
    } cases[] = {
        {DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, 800, 600, 15},
        {DM_PELSWIDTH | DM_PELSHEIGHT, 0, 600, 0},
        {DM_PELSWIDTH | DM_PELSHEIGHT, 800, 0xFFFFFFFF, 0},
    };
    for (const auto& test : cases) {
        DEVMODEW mode{};
        mode.dmSize = sizeof mode;
        mode.dmFields = test.fields;
        mode.dmPelsWidth = test.width;
        mode.dmPelsHeight = test.height;
        mode.dmBitsPerPel = test.bits;
        EXPECT_EQ(ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE)
            << test.width << "x" << test.height;
    }
    // None of the refused modes was recorded.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    DEVMODEW mode{};
    EXPECT_FALSE(EnumDisplaySettingsW(u"\\\\.\\DISPLAY2", ENUM_CURRENT_SETTINGS, &mode));
    // The list holds a single mode, index 0. The failure at index 1 is what ends a program's loop
    // over the modes.
    EXPECT_TRUE(EnumDisplaySettingsW(nullptr, 0, &mode));
    EXPECT_FALSE(EnumDisplaySettingsW(nullptr, 1, &mode));
}

} // namespace
