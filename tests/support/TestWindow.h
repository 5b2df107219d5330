// What the tests that draw through a renderer module under the X display share: a shown window
// of a class registered for this process, and a WorldData set up for a window of that size.
#pragma once

#include <cstdint>

#include "core/MathHelper.h"
#include "core/WorldData.h"
#include "platform/win32/WinTypes.h"

// A shown window with a client area of width x height, of the class named name plus the process
// id (registered on first use); null when none could be made.
HWND OpenTestWindow(const char16_t* name, int width, int height);

// The virtual and real size, 32-bit colour, alpha, the usual view distances and field, identity
// camera and views, the clear colour, and math as the maths helper.
void SetUpWindowData(WorldData* wd, CMathHelper* math, int width, int height, uint32_t clearColor);
