// The game world's saves, written whole or reported: each save that fails leaves one line, of its
// file and the system's reason, in the log and on standard error.
#include <cerrno>
#include <cstring>

#include "core/Log.h"
#include "game/world/HiddenObjectsWorld.h"

void CHiddenObjectsWorld::ReportFailedSave(const char16_t* file, const char* reason)
{
    Log(m_pWorldData->m_szLogPath, true, u"# Save failed! \"%s\" (%S)\n", file,
        reason && reason[0] ? reason : "its data could not be written");
}

bool CHiddenObjectsWorld::SaveFilePathOrReport(const char16_t* name, char16_t (&path)[MAX_PATH_CHARS])
{
    errno = 0;
    if (Succeeded(SaveFilePath(name, true, path, MAX_PATH_CHARS)))
        return true;
    ReportFailedSave(name, errno ? std::strerror(errno) : "no save folder");
    return false;
}

RESULT CHiddenObjectsWorld::WriteSave(const char16_t* path, const std::function<bool(CStream&)>& write)
{
    CDiskFileStream stream(STREAM_WRITE, path);
    // A save not written whole is never closed: its temporary file goes with the stream.
    if (Succeeded(stream.Open()) && write(stream) && Succeeded(stream.Close()))
        return 0;
    ReportFailedSave(path, stream.ErrorText());
    return ERR_FAILED;
}
