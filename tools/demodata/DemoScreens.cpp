#include "tools/demodata/DemoScreens.h"

#include <cmath>
#include <vector>

#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/QuadMesh.h"
#include "tools/datakit/SceneDescriptionWriter.h"
#include "tools/demodata/DemoPictures.h"

namespace {

constexpr const char* APP_NAME = "Tarvimond";
constexpr float SCREEN_WIDTH = 1024.0f, SCREEN_HEIGHT = 768.0f;
constexpr float PI = 3.14159265f;

// Object types of the layered definition.
constexpr int32_t TYPE_BG = 11, TYPE_FG = 12;
constexpr uint32_t ELEMENT_SHOWN = 0x01;

// A name set large in the middle of a graded screen.
bool AddLogo(PakWriter& pak, const std::string& name, const char* face, const std::u32string& text, const Rgb& top,
             const Rgb& bottom, const Rgb& ink, std::string& error)
{
    Picture picture = VerticalGradient(1024, 768, top, bottom);
    TextBand band;
    if (!SetText(face, text, 96, band, error))
        return false;
    Stamp(picture, band, 512, 384, ink);
    return AddJpeg(pak, name, picture, error);
}

// A ring of twelve dots brightening round the circle, on transparent black.
Picture Spinner(uint32_t side)
{
    const float centre = side / 2.0f, radius = side * 0.36f, dot = side * 0.07f;
    return Picture::Make(side, side, 4, [=](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        float alpha = 0.0f;
        for (int i = 0; i < 12; ++i) {
            const float angle = 2.0f * PI * static_cast<float>(i) / 12.0f;
            const float dx = x + 0.5f - (centre + radius * std::cos(angle));
            const float dy = y + 0.5f - (centre + radius * std::sin(angle));
            const float inside = std::clamp(dot - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            alpha = std::max(alpha, inside * (0.25f + 0.75f * static_cast<float>(i) / 11.0f));
        }
        return c == 3 ? static_cast<uint8_t>(std::lround(alpha * 255)) : static_cast<uint8_t>(c == 2 ? 200 : 240);
    });
}

Picture Ring(uint32_t side)
{
    const float centre = side / 2.0f;
    return Picture::Make(side, side, 4, [=](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        const float d = std::hypot(x + 0.5f - centre, y + 0.5f - centre);
        const float alpha = std::clamp(4.0f - std::fabs(d - side * 0.38f), 0.0f, 1.0f);
        return c == 3 ? static_cast<uint8_t>(std::lround(alpha * 255)) : 255;
    });
}

Picture Sky()
{
    Picture sky = VerticalGradient(1024, 1024, {22, 40, 110}, {250, 170, 110});
    for (uint32_t y = 0; y < sky.height; ++y)
        for (uint32_t x = 0; x < sky.width; ++x) {
            const float d = std::hypot(x - 760.0f, y - 560.0f);
            const float glow = std::clamp((120.0f - d) / 40.0f, 0.0f, 1.0f);
            uint8_t* p = sky.At(x, y);
            const Rgb lit = Mix({p[0], p[1], p[2]}, {255, 236, 170}, glow);
            for (int c = 0; c < 3; ++c)
                p[c] = lit[static_cast<size_t>(c)];
        }
    return sky;
}

// Two ridges, the far one darker, transparent above them.
Picture Hills()
{
    return Picture::Make(1024, 512, 4, [](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        const float fx = static_cast<float>(x);
        const float far = 190.0f + 40.0f * std::sin(fx / 130.0f) + 20.0f * std::sin(fx / 47.0f + 1.0f);
        const float near = 290.0f + 55.0f * std::sin(fx / 170.0f + 2.0f) + 15.0f * std::sin(fx / 61.0f);
        const float fy = static_cast<float>(y);
        Rgb color{};
        float alpha = 0.0f;
        if (fy >= near) {
            color = Mix({70, 150, 60}, {30, 90, 35}, (fy - near) / 200.0f);
            alpha = std::clamp(fy - near + 0.5f, 0.0f, 1.0f);
        } else if (fy >= far) {
            color = Mix({50, 100, 80}, {35, 75, 60}, (fy - far) / 200.0f);
            alpha = std::clamp(fy - far + 0.5f, 0.0f, 1.0f);
        }
        return c == 3 ? static_cast<uint8_t>(std::lround(alpha * 255)) : color[c];
    });
}

// An enamel plate with a silver rim, the title and a subtitle, in the middle of a picture it
// leaves clear around it, so that the menu shows the picture pixel for pixel at the plate's size;
// the French one carries a ribbon in the French colours along its foot. Night blue, silver and
// white: none of their blends takes the golden or the grey rim of the dialog's rows.
bool Sign(const char* face, const std::u32string& title, const std::u32string& subtitle, bool french, Picture& sign,
          std::string& error)
{
    constexpr float X0 = 46, Y0 = 23, X1 = 466, Y1 = 233, R = 24, BORDER = 9;
    sign = Picture::Make(512, 256, 4, [&](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        const float fx = x + 0.5f, fy = y + 0.5f;
        const float cx = std::clamp(fx, X0 + R, X1 - R), cy = std::clamp(fy, Y0 + R, Y1 - R);
        const float outside = std::hypot(fx - cx, fy - cy) - R;
        const float alpha = std::clamp(0.5f - outside, 0.0f, 1.0f);
        const bool border = outside > -BORDER;
        // A broad sheen: a capture of the screen shifted by half a pixel stays within a step of it.
        const float sheen = std::clamp((fy - Y0) / (Y1 - Y0) + 0.15f * std::sin(fx * 0.02f), 0.0f, 1.0f);
        const Rgb color = border ? Rgb{205, 210, 225} : Mix({44, 58, 118}, {22, 30, 74}, sheen);
        return c == 3 ? static_cast<uint8_t>(std::lround(alpha * 255)) : color[c];
    });
    TextBand name, line;
    if (!SetText(face, title, 54, name, error) || !SetText(face, subtitle, 26, line, error))
        return false;
    Stamp(sign, name, 256, 104, {255, 250, 235});
    Stamp(sign, line, 256, 162, {255, 250, 235});
    if (french) {
        const Rgb stripes[3] = {{0, 85, 164}, {255, 255, 255}, {239, 65, 53}};
        for (uint32_t y = 192; y < 207; ++y)
            for (uint32_t x = 186; x < 326; ++x) {
                uint8_t* p = sign.At(x, y);
                const Rgb& stripe = stripes[(x - 186) * 3 / 140];
                p[0] = stripe[0], p[1] = stripe[1], p[2] = stripe[2], p[3] = 255;
            }
    }
    return true;
}

// One layer: its picture, its place at rest around the screen centre, k and its parallax share.
struct Layer {
    const char* texture;
    float x, y, width, height; // at rest, scale k + 1
    float scale;
    float xFactor, yFactor;
    uint8_t hiddenSecond;
    int32_t type;
};

constexpr Layer kLayers[] = {
    {"textures/menu_sky.png", 0, 0, SCREEN_WIDTH + 24, SCREEN_HEIGHT + 24, 0.0f, 10, 5, 0, TYPE_BG},
    {"textures/menu_hills.png", 0, 207, 1265, 483, 0.15f, 30, 15, 0, TYPE_BG},
    // The title makes way for the menu dialog, and stays clear of its first row when the pointer
    // at the top of the screen draws it down; at rest its picture shows pixel for pixel.
    {"textures/menu_sign.png", 0, -270, 512, 256, 0.3f, 50, 8, 1, TYPE_FG},
};

static_assert(DEMO_MENU_ELEMENTS == 2 * std::size(kLayers), "one element per layer of each menu");

bool AddMenu(PakWriter& pak, int32_t index, std::string& error)
{
    LayeredDefinition definition;
    MenuPart menu;
    std::vector<QuadSpec> quads;
    for (size_t i = 0; i < std::size(kLayers); ++i) {
        const Layer& layer = kLayers[i];
        SceneElement element;
        element.type = layer.type;
        element.flags = ELEMENT_SHOWN;
        definition.elements.push_back(element);
        menu.layers.push_back(
            {static_cast<int32_t>(i), 0, layer.hiddenSecond, 0, layer.scale, layer.xFactor, layer.yFactor});
        // The mesh holds the layer at scale 1, where the zoom starts.
        const float k = layer.scale + 1.0f;
        quads.push_back({layer.texture, layer.x / k, layer.y / k, layer.width / k, layer.height / k});
    }
    menu.offsetX = SCREEN_WIDTH / 2;
    menu.offsetY = SCREEN_HEIGHT / 2;
    const std::string stem = "_raw.full.Win32/_menu_" + std::to_string(index);
    std::vector<uint8_t> raw, mesh;
    if (!SceneDescriptionWriter::BuildMenu(APP_NAME, definition, menu, raw, error) ||
        !Mesh3dxWriter::Build(BuildQuadMesh(quads), 16, mesh, error))
        return false;
    pak.Add(stem + ".raw", std::move(raw));
    pak.Add(stem + ".obj.3dx", std::move(mesh));
    return true;
}

Picture Plain(uint32_t width, uint32_t height, const Rgb& color)
{
    return Picture::Make(width, height, 3, [&](uint32_t, uint32_t, uint32_t c) { return color[c]; });
}

} // namespace

bool AddScreens(PakWriter& pak, const char* face, std::string& error)
{
    if (!AddLogo(pak, "textures.Desktop/logo_editeur.vestra.1024x768.jpg", face, U"VESTRA", {40, 20, 90}, {20, 60, 150},
                 {255, 255, 255}, error) ||
        !AddLogo(pak, "textures.Desktop/logo_developpeurs.zirak_pervano.1024x768.jpg", face, U"ZIRAK PERVANO",
                 {10, 80, 80}, {10, 40, 20}, {250, 240, 170}, error) ||
        !AddLogo(pak, "textures.Desktop/logo_collection.zavadez.1024x768.jpg", face, U"ZAVADEZ", {110, 20, 20},
                 {230, 120, 30}, {255, 255, 255}, error))
        return false;

    Picture english, french, russian;
    if (!Sign(face, U"TARVIMOND", U"The Lost Keepsakes", false, english, error) ||
        !Sign(face, U"TARVIMOND", U"Les Souvenirs perdus", true, french, error) ||
        !Sign(face, U"ТАРВИМОНД", U"Потерянные сокровища", false, russian, error))
        return false;
    const std::pair<const char*, Picture> pictures[] = {
        {"textures/background.png", VerticalGradient(256, 256, {236, 222, 190}, {200, 176, 130})},
        {"textures/loading_small.png", Spinner(128)},
        {"textures/loading_big.png", Spinner(512)},
        // The capture pictures give only the size and format of their texture.
        {"textures/screenshot.1024x768.png", Plain(1024, 768, {0, 0, 0})},
        {"textures/screenshot.1024x1024.png", Plain(1024, 1024, {0, 0, 0})},
        {"textures/screenshot.512x512.png", Plain(512, 512, {0, 0, 0})},
        {"textures/blank.png", Plain(16, 16, {0, 0, 0})},
        {"textures/touch.png", Ring(64)},
        {"textures/menu_sky.png", Sky()},
        {"textures/menu_hills.png", Hills()},
        {"textures/menu_sign.png", english},
        {"textures/menu_sign.fr.png", french},
        {"textures/menu_sign.ru.png", russian},
    };
    for (const auto& [name, picture] : pictures)
        if (!AddPng(pak, name, picture, error))
            return false;
    return AddMenu(pak, 0, error) && AddMenu(pak, 1, error);
}
