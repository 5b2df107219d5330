// ShellExecuteExW with the "open" verb, the one shell call of the program.
//
// Where it differs from what it stands in for: only two kinds of target are opened, and
// everything else fails without a word (there are never error dialogs here):
// - http:// and https:// addresses (the scheme in any case);
// - existing regular files that lie, once their path is made canonical, inside the data root
//   set with SetShellDataRoot; with no root set, no file is opened.
// Accepted targets go to xdg-open as its one argument, started with posix_spawnp and never
// through a shell; the call does not wait for it. Parameters, a working folder and other verbs
// are refused; the owner window and nShow are ignored. hInstApp is not filled in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

inline constexpr uint32_t SEE_MASK_FLAG_NO_UI = 0x00000400;
inline constexpr int SW_SHOW = 5;

struct SHELLEXECUTEINFOW {
    uint32_t cbSize;
    uint32_t fMask;
    void* hwnd;
    const char16_t* lpVerb;
    const char16_t* lpFile;
    const char16_t* lpParameters;
    const char16_t* lpDirectory;
    int nShow;
};

// The web-address test of the opener: "http://" or "https://" (the scheme in any case), a host
// after it, and no blank or control character anywhere.
bool IsWebAddress(std::u16string_view text);

// Nonzero when the target was accepted and its opener started.
int ShellExecuteExW(SHELLEXECUTEINFOW* info);

// The folder whose documents may be opened (Windows form); null or empty allows none.
void SetShellDataRoot(const char16_t* folder);

// Test seam: the recorder receives xdg-open's argument in place of starting it. An empty
// function restores xdg-open.
void SetShellOpenRecorder(std::function<void(const std::string&)> recorder);
