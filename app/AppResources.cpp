#include "app/AppResources.h"

#include <iterator>

#include "core/SelectPlatform.h"
#include "platform/win32/WinResource.h"

namespace {

// The settings dialog. A drop-down list's height is that of its opened list.
constexpr DialogControlTemplate kSelectPlatformControls[] = {
    {IDOK, DialogControlKind::DefPushButton, u"SAVE AND LAUNCH", 244, 15, 80, 34, false},
    {IDCANCEL, DialogControlKind::PushButton, u"EXIT", 244, 60, 80, 20, false},
    {IDC_ASK_ME_ON_START, DialogControlKind::AutoCheckBox, u"Don't ask me again !", 245, 100, 79, 20, true},
    {IDC_STATIC, DialogControlKind::GroupBox, u"VIDEO", 5, 5, 110, 115, false},
    {IDC_STATIC, DialogControlKind::GroupBox, u"AUDIO", 124, 5, 110, 35, false},
    {IDC_STATIC, DialogControlKind::GroupBox, u"INPUT", 124, 45, 110, 35, false},
    {IDC_3D_MODULE, DialogControlKind::DropDownList, nullptr, 15, 20, 90, 100, false},
    {IDC_AUDIO_MODULE, DialogControlKind::DropDownList, nullptr, 134, 20, 90, 100, false},
    {IDC_INPUT_MODULE, DialogControlKind::DropDownList, nullptr, 134, 60, 90, 100, false},
    {IDC_RESOLUTION, DialogControlKind::DropDownList, nullptr, 15, 37, 90, 100, false},
    {IDC_FULLSCREEN, DialogControlKind::AutoCheckBox, u"Fullscreen", 24, 74, 70, 15, false},
    {IDC_FORCE_SETTINGS, DialogControlKind::AutoCheckBox, u"Force settings", 24, 97, 70, 15, false},
    {IDC_COLOR_DEPTH, DialogControlKind::DropDownList, nullptr, 15, 54, 90, 100, false},
    {IDC_STATIC, DialogControlKind::GroupBox, u"NETWORK", 124, 85, 110, 35, false},
    {IDC_NETWORK_MODULE, DialogControlKind::DropDownList, nullptr, 134, 100, 90, 100, false},
};

constexpr DialogTemplate kSelectPlatformDialog = {
    u"QuorvelSDK - Select platform :",
    u"MS Sans Serif",
    8,
    331,
    127,
    DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU,
    kSelectPlatformControls,
    std::size(kSelectPlatformControls),
};

} // namespace

void RegisterAppResources()
{
    RegisterDialogTemplate(IDD_SELECT_PLATFORM, &kSelectPlatformDialog);
}
