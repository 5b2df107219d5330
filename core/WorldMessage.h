// One window message as the window procedure hands it to the world.
#pragma once

#include <cstdint>

#include "platform/win32/WinTypes.h"

struct WorldMessage {
    HWND hWnd;
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
    uint32_t reserved[3] = {0, 0, 0};
};
