/*
 * Answers questions about the screen from a recorded mode, a shown full-screen window or the SDL
 * desktop, and converts between picture and native window coordinates. ChangeDisplaySettingsW
 * writes the recorded mode, and ScreenSize puts it before the other sources, so the metrics and
 * the current settings follow it at once. ComputePresentRect yields the rectangle and scale that
 * NativeToPicture needs to undo the mapping. The recorded mode and the fallback desktop size are
 * file-wide state without a lock.
 */
#include "platform/win32/WinDisplay.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win32/WinInternal.h"

namespace {

constexpr int kLargestSide = 16384;

struct RecordedMode {
    bool active = false;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
};

RecordedMode g_mode;
winlayer::DisplaySize g_headlessDesktop{1024, 768};

int BitsOf(Uint32 format)
{
    const int bits = static_cast<int>(SDL_BITSPERPIXEL(format));
    return bits == 24 ? 32 : bits;
}

void Fill(DEVMODEW* mode, int width, int height, int bitsPerPixel, int frequency)
{
    std::memset(mode, 0, sizeof *mode);
    mode->dmSize = sizeof *mode;
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode->dmBitsPerPel = static_cast<DWORD>(bitsPerPixel);
    mode->dmPelsWidth = static_cast<DWORD>(width);
    mode->dmPelsHeight = static_cast<DWORD>(height);
    mode->dmDisplayFrequency = static_cast<DWORD>(frequency);
}

} // namespace

static_assert(sizeof(DEVMODEW) == 212);

namespace winlayer {

// The fallback size is used when video cannot be started, SDL reports an error or the size is not
// positive.
DisplaySize DesktopSize()
{
    SDL_DisplayMode mode{};
    if (EnsureVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
        return DisplaySize{mode.w, mode.h};
    return g_headlessDesktop;
}

DisplaySize ScreenSize()
{
    if (g_mode.active)
        return DisplaySize{g_mode.width, g_mode.height};
    if (WindowRecord* window = ShownFullscreenWindow())
        return DisplaySize{window->client.right - window->client.left, window->client.bottom - window->client.top};
    return DesktopSize();
}

void SetHeadlessDesktop(int width, int height) { g_headlessDesktop = DisplaySize{width, height}; }

void ResetDisplay()
{
    g_mode = RecordedMode{};
    g_headlessDesktop = DisplaySize{1024, 768};
}

} // namespace winlayer

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return winlayer::ScreenSize().width;
    case SM_CYSCREEN:
        return winlayer::ScreenSize().height;
    case SM_CYCAPTION:
        return 20;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
        return 3;
    default:
        return 0;
    }
}

LONG ChangeDisplaySettingsW(DEVMODEW* mode, DWORD flags)
{
    if (!mode) {
        g_mode = RecordedMode{};
        return DISP_CHANGE_SUCCESSFUL;
    }
    const winlayer::DisplaySize current = winlayer::ScreenSize();
    // A field not flagged in dmFields keeps the current size, or 32 bits for the depth.
    RecordedMode wanted{true, current.width, current.height, 32};
    // The value is capped before the cast, because a large DWORD could turn negative as an int.
    // Anything above 16384 becomes at most 16385, which still fails the range check below.
    if (mode->dmFields & DM_PELSWIDTH)
        wanted.width = static_cast<int>(std::min<DWORD>(mode->dmPelsWidth, kLargestSide + 1));
    if (mode->dmFields & DM_PELSHEIGHT)
        wanted.height = static_cast<int>(std::min<DWORD>(mode->dmPelsHeight, kLargestSide + 1));
    if (mode->dmFields & DM_BITSPERPEL)
        wanted.bitsPerPixel = static_cast<int>(std::min<DWORD>(mode->dmBitsPerPel, 64));
    const bool sane = wanted.width >= 1 && wanted.width <= kLargestSide && wanted.height >= 1 &&
                      wanted.height <= kLargestSide &&
                      (wanted.bitsPerPixel == 8 || wanted.bitsPerPixel == 16 || wanted.bitsPerPixel == 24 ||
                       wanted.bitsPerPixel == 32);
    if (!sane)
        return DISP_CHANGE_BADMODE;
    // With CDS_TEST the mode is only checked and nothing is recorded.
    if (!(flags & CDS_TEST))
        g_mode = wanted;
    return DISP_CHANGE_SUCCESSFUL;
}

BOOL EnumDisplaySettingsW(const char16_t* deviceName, DWORD modeIndex, DEVMODEW* mode)
{
    if (!mode || (deviceName && deviceName[0]))
        return 0;
    const winlayer::DisplaySize desktop = winlayer::DesktopSize();
    if (modeIndex == ENUM_CURRENT_SETTINGS) {
        const winlayer::DisplaySize screen = winlayer::ScreenSize();
        Fill(mode, screen.width, screen.height, g_mode.active ? g_mode.bitsPerPixel : 32, 60);
        return 1;
    }
    if (modeIndex == ENUM_REGISTRY_SETTINGS) {
        Fill(mode, desktop.width, desktop.height, 32, 60);
        return 1;
    }
    if (!winlayer::NativeVideoReady()) {
        // Without native video the list holds just the desktop mode at index 0; index 1 returns 0,
        // which ends a caller's enumeration.
        if (modeIndex != 0)
            return 0;
        Fill(mode, desktop.width, desktop.height, 32, 60);
        return 1;
    }
    SDL_DisplayMode native{};
    // SDL returns a negative count on failure. Raising it to 0 keeps the cast from making it a
    // huge limit that would let any index through.
    if (modeIndex >= static_cast<DWORD>(std::max(SDL_GetNumDisplayModes(0), 0)) ||
        SDL_GetDisplayMode(0, static_cast<int>(modeIndex), &native) != 0)
        return 0;
    Fill(mode, native.w, native.h, BitsOf(native.format), native.refresh_rate);
    return 1;
}

PresentRect ComputePresentRect(int pictureWidth, int pictureHeight, int nativeWidth, int nativeHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || nativeWidth <= 0 || nativeHeight <= 0)
        return PresentRect{0, 0, std::max(nativeWidth, 0), std::max(nativeHeight, 0), 1.0};
    // A 640x480 picture in a 1920x1080 window has the ratios 3 and 2.25. The smaller one fits both
    // ways, giving 1440x1080 at x = (1920 - 1440) / 2 = 240 and y = 0.
    const double scale =
        std::min(static_cast<double>(nativeWidth) / pictureWidth, static_cast<double>(nativeHeight) / pictureHeight);
    // The cap keeps rounding from making the picture larger than the window.
    const int width = std::min(nativeWidth, static_cast<int>(std::lround(pictureWidth * scale)));
    const int height = std::min(nativeHeight, static_cast<int>(std::lround(pictureHeight * scale)));
    return PresentRect{(nativeWidth - width) / 2, (nativeHeight - height) / 2, width, height, scale};
}

POINT NativeToPicture(const PresentRect& rect, int pictureWidth, int pictureHeight, int nativeX, int nativeY)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || rect.scale <= 0)
        return POINT{0, 0};
    const auto map = [&](int native, int offset, int limit) {
        // With offset 240, scale 2.25 and a picture 640 wide, native x 1000 gives 760 / 2.25 =
        // 337.8, so 337. In the left bar, x 100 goes negative and becomes 0; in the right bar, x
        // 1900 gives 737 and becomes 639.
        const double picture = std::floor((native - offset) / rect.scale);
        return static_cast<LONG>(std::clamp(picture, 0.0, static_cast<double>(limit - 1)));
    };
    return POINT{map(nativeX, rect.x, pictureWidth), map(nativeY, rect.y, pictureHeight)};
}
