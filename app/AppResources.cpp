/*
 * Makes the two resources that the program looks up by number, the settings dialog and the window
 * icon, and registers them. The dialog is a constant table, while the icon is computed on the
 * first call. DrawIcon takes sixteen samples per pixel from IconSample, which stacks the coloured
 * shapes with Over, and averages them into 32-bit pixels. Colours stay premultiplied by alpha
 * until that last step. Registration has to come before the dialog is opened or the window class
 * loads its icon.
 */
#include "app/AppResources.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "core/SelectPlatform.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinWindow.h"

namespace {

// The settings dialog. A drop-down list's height is that of its opened list.
constexpr DialogControlTemplate kSelectPlatformControls[] = {
    {IDOK, DialogControlKind::DefPushButton, u"SAVE AND LAUNCH", 244, 15, 80, 34, false},
    {IDCANCEL, DialogControlKind::PushButton, u"EXIT", 244, 60, 80, 20, false},
    {IDC_ASK_ME_ON_START, DialogControlKind::AutoCheckBox, u"Don't ask me again !", 245, 100, 79, 20, true},
    {IDC_STATIC, DialogControlKind::GroupBox, u"VIDEO", 5, 5, 110, 115, false},
    {IDC_STATIC, DialogControlKind::GroupBox, u"AUDIO", 124, 5, 110, 35, false},
    {IDC_STATIC, DialogControlKind::GroupBox, u"INPUT", 124, 45, 110, 35, false},
    {IDC_3D_MODULE, DialogControlKind::DropDownList, nullptr, 15, 20, 90, 100, false},
    {IDC_AUDIO_MODULE, DialogControlKind::DropDownList, nullptr, 134, 20, 90, 100, false},
    {IDC_INPUT_MODULE, DialogControlKind::DropDownList, nullptr, 134, 60, 90, 100, false},
    {IDC_RESOLUTION, DialogControlKind::DropDownList, nullptr, 15, 37, 90, 100, false},
    {IDC_FULLSCREEN, DialogControlKind::AutoCheckBox, u"Fullscreen", 24, 74, 70, 15, false},
    {IDC_FORCE_SETTINGS, DialogControlKind::AutoCheckBox, u"Force settings", 24, 97, 70, 15, false},
    {IDC_COLOR_DEPTH, DialogControlKind::DropDownList, nullptr, 15, 54, 90, 100, false},
    {IDC_STATIC, DialogControlKind::GroupBox, u"NETWORK", 124, 85, 110, 35, false},
    {IDC_NETWORK_MODULE, DialogControlKind::DropDownList, nullptr, 134, 100, 90, 100, false},
};

// The size has to enclose the controls: the buttons end at 244 + 80 = 324 of 331 across, and the
// group boxes at 5 + 115 = 120 of 127 down.
constexpr DialogTemplate kSelectPlatformDialog = {
    u"QuorvelSDK - Select platform :",
    u"MS Sans Serif",
    8,
    331,
    127,
    DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU,
    kSelectPlatformControls,
    std::size(kSelectPlatformControls),
};

// The window icon: a magnifying glass whose lens shows a gold star, drawn at 4 x 4 samples per
// pixel so that its edges are smooth.
constexpr int kIconId = 131;
constexpr int kIconSide = 32;
constexpr int kSamples = 4;

struct Rgba {
    float r, g, b, a; // premultiplied
};

// Premultiplied colours let one formula serve all four channels. The glint with alpha 0.8 over
// glass with alpha 0.55 leaves a rest of 0.2, so the alpha becomes 0.8 + 0.55 * 0.2 = 0.91.
Rgba Over(Rgba top, Rgba below)
{
    const float rest = 1.0f - top.a;
    return {top.r + below.r * rest, top.g + below.g * rest, top.b + below.b * rest, top.a + below.a * rest};
}

Rgba Solid(float r, float g, float b, float a) { return {r * a, g * a, b * a, a}; }

// Lens measures are in pixels with y growing downwards. The outer radius makes the lens span 2 to
// 23 on both axes, inside the 32-pixel square.
constexpr float kLensX = 12.5f;
constexpr float kLensY = 12.5f;
constexpr float kLensInner = 8.0f;
constexpr float kLensOuter = 10.5f;

// Even-odd test: a ray from the point towards greater x flips the result at each edge it crosses,
// so an odd number of crossings means inside.
bool InStar(float x, float y)
{
    // Ten corners, alternately on the outer and the inner circle, the first pointing up.
    constexpr float kOuter = 7.0f;
    constexpr float kInner = 2.9f;
    constexpr float kPi = 3.14159265f;
    std::array<float, 10> px{};
    std::array<float, 10> py{};
    for (int i = 0; i < 10; ++i) {
        const float angle = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        const float radius = (i % 2) ? kInner : kOuter;
        px[i] = kLensX + radius * std::cos(angle);
        py[i] = kLensY + 0.5f + radius * std::sin(angle);
    }
    bool inside = false;
    // The edge runs from corner j to corner i, and starting j at 9 closes the outline. The
    // division cannot be by zero, because the first comparison passes only when the two y values
    // differ.
    for (int i = 0, j = 9; i < 10; j = i++)
        if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i])
            inside = !inside;
    return inside;
}

float DistanceToHandle(float x, float y)
{
    constexpr float kAx = 20.2f, kAy = 20.2f, kBx = 29.0f, kBy = 29.0f;
    const float dx = kBx - kAx, dy = kBy - kAy;
    // The clamp keeps the nearest point on the segment, which gives the handle round ends.
    const float t = std::clamp(((x - kAx) * dx + (y - kAy) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (kAx + t * dx), y - (kAy + t * dy));
}

Rgba IconSample(float x, float y)
{
    Rgba colour{0, 0, 0, 0};
    const float lens = std::hypot(x - kLensX, y - kLensY);
    // Shapes are painted from back to front. The handle's round end reaches to about 8.6 from the
    // lens centre, so the opaque rim, painted later, covers the joint.
    if (DistanceToHandle(x, y) <= 2.3f)
        colour = Over(Solid(0.45f, 0.25f, 0.10f, 1.0f), colour);
    if (lens < kLensInner) {
        colour = Over(Solid(0.90f, 0.96f, 1.0f, 0.55f), colour);
        if (InStar(x, y))
            colour = Over(Solid(1.0f, 0.80f, 0.15f, 1.0f), colour);
        // A glint on the glass.
        if (std::hypot(x - (kLensX - 3.5f), y - (kLensY - 3.5f)) < 1.4f)
            colour = Over(Solid(1.0f, 1.0f, 1.0f, 0.8f), colour);
    } else if (lens <= kLensOuter) {
        colour = Over(Solid(0.20f, 0.27f, 0.38f, 1.0f), colour);
    }
    return colour;
}

std::array<uint32_t, kIconSide * kIconSide> DrawIcon()
{
    std::array<uint32_t, kIconSide * kIconSide> pixels{};
    for (int py = 0; py < kIconSide; ++py)
        for (int px = 0; px < kIconSide; ++px) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Rgba s = IconSample(static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples,
                                              static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples);
                    sum = {sum.r + s.r, sum.g + s.g, sum.b + s.b, sum.a + s.a};
                }
            constexpr float kCount = kSamples * kSamples;
            const float a = sum.a / kCount;
            // Turns a premultiplied sum back into a plain colour byte. With 8 of 16 samples on the
            // rim, red sums to 1.6 and a is 0.5, so 1.6 / 16 / 0.5 = 0.2 gives 51. A fully
            // transparent pixel yields 0 instead of dividing by zero.
            const auto channel = [a](float premultiplied) {
                const float value = a > 0.0f ? premultiplied / kCount / a : 0.0f;
                return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
            };
            const uint32_t alpha = static_cast<uint32_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
            pixels[static_cast<size_t>(py * kIconSide + px)] =
                (alpha << 24) | (channel(sum.r) << 16) | (channel(sum.g) << 8) | channel(sum.b);
        }
    return pixels;
}

} // namespace

void RegisterAppResources()
{
    RegisterDialogTemplate(IDD_SELECT_PLATFORM, &kSelectPlatformDialog);
    // Static storage keeps the pixels valid after the return, since only a pointer to them is
    // passed on.
    static const std::array<uint32_t, kIconSide* kIconSide> icon = DrawIcon();
    RegisterIconResource(kIconId, icon.data(), kIconSide, kIconSide);
}
