// The kernel32 module calls the program makes: GetModuleHandleW, LoadLibraryW, GetProcAddress and
// FreeLibrary, and user32's SetProcessDPIAware.
//
// Where they differ from what they stand in for: there are no libraries to load. GetModuleHandleW
// with no name gives the program's own instance handle; "user32.dll" (in any case, with or
// without the extension) is the only library known, and "SetProcessDPIAware" the only entry point
// it exports. SetProcessDPIAware does nothing and succeeds: SDL windows are not scaled by the
// system anyway.
#pragma once

#include "platform/win32/WinTypes.h"

HMODULE GetModuleHandleW(const char16_t* moduleName);
HMODULE LoadLibraryW(const char16_t* fileName);
FARPROC GetProcAddress(HMODULE module, const char* procName);
BOOL FreeLibrary(HMODULE module);

BOOL SetProcessDPIAware();
