// The program's entry point and window procedure: start-up, the message loop that drives the
// frames, and shut-down.
#pragma once

#include <cstdint>
#include <span>

#include "core/DefaultSettingsTexts.h"
#include "core/Result.h"
#include "platform/win32/WinTypes.h"

class CHiddenObjectsWorld;
class CWorld;
struct MainWindowInfo;

// Registers one module implementation with the world's registry.
using ModuleRegistrationFunc = RESULT (*)(CWorld* world);

// 0 after a normal shut-down; -1 after a failed start or when another instance was raised.
int wWinMain(HINSTANCE instance, HINSTANCE prevInstance, const char16_t* cmdLine, int showCommand);

LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The game world's application callback; always 0.
RESULT OnApplicationEvent(int32_t event, uintptr_t param);

// The main window's class, "Tpx Saga" on WndProc: 0 when it cannot be registered.
ATOM RegisterMainWindowClass(HINSTANCE instance);

// The message loop's parts that tests drive as well. DispatchWaitingMessages translates and
// dispatches every waiting message: false once WM_QUIT or WM_CLOSE is taken, which ends the loop.
// RunLoopFrame is one turn of a loop without a frame timer: the waiting messages, then the
// window's minimised and focus state into the world data and the world's frame step.
enum class LoopFrame { RAN, QUIT, FAILED };
bool DispatchWaitingMessages();
LoopFrame RunLoopFrame(CHiddenObjectsWorld* world, const MainWindowInfo& info);

// The window-timer period in milliseconds for [WORLD] FRAME_TIMER frames per second; 0 when
// there is to be no timer.
UINT FrameTimerPeriod(int32_t framesPerSecond);

// Test seams; ResetShellSeams restores the program's own module list, settings texts and world.
// A settings text without data stands for the compiled-in one.
using WorldFactoryFunc = CHiddenObjectsWorld* (*)();
void SetModuleRegistrations(std::span<const ModuleRegistrationFunc> registrations);
void SetSettingsTexts(SettingsText engineText, SettingsText gameText);
void SetWorldFactory(WorldFactoryFunc factory);
void ResetShellSeams();
