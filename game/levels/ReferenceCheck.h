// The refusal of a screen file whose record names what does not exist once every screen is made:
// a log line naming the file, the record and the field, and the construction's error for the box.
#pragma once

#include <cstdint>

#include "core/GameData.h"
#include "core/Log.h"
#include "core/Result.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "game/world/RawHeader.h"
#include "game/world/SaveFolder.h"

// pattern is the file's name with %s for the raw folder and %d for the index.
inline RESULT RefuseReference(WorldData* wd, const char16_t* pattern, int32_t screen, const char16_t* record,
                              int32_t index, const char16_t* field)
{
    char16_t name[MAX_PATH_CHARS];
    if (!FormatPath(name, MAX_PATH_CHARS, pattern, wd->m_pGameData->m_wszRawFolder, screen))
        name[0] = 0;
    Log(wd->m_szLogPath, true, u"# \"%s\" refused: %s %d, %s\n", name, record, index, field);
    StrCopyW(wd->m_szLastError, MAX_PATH_CHARS, RAW_ERROR_MISSING);
    return ERR_FAILED;
}
