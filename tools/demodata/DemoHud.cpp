/*
 * Draws the HUD's pictures by formula and packs them together with the hint and stars files.
 * Picture::Make asks a function for one channel c of one pixel (x, y); the shapes in it are
 * coverages from 0 to 1, made from clamped distances so that their edges are soft. In the
 * four-channel pictures, channel 3 carries the outline as alpha. AddHud turns the pictures into
 * PNG files and looks up the two sounds by name.
 */
#include "tools/demodata/DemoHud.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "tools/datakit/HudFileWriter.h"
#include "tools/datakit/PngWriter.h"
#include "tools/demodata/DemoPictures.h"

namespace {

constexpr const char* APP_NAME = "Tarvimond";
constexpr const char* RAW_FOLDER = "_raw.full.Win32/";
constexpr float PI = 3.14159265f;

// Clamped before scaling, so that a value past 1 cannot wrap round in 8 bits; 0.5 gives 127.5 and
// rounds to 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Coverage of a disc of radius r around (cx, cy) at the pixel centre (x, y), anti-aliased.
float Disc(float x, float y, float cx, float cy, float r)
{
    // For r = 29, a pixel 28.5 away is fully covered, one at 29 half and one at 29.5 not at all.
    return std::clamp(r - std::hypot(x - cx, y - cy) + 0.5f, 0.0f, 1.0f);
}

// A wooden band, darker along the edge that meets the scene.
Picture Band(uint32_t width, uint32_t height, bool vertical)
{
    return Picture::Make(width, height, 3, [=](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        const float along = static_cast<float>(vertical ? y : x), across = static_cast<float>(vertical ? x : y);
        const float depth = static_cast<float>(vertical ? width : height);
        // The grain runs along the band, with a stripe about every 12.6 pixels across (2 pi /
        // 0.5). The inner sine sways the stripes by up to 2.5 / 0.5 = 5 pixels, and 0.5 + 0.5 *
        // sin keeps the factor for Mix between 0 and 1.
        const float grain = 0.5f + 0.5f * std::sin(across * 0.5f + 2.5f * std::sin(along * 0.013f));
        Rgb color = Mix({92, 54, 26}, {122, 74, 36}, grain);
        // The edge towards the scene: x = width - 1 for the menubar, y = 0 for the bar.
        const float edge = vertical ? depth - 1.0f - across : across;
        if (edge < 4.0f)
            color = Mix({200, 160, 90}, color, edge / 4.0f);
        return color[c];
    });
}

// The four 64 x 64 cells of the menubar's buttons on a round plate: menu (three lines), zoom (a
// lens with a plus), the locked zoom (the lens greyed) and the tutorial (a question mark).
bool Buttons(const char* face, Picture& picture, std::string& error)
{
    TextBand question;
    if (!SetText(face, U"?", 40, question, error))
        return false;
    picture = Picture::Make(128, 128, 4, [](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        const uint32_t cell = (y / 64) * 2 + x / 64;
        const float fx = static_cast<float>(x % 64) + 0.5f, fy = static_cast<float>(y % 64) + 0.5f;
        const float plate = Disc(fx, fy, 32, 32, 29);
        float ink = 0.0f;
        if (cell == 0) {
            for (const float row : {22.0f, 32.0f, 42.0f})
                ink = std::max(ink, std::clamp(3.0f - std::fabs(fy - row), 0.0f, 1.0f) *
                                        std::clamp(15.0f - std::fabs(fx - 32.0f), 0.0f, 1.0f));
        } else if (cell == 1 || cell == 2) {
            const float lens = std::clamp(3.0f - std::fabs(std::hypot(fx - 28, fy - 28) - 11.0f), 0.0f, 1.0f);
            // t is the pixel's place along the diagonal from (36, 36) to (46, 46); its clamp gives
            // the handle round ends. At (42.5, 40.5) it is (6.5 + 4.5) / 2 = 5.5, so the nearest
            // point is (41.5, 41.5) and the distance 1.41, inside the handle.
            const float t = std::clamp(((fx - 36) + (fy - 36)) / 2.0f, 0.0f, 10.0f);
            const float handle = std::clamp(4.0f - std::hypot(fx - 36 - t, fy - 36 - t), 0.0f, 1.0f);
            const float plus = cell == 1 ? std::max(std::clamp(2.0f - std::fabs(fy - 28), 0.0f, 1.0f) *
                                                        std::clamp(7.0f - std::fabs(fx - 28), 0.0f, 1.0f),
                                                    std::clamp(2.0f - std::fabs(fx - 28), 0.0f, 1.0f) *
                                                        std::clamp(7.0f - std::fabs(fy - 28), 0.0f, 1.0f))
                                         : 0.0f;
            ink = std::max({lens, handle, plus});
        }
        const Rgb base = cell == 2 ? Rgb{120, 110, 100} : Rgb{190, 130, 60};
        const Rgb color = Mix(base, cell == 2 ? Rgb{170, 170, 170} : Rgb{255, 245, 220}, ink);
        return c == 3 ? Byte(plate) : color[c];
    });
    // (96, 96) is the middle of cell 3, which has only its plate so far.
    Stamp(picture, question, 96, 96, {255, 245, 220});
    return true;
}

// Cell i of a 4 x 4 atlas of 64 x 64 cells: a ring filled i / 14 of the way round from the top,
// bright and whole at 14; cell 15 is empty.
Picture Timer()
{
    return Picture::Make(256, 256, 4, [](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        const uint32_t cell = (y / 64) * 4 + x / 64;
        if (cell > 14)
            return 0;
        const float fx = static_cast<float>(x % 64) + 0.5f - 32.0f, fy = static_cast<float>(y % 64) + 0.5f - 32.0f;
        const float d = std::hypot(fx, fy);
        // The ring fades out at radius 20.5 inwards and the inner disc at 19.5 outwards, so no
        // pixel has both and the test on ring below can choose the colour.
        const float ring = std::clamp(4.5f - std::fabs(d - 25.0f), 0.0f, 1.0f);
        const float inner = Disc(fx, fy, 0, 0, 19);
        // With y pointing down, this is 0 at the top and grows clockwise, 0.25 at the right and
        // 0.5 at the bottom; the left half comes out negative and is lifted by 1. The rightmost
        // point has 0.25 * 14 = 3.5, so it is filled from cell 4 on.
        float turn = std::atan2(fx, -fy) / (2.0f * PI);
        if (turn < 0.0f)
            turn += 1.0f;
        const bool filled = turn * 14.0f < static_cast<float>(cell);
        const bool full = cell == 14;
        const Rgb color = full ? Rgb{255, 220, 90} : filled ? Rgb{230, 170, 60} : Rgb{90, 70, 50};
        const Rgb centre = full ? Rgb{255, 240, 170} : Rgb{60, 40, 25};
        const Rgb rgb = ring > 0.0f ? color : centre;
        return c == 3 ? Byte(std::max(ring, inner * 0.85f)) : rgb[c];
    });
}

// A soft glow with eight rays, white on transparent, for turning over the object pointed out.
Picture Sprite()
{
    return Picture::Make(256, 256, 4, [](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        const float fx = static_cast<float>(x) + 0.5f - 128.0f, fy = static_cast<float>(y) + 0.5f - 128.0f;
        const float d = std::hypot(fx, fy) / 128.0f;
        const float angle = std::atan2(fy, fx);
        // The cosine of four times the angle peaks every 45 degrees in absolute value, which makes
        // the eight rays, and the power narrows them. They reach 0 at d = 1, so no square corner
        // shows when the sprite turns.
        const float rays = std::pow(std::fabs(std::cos(4.0f * angle)), 8.0f) * std::clamp(1.0f - d, 0.0f, 1.0f);
        const float glow = std::clamp(1.0f - d * 1.6f, 0.0f, 1.0f);
        const float ring = std::clamp(1.0f - std::fabs(d - 0.55f) * 25.0f, 0.0f, 1.0f);
        const float alpha = std::max({glow * glow, rays, ring * 0.8f});
        return c == 3 ? Byte(alpha) : static_cast<uint8_t>(c == 2 ? 200 : 255);
    });
}

} // namespace

bool AddHud(PakWriter& pak, const char* face, const std::function<int16_t(const char*)>& sound, std::string& error)
{
    Picture buttons;
    if (!Buttons(face, buttons, error))
        return false;
    // The sizes in the first two names are written by hand and must follow the two constants when
    // those change.
    const std::pair<const char*, Picture> pictures[] = {
        {"textures.Desktop/toolbar.1024x45.png", Band(1024, DEMO_TOOLBAR_HEIGHT, false)},
        {"textures.Desktop/menubar.60x768.png", Band(DEMO_MENUBAR_WIDTH, 768, true)},
        {"textures/buttons.ingame.png", std::move(buttons)},
        {"textures/timer.png", Timer()},
        {"textures/hint.png", Sprite()},
    };
    for (const auto& [name, picture] : pictures) {
        std::vector<uint8_t> bytes;
        if (!PngWriter::Build(picture, {}, bytes, error))
            return false;
        pak.Add(name, std::move(bytes));
    }
    const auto entry = [&sound](const char* name) {
        const int16_t index = sound(name);
        // The sign is tested before the cast, which would otherwise turn -1 into a large index.
        return index < 0 ? HudFileWriter::kNoSound : static_cast<uint16_t>(index);
    };
    pak.Add(std::string(RAW_FOLDER) + "_menu_hint.raw",
            HudFileWriter::BuildHintFile(entry("sounds/hint.wav"), APP_NAME));
    pak.Add(std::string(RAW_FOLDER) + "_menu_stars.raw",
            HudFileWriter::BuildStarsFile(entry("sounds/star.wav"), APP_NAME));
    return true;
}
