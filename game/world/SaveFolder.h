// The folder the player's files are kept in: "<application data>/Tpx Saga/<APP_NAME>".
#pragma once

#include <cstddef>

#include "core/Format.h"
#include "core/Result.h"

// The collection folder under the application-data folder, shared by the games of the collection.
inline constexpr const char16_t* SAVE_COLLECTION_FOLDER = u"Tpx Saga";

// "%s/" of the APPDATA variable into out; false, with out empty, when there is no such folder
// or it does not fit.
bool GetAppDataFolder(char16_t* out, size_t capacity);

// Rewrites path with backslashes and a trailing one, then creates every folder along it that is
// missing (never a drive root): 0, or ERR_FAILED when a folder could not be made or the
// separator does not fit.
RESULT CreateFolderPath(char16_t* path, size_t capacity);

// Formats a path; false when it does not fit whole, since a cut path names another file.
template <class... Args> bool FormatPath(char16_t* out, size_t capacity, const char16_t* format, const Args&... args)
{
    return FormatString(out, capacity, format, args...) + 1 < capacity;
}
