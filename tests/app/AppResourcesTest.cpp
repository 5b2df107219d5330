/*
 * Checks that the icon and the settings dialog can be looked up by id after RegisterAppResources.
 */
#include "app/AppResources.h"

#include <gtest/gtest.h>

#include "core/SelectPlatform.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinWindow.h"

namespace {

TEST(AppResourcesTest, WindowIconAndSettingsDialogAreFoundByTheirIds)
{
    ResetWindowingState();
    // Null after the reset, which forgets icons, so the later hit must come from
    // RegisterAppResources.
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(131)), nullptr);
    RegisterAppResources();
    EXPECT_NE(LoadIconW(nullptr, MAKEINTRESOURCEW(131)), nullptr);
    EXPECT_NE(FindDialogTemplate(IDD_SELECT_PLATFORM), nullptr);
    ResetWindowingState();
}

} // namespace
