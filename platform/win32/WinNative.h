// The SDL side of the window layer, for the renderers and the layer's own tests: the native
// window behind a handle, where the program's picture goes in it, and the translation of SDL
// events into messages. This is the one header of the layer that includes SDL.
#pragma once

#include <SDL.h>

#include "platform/win32/WinTypes.h"

// The SDL window of a window, also after DestroyWindow until ReleaseDestroyedWindows; null for
// headless windows and unknown handles.
SDL_Window* GetNativeWindow(HWND hwnd);

// The rectangle, in the native window's drawable pixels, that the program's back buffer of its
// client size is scaled into: the whole drawable for a window, the letterbox for a full-screen
// window. The rest of the drawable stays black. Null outputs are skipped.
BOOL GetPresentRect(HWND hwnd, int* x, int* y, int* width, int* height);

// Turns one SDL event into the messages Windows would queue or send for it. The message pump
// calls it for every SDL event; tests feed it synthetic events. An event whose window is not a
// known native window goes to the focus window, else to the newest window.
void TranslateSdlEvent(const SDL_Event& event);

// The Windows virtual-key code of a key: letters follow the keyboard layout (the key's SDL
// keycode), every other key its position (the scancode, as on a US layout); 0 for keys that have
// no code.
int VirtualKeyFromSdl(SDL_Scancode scancode, SDL_Keycode keycode);
