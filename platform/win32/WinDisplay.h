// Display metrics and modes: GetSystemMetrics, EnumDisplaySettingsW and ChangeDisplaySettingsW,
// and the letterbox arithmetic that maps the program's picture onto a full-screen window.
//
// Where they differ from what they stand in for:
// - the display mode is never changed. ChangeDisplaySettingsW accepts any sane size and only
//   records it; a full-screen window shows the picture scaled into the desktop (see WinWindow.h).
//   While such a mode is recorded, or a full-screen window is shown, the screen metrics and the
//   current settings report that size, so the program sees the mode it asked for;
// - only the first display is known; the device name must be null;
// - a 24-bit desktop format is reported as 32 bits per pixel, as Windows does.
#pragma once

#include "platform/win32/WinTypes.h"

int GetSystemMetrics(int index);

// The 212-byte display-mode record; only the size, fields, depth, size and frequency are used.
struct DEVMODEW {
    char16_t dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    SHORT dmOrientation;
    SHORT dmPaperSize;
    SHORT dmPaperLength;
    SHORT dmPaperWidth;
    SHORT dmScale;
    SHORT dmCopies;
    SHORT dmDefaultSource;
    SHORT dmPrintQuality;
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    char16_t dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
};

inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;
inline constexpr DWORD CDS_TEST = 0x00000002;
inline constexpr DWORD CDS_FULLSCREEN = 0x00000004;
inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr LONG DISP_CHANGE_FAILED = -1;
inline constexpr LONG DISP_CHANGE_BADMODE = -2;
inline constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFF;
inline constexpr DWORD ENUM_REGISTRY_SETTINGS = 0xFFFFFFFE;

// A null mode restores the desktop mode.
LONG ChangeDisplaySettingsW(DEVMODEW* mode, DWORD flags);
BOOL EnumDisplaySettingsW(const char16_t* deviceName, DWORD modeIndex, DEVMODEW* mode);

// Where a picture of the program's size lies inside a native window: centred, scaled by the
// largest factor that fits, the rest left black.
struct PresentRect {
    int x;
    int y;
    int width;
    int height;
    double scale;
};
PresentRect ComputePresentRect(int pictureWidth, int pictureHeight, int nativeWidth, int nativeHeight);
// A native window position back in picture coordinates, kept inside the picture (a real
// full-screen mode has no place outside it either).
POINT NativeToPicture(const PresentRect& rect, int pictureWidth, int pictureHeight, int nativeX, int nativeY);
