/*
 * Wraps one ShellExecuteExW call and maps its outcome to a RESULT.
 */
#include "core/ShellOpen.h"

#include "platform/win32/WinMessage.h"
#include "platform/win32/WinShell.h"

RESULT ShellOpen(const char16_t* target, bool quit, uint32_t /*unused*/)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // A failure reaches the caller as ERR_FAILED, without an error box.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = u"open";
    info.lpFile = target;
    info.nShow = SW_SHOW;
    const RESULT result = ShellExecuteExW(&info) ? ERR_OK : ERR_FAILED;
    if (quit)
        PostQuitMessage(0);
    return result;
}
