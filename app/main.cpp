// The process entry: hands the arguments to wWinMain as one UTF-16 command line, as Windows
// would.
#include <string>

#include "app/AppResources.h"
#include "app/WinMain.h"
#include "platform/win32/WideChar.h"
#include "platform/win32/WinModule.h"

int main(int argc, char** argv)
{
    RegisterAppResources();
    std::u16string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += u' ';
        commandLine += Utf8ToUtf16(argv[i]);
    }
    return wWinMain(GetModuleHandleW(nullptr), nullptr, commandLine.c_str(), SW_SHOWDEFAULT);
}
