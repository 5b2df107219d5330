// Single-instance names of this test process's own, so that a test that registers the game's
// window class neither finds nor raises a game on the same display, nor is found by one, nor
// meets another test program.
#pragma once

#include <unistd.h>

#include <string>

#include "platform/win32/WinWindow.h"

inline void UseTestInstanceNames() { SetInstanceTag("test." + std::to_string(getpid())); }
