#include "platform/win32/WinMessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/WideChar.h"
#include "platform/win32/WinInternal.h"
#include "platform/win32/WinNative.h"

namespace {

std::function<void(std::u16string, std::u16string, uint32_t)> g_sink;

struct Button {
    int id;
    const char* text;
};

// In the order Windows shows them; the first is the default.
std::vector<Button> ButtonsOf(UINT type)
{
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "Yes"}, {IDNO, "No"}};
    default:
        return {{IDOK, "OK"}};
    }
}

Uint32 IconOf(UINT type)
{
    switch (type & 0xF0) {
    case MB_ICONERROR:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

// -1 when no box could be shown.
int ShowOnDisplay(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    if (winlayer::HeadlessWindows())
        return -1;
    const bool ownVideo = !SDL_WasInit(SDL_INIT_VIDEO);
    if (ownVideo && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return -1;
    const std::vector<Button> buttons = ButtonsOf(type);
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        if (i == 0)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].id == IDCANCEL || (buttons.size() == 1))
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(SDL_MessageBoxButtonData{flags, buttons[i].id, buttons[i].text});
    }
    const SDL_MessageBoxData box{IconOf(type), GetNativeWindow(owner),        caption.c_str(),
                                 text.c_str(), static_cast<int>(data.size()), data.data(),
                                 nullptr};
    int answer = -1;
    const bool shown = SDL_ShowMessageBox(&box, &answer) == 0;
    if (ownVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!shown)
        return -1;
    return answer >= 0 ? answer : buttons.back().id;
}

} // namespace

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type)
{
    const std::u16string body = text ? text : u"";
    const std::u16string title = caption ? caption : u"Error";
    const int firstButton = ButtonsOf(type).front().id;
    if (g_sink) {
        g_sink(title, body, type);
        return firstButton;
    }
    const std::string body8 = Utf16ToUtf8(body);
    const std::string title8 = Utf16ToUtf8(title);
    const int answer = ShowOnDisplay(owner, body8, title8, type);
    if (answer >= 0)
        return answer;
    std::fprintf(stderr, "%s: %s\n", title8.c_str(), body8.c_str());
    std::fflush(stderr);
    return firstButton;
}

void SetMessageBoxSink(std::function<void(std::u16string caption, std::u16string text, uint32_t flags)> sink)
{
    g_sink = std::move(sink);
}
