// The shell's record of its entry-point arguments and its one main window.
#pragma once

#include "platform/win32/WinTypes.h"

struct MainWindowInfo {
    HINSTANCE hInstance;
    HINSTANCE hPrevInstance;
    const char16_t* lpCmdLine;
    int nCmdShow;
    HWND hWnd; // written by CreateMainWindow, cleared by DestroyMainWindow
};
