// Opens a web address or a document of the data folder in the desktop's default program.
#pragma once

#include <cstdint>

#include "core/Result.h"

// With quit set, a quit message with code 0 is posted afterwards, whether or not the target
// opened. The third argument is not used. Returns 0, or ERR_FAILED when the target was refused
// or could not be opened.
RESULT ShellOpen(const char16_t* target, bool quit, uint32_t unused);
