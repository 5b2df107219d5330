/*
 * Answers module look-ups from two fixed tokens, one for the program and one for user32, so
 * handles are only compared and never dereferenced.
 */
#include "platform/win32/WinModule.h"

#include <cstring>
#include <string_view>

#include "platform/win32/WinInternal.h"

namespace {

// Tokens, as every handle of the layer.
const HMODULE kProgram = reinterpret_cast<HMODULE>(uintptr_t{0x400000});
const HMODULE kUser32 = reinterpret_cast<HMODULE>(uintptr_t{0x7E410000});

bool IsUser32(const char16_t* name)
{
    if (!name)
        return false;
    const std::u16string_view text = name;
    return winlayer::SameName(text, u"user32.dll") || winlayer::SameName(text, u"user32");
}

} // namespace

HMODULE GetModuleHandleW(const char16_t* moduleName)
{
    if (!moduleName)
        return kProgram;
    return IsUser32(moduleName) ? kUser32 : nullptr;
}

HMODULE LoadLibraryW(const char16_t* fileName) { return IsUser32(fileName) ? kUser32 : nullptr; }

FARPROC GetProcAddress(HMODULE module, const char* procName)
{
    // A procName that fits in 16 bits is an export ordinal rather than text, so it is refused
    // before strcmp could read it as an address.
    if (module != kUser32 || !procName || (reinterpret_cast<uintptr_t>(procName) >> 16) == 0)
        return nullptr;
    if (std::strcmp(procName, "SetProcessDPIAware") == 0)
        return reinterpret_cast<FARPROC>(&SetProcessDPIAware); // called back through BOOL (*)()
    return nullptr;
}

// Nothing is counted or unloaded, so the token still works afterwards.
BOOL FreeLibrary(HMODULE module) { return module == kUser32 ? 1 : 0; }

BOOL SetProcessDPIAware() { return 1; }
