// The process entry: hands the arguments to wWinMain as one UTF-16 command line, as Windows
// would, once there is a display to show the game on.
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppResources.h"
#include "app/WinMain.h"
#include "platform/win32/WideChar.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinWindow.h"

int main(int argc, char** argv)
{
    // Windows always has a desktop. Without a display, SDL would run the game where nobody sees it.
    if (!ShowsOnADisplay()) {
        const std::vector<std::string> named = NamedDisplays();
        if (named.empty()) {
            std::fputs("tarvimond: no display to open; set DISPLAY or WAYLAND_DISPLAY\n", stderr);
        } else {
            std::string line = "tarvimond: cannot open display";
            for (size_t i = 0; i < named.size(); ++i)
                line += (i ? " or \"" : " \"") + named[i] + "\"";
            std::fputs((line + "\n").c_str(), stderr);
        }
        return -1;
    }
    RegisterAppResources();
    std::u16string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += u' ';
        commandLine += Utf8ToUtf16(argv[i]);
    }
    return wWinMain(GetModuleHandleW(nullptr), nullptr, commandLine.c_str(), SW_SHOWDEFAULT);
}
