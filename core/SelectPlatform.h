// The start-up settings dialog: the player picks the modules, the display mode and the window,
// and launches or exits. Nothing is saved; the choices hold for this run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/PlatformSettings.h"
#include "core/Result.h"
#include "platform/win32/WinDialog.h"

class CParameterReader;
struct WorldData;

// The dialog resource and its controls (IDOK launches, IDCANCEL exits).
inline constexpr int IDD_SELECT_PLATFORM = 1002;
inline constexpr int IDC_3D_MODULE = 1000;
inline constexpr int IDC_AUDIO_MODULE = 1001;
inline constexpr int IDC_INPUT_MODULE = 1002;
inline constexpr int IDC_COLOR_DEPTH = 1003;
inline constexpr int IDC_NETWORK_MODULE = 1004;
inline constexpr int IDC_ASK_ME_ON_START = 1019; // "Don't ask me again !"
inline constexpr int IDC_RESOLUTION = 1027;
inline constexpr int IDC_FULLSCREEN = 1028;
inline constexpr int IDC_FORCE_SETTINGS = 1029;

struct ColorDepthInfo {
    uint16_t m_wIndex;
    uint8_t m_nBits;
    const char16_t* m_szLabel;
};

inline constexpr int32_t COLOR_DEPTH_COUNT = 2;
extern const ColorDepthInfo g_aColorDepths[COLOR_DEPTH_COUNT];

// The text of a row of the resolution list ("17- 1024 x 768 - [0,75] 0": number, label, height
// over width to two truncated decimals, texture level); empty for a row outside the table.
size_t FormatResolutionText(char16_t* out, size_t capacity, int32_t row);

// Runs the dialog on a copy of the settings and copies the choices back when the player
// launches: 0; any other way out: ERR_FAILED with the settings unchanged. The engine text is
// not read. Without a world the lists offer the whole catalogue.
RESULT SelectPlatform(PlatformSettings* settings, CParameterReader* engineParams, WorldData* worldData);

INT_PTR SelectPlatformDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
